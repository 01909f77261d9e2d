#pragma once

#include "actions/classic/BaseAction.h"
#include "engine/GlobalSettings.h"

namespace corvantis {

// The global settings as an action that is never part of an action list: it reuses the action's
// parameter dictionary, its change notification and the registry's storage of parameters under its
// name. Main thread only; the engine reads a copy (`settings`) taken when a request is made.
class CVTSGlobalPreferencesPseudoAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override { return GlobalSettings::kGlobalSettingsName; }
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // Loading the settings always switches automatic sorting back on.
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QString userDescription2() override { return actionName(); }

    // The current settings, for reading and for handing to a worker.
    [[nodiscard]] GlobalSettings settings() const { return GlobalSettings::exactly(parameterList()); }

    // Setters that notify the key's observers (a change requests a new preview).
    void setPreviewPaneWidthAsInt(int width);
    void setPreviewModeAsInt(int mode);
    void setShouldProcessFiles(bool process);
    void setShouldProcessFolders(bool process);
    void setShouldProcessSubfolders(bool process);
    void setShowSidebar(bool show);
    // The rename mechanism of this platform.
    void setLionMode();

    // Setters that store without notifying: interface state that needs no new preview.
    void setLastAddDirectory(const QString& folder);
    void setShouldContinueAfterRename(bool continueAfterRename);
    void setAutomaticSorting(bool automatic);
    void setShowIntermediateResultsColumn(bool show);

    // Stores the settings under their name in the user defaults, and reads them back.
    void saveToPreferences();
    void loadFromPreferences();

protected:
    // The settings rename nothing.
    [[nodiscard]] QString processNameWithPathWithInputContext(const QString& fragment, const QString& path,
                                                             InputContext& input) override;
};

} // namespace corvantis
