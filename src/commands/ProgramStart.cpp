#include "commands/ProgramStart.h"

#include "actions/classic/ListFileReader.h"
#include "commands/DropletCommand.h"
#include "droplets/DropletFile.h"
#include "commands/PreviewCommand.h"
#include "commands/RenameCommand.h"
#include "commands/SaveListCommand.h"
#include "core/DebugLog.h"
#include "engine/GlobalSettings.h"
#include "platform/AppInfo.h"
#include "platform/Folders.h"
#include "platform/UserDefaults.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUrl>

#include <unistd.h>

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

} // namespace

bool startedWithoutTerminal()
{
    // A file manager starts a droplet with no terminal on any standard stream; a script or a shell has
    // one on at least one of them, or runs where there is no display to show a dialog on.
    if (::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO) || ::isatty(STDERR_FILENO))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

std::optional<QVariantMap> dropletForWindow(int argc, char** argv, bool withoutTerminal)
{
    if (argc < 3 || std::strcmp(argv[1], "--droplet") != 0 || argv[2][0] == '-')
        return std::nullopt;
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const auto start =
        DropletFile::startFromArguments(arguments, DropletFile::launchedDesktopFile());
    if (!start)
        return std::nullopt;
    // With files, or locked against editing, the droplet speaks to a terminal when it has one.
    const bool hasFiles = !start.value().files.isEmpty();
    if (hasFiles && !withoutTerminal)
        return std::nullopt;
    auto handOver = DropletFile::handOver(start.value().launcher, start.value().files);
    if (!handOver)
        return std::nullopt;
    const GlobalSettings settings(handOver.value().value(DropletFile::kGlobalSettingsKey).toMap());
    if (!hasFiles && settings.shouldPreventDropletEditing() && !withoutTerminal)
        return std::nullopt;
    return handOver.value();
}

namespace {

// A headless run shows nobody a preview: it names every list file its steps read. A droplet's list
// paths are outside input and are read only under the stricter rules.
void tellListFilesRead(bool droplet)
{
    static QMutex toldMutex;
    static QSet<QString> told;
    ListFileReader::setRules({droplet, [](const QString& path) {
                                  QMutexLocker locker(&toldMutex);
                                  if (told.contains(path))
                                      return;
                                  told.insert(path);
                                  const QByteArray shown = escapedControlCharacters(path).toUtf8();
                                  std::fprintf(stderr, "corvantis: reading the list file %s\n",
                                               shown.constData());
                              }});
}

// A command's settings (the counters above all) that could not be saved make the run a failure: the
// next run would repeat its numbers.
int withSettingsSaved(int status)
{
    UserDefaults& defaults = UserDefaults::standard();
    (void)defaults.synchronize();
    const auto error = defaults.lastSaveError();
    // Without a home nothing is ever saved, which the run has told already.
    if (!error || isBelowMissingHome(error->path))
        return status;
    const QByteArray file = escapedControlCharacters(defaults.filePath()).toUtf8();
    const QByteArray reason = escapedControlCharacters(error->message).toUtf8();
    std::fprintf(stderr, "corvantis: the settings could not be saved to %s, the old ones are kept: %s\n",
                 file.constData(), reason.constData());
    return status == 0 ? 1 : status;
}

} // namespace

int runProgram(int& argc, char** argv, WindowStart startWindow)
{
    if (auto droplet = dropletForWindow(argc, argv, startedWithoutTerminal()))
        return startWindow(argc, argv, {}, droplet);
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
        tellListFilesRead(std::strcmp(argv[1], "--droplet") == 0);
        // A failed save is told once, at the run's end, where it makes the run a failure.
        QObject::connect(&UserDefaults::standard(), &UserDefaults::saveFailed, &app, [](const QString&) {});
        int status = 0;
        if (std::strcmp(argv[1], "preview") == 0)
            status = PreviewCommand(commandArguments).run();
        else if (std::strcmp(argv[1], "rename") == 0)
            status = RenameCommand(commandArguments).run();
        else if (std::strcmp(argv[1], "save-list") == 0)
            status = SaveListCommand(commandArguments).run();
        else // A droplet run is a process of its own: it is never handed to a running instance.
            status = DropletCommand::runWithArguments(commandArguments);
        return withSettingsSaved(status);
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
