/*
 * Moves the user's data from earlier editions into this program's preset store. migratePresets
 * walks the earlier editions' application-support folders that lie beside this one's. Through
 * migratePresetsFolderAt and migratePresetFile it copies each preset in their Presets folders into
 * the store's local folder without overwriting anything, then reloads the store and reports
 * through the store's prompter. migrateDropletAt rewrites a droplet's settings to point at this
 * edition, keeping the old droplet folder aside until the new one is written.
 * TavinMigrationManager lets the user pick a droplet and turns the action list inside it into a
 * new preset file under a free name.
 */
#include "presets/MigrationManager.h"

#include "core/SandboxHelper.h"
#include "platform/Prompter.h"
#include "presets/OutsideListFiles.h"
#include "presets/PresetsHost.h"
#include "presets/PresetsManager.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvantis {
namespace {

// Every message in this file is translated in the MigrationManager context.
QString migrationTr(const char* text)
{
    return QCoreApplication::translate("MigrationManager", text);
}

// Shows one alert with a single OK button; the button choice is not needed and is dropped.
void inform(Prompter& prompter, const QString& message, const QString& informative = {},
            AlertRequest::Style style = AlertRequest::Style::Informational)
{
    AlertRequest alert;
    alert.style = style;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = {migrationTr("OK")};
    (void)prompter.runAlert(alert);
}

// The presets of older editions: current preset files and the two old single-file forms.
const QString kPresetSuffixes[] = {QStringLiteral(".cvts_preset"), QStringLiteral(".cvts8preset.plist"),
                                   QStringLiteral(".vntg8preset.plist")};

// The preset name of an old presets folder's entry ("Work" of "Work.cvts8preset.plist"), or empty
// for an entry that is no preset.
QString presetNameOf(const QString& fileName)
{
    // The suffix must leave a non-empty name: "Work.cvts_preset" gives "Work", while a file called
    // just ".cvts_preset" gives empty and is skipped.
    for (const QString& suffix : kPresetSuffixes) {
        if (fileName.endsWith(suffix) && fileName.size() > suffix.size()) {
            return fileName.left(fileName.size() - suffix.size());
        }
    }
    return {};
}

// Takes one preset of an old presets folder under `name`, never over a preset that is there. An old
// folder is outside input like any preset file: only a file that holds an action list is taken, as
// an import takes it, and a link is not followed (it could lead to any file of the user's).
Result<void> migratePresetFile(PresetsManager& store, const QFileInfo& entry, const QString& name)
{
    const QString source = entry.absoluteFilePath();
    // Checked before isFile, which looks through a link to its target and would let a link to a
    // file pass.
    if (entry.isSymLink()) {
        return fail(ErrorCode::Unsupported, migrationTr("it is a link, and links are not followed"), source);
    }
    if (!entry.isFile()) {
        return fail(ErrorCode::Unsupported, migrationTr("it is not a file"), source);
    }
    // Reading the action list decides whether the file is a preset; a file that fails to parse is
    // refused whatever its name.
    const auto composite = PresetsManager::readCompositeAction(source);
    if (!composite) {
        return fail(ErrorCode::InvalidData, migrationTr("it is damaged or is not a preset file"), source);
    }
    const QString destination = store.localFolder() + u'/' + name + PresetsManager::presetsFileExtension();
    // A dangling link at the destination also counts as taken, because exists() looks through the
    // link and reports false.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        return fail(ErrorCode::AlreadyExists, migrationTr("a preset of this name is already there"), source);
    }
    // OutsideListFiles::confirmed is given the prompter, the list and the file name. When what it
    // returns equals what was read, the file is copied as it is; otherwise the returned list is
    // written as the preset.
    const QVariantMap kept = OutsideListFiles::confirmed(store.prompter(), *composite, entry.fileName());
    const bool taken = kept == *composite ? QFile::copy(source, destination)
                                          : PresetsManager::writePresetFile(destination, kept);
    if (!taken) {
        return fail(ErrorCode::Io, migrationTr("it could not be copied"), source);
    }
    return {};
}

} // namespace

bool MigrationManager::migratePresets(PresetsManager& store)
{
    // The application-support folders of earlier editions lie beside this one's.
    const QString parent = QFileInfo(SandboxHelper::getApplicationSupportFolderPath()).absolutePath();
    // found means some edition had a preset, taken now or by an earlier run; refused means some
    // folder had a preset that could not be taken.
    bool found = false;
    bool refused = false;
    for (const char* edition : {"Vantigo 8", "Corvantis 8", "Vantigo 9", "Corvantis 9", "Vantigo 10",
                                "Corvantis 10", "Vantigo 11", "Corvantis 11"}) {
        const QString folder = parent + u'/' + QString::fromLatin1(edition) + u'/';
        if (QFileInfo::exists(folder)) {
            // The call comes before `|| refused`, so every folder is still processed after one
            // refusal.
            refused = !migratePresetsFolderAt(store, folder, found) || refused;
        }
    }
    // Reloaded again after all the folders, so the store lists every preset taken.
    store.loadPresets();
    // Success is reported whenever anything was found, even if another folder refused some
    // presets.
    if (found) {
        inform(store.prompter(), migrationTr("Presets were successfully migrated."));
    } else if (!refused) {
        inform(store.prompter(), migrationTr("No Presets were found."));
    }
    // With nothing taken and something refused, the folder's alert has said all there is.
    return true;
}

