/*
 * Opens, closes and sizes the side bar by moving the splitter's divider, keeping its width and tab
 * in the user defaults and the side bar button and menu action checked to match. It owns the
 * presets store, published as the shared instance, and builds the presets pop-up at construction
 * and the table, side bar and menu once, in assembleSideBar. As the presets host it hands
 * parameter lists and droplets on to the main controller. A suspend flag keeps the code's own
 * divider moves from being handled as the user's drags.
 */
#include "window/SideBarController.h"

#include "actions/classic/ActionList.h"
#include "droplets/DropletFile.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "platform/UserDefaults.h"
#include "platform/ui/DesktopWorkspace.h"
#include "presets/PresetsManager.h"
#include "presets/ui/PresetsMenuManager.h"
#include "presets/ui/PresetsPopUpMenu.h"
#include "presets/ui/PresetsSideBar.h"
#include "window/MainController.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

SideBarController::SideBarController(MainController& main, MainWindow& window, UserDefaults& defaults,
                                     Prompter& prompter, const QString& presetsFolder)
    : m_main(main)
    , m_window(window)
    , m_defaults(defaults)
{
    // Registered first so every read below falls back to width 220, the pop-up enabled and the
    // steps tab (0).
    m_defaults.registerDefaults({{u"actionListSeparatorPosition"_s, 220},
                                 {u"disablePresetsPopUpMenu"_s, false},
                                 {u"sideBarTabTag"_s, 0}});
    MainWindow& w = m_window;
    connect(w.sidebarButton, &QToolButton::clicked, this, [this] { showSidebar(); });
    connect(w.showSidebarAction, &QAction::triggered, this, [this] { showSidebar(); });
    connect(w.toggleActionsSidebarAction, &QAction::triggered, this, [this] { toggleActionsSidebar(); });
    connect(w.togglePresetsSidebarAction, &QAction::triggered, this, [this] { togglePresetsSidebar(); });
    connect(w.sideBarTabs, &QTabBar::currentChanged, this, [this](int tab) {
        // A negative index means no current tab; skipping the stored tab avoids writing back the
        // value setSideBarTabTag has just written.
        if (tab >= 0 && tab != sideBarTabTag())
            m_defaults.setObject(u"sideBarTabTag"_s, tab);
    });
    connect(w.splitView, &QSplitter::splitterMoved, this, [this] { splitViewDidResizeSubviews(); });

    // Made before the pop-up and the later views, which all take the manager by reference.
    m_presetsManager = std::make_unique<PresetsManager>(*this, prompter, presetsFolder);
    PresetsManager::setSharedInstance(m_presetsManager.get());
    m_presetsPopUp = new PresetsPopUpMenuController(*m_presetsManager, this);
    // The pop-up's files, folders and subfolders scope reads from and writes to the global
    // settings, so a choice made there changes the main settings.
    m_presetsPopUp->readScope = [this] {
        const GlobalSettings settings = m_main.globalSettings().settings();
        return PresetsPopUpMenuController::Scope{settings.shouldProcessFiles(),
                                                 settings.shouldProcessFolders(),
                                                 settings.shouldProcessSubfolders()};
    };
    m_presetsPopUp->writeScope = [this](const PresetsPopUpMenuController::Scope& scope) {
        CVTSGlobalPreferencesPseudoAction& settings = m_main.globalSettings();
        settings.setShouldProcessFiles(scope.processFiles);
        settings.setShouldProcessFolders(scope.processFolders);
        settings.setShouldProcessSubfolders(scope.processSubfolders);
    };
}

SideBarController::~SideBarController()
{
    // Cleared only when the shared pointer is still this manager, so an instance registered
    // elsewhere is left alone.
    if (PresetsManager::sharedInstance() == m_presetsManager.get())
        PresetsManager::setSharedInstance(nullptr);
    // The presets views read the store, which goes before the window does.
    delete m_presetsMenuManager;
    delete m_presetsSideBar;
    // The table goes after the menu manager and side bar, both built around a reference to it.
    delete m_presetsTable;
    delete m_presetsPopUp;
}

