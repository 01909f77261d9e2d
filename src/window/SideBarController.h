#pragma once

#include "presets/PresetsHost.h"

#include <QObject>

#include <functional>
#include <memory>
#include <utility>

namespace corvantis {

class MainController;
class MainWindow;
class PresetsManager;
class PresetsMenuManager;
class PresetsPopUpMenuController;
class PresetsSideBarViewController;
class PresetsTableViewController;
class Prompter;
class UserDefaults;

// The side bar beside the window (its steps tab and presets tab, opened and closed, its width kept in
// the settings) and the presets: their store, their table, menu and the presets pop-up at launch.
// It touches the side bar's divider, tabs and button, the presets tab and the presets menu; the list of
// steps it reads and replaces through the main controller, and the room it takes from the step's column
// it announces.
class SideBarController : public QObject, public PresetsHost {
    Q_OBJECT

public:
    SideBarController(MainController& main, MainWindow& window, UserDefaults& defaults, Prompter& prompter,
                      const QString& presetsFolder);
    ~SideBarController() override;

    // Puts the side bar together and opens it when the settings say so; once.
    void assembleSideBar();
    // Several steps need their list in sight: opens the side bar once it is put together.
    void showForSeveralSteps();
    void showSidebar();
    [[nodiscard]] bool isSidebarShown() const;
    void toggleActionsSidebar();
    void togglePresetsSidebar();
    [[nodiscard]] int sideBarTabTag() const;
    void setSideBarTabTag(int tag);

    [[nodiscard]] PresetsManager& presetsManager() const { return *m_presetsManager; }
    [[nodiscard]] PresetsTableViewController* presetsTableController() const { return m_presetsTable; }
    [[nodiscard]] PresetsPopUpMenuController* presetsPopUpController() const { return m_presetsPopUp; }
    void setPresetsPopUpRunner(std::function<void(PresetsPopUpMenuController&)> runner)
    {
        m_presetsPopUpRunner = std::move(runner);
    }
    [[nodiscard]] bool shouldShowPresetsPopupMenuAtLaunch() const;
    // Runs the presets pop-up over the files just added; true when a preset was chosen to rename them.
    [[nodiscard]] bool runPresetsPopUp();

    // What the presets need of the window.
    [[nodiscard]] QVariantMap getFlatParameterList() const override;
    void setFlatParameterList(const QVariantMap& list) override;
    [[nodiscard]] QString whyStepsCannotRun(const QVariantMap& list) const override;
    void switchToActionPanelButDontForceSidebarToOpen() override;
    void showPresetPanel() override;
    [[nodiscard]] QList<int> presetsSelectionIndexes() const override;
    void reloadPresetsTable() override;
    bool writeDropletWithDictionary(const QVariantMap& settings, const QString& path) override;
    [[nodiscard]] Result<QVariantMap> readDroplet(const QString& path) const override;

Q_SIGNALS:
    // The side bar opened by this many pixels (closed when negative).
    void sideBarWidthChanged(int opened);

private:
    void moveSideBarDivider(int position);
    // The width the side bar opens at: as the user left it.
    [[nodiscard]] int storedSideBarWidth() const;
    void splitViewDidResizeSubviews();

    MainController& m_main;
    MainWindow& m_window;
    UserDefaults& m_defaults;
    bool m_flagSuspendSplitViewPositionSaving = false;
    bool m_sideBarAssembled = false;
    std::unique_ptr<PresetsManager> m_presetsManager;
    PresetsTableViewController* m_presetsTable = nullptr;
    PresetsSideBarViewController* m_presetsSideBar = nullptr;
    PresetsMenuManager* m_presetsMenuManager = nullptr;
    PresetsPopUpMenuController* m_presetsPopUp = nullptr;
    std::function<void(PresetsPopUpMenuController&)> m_presetsPopUpRunner;
};

} // namespace corvantis
