#pragma once

#include <QMainWindow>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QUndoStack;
class QVBoxLayout;

namespace corvantis {

class ActionTableView;
class CategoryArrowView;
class FragmentSelectionView;
class InfoPane;
class InfoPaneValuesModel;
class PreviewSplitView;
class PreviewTableArrayController;
class PreviewTableColumnLayout;
class PreviewTableView;
class StackedView;

// The main window: the side bar on the left (the table of steps and the presets), then the selected
// step (the buttons that edit the list, its kind and its panel), on the right the preview table above
// its details pane, the statistics line, and the buttons to add files and to rename. It only holds the
// widgets; the controller drives them.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The side bar is never narrower than this while it is open.
    static constexpr int kSideBarMinimumWidth = 150;

    // Asked when the user closes the window; true lets it close (and the program end).
    void setCloseHandler(std::function<bool()> handler) { m_closeHandler = std::move(handler); }

    QStackedWidget* mainTabView;                  // 0 the normal view, 1 the progress view
    QStackedWidget* previewAndProgressBarTabView; // 0 a progress bar, 1 the statistics line
    // The side bar (its tabs: 0 the steps, 1 the presets) beside everything else.
    QSplitter* splitView;
    QWidget* mainSideBarView;
    QTabBar* sideBarTabs;
    QStackedWidget* sideBarPages;
    QWidget* presetsTabContentView;
    QWidget* parameterAndPreviewView;
    QToolButton* sidebarButton;
    // The step table exists once the controller has a list of steps to show.
    void setActionTable(ActionTableView* table);
    ActionTableView* actionTable = nullptr;
    QUndoStack* undoStack;
    StackedView* panelHost;
    // The part of the name the selected step works on, in the forms the panel host chooses from.
    FragmentSelectionView* fragmentSelectionView;
    FragmentSelectionView* condensedFragmentSelectionView;
    FragmentSelectionView* condensedMiniFragmentSelectionView;
    QToolButton* searchButton; // opens the command window
    QPushButton* actionTypeButton; // the selected step's kind; its menu picks another
    QMenu* actionTypeMenu;
    // The category of the selected step's kind; its menu picks another category, with its first kind.
    QPushButton* categoryButton;
    QMenu* categoryMenu;
    CategoryArrowView* categoryArrowView; // leads from the category to the kind
    QPushButton* addStepButton;
    QPushButton* removeStepButton;
    QPushButton* addFilterButton;
    PreviewTableView* previewTableView;
    InfoPane* previewPaneView; // the details pane: the selected file's values and picture
    PreviewSplitView* previewTableAndPreviewPaneSplitView;
    QToolButton* automaticSortingButton; // "Auto": sorted by the steps, or in the order dragged by hand
    // The preview's rows (the controller's node controller), its column layout and the pane's values.
    [[nodiscard]] PreviewTableArrayController& nodeController() const;
    [[nodiscard]] PreviewTableColumnLayout& previewColumnLayout() const;
    [[nodiscard]] InfoPaneValuesModel& infoPaneController() const;
    [[nodiscard]] int previewRowCount() const;
    QLabel* statsLabel;
    QProgressBar* previewProgressBar;
    QLabel* progressStageLabel;
    QLabel* progressItemLabel;
    QLabel* progressActionLabel; // what the stage is doing, in a sentence
    QProgressBar* renameProgressBar;
    QPushButton* addButton;
    QPushButton* addFolderButton;
    QCheckBox* subfoldersCheckbox;
    QPushButton* removeButton;
    QPushButton* okButton;

    QAction* addFilesAction;
    QAction* addFolderAction;
    QAction* removeAction;
    QAction* clearAction;
    QAction* saveListAction;
    QAction* createDropletAction;
    QAction* addToOpenWithAction;
    QAction* migrateDropletsAction;
    QAction* convertDropletToPresetAction;
    QAction* migratePresetsAction;
    QAction* undoAction;
    QAction* redoAction;
    QAction* addStepAction;
    QAction* removeStepAction;
    QAction* addFilterAction;
    QAction* addAdvancedOptionsAction;
    QAction* clearStepsAction;
    QAction* resetStepAction;
    QAction* moveStepUpAction;
    QAction* moveStepDownAction;
    QAction* selectPreviousStepAction;
    QAction* selectNextStepAction;
    QAction* togglePreviewPaneAction;
    QAction* showCommandWindowAction;
    QAction* showSidebarAction;
    QAction* toggleActionsSidebarAction;
    QAction* togglePresetsSidebarAction;
    QMenu* presetsMenu;
    QAction* preferencesAction;
    QAction* checkForUpdatesAction;
    QAction* helpAction;
    // The help topics and the maker's pages.
    QAction* showMultistepRenameHelpAction;
    QAction* showRenameModeHelpAction;
    QAction* showFilterHelpAction;
    QAction* showPresetsHelpAction;
    QAction* showAutomationHelpAction;
    QAction* showSilentDropletHelpAction;
    QAction* showFilePairingHelpAction;
    QAction* showShootingDateOrderHelpAction;
    QAction* showServiceMenuHelpAction;
    QAction* showWhatsNewAction;
    QAction* showVideoTutorialsAction;
    QAction* showJoinMailingListDialogAction;
    QAction* createProfileAction;
    QAction* quitAction;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateSymbols();

    std::function<bool()> m_closeHandler;
    QVBoxLayout* m_stepsLayout = nullptr;
};

} // namespace corvantis
