/*
 * Keeps the global settings as a map of parameters and reads typed values from it. The
 * constructors start from the defaults map and lay any given parameters over it, while `exactly`
 * takes a map as it stands with no defaults. `fromUserDefaults` reads the map stored under the
 * actions dictionary. Each getter converts its value through UserDefaults and falls back to its
 * own value when the key is missing or cannot be converted.
 */
#include "engine/GlobalSettings.h"

#include "platform/UserDefaults.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace corvantis {

const QString GlobalSettings::kActionsDefaultsKey = u"actions"_s;
const QString GlobalSettings::kGlobalSettingsName = u"CVTS global settings"_s;

// These defaults sit under every map except one given to `exactly`. The getters' own fallbacks
// apply only when a key is absent or cannot be converted, so several of them differ from the
// values here: renameMode falls back to 2 but defaults to 0, and accurateFolderSize falls back to
// 1 but defaults to 0.
QVariantMap GlobalSettings::defaultParameters()
{
    return QVariantMap{
        {u"active"_s, qint64(1)},
        {u"fragmentSelection"_s, qint64(1)},
        {u"retrieveEXIFInformation"_s, true},
        {u"quickLookThumbnail"_s, true},
        {u"preventAccidentalITunesLibraryDamage"_s, true},
        {u"preventAccidentalIPhotoLibraryDamage"_s, true},
        {u"previewConflictResolution"_s, true},
        {u"automaticSorting"_s, true},
        {u"lastAddDirectory"_s, QDir::homePath()},
        {u"quitAfterRename"_s, qint64(0)},
        {u"processFiles"_s, qint64(1)},
        {u"processFolders"_s, qint64(1)},
        {u"processSubfolders"_s, qint64(0)},
        {u"previewPaneWidth"_s, qint64(450)},
        {u"previewMode"_s, qint64(0)},
        {u"discloseAdvancedOptions"_s, qint64(0)},
        {u"showIntermediateResultsColumn"_s, qint64(1)},
        {u"renameMode"_s, qint64(0)},
        {u"showCurrentName"_s, qint64(1)},
        {u"showPath"_s, qint64(0)},
        {u"interactiveMode"_s, qint64(1)},
        {u"sidebar"_s, false},
        {u"silentDroplet"_s, qint64(0)},
        {u"lockedDroplet"_s, false},
        {u"allowFilesOnReadOnlyVolumes"_s, false},
        {u"conflictResolutionScheme"_s, qint64(9)},
        {u"conflictResolutionOrder1"_s, qint64(8)},
        {u"conflictResolutionOrder2"_s, qint64(2)},
        {u"conflictResolutionOrder3"_s, qint64(10)},
        {u"showSummary"_s, qint64(1)},
        {u"copyFileComments"_s, qint64(1)},
        {u"accurateFolderSize"_s, qint64(0)},
        {u"continueAfterRename"_s, true},
    };
}

// No defaults are merged, so a key missing from `parameters` gets its getter's fallback; for
// example, a map without "renameMode" gives 2 rather than 0.
GlobalSettings GlobalSettings::exactly(const QVariantMap& parameters)
{
    GlobalSettings settings;
    settings.m_parameters = parameters;
    return settings;
}

GlobalSettings::GlobalSettings()
    : m_parameters(defaultParameters())
{
}

GlobalSettings::GlobalSettings(const QVariantMap& parameters)
    : m_parameters(defaultParameters())
{
    // Given values replace defaults key by key; keys that are not given keep their default value,
    // and keys the defaults do not know are kept as well.
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        m_parameters.insert(it.key(), it.value());
}

GlobalSettings GlobalSettings::fromUserDefaults(const UserDefaults& defaults)
{
    // A missing actions dictionary or a missing settings entry gives an empty map, so the result
    // is the defaults alone.
    const QVariantMap actions = defaults.dictionary(kActionsDefaultsKey).value_or(QVariantMap());
    return GlobalSettings(actions.value(kGlobalSettingsName).toMap());
}

void GlobalSettings::setValue(const QString& key, const QVariant& value)
{
    // An invalid value removes the key, so the getter's fallback then applies, not the value from
    // the defaults map.
    if (value.isValid())
        m_parameters.insert(key, value);
    else
        m_parameters.remove(key);
}

bool GlobalSettings::boolForKey(const QString& key, bool whenMissing) const
{
    // A value that UserDefaults::toBool cannot convert counts as missing and gives whenMissing.
    return UserDefaults::toBool(m_parameters.value(key)).value_or(whenMissing);
}

int GlobalSettings::intForKey(const QString& key, int whenMissing) const
{
    const auto value = UserDefaults::toInteger(m_parameters.value(key));
    // Narrowed to int with a plain cast; a missing or unconvertible value gives whenMissing.
    return value ? int(*value) : whenMissing;
}