bool MigrationManager::migratePresetsFolderAt(PresetsManager& store, const QString& folder,
                                              bool& atLeastOnePresetFound)
{
    // A missing Presets folder lists no entries, so that folder returns true and shows no alert.
    const QDir presets(QDir(folder).filePath(QStringLiteral("Presets")));
    QStringList refusals;
    bool foundHere = false;
    bool alreadyThere = false;
    // Hidden and system entries too: a link whose target is gone is listed as well.
    const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    // Entries are sorted by name, so the refusals are listed in that order.
    for (const QFileInfo& entry : presets.entryInfoList(filters, QDir::Name)) {
        const QString fileName = entry.fileName();
        const QString name = presetNameOf(fileName);
        if (name.isEmpty()) {
            continue; // not a preset: the order file and the like
        }
        // Every preset is tried; one refused does not stop the others.
        const auto taken = migratePresetFile(store, entry, name);
        // A preset taken by an earlier run was found all the same.
        if (taken || taken.error().code == ErrorCode::AlreadyExists) {
            foundHere = true;
            atLeastOnePresetFound = true;
        }
        if (!taken) {
            // An AlreadyExists among the refusals adds a hint below that the migration may have
            // been run before.
            alreadyThere = alreadyThere || taken.error().code == ErrorCode::AlreadyExists;
            refusals.append(QStringLiteral("\u201c%1\u201d: %2.").arg(displayedText(fileName), displayedMessage(taken.error().message)));
        }
    }
    store.loadPresets();
    // The per-folder success alert appears only when something was found and nothing was refused;
    // otherwise the warning below is shown instead.
    if (refusals.isEmpty()) {
        if (foundHere) {
            inform(store.prompter(), migrationTr("Presets found at %1 were successfully migrated.").arg(displayedText(folder)));
        }
        return true;
    }
    QString details = refusals.join(u'\n');
    if (alreadyThere) {
        details += u"\n\n" + migrationTr("This could be the result of running the migration process multiple times.");
    }
    inform(store.prompter(),
           migrationTr("At least one of the preset files found at %1 could not be migrated.").arg(displayedText(folder)), details,
           AlertRequest::Style::Warning);
    // False tells migratePresets that this folder refused something.
    return false;
}

Result<void> MigrationManager::migrateDropletAt(PresetsManager& store, const QString& dropletPath)
{
    // A read error is passed on unchanged.
    auto read = store.host().readDroplet(dropletPath);
    if (!read) {
        return read.error();
    }
    QVariantMap settings = read.value();
    const QVariant dropletSettingsValue = settings.value(QStringLiteral("Droplet Settings"));
    QVariantMap dropletSettings = dropletSettingsValue.toMap();
    // The settings must hold a real map, not just something toMap can read, and it must name a
    // default location.
    if (dropletSettingsValue.metaType().id() != QMetaType::QVariantMap ||
        !dropletSettings.contains(QStringLiteral("default location"))) {
        return fail(ErrorCode::InvalidData, migrationTr("The droplet does not say which program it belongs to"),
                    dropletPath);
    }
    const QString location = dropletSettings.value(QStringLiteral("default location")).toString();
    const QString locationKey = dropletSettings.value(QStringLiteral("location key")).toString();
    // The droplet counts as this program's if either test holds: the location mentions the
    // program, or the location key has its prefix.
    if (!location.contains(u"Corvantis") && !locationKey.startsWith(u"net.quorvel.cvts")) {
        return fail(ErrorCode::Unsupported, migrationTr("The droplet belongs to another program"), dropletPath);
    }
    // Both settings are pointed at this edition before anything is written.
    dropletSettings.insert(QStringLiteral("default location"),
                           QStringLiteral("/Applications/%1.app").arg(u"Corvantis 12"));
    dropletSettings.insert(QStringLiteral("location key"), QStringLiteral("net.quorvel.cvts12"));
    settings.insert(QStringLiteral("Droplet Settings"), dropletSettings);

    const QFileInfo droplet(dropletPath);
    const Error notWritten{ErrorCode::Io, migrationTr("The new droplet could not be written"), dropletPath};
    // Anything that is not a folder is rewritten in place.
    if (!droplet.isDir()) {
        // A launcher is replaced whole or not at all: it needs no copy kept aside.
        return store.host().writeDropletWithDictionary(settings, dropletPath) ? Result<void>() : notWritten;
    }
    // The old copy goes beside the droplet in the same folder: "Work.app" becomes "old Work.app".
    const QString oldPath = droplet.absolutePath() + u"/old " + droplet.fileName();
    // Refused instead of overwriting an earlier "old" copy, and a dangling link at that name
    // counts as well.
    if (QFileInfo::exists(oldPath) || QFileInfo(oldPath).isSymLink()) {
        return fail(ErrorCode::AlreadyExists,
                    migrationTr("\u201cold %1\u201d is already there").arg(displayedText(droplet.fileName())), dropletPath);
    }
    if (!QDir().rename(dropletPath, oldPath)) {
        return fail(ErrorCode::Io,
                    migrationTr("The droplet could not be renamed to \u201cold %1\u201d").arg(displayedText(droplet.fileName())),
                    dropletPath);
    }
    if (store.host().writeDropletWithDictionary(settings, dropletPath)) {
        return {};
    }
    // The user's droplet goes back under its own name, in place of what the failed write left there.
    if (QFileInfo(dropletPath).isDir() && !QFileInfo(dropletPath).isSymLink()) {
        // Only a real folder is removed; a link left at the path is not followed.
        QDir(dropletPath).removeRecursively();
    }
    QDir().rename(oldPath, dropletPath);
    return notWritten;
}

