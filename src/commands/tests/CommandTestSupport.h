#pragma once

// Runs the built program's sub-commands with program folders of their own, and builds action lists.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

#include <gtest/gtest.h>

namespace corvantis::test {

struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// The lines sorted, one a line: the order in which items are read is not part of what tests check.
inline QString sortedLines(QStringList lines)
{
    lines.sort();
    return lines.join(u'\n');
}

// What the preview printed, as sorted "path -> new name" lines, the paths relative to `root`.
inline QString printedNames(const QString& root, const QString& out)
{
    QStringList lines;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype tab = line.indexOf(u'\t');
        QString path = line.left(tab);
        if (path.startsWith(root + u'/'))
            path = path.mid(root.size() + 1);
        lines.append(path + u" -> " + line.mid(tab + 1));
    }
    return sortedLines(lines);
}

// One step of a flat action list.
inline QVariantMap step(const QString& name, const QVariantMap& parameters = {})
{
    return {{QStringLiteral("action name"), name}, {QStringLiteral("action parameter list"), parameters}};
}

inline QVariantMap actionList(const QVariantList& steps)
{
    return {{QStringLiteral("currentActionIndex"), qint64(0)},
            {QStringLiteral("composite actions array"), steps}};
}

// Runs `corvantis <command> <arguments>` with its data, configuration, cache and runtime folders in
// `home` (the configuration folder is `home`/config), so no run sees the user's settings or another
// run's. `input` is what the program reads on its standard input (a pipe, never a terminal);
// `variables` holds further environment variables ("NAME=value"); `inChild` runs in the child before the
// program starts (to run it as another user, say).
inline CommandRun runCommand(const QString& home, const QString& command, const QStringList& arguments,
                             const QByteArray& input = {}, const QStringList& variables = {},
                             const std::function<void()>& inChild = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Run as a script runs where nobody sees a display: a droplet answers on the terminal.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_DATA_HOME", "data"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [variable, name] : folders) {
        const QString folder = QDir(home).filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        environment.insert(QString::fromLatin1(variable), folder);
    }
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    // The runtime folder must be private to its owner.
    QFile::setPermissions(QDir(home).filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess process;
    process.setProcessEnvironment(environment);
    if (inChild)
        process.setChildProcessModifier(inChild);
    process.start(QStringLiteral(CORVANTIS_BINARY), QStringList{command} + arguments);
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    CommandRun run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace corvantis::test
