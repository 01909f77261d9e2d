#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace corvantis {

class UserDefaults;

// A copy of the application's global settings, taken on the main thread when a request is made and
// read by the worker that serves it. The settings live as the parameters of the global-settings
// pseudo-action, stored in the user-defaults dictionary "actions" under "CVTS global settings".
class GlobalSettings {
public:
    static const QString kActionsDefaultsKey; // "actions"
    static const QString kGlobalSettingsName; // "CVTS global settings"

    // The settings at their defaults.
    GlobalSettings();
    // The parameters merged over the defaults.
    explicit GlobalSettings(const QVariantMap& parameters);

    // Exactly these parameters, without the defaults: an absent key reads as each accessor's own
    // fallback, which for some keys differs from the default a new set of settings gets.
    [[nodiscard]] static GlobalSettings exactly(const QVariantMap& parameters);
    // The parameters stored in the user defaults, merged over the defaults.
    [[nodiscard]] static GlobalSettings fromUserDefaults(const UserDefaults& defaults);
    // The default parameters (those the engine reads among them).
    [[nodiscard]] static QVariantMap defaultParameters();

    [[nodiscard]] const QVariantMap& parameters() const { return m_parameters; }
    // The stored value, or an invalid value when there is none.
    [[nodiscard]] QVariant valueForKey(const QString& key) const { return m_parameters.value(key); }
    // Changes one setting of this copy (command-line options override settings for one run).
    void setValue(const QString& key, const QVariant& value);

    [[nodiscard]] bool shouldProcessFiles() const;
    [[nodiscard]] bool shouldProcessFolders() const;
    [[nodiscard]] bool shouldProcessSubfolders() const;
    [[nodiscard]] bool shouldPreviewConflictResolution() const;
    [[nodiscard]] bool shouldRetrieveEXIFInformation() const;
    [[nodiscard]] bool shouldCalculateAccurateFolderSize() const;
    [[nodiscard]] bool shouldAllowFilesOnReadOnlyVolumes() const;
    [[nodiscard]] bool shouldPreventAccidentalIPhotoLibraryDamage() const;
    [[nodiscard]] bool shouldPreventAccidentalITunesLibraryDamage() const;
    // "interactiveMode" is 1.
    [[nodiscard]] bool shouldInteract() const;
    [[nodiscard]] bool automaticSorting() const;
    // "renameMode"; 2 when missing.
    [[nodiscard]] int getRenameMode() const;

    [[nodiscard]] bool shouldShowQuickLookThumbnail() const;
    [[nodiscard]] bool shouldContinueAfterRename() const;
    [[nodiscard]] bool shouldQuitAfterRename() const;
    // "showSummary" is 1.
    [[nodiscard]] bool shouldShowSummary() const;
    [[nodiscard]] bool showIntermediateResultsColumn() const;
    [[nodiscard]] bool shouldShowPath() const;
    [[nodiscard]] bool shouldShowCurrentName() const;
    [[nodiscard]] bool shouldShowSidebar() const;
    [[nodiscard]] bool shouldCreateSilentDroplets() const;
    [[nodiscard]] bool shouldPreventDropletEditing() const;
    // The folder of the last open panel; empty when none is stored.
    [[nodiscard]] QString lastAddDirectory() const;
    // Stored interface state that nothing reads.
    [[nodiscard]] int getPreviewPaneWidthAsInt() const;
    [[nodiscard]] int getPreviewModeAsInt() const;
    [[nodiscard]] static int getPreviewActive() { return 1; }

    // The global defaults of conflict resolution.
    [[nodiscard]] int conflictResolutionScheme() const;
    [[nodiscard]] bool conflictResolutionDontChangeFirst() const;
    [[nodiscard]] int conflictResolutionOrder1() const;
    [[nodiscard]] int conflictResolutionOrder2() const;
    [[nodiscard]] int conflictResolutionOrder3() const;

private:
    [[nodiscard]] bool boolForKey(const QString& key, bool whenMissing) const;
    [[nodiscard]] int intForKey(const QString& key, int whenMissing) const;

    QVariantMap m_parameters;
};

} // namespace corvantis
