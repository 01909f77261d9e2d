#include "commands/ProgramStart.h"

#include "commands/DropletCommand.h"
#include "droplets/DropletFile.h"
#include "commands/PreviewCommand.h"
#include "commands/RenameCommand.h"
#include "commands/SaveListCommand.h"
#include "core/DebugLog.h"
#include "engine/GlobalSettings.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cstdio>
#include <cstring>

namespace corvantis::app {

namespace {

void printOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

QString helpText()
{
    return QStringLiteral(
        "Usage: corvantis [options] [FILE...]\n"
        "       corvantis preview [options] --actions FILE PATH...\n"
        "       corvantis rename [options] --actions FILE PATH...\n"
        "       corvantis save-list [options] --actions FILE --format 0|1|2 --output OUT PATH...\n"
        "       corvantis --droplet LAUNCHER [FILE...]\n"
        "\n"
        "Renames many files and folders in one batch. Without a command the main window opens, listing\n"
        "the FILEs given; when it is open already, they are added to its list.\n"
        "\n"
        "Commands:\n"
        "  preview        Print the new names an action list gives the files and folders at\n"
        "                 PATH, without renaming anything ('corvantis preview --help').\n"
        "  rename         Rename them ('corvantis rename --help').\n"
        "  save-list      Write the list of their new names to a file ('corvantis save-list --help').\n"
        "  --droplet      Run a droplet on the FILEs dropped on it ('corvantis --droplet --help').\n"
        "\n"
        "Options:\n"
        "  -h, --help     Show this help and exit.\n"
        "  -v, --version  Show the version and exit.\n");
}

// The hand-over of a droplet started without files, to be edited in the window; none when the
// droplet command answers instead (a damaged or locked droplet, or files to rename).
std::optional<QVariantMap> dropletToEdit(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "--droplet") != 0 || argv[2][0] == '-')
        return std::nullopt;
    QString launcher = QFile::decodeName(argv[2]);
    if (launcher.startsWith(u"file:"))
        launcher = QUrl(launcher).toLocalFile();
    auto handOver = DropletFile::handOver(launcher, {});
    if (!handOver)
        return std::nullopt;
    const GlobalSettings settings(handOver.value().value(DropletFile::kGlobalSettingsKey).toMap());
    if (settings.shouldPreventDropletEditing())
        return std::nullopt;
    return handOver.value();
}

} // namespace

int runProgram(int& argc, char** argv, WindowStart startWindow)
{
    if (auto edit = dropletToEdit(argc, argv))
        return startWindow(argc, argv, {}, edit);
    if (argc > 1 && (std::strcmp(argv[1], "preview") == 0 || std::strcmp(argv[1], "rename") == 0 ||
                     std::strcmp(argv[1], "save-list") == 0 || std::strcmp(argv[1], "--droplet") == 0)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(applicationName());
        QCoreApplication::setApplicationVersion(applicationVersion());
        UserDefaults::standard().registerDefault(QStringLiteral("loggerIsOn"), true);
        DebugManager debugManager;
        QList<QByteArray> commandArguments;
        for (int i = 2; i < argc; ++i)
            commandArguments.append(QByteArray(argv[i]));
        if (std::strcmp(argv[1], "preview") == 0)
            return PreviewCommand(commandArguments).run();
        if (std::strcmp(argv[1], "rename") == 0)
            return RenameCommand(commandArguments).run();
        if (std::strcmp(argv[1], "save-list") == 0)
            return SaveListCommand(commandArguments).run();
        // A droplet run is a process of its own: it is never handed to a running instance.
        return DropletCommand::runWithArguments(commandArguments);
    }

    QStringList paths;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (!optionsEnded && argument == u"--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == u"--help" || argument == u"-h")) {
            printOut(helpText());
            return 0;
        } else if (!optionsEnded && (argument == u"--version" || argument == u"-v")) {
            printOut(applicationName() + u' ' + applicationVersion() + u'\n');
            return 0;
        } else if (!optionsEnded && argument.startsWith(u'-') && argument != u"-") {
            std::fprintf(stderr, "corvantis: unknown option or command: %s\n%s", argv[i],
                         "Try 'corvantis --help'.\n");
            return 2;
        } else {
            paths.append(QFile::decodeName(argv[i]));
        }
    }
    return startWindow(argc, argv, paths, std::nullopt);
}

} // namespace corvantis::app
