#pragma once

#include "actions/classic/CompositeRenameAction.h"
#include "app/AppDelegate.h"
#include "commandwindow/CommandWindowHost.h"
#include "engine/EngineHost.h"
#include "presets/PresetsHost.h"
#include "store/StoreStack.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QUndoStack;

namespace corvantis::app {
class DropletManager;
class SoftwareUpdater;
} // namespace corvantis::app

namespace corvantis {

class Action;
class ActionListController;
class ActionListEditor;
class ActionPopUpMenuSeparatorAwareMenuDelegate;
class CVTSGlobalPreferencesPseudoAction;
class ValueTransformerRegistry;
struct AlertRequest;
class FirstLaunchManager;
class MainWindow;
class PresetsManager;
class PresetsMenuManager;
class PresetsPopUpMenuController;
class PresetsSideBarViewController;
class PresetsTableViewController;
class ProgressInfo;
class Prompter;
class RenameEngine;
class TagLibraryPanel;
class UserDefaults;

// The controller of the main window and of the application: start-up, the file list, the preview and
// the rename, and the engine's calls back. One per process; main thread only.
class MainController : public QObject,
                       public MainControllerAPI,
                       public EngineHost,
                       public CompositeRenameActionOwner,
                       public PresetsHost,
                       public CommandWindowHost {
    Q_OBJECT

public:
    enum OperationMode { NormalMode = 0, DropletMode = 1, DropletEditMode = 2, PresetMode = 3 };
    static constexpr int kPreviewDelayMs = 300;

    struct Options {
        StoreStack::Options store = StoreStack::defaultOptions();
        // The program's path, for the first-launch check; empty skips it.
        QString applicationPath;
        // The presets folder; empty for the one in the application-support folder.
        QString presetsFolder;
    };

    MainController(Prompter& prompter, UserDefaults& defaults, Options options);
    ~MainController() override;

    [[nodiscard]] static MainController* sharedInstance();

    // --- Start-up and end (the delegate forwards these).
    void applicationDidFinishLaunching(const AppNotification& notification) override;
    TerminateReply applicationShouldTerminate() override;
    bool applicationOpenFile(const QString& path) override;
    void applicationOpenFiles(const QStringList& paths) override;
    [[nodiscard]] bool isSilentDroplet() const override;
    void saveUserDefaults();
    void updateAll();

    // --- The object store: built on first use, on the main thread.
    [[nodiscard]] StoreContext* managedObjectContext();

    // --- The file list.
    // NO when the single path was taken as a preset file; YES otherwise.
    bool addFilePaths(const QStringList& paths, bool interactive, bool fromPreviewTable);
    void showFileDialog();
    void removeFile();
    void clearList() override;
    void createFileList();

    // --- Preview.
    void initiateDelayedPreviewUpdate();
    void updatePreview() override;
    void showPreview();
    void refreshPreview() override;
    [[nodiscard]] std::optional<FetchRequest> previewRowsRequest() override;
    void showPreviewRows(const FetchRequest& rows, std::vector<qint64> ids) override;
    void showStats() override;
    void reloadPreview() override;
    [[nodiscard]] bool isPreviewPending() const { return m_previewTimer.isActive(); }
    // Whether a long list is still being added (or removed) on a worker.
    [[nodiscard]] bool isAddingFiles() const { return m_listsBeingAdded > 0; }
    [[nodiscard]] QString statsText() const { return m_statsText; }
    [[nodiscard]] bool isPreviewEmpty() const;
    [[nodiscard]] bool isRenameButtonEnabled() const;
    // Folds the details pane below the preview away, or back to 110 points.
    void togglePreviewPane();
    // The larger picture of the single selected file, above the calling view; nothing without one.
    void showPreviewPopOver(QWidget* callingView);
    void showPreviewPopOverWithCallingView(QWidget* callingView, const QString& path);
    void dismissPreviewPopOver();
    [[nodiscard]] QWidget* previewPopOver() const { return m_previewPopOver; }

    // --- Renaming.
    void ok();
    void executeRenameAndQuit(bool quit);
    bool applyCurrentSettings(bool quit);
    bool validateActionList();
    int showNoFilesSelectedDialog();
    int showInconsistentSettingsDialog();
    void showPreferencesDialog();

    // --- Droplets, presets migration and updates (the menu commands).
    void createDroplet();
    void addToOpenWith();
    void migrateDroplets();
    void convertDropletToPreset();
    void migratePresets();
    void checkForUpdates();
    // The droplet being edited (mode 2); empty otherwise.
    [[nodiscard]] QString editedDropletPath() const { return m_editedDropletPath; }

    // --- Calls back from the engine.
    StoreStack* storeStack() override;
    EngineSnapshot takeSnapshot() override;
    bool isSilentDroplet() override { return std::as_const(*this).isSilentDroplet(); }
    bool isInPresetMode() override { return m_operationMode == PresetMode; }
    void startProgressWindow() override;
    void stopProgressWindow() override;
    void showCompletionDialog() override;
    void showFileListSavingCompletionDialog(int format) override;
    void notifyFinishedProcessing() override;
    void showGenericErrorMessage() override;
    void reportPipelineFailure(const PipelineFailure& failure) override;
    void terminate() override;
    ConfirmationChoice confirmRename(const QVariantMap& info) override;
    ConfirmationChoice confirmSwap(const QVariantMap& info) override;
    ConfirmationChoice confirmNameCycle(const QVariantMap& info) override;
    ConfirmationChoice reportProblem(const QVariantMap& info) override;
    ConfirmationChoice showITunesWarning() override;
    ConfirmationChoice showIPhotoWarning() override;

    // The step list's editor records its own undo points once it exists.
    void registerActionSelectionUndo() override {}

    // --- What the presets need of the window. Applying a preset replaces the steps as one edit that
    // undo takes back.
    [[nodiscard]] QVariantMap getFlatParameterList() const override;
    void setFlatParameterList(const QVariantMap& list) override;
    void switchToActionPanelButDontForceSidebarToOpen() override;
    void showPresetPanel() override;
    [[nodiscard]] QList<int> presetsSelectionIndexes() const override;
    void reloadPresetsTable() override;
    bool writeDropletWithDictionary(const QVariantMap& settings, const QString& path) override;
    // Whether files that arrive now may start the presets pop-up: it is not switched off and there is
    // a preset to choose.
    [[nodiscard]] bool shouldShowPresetsPopupMenuAtLaunch() const;

    // --- The side bar: its steps tab (0) and presets tab (1).
    // Opens the side bar when it is closed, closes it when it is open; the state is kept in the settings.
    void showSidebar();
    [[nodiscard]] bool isSidebarShown() const;
    // Open the side bar when it is closed (never close it) and show the tab.
    void toggleActionsSidebar();
    void togglePresetsSidebar();
    [[nodiscard]] int sideBarTabTag() const;
    void setSideBarTabTag(int tag);

    // --- The command window: finds an action by typing and puts it into the selected step.
    void showCommandWindow();
    void setCurrentAction(const QString& actionName) override;

    // --- For the window, tests and screenshots.
    [[nodiscard]] MainWindow& window() const { return *m_window; }
    [[nodiscard]] RenameEngine& engine() const { return *m_engine; }
    [[nodiscard]] CVTSGlobalPreferencesPseudoAction& globalSettings() const { return *m_globalSettings; }
    [[nodiscard]] CompositeRenameAction& compositeAction() const { return *m_compositeAction; }
    // The step list's editor; none before launching finished.
    [[nodiscard]] ActionListEditor* actionListEditor() const { return m_actionListEditor.get(); }
    [[nodiscard]] ValueTransformerRegistry& valueTransformers() const { return *m_valueTransformers; }
    [[nodiscard]] ProgressInfo& progressInfo() const { return *m_progressInfo; }
    [[nodiscard]] PresetsManager& presetsManager() const { return *m_presetsManager; }
    // The presets tab's table and the presets pop-up; none before launching finished.
    [[nodiscard]] PresetsTableViewController* presetsTableController() const { return m_presetsTable; }
    [[nodiscard]] PresetsPopUpMenuController* presetsPopUpController() const { return m_presetsPopUp; }
    // Runs the presets pop-up; tests answer it here instead of a person. None shows it modally.
    void setPresetsPopUpRunner(std::function<void(PresetsPopUpMenuController&)> runner)
    {
        m_presetsPopUpRunner = std::move(runner);
    }
    [[nodiscard]] int operationMode() const { return m_operationMode; }
    [[nodiscard]] const QVariantMap& confirmationDialogContext() const { return m_confirmationDialogContext; }
    [[nodiscard]] int previewRequestCount() const { return m_previewRequests; }
    [[nodiscard]] app::DropletManager& dropletManager() const { return *m_dropletManager; }
    // Tests hand in a droplet manager with their own save panel and notices.
    void setDropletManager(std::unique_ptr<app::DropletManager> manager);
    [[nodiscard]] app::SoftwareUpdater& softwareUpdater() const { return *m_softwareUpdater; }
    // Runs the modal windows this controller opens (save-list sheet, problem list, preferences);
    // tests answer them here instead of a person. None runs them as they are.
    void setModalRunner(std::function<void(QDialog&)> runner) { m_modalRunner = std::move(runner); }
    // Ends the program; none quits the application.
    void setTerminateHandler(std::function<void()> handler) { m_terminateHandler = std::move(handler); }

private:
    void runModal(QDialog& dialog);
    // The buttons of a confirmation are always: this one, all of them, stop.
    ConfirmationChoice confirm(const AlertRequest& request);
    // A media-library warning, shown only while its setting is on; "Continue" goes on, "Abort" stops.
    ConfirmationChoice showLibraryWarning(bool enabled, const AlertRequest& alert);
    void setUpActionListEditing();
    // Shows the selected step's kind and panel, and the state of the commands that edit the list.
    void refreshActionList();
    void showSelectedStep();
    void fitPanelColumn();
    void rebuildActionTypeMenu();
    void observeSteps();
    void checkUpOnLongProcessingTimer();
    // Puts the side bar together and opens it when the settings say so; once.
    void assembleSideBar();
    void moveSideBarDivider(int position);
    // The width the side bar opens at: as the user left it.
    [[nodiscard]] int storedSideBarWidth() const;
    void splitViewDidResizeSubviews();
    void showFragmentSelection();
    // Runs the presets pop-up over the files just added: a chosen preset renames them and the program
    // ends; otherwise the window opens as usual.
    void runPresetsPopUp();
    // Modes 1 and 3: renames the listed files with the steps as they are and ends the program.
    void renameWithoutWindow();
    void closeWhenIdle();
    void delayedMakeKeyAndOrderFront();
    void observeSettings();
    void observePreviewTable();
    // The preview's cells, row height and intermediate column follow the selected step.
    void updatePreviewStepState();
    [[nodiscard]] bool showsIntermediateColumn() const;
    void updateInfoPane();
    void automaticSortingChanged(bool wasOn, bool isOn);
    void removeRows(const QList<int>& rows);
    // Takes a droplet's hand-over left for this start: mode 1 lists its files, mode 2 edits it.
    void takeDropletHandOver();
    void enterDropletEditMode();
    void showListSaveFailure(const Error& error);
    [[nodiscard]] QList<int> selectedPreviewRows() const;
    // Runs `change` on a worker in the engine's queue, with the worker's context published; what it
    // answers runs on the main thread afterwards (not when the controller is gone by then).
    void changeListOnWorker(std::function<std::function<void()>()> change);
    // The preview table's rows as the settings and the selected step order them; notes the order
    // chosen.
    [[nodiscard]] FetchRequest previewRowsFetchRequest();
    // The table's state after its rows were read: the step columns and the hint of an empty table.
    void previewRowsShown();

    Prompter& m_prompter;
    UserDefaults& m_defaults;
    Options m_options;
    double m_launchedTimestamp = 0;
    int m_operationMode = NormalMode;
    bool m_hasFinishedInitializing = false;
    bool m_currentlyShowingProgressTab = false;
    bool m_quitWhenRenameEnds = false;
    bool m_storeFailed = false;
    QString m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching;
    QString m_statsText;
    // The step whose sort order the preview last applied; compared only, never used.
    Action* m_lastActionThatWasPreviewed = nullptr;
    bool m_lastActionWasSorting = false;
    QPointer<QWidget> m_previewPopOver;
    QString m_editedDropletPath;
    QStringList m_filesArrivedBeforeLaunch;
    QVariantMap m_dropletHandOver;
    QVariantMap m_confirmationDialogContext;
    // The counter values the preview last followed.
    QVariantMap m_countersSeen;
    int m_previewRequests = 0;
    int m_listsBeingAdded = 0;
    bool m_renameWaitsForList = false;

    std::unique_ptr<ProgressInfo> m_progressInfo;
    std::unique_ptr<StoreStack> m_storeStack;
    std::unique_ptr<CVTSGlobalPreferencesPseudoAction> m_globalSettings;
    std::unique_ptr<CompositeRenameAction> m_compositeAction;
    std::unique_ptr<MainWindow> m_window;
    // The tag libraries the panel host shows below the panels of the tag and music-tag steps.
    std::unique_ptr<TagLibraryPanel> m_tagLibraryView;
    std::unique_ptr<TagLibraryPanel> m_mp3TagLibraryView;
    std::unique_ptr<ValueTransformerRegistry> m_valueTransformers;
    std::unique_ptr<ActionListEditor> m_actionListEditor;
    ActionListController* m_actionListController = nullptr;
    ActionPopUpMenuSeparatorAwareMenuDelegate* m_actionMenuDelegate = nullptr;
    // The step whose panel is shown, to show a step's panel once rather than at every list change.
    Action* m_shownStep = nullptr;
    QPointer<QWidget> m_shownPanel;
    bool m_stepRefreshQueued = false;
    bool m_flagSuspendSplitViewPositionSaving = false;
    int m_shownStepCount = 0;
    int m_panelWidthLentToSideBar = 0;
    int m_chosenPanelWidth = 0;
    bool m_sideBarAssembled = false;
    PresetsTableViewController* m_presetsTable = nullptr;
    PresetsSideBarViewController* m_presetsSideBar = nullptr;
    PresetsMenuManager* m_presetsMenuManager = nullptr;
    PresetsPopUpMenuController* m_presetsPopUp = nullptr;
    std::function<void(PresetsPopUpMenuController&)> m_presetsPopUpRunner;
    std::vector<std::pair<Action*, int>> m_stepObservations;
    std::unique_ptr<RenameEngine> m_engine;
    std::unique_ptr<PresetsManager> m_presetsManager;
    std::unique_ptr<app::DropletManager> m_dropletManager;
    std::unique_ptr<app::SoftwareUpdater> m_softwareUpdater;
    QTimer m_previewTimer;
    QTimer m_longProcessingCheckTimer;
    std::function<void(QDialog&)> m_modalRunner;
    std::function<void()> m_terminateHandler;
};

} // namespace corvantis