void SideBarController::assembleSideBar()
{
    if (m_sideBarAssembled)
        return;
    m_sideBarAssembled = true;
    MainWindow& w = m_window;
    // The collapse to 0 runs under the flag that splitViewDidResizeSubviews checks, so it is not
    // taken as the user closing the bar.
    m_flagSuspendSplitViewPositionSaving = true;
    moveSideBarDivider(0);
    m_flagSuspendSplitViewPositionSaving = false;

    m_presetsTable = new PresetsTableViewController(*m_presetsManager, this);
    m_presetsSideBar = new PresetsSideBarViewController(*m_presetsTable, this);
    m_presetsSideBar->installIn(w.presetsTabContentView);
    m_presetsTable->installIn(w.presetsTabContentView);
    m_presetsTable->reload();
    m_presetsMenuManager = new PresetsMenuManager(*m_presetsManager, *m_presetsTable, this);
    m_presetsMenuManager->newPresetFromMenu = [this] { m_presetsSideBar->newPreset(); };
    // The folder opens in the file manager; where no program opens folders, it is shown as every reveal of
    // the window shows an item, and an alert names it when nothing could.
    m_presetsMenuManager->revealFolder = [this](const QString& folder) {
        if (!DesktopWorkspace::openUrl(QUrl::fromLocalFile(folder)))
            m_main.revealPath(folder);
    };
    m_presetsMenuManager->installAsPresetMenuDelegate(w.presetsMenu);
    // Reapplies the stored tab, clamped to 0 or 1, to the tab bar and writes the clamped value
    // back.
    setSideBarTabTag(sideBarTabTag());

    // Otherwise the bar stays collapsed at 0 from the step above.
    if (m_main.globalSettings().settings().shouldShowSidebar())
        moveSideBarDivider(storedSideBarWidth());
    w.sidebarButton->setChecked(isSidebarShown());
    w.showSidebarAction->setChecked(isSidebarShown());
}

void SideBarController::showForSeveralSteps()
{
    if (m_sideBarAssembled && !isSidebarShown())
        showSidebar();
}

void SideBarController::moveSideBarDivider(int position)
{
    QSplitter& split = *m_window.splitView;
    // The larger of splitter and window width gives a range even before the splitter is laid out;
    // with total 1000 a position is kept between the minimum width and 500, and 0 or less
    // collapses.
    const int total = std::max(split.width(), m_window.width());
    position = position <= 0 ? 0 : std::clamp(position, int(MainWindow::kSideBarMinimumWidth), total / 2);
    const int before = split.sizes().value(0);
    // The other pane gets the rest less the handle, at least 1; total 1000, position 220, handle 5
    // gives {220, 775}.
    split.setSizes({position, std::max(1, total - position - split.handleWidth())});
    // The change against the former first pane: opening from 0 to 220 emits 220, closing from 220
    // emits -220.
    Q_EMIT sideBarWidthChanged(position - before);
    m_window.sidebarButton->setChecked(position > 0);
    m_window.showSidebarAction->setChecked(position > 0);
}

int SideBarController::storedSideBarWidth() const
{
    // Stored as a double and truncated; 220 when nothing is stored.
    return int(m_defaults.doubleValue(u"actionListSeparatorPosition"_s, 220));
}

bool SideBarController::isSidebarShown() const
{
    const QList<int> sizes = m_window.splitView->sizes();
    // No panes counts as hidden.
    return !sizes.isEmpty() && sizes.first() > 0;
}

void SideBarController::showSidebar()
{
    const bool shown = isSidebarShown();
    m_flagSuspendSplitViewPositionSaving = true;
    // Toggles: a shown bar collapses to 0, a hidden one opens at the stored width; the new state
    // is then saved.
    moveSideBarDivider(shown ? 0 : storedSideBarWidth());
    m_flagSuspendSplitViewPositionSaving = false;
    m_main.globalSettings().setShowSidebar(!shown);
}

