#include "presets/MigrationManager.h"

#include "core/SandboxHelper.h"
#include "platform/PropertyList.h"
#include "platform/Prompter.h"
#include "presets/PresetsHost.h"
#include "presets/PresetsManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvantis {
namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("MigrationManager", text);
}

void inform(Prompter& prompter, const QString& message, const QString& informative = {})
{
    AlertRequest alert;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = {tr("OK")};
    (void)prompter.runAlert(alert);
}

// The presets of older editions: current preset files and the two old single-file forms.
const QString kPresetSuffixes[] = {QStringLiteral(".cvts_preset"), QStringLiteral(".cvts8preset.plist"),
                                   QStringLiteral(".vntg8preset.plist")};

QString settingsPathOf(const QString& dropletPath)
{
    return dropletPath + u"/Contents/Resources/Settings.plist";
}

std::optional<QVariantMap> readDictionary(const QString& path)
{
    const auto root = plist::readFile(path);
    if (!root.ok() || root.value().metaType().id() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return root.value().toMap();
}

} // namespace

bool MigrationManager::migratePresets(PresetsManager& store)
{
    // The application-support folders of earlier editions lie beside this one's.
    const QString parent = QFileInfo(SandboxHelper::getApplicationSupportFolderPath()).absolutePath();
    bool found = false;
    for (const char* edition : {"Vantigo 8", "Corvantis 8", "Vantigo 9", "Corvantis 9", "Vantigo 10",
                                "Corvantis 10", "Vantigo 11", "Corvantis 11"}) {
        const QString folder = parent + u'/' + QString::fromLatin1(edition) + u'/';
        if (QFileInfo::exists(folder)) {
            (void)migratePresetsFolderAt(store, folder, found);
        }
    }
    store.loadPresets();
    if (found) {
        inform(store.prompter(), tr("Presets were successfully migrated."));
    } else {
        inform(store.prompter(), tr("No Presets were found."));
    }
    return true;
}

bool MigrationManager::migratePresetsFolderAt(PresetsManager& store, const QString& folder,
                                              bool& atLeastOnePresetFound)
{
    const QDir presets(QDir(folder).filePath(QStringLiteral("Presets")));
    bool foundHere = false;
    bool success = true;
    for (const QString& entry : presets.entryList(QDir::Files, QDir::Name)) {
        for (const QString& suffix : kPresetSuffixes) {
            if (!entry.endsWith(suffix) || entry.size() == suffix.size()) {
                continue;
            }
            foundHere = true;
            const QString name = entry.left(entry.size() - suffix.size());
            // Every preset is tried; a copy fails when the destination exists (a second run).
            const QString destination =
                store.localFolder() + u'/' + name + PresetsManager::presetsFileExtension();
            success = QFile::copy(presets.filePath(entry), destination) && success;
            break;
        }
    }
    atLeastOnePresetFound = atLeastOnePresetFound || foundHere;
    store.loadPresets();
    if (foundHere) {
        if (success) {
            inform(store.prompter(), tr("Presets found at %1 were successfully migrated.").arg(folder));
        } else {
            inform(store.prompter(),
                   tr("At least one of the preset files found at %1 could not be migrated.").arg(folder),
                   tr("This could be the result of running the migration process multiple times."));
        }
    }
    return success;
}

bool MigrationManager::migrateDroplet(PresetsManager& store, const QString& dropletPath)
{
    const QString settingsPath = settingsPathOf(dropletPath);
    if (!QFileInfo::exists(settingsPath)) {
        return false;
    }
    auto settings = readDictionary(settingsPath);
    if (!settings) {
        return false;
    }
    const QVariant dropletSettingsValue = settings->value(QStringLiteral("Droplet Settings"));
    if (dropletSettingsValue.metaType().id() != QMetaType::QVariantMap) {
        return false;
    }
    QVariantMap dropletSettings = dropletSettingsValue.toMap();
    const QString location = dropletSettings.value(QStringLiteral("default location")).toString();
    const QString locationKey = dropletSettings.value(QStringLiteral("location key")).toString();
    if (!dropletSettings.contains(QStringLiteral("default location"))) {
        return false;
    }
    if (!location.contains(u"Corvantis") && !locationKey.startsWith(u"net.quorvel.cvts")) {
        return false; // not a droplet of this family
    }
    dropletSettings.insert(QStringLiteral("default location"),
                           QStringLiteral("/Applications/%1.app").arg(u"Corvantis 12"));
    dropletSettings.insert(QStringLiteral("location key"), QStringLiteral("net.quorvel.cvts12"));
    settings->insert(QStringLiteral("Droplet Settings"), dropletSettings);

    const QFileInfo droplet(dropletPath);
    const QString oldPath = droplet.absolutePath() + u"/old " + droplet.fileName();
    if (QFileInfo::exists(oldPath) || !QDir().rename(dropletPath, oldPath)) {
        return false;
    }
    if (store.host().writeDropletWithDictionary(*settings, dropletPath)) {
        return true;
    }
    // The user's droplet goes back under its own name.
    QDir(dropletPath).removeRecursively();
    QDir().rename(oldPath, dropletPath);
    return false;
}

void TavinMigrationManager::migrateDropletToPreset()
{
    OpenPanelRequest panel;
    panel.allowedFileTypes = {QStringLiteral("app")};
    panel.canChooseDirectories = true; // a droplet is a folder
    panel.message = tr("Please locate the droplet to be migrated:");
    const auto chosen = m_store.prompter().runOpenPanel(panel);
    if (!chosen) {
        return;
    }
    const QString created = chosen->isEmpty() ? QString() : convertDroplet(chosen->first());
    if (created.isEmpty()) {
        inform(m_store.prompter(), tr("Your Droplet could not be converted into a Preset."),
               tr("Either the application bundle that you selected was not a Corvantis droplet or it was "
                  "damaged."));
        return;
    }
    inform(m_store.prompter(), tr("Your Droplet was successfully converted into a Preset."),
           tr("It can now be accessed via the Preset menu or the Preset sidebar."));
}

QString TavinMigrationManager::convertDroplet(const QString& dropletPath)
{
    const auto settings = readDictionary(settingsPathOf(dropletPath));
    if (!settings) {
        return {};
    }
    const QVariant host = settings->value(QStringLiteral("Host Application Settings"));
    if (host.metaType().id() != QMetaType::QVariantMap) {
        return {};
    }
    const QVariant composite = host.toMap().value(QStringLiteral("composite action"));
    if (composite.metaType().id() != QMetaType::QVariantMap) {
        return {};
    }
    const QString name = QFileInfo(dropletPath).completeBaseName();
    const QString folder = m_store.localFolder() + u'/';
    QString candidate = folder + name + PresetsManager::presetsFileExtension();
    for (int number = 1; QFileInfo::exists(candidate); ++number) {
        if (number > 99) {
            return {};
        }
        candidate = folder + name + QString::number(number) + PresetsManager::presetsFileExtension();
    }
    const bool written = PresetsManager::writePresetFile(candidate, composite.toMap());
    m_store.loadPresets();
    m_store.host().reloadPresetsTable();
    return written ? candidate : QString();
}

} // namespace corvantis