void TavinMigrationManager::migrateDropletToPreset()
{
    OpenPanelRequest panel;
    // A launcher of this program, or a droplet folder copied from an earlier edition.
    panel.allowedFileTypes = {QStringLiteral("app"), QStringLiteral("desktop")};
    // Droplet folders are directories, so the panel must let folders be chosen.
    panel.canChooseDirectories = true;
    panel.message = migrationTr("Please locate the droplet to be migrated:");
    const auto chosen = m_store.prompter().runOpenPanel(panel);
    // A cancelled panel shows nothing.
    if (!chosen) {
        return;
    }
    // A panel accepted with no path becomes an error so it is reported like any other failure;
    // only the first chosen path is used.
    const auto created = chosen->isEmpty()
                             ? Result<QString>(fail(ErrorCode::NotFound, migrationTr("No droplet was chosen")))
                             : convertDroplet(chosen->first());
    if (!created) {
        // The detail starts with the file name of the error's path when there is one; otherwise
        // the message stands alone.
        const QString file = QFileInfo(created.error().path).fileName();
        inform(m_store.prompter(), migrationTr("Your Droplet could not be converted into a Preset."),
               file.isEmpty() ? created.error().message
                              : QStringLiteral("\u201c%1\u201d: %2.").arg(displayedText(file), displayedMessage(created.error().message)),
               AlertRequest::Style::Warning);
        return;
    }
    inform(m_store.prompter(), migrationTr("Your Droplet was successfully converted into a Preset."),
           migrationTr("It can now be accessed via the Preset menu or the Preset sidebar."));
}

Result<QString> TavinMigrationManager::convertDroplet(const QString& dropletPath)
{
    const auto settings = m_store.host().readDroplet(dropletPath);
    if (!settings) {
        // The droplet's path replaces whatever path the read error carried, so the alert names the
        // droplet.
        return Error{settings.error().code, settings.error().message, dropletPath};
    }
    const QVariant host = settings.value().value(QStringLiteral("Host Application Settings"));
    const QVariant composite = host.toMap().value(QStringLiteral("composite action"));
    // Both levels must be real maps; toMap of anything else gives an empty map, and that is not
    // taken as an empty action list.
    if (host.metaType().id() != QMetaType::QVariantMap ||
        composite.metaType().id() != QMetaType::QVariantMap) {
        return fail(ErrorCode::InvalidData, migrationTr("The droplet holds no action list"), dropletPath);
    }
    // completeBaseName drops only the last suffix: "Work.app" gives "Work" and "My.Tools.app"
    // gives "My.Tools".
    const QString name = QFileInfo(dropletPath).completeBaseName();
    const QString folder = m_store.localFolder() + u'/';
    QString candidate = folder + name + PresetsManager::presetsFileExtension();
    // Tries the name alone, then the name followed by 1 to 99. With "Work" and "Work1" taken, the
    // preset becomes "Work2", and a dangling link counts as taken.
    for (int number = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++number) {
        // Reached with number 100 only when "Work99" is also taken, after all 100 names have been
        // tried.
        if (number > 99) {
            return fail(
                ErrorCode::AlreadyExists,
                migrationTr("The preset names \u201c%1\u201d to \u201c%2\u201d are all taken").arg(displayedText(name), displayedText(name + u"99")),
                dropletPath);
        }
        candidate = folder + name + QString::number(number) + PresetsManager::presetsFileExtension();
    }
    const bool written = PresetsManager::writePresetFile(candidate, composite.toMap());
    // The store and the host's table are reloaded whether or not the write succeeded.
    m_store.loadPresets();
    m_store.host().reloadPresetsTable();
    if (!written) {
        return fail(ErrorCode::Io, migrationTr("The preset file could not be written"), dropletPath);
    }
    // The result is the path of the new preset file.
    return candidate;
}

} // namespace corvantis