void SideBarController::splitViewDidResizeSubviews()
{
    // The code's own divider moves stop here, so they neither reopen the bar nor store a width.
    if (m_flagSuspendSplitViewPositionSaving)
        return;
    bool shown = isSidebarShown();
    // Only a single step can do without its list: with several the side bar does not close by dragging.
    const CompositeRenameAction* list = m_main.compositeActionIfAny();
    if (!shown && list && list->count() > 1) {
        // Reopened under the flag like every move the code makes.
        m_flagSuspendSplitViewPositionSaving = true;
        moveSideBarDivider(storedSideBarWidth());
        m_flagSuspendSplitViewPositionSaving = false;
        shown = true;
    }
    m_window.sidebarButton->setChecked(shown);
    m_window.showSidebarAction->setChecked(shown);
    CVTSGlobalPreferencesPseudoAction& settings = m_main.globalSettings();
    if (shown != settings.settings().shouldShowSidebar())
        settings.setShowSidebar(shown);
    if (shown) {
        const int width = m_window.splitView->sizes().first();
        // Stored no narrower than the minimum, so a drag to a very small width still reopens at a
        // usable one.
        m_defaults.setObject(u"actionListSeparatorPosition"_s,
                             double(std::max(width, int(MainWindow::kSideBarMinimumWidth))));
    }
}

int SideBarController::sideBarTabTag() const
{
    // Any stored value outside 0..1 selects one of the two tabs, e.g. 5 gives 1 (presets).
    return std::clamp(int(m_defaults.integer(u"sideBarTabTag"_s, 0)), 0, 1);
}

void SideBarController::setSideBarTabTag(int tag)
{
    m_defaults.setObject(u"sideBarTabTag"_s, tag);
    m_window.sideBarTabs->setCurrentIndex(tag);
}

void SideBarController::toggleActionsSidebar()
{
    // Only opens, never closes: showSidebar would collapse a bar that is shown.
    if (!isSidebarShown())
        showSidebar();
    setSideBarTabTag(0);
}

void SideBarController::togglePresetsSidebar()
{
    if (!isSidebarShown())
        showSidebar();
    setSideBarTabTag(1);
}

void SideBarController::showPresetPanel()
{
    togglePresetsSidebar();
}

void SideBarController::switchToActionPanelButDontForceSidebarToOpen()
{
    // Switches the tab while the bar stays as it is.
    setSideBarTabTag(0);
}

QList<int> SideBarController::presetsSelectionIndexes() const
{
    // Before assembleSideBar there is no table: the selection is empty and reloading does nothing.
    return m_presetsTable ? m_presetsTable->selectionIndexes() : QList<int>();
}

void SideBarController::reloadPresetsTable()
{
    if (m_presetsTable)
        m_presetsTable->reload();
}

bool SideBarController::shouldShowPresetsPopupMenuAtLaunch() const
{
    // The pop-up opens at launch only when not disabled in the defaults and at least one preset
    // exists.
    return !m_defaults.boolValue(u"disablePresetsPopUpMenu"_s, false) && m_presetsManager->count() > 0;
}

bool SideBarController::runPresetsPopUp()
{
    PresetsPopUpMenuController& popUp = *m_presetsPopUp;
    // Reset first so a true from an earlier run cannot carry over; the pop-up sets it when a
    // preset is chosen, whether run through the runner or display().
    popUp.shouldContinueExecutingInPresetsMode = false;
    if (m_presetsPopUpRunner)
        m_presetsPopUpRunner(popUp);
    else
        popUp.display();
    return popUp.shouldContinueExecutingInPresetsMode;
}

QVariantMap SideBarController::getFlatParameterList() const
{
    return m_main.getFlatParameterList();
}

void SideBarController::setFlatParameterList(const QVariantMap& list)
{
    m_main.setFlatParameterList(list);
}

QString SideBarController::whyStepsCannotRun(const QVariantMap& list) const
{
    // The steps are checked against the shared action list.
    return PresetsManager::whyStepsCannotRun(list, ActionList::sharedActionList());
}

bool SideBarController::writeDropletWithDictionary(const QVariantMap& settings, const QString& path)
{
    return m_main.writeDropletWithDictionary(settings, path);
}

Result<QVariantMap> SideBarController::readDroplet(const QString& path) const
{
    return app::DropletFile::readDroplet(path);
}

} // namespace corvantis