bool GlobalSettings::shouldProcessFiles() const
{
    return intForKey(u"processFiles"_s, 1) != 0;
}

bool GlobalSettings::shouldProcessFolders() const
{
    return intForKey(u"processFolders"_s, 1) != 0;
}

bool GlobalSettings::shouldProcessSubfolders() const
{
    return intForKey(u"processSubfolders"_s, 0) != 0;
}

bool GlobalSettings::shouldPreviewConflictResolution() const
{
    return boolForKey(u"previewConflictResolution"_s, false);
}

bool GlobalSettings::shouldRetrieveEXIFInformation() const
{
    return boolForKey(u"retrieveEXIFInformation"_s, false);
}

bool GlobalSettings::shouldCalculateAccurateFolderSize() const
{
    // Falls back to 1 when the key is absent, while the defaults map holds 0, so only a map from
    // `exactly` or one with the key removed reaches this fallback.
    return intForKey(u"accurateFolderSize"_s, 1) != 0;
}

bool GlobalSettings::shouldAllowFilesOnReadOnlyVolumes() const
{
    return boolForKey(u"allowFilesOnReadOnlyVolumes"_s, false);
}

bool GlobalSettings::shouldPreventAccidentalIPhotoLibraryDamage() const
{
    return boolForKey(u"preventAccidentalIPhotoLibraryDamage"_s, false);
}

bool GlobalSettings::shouldPreventAccidentalITunesLibraryDamage() const
{
    return boolForKey(u"preventAccidentalITunesLibraryDamage"_s, false);
}

bool GlobalSettings::shouldInteract() const
{
    // Only exactly 1 counts as interactive; 2 or any other non-zero value does not, unlike the !=
    // 0 tests used by most integer settings.
    return intForKey(u"interactiveMode"_s, 0) == 1;
}

bool GlobalSettings::automaticSorting() const
{
    return boolForKey(u"automaticSorting"_s, false);
}

int GlobalSettings::getRenameMode() const
{
    return intForKey(u"renameMode"_s, 2);
}

int GlobalSettings::conflictResolutionScheme() const
{
    return intForKey(u"conflictResolutionScheme"_s, 9);
}

bool GlobalSettings::conflictResolutionDontChangeFirst() const
{
    return boolForKey(u"conflictResolutionDontChangeFirst"_s, false);
}

int GlobalSettings::conflictResolutionOrder1() const
{
    return intForKey(u"conflictResolutionOrder1"_s, 8);
}

int GlobalSettings::conflictResolutionOrder2() const
{
    return intForKey(u"conflictResolutionOrder2"_s, 2);
}

int GlobalSettings::conflictResolutionOrder3() const
{
    return intForKey(u"conflictResolutionOrder3"_s, 10);
}

bool GlobalSettings::shouldShowQuickLookThumbnail() const
{
    return boolForKey(u"quickLookThumbnail"_s, false);
}

bool GlobalSettings::shouldContinueAfterRename() const
{
    return boolForKey(u"continueAfterRename"_s, false);
}

bool GlobalSettings::shouldQuitAfterRename() const
{
    return intForKey(u"quitAfterRename"_s, 0) != 0;
}

bool GlobalSettings::shouldShowSummary() const
{
    // The summary setting, like interactiveMode, is on only when it holds exactly 1.
    return intForKey(u"showSummary"_s, 0) == 1;
}

bool GlobalSettings::showIntermediateResultsColumn() const
{
    return boolForKey(u"showIntermediateResultsColumn"_s, false);
}

bool GlobalSettings::shouldShowPath() const
{
    return intForKey(u"showPath"_s, 0) != 0;
}

bool GlobalSettings::shouldShowCurrentName() const
{
    return intForKey(u"showCurrentName"_s, 1) != 0;
}

bool GlobalSettings::shouldShowSidebar() const
{
    return intForKey(u"sidebar"_s, 0) != 0;
}

bool GlobalSettings::shouldCreateSilentDroplets() const
{
    return intForKey(u"silentDroplet"_s, 0) != 0;
}

bool GlobalSettings::shouldPreventDropletEditing() const
{
    return boolForKey(u"lockedDroplet"_s, false);
}

QString GlobalSettings::lastAddDirectory() const
{
    const QVariant value = m_parameters.value(u"lastAddDirectory"_s);
    // Only a string value counts; a value of any other type, or a missing key, gives an empty
    // string rather than a converted value.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

int GlobalSettings::getPreviewPaneWidthAsInt() const
{
    return intForKey(u"previewPaneWidth"_s, 0);
}

int GlobalSettings::getPreviewModeAsInt() const
{
    return intForKey(u"previewMode"_s, 0);
}

} // namespace corvantis
