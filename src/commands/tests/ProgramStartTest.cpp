/*
 * Copies the built program alone into a temporary folder and runs it there as a separate process.
 * runProgram points the XDG data, config and cache homes at that folder and selects Qt's offscreen
 * platform, so no display is needed. It then collects the exit code and both output streams as
 * UTF-8. The test checks that "--version" succeeds on its own, and that asking for a window
 * without "corvantis-window" next to the copy exits 1 with a single error line.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct ProgramRun {
    // Stays -1 when the process did not exit normally, so a crash is told apart from an exit code
    // of 1.
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& home)
{
    // This starts from the real environment, so PATH and other settings are kept, and only the
    // variables below are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(variable), home);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Waits at most 60 seconds. On a timeout the failure is recorded, but the function goes on and
    // returns whatever output was read.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// The command-line program answers on its own; the window needs the window program beside it, and
// without it the start fails with a message rather than silently or with a crash.
TEST(ProgramStartTest, TheCommandLineAnswersAloneAndNamesAMissingWindowProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(u"corvantis"_s);
    // The copy is named "corvantis" in a fresh folder, so nothing named "corvantis-window" is
    // beside it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANTIS_BINARY), program));

    const ProgramRun version = runProgram(program, {u"--version"_s}, folder.path());
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(u"Corvantis "_s)) << version.out.toStdString();

    const ProgramRun window = runProgram(program, {folder.path()}, folder.path());
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_TRUE(window.out.isEmpty());
    // The whole stderr must be one line: the full path where the window program is looked for,
    // next to the copy, followed by the system's error text.
    EXPECT_EQ(window.err, u"corvantis: cannot start the window ("_s + folder.filePath(u"corvantis-window"_s) +
                              u"): No such file or directory\n"_s);
}
