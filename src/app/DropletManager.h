#pragma once

#include "platform/Result.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace corvantis {
class DefaultsStorageAPI;
class GlobalSettings;
class Prompter;
class UserDefaults;
} // namespace corvantis

namespace corvantis::app {

// What the main window does with droplets: creating one from the current steps and settings, the
// start of the editing mode and the saving of its edits. The window hands in its panels and notices,
// so the roads run the same in tests.
class DropletManager {
public:
    static const QString kDropletInformationShownKey;     // "don't show droplet information again"
    static const QString kDropletEditInformationShownKey; // "don't show droplet edit information again"
    static const QString kShowLaunchMessageKey;           // "showDropletLaunchMessage"

    struct Hooks {
        // The save panel "Save Droplet", starting in the home folder: the chosen path, none on cancel.
        std::function<std::optional<QString>()> chooseDropletPath;
        // Runs a do-not-show-again notice by name: its button code, and whether the box was ticked.
        std::function<int(const QString& windowNibName, bool* ticked)> runNotice;
        // The Linux note on allowing a new launcher to start: the button chosen, the box ticked.
        std::function<int(const QString& message, const QString& information, bool* suppress)> runLaunchNote;
        std::function<void(const QString& anchor)> showHelpAnchor;
        // The program a droplet starts.
        QString hostExecutable;
    };

    // The hooks of the real window: the save panel, the notice dialog, an alert with a suppression box,
    // the help pages and this program's own path.
    [[nodiscard]] static Hooks windowHooks(QWidget* parent);

    // The one-time launch note keeps its do-not-show-again key in `noteDefaults`, the application's
    // shared defaults storage unless a test hands in its own.
    DropletManager(UserDefaults& defaults, Prompter& prompter, Hooks hooks);
    DropletManager(UserDefaults& defaults, Prompter& prompter, Hooks hooks, DefaultsStorageAPI& noteDefaults);

    enum class Created { Created, Cancelled, Failed };
    // Asks where, writes the droplet and tells the user about it (the caller first checks that a step
    // is active). A failure is told with its reason.
    Created createDroplet(const QVariantMap& flatParameterList, const GlobalSettings& globalSettings);
    // The writer the presets' migration uses; an "X.app" path becomes "X.desktop" beside it.
    [[nodiscard]] bool writeDropletWithDictionary(const QVariantMap& settings, const QString& path);

    // At the start of the editing mode: NO when the application must quit (a locked droplet, or the
    // user quit from the notice). Opens the help when asked.
    [[nodiscard]] bool startEditing(const GlobalSettings& globalSettings);
    // Saves the edits into the droplet. A failed save is told and answers NO: the window stays open
    // with the edits, and the droplet keeps its settings.
    [[nodiscard]] bool saveEdits(const QString& dropletPath, const QVariantMap& flatParameterList,
                                 const GlobalSettings& globalSettings);

    // Shown once after a droplet was created, until the user switches it off.
    void displayLaunchNote();

private:
    UserDefaults& m_defaults;
    DefaultsStorageAPI& m_noteDefaults;
    Prompter& m_prompter;
    Hooks m_hooks;
};

} // namespace corvantis::app
