/*
 * Runs a droplet from the command line. runWithArguments decodes the launcher and the files, asks
 * DropletFile for the launcher's hand-over map, and then runs the inherited rename. The overrides
 * below feed that rename the droplet's own action list and settings in place of an actions file
 * and the user defaults. Without files nothing is renamed: a locked droplet exits with kProblem
 * and any other one with kBadUsage, pointing to the main window.
 */
#include "commands/DropletCommand.h"

#include "droplets/DropletFile.h"
#include "engine/GlobalSettings.h"
#include "platform/UserDefaults.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace corvantis::app {

namespace {

void writeTo(std::FILE* stream, const QString& text)
{
    // Writes UTF-8 and flushes at once, so a message is out before the process returns its status.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QList<QByteArray> renameArguments(const QList<QByteArray>& files)
{
    // The droplet answers every question itself: it runs where nobody may read a terminal.
    return QList<QByteArray>{"--yes", "--"} + files;
}

} // namespace

DropletCommand::DropletCommand(QVariantMap handOver, QList<QByteArray> files, std::FILE* out, std::FILE* err)
    : RenameCommand(renameArguments(files), out, err, stdin)
    , m_handOver(std::move(handOver))
{
}

QString DropletCommand::helpText()
{
    return QStringLiteral(
        "Usage: corvantis --droplet LAUNCHER [FILE...]\n"
        "\n"
        "Runs the droplet LAUNCHER: renames the FILEs with the droplet's own action list and global\n"
        "settings, without asking, and prints one line per item renamed (its old path, a tab, its new\n"
        "name). Without FILEs the droplet opens for editing in the main window, unless its author\n"
        "locked it. A droplet whose settings are damaged is refused and nothing is renamed.\n"
        "\n"
        "Exit status: 0 when every item was renamed, 1 when anything failed or was not renamed, or the\n"
        "droplet is locked, 2 for a droplet that cannot be used.\n");
}

int DropletCommand::runWithArguments(const QList<QByteArray>& arguments, std::FILE* out, std::FILE* err)
{
    // An empty first argument counts as a missing launcher.
    if (arguments.isEmpty() || arguments.first().isEmpty()) {
        writeTo(err, u"corvantis: --droplet needs the droplet's launcher\nTry 'corvantis --help'.\n"_s);
        return kBadUsage;
    }
    // Help is recognised only where the launcher would stand.
    if (arguments.first() == "--help" || arguments.first() == "-h") {
        writeTo(out, helpText());
        return kSuccess;
    }
    QStringList given;
    // Arguments are decoded with the file-name encoding, and the files are encoded back with the
    // same one for RenameCommand.
    for (const QByteArray& argument : arguments)
        given.append(QFile::decodeName(argument));
    auto start = DropletFile::startFromArguments(given, DropletFile::launchedDesktopFile());
    if (!start) {
        writeTo(err, u"corvantis: the droplet cannot be used, nothing was renamed: "_s +
                         start.error().describe() + u'\n');
        return kBadUsage;
    }
    QList<QByteArray> files;
    for (const QString& file : std::as_const(start.value().files))
        files.append(QFile::encodeName(file));
    auto handOver = DropletFile::handOver(start.value().launcher, start.value().files);
    // Either failure ends the run with kBadUsage before anything is renamed.
    if (!handOver) {
        writeTo(err, u"corvantis: the droplet cannot be used, nothing was renamed: "_s +
                         handOver.error().describe() + u'\n');
        return kBadUsage;
    }
    if (files.isEmpty()) {
        // The lock is read from the droplet's own global settings, not the application's.
        const GlobalSettings settings(handOver.value().value(DropletFile::kGlobalSettingsKey).toMap());
        if (settings.shouldPreventDropletEditing()) {
            writeTo(err, u"This droplet has been locked by its author.\n"
                         u"This droplet cannot be edited because its author has locked it.\n\n"
                         u"Please drag & drop the files you want to rename onto the droplet icon to "
                         u"automatically perform the rename.\n"_s);
            return kProblem;
        }
        writeTo(err, u"corvantis: a droplet is edited in the main window: run 'corvantis --droplet "
                     u"LAUNCHER' with no other arguments\n"_s);
        return kBadUsage;
    }
    // run() parses the arguments built by renameArguments; the list then comes from readActionList
    // below, since no actions file is taken.
    DropletCommand command(handOver.value(), std::move(files), out, err);
    return command.run();
}

std::optional<QVariant> DropletCommand::readActionList(const Options& options)
{
    (void)options;
    // options goes unused: the action list always comes from the hand-over's composite action.
    return m_handOver.value(DropletFile::kCompositeActionKey);
}

GlobalSettings DropletCommand::baseSettings() const
{
    // A droplet without global settings runs with those of the application, as the window does.
    if (!m_handOver.contains(DropletFile::kGlobalSettingsKey))
        return RenameCommand::baseSettings();
    return GlobalSettings(m_handOver.value(DropletFile::kGlobalSettingsKey).toMap());
}

} // namespace corvantis::app
