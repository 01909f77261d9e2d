#include "app/DropletCommand.h"
#include "app/PreviewCommand.h"
#include "app/RenameCommand.h"
#include "app/SaveListCommand.h"
#include "core/DebugLog.h"
#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

void printOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

QString helpText()
{
    return QStringLiteral(
        "Usage: corvantis [options]\n"
        "       corvantis preview [options] --actions FILE PATH...\n"
        "       corvantis rename [options] --actions FILE PATH...\n"
        "       corvantis save-list [options] --actions FILE --format 0|1|2 --output OUT PATH...\n"
        "       corvantis --droplet LAUNCHER [FILE...]\n"
        "\n"
        "Renames many files and folders in one batch.\n"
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

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(corvantis::applicationName());
    QCoreApplication::setApplicationVersion(corvantis::applicationVersion());

    corvantis::UserDefaults::standard().registerDefault(QStringLiteral("loggerIsOn"), true);
    corvantis::DebugManager debugManager;

    if (argc > 1) {
        QList<QByteArray> commandArguments;
        for (int i = 2; i < argc; ++i)
            commandArguments.append(QByteArray(argv[i]));
        if (std::strcmp(argv[1], "preview") == 0)
            return corvantis::app::PreviewCommand(commandArguments).run();
        if (std::strcmp(argv[1], "rename") == 0)
            return corvantis::app::RenameCommand(commandArguments).run();
        if (std::strcmp(argv[1], "save-list") == 0)
            return corvantis::app::SaveListCommand(commandArguments).run();
        // A droplet run is a process of its own: it is never handed to a running instance.
        if (std::strcmp(argv[1], "--droplet") == 0)
            return corvantis::app::DropletCommand::runWithArguments(commandArguments);
    }

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString& argument : arguments) {
        if (argument == u"--help" || argument == u"-h") {
            printOut(helpText());
            return 0;
        }
        if (argument == u"--version" || argument == u"-v") {
            printOut(corvantis::applicationName() + u' ' + corvantis::applicationVersion() + u'\n');
            return 0;
        }
        std::fprintf(stderr, "corvantis: unknown option or command: %s\n%s",
                     argument.toLocal8Bit().constData(), "Try 'corvantis --help'.\n");
        return 2;
    }
    // The main window arrives with the interface; until then the program introduces itself.
    printOut(corvantis::applicationName() + u' ' + corvantis::applicationVersion() + u'\n');
    return 0;
}
