#pragma once

#include "app/AppDelegate.h"
#include "platform/ui/DesktopWorkspace.h"
#include "store/StoreStack.h"
#include "window/DropletController.h"
#include "window/FileListController.h"
#include "window/HelpController.h"
#include "window/PreviewController.h"
#include "window/RunController.h"
#include "window/SideBarController.h"
#include "window/StepListController.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QEventLoopLocker;
class QWidget;

namespace corvantis {

class CompositeRenameAction;
class CVTSGlobalPreferencesPseudoAction;
class MainWindow;
class ProgressInfo;
class Prompter;
class RenameEngine;
class UserDefaults;
class ValueTransformerRegistry;

// The controller of the main window and of the application, and the one object the rest of the program
// talks to. It owns the window, the settings, the list of steps, the store and the engine, runs the
// start and the end of the program and its modes, and hands everything else to its collaborators:
//   FileListController   the list of files: adding, removing, clearing, saving the list
//   PreviewController    the delayed preview, the table's rows, the info pane and the picture
//   RunController        the rename: checks, progress, confirmations, the end of a run (the engine's host)
//   StepListController   the steps: editing, undo, the selected step's panel (the command window's host)
//   SideBarController    the side bar and the presets (the presets' host)
//   DropletController    droplets, migrations and update checks
//   HelpController       the Help menu, pages no browser could show, the error report
// They reach each other through this object or through signals it connects. One per process; main
// thread only.
class MainController : public QObject, public MainControllerAPI {
    Q_OBJECT

public:
    enum OperationMode { NormalMode = 0, DropletMode = 1, DropletEditMode = 2, PresetMode = 3 };
    static constexpr int kPreviewDelayMs = PreviewController::kPreviewDelayMs;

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
    [[nodiscard]] bool isDropletRun() const override { return m_operationMode == DropletMode; }
    void saveUserDefaults();
    void updateAll();

    // --- The object store: built on first use, on the main thread.
    [[nodiscard]] StoreStack* storeStack();
    [[nodiscard]] StoreContext* managedObjectContext();

    // --- The file list.
    // NO when the single path was taken as a preset file; YES otherwise.
    bool addFilePaths(const QStringList& paths, bool interactive, bool fromPreviewTable);
    void showFileDialog() { m_fileList->showFileDialog(); }
    void removeFile() { m_fileList->removeFile(); }
    void clearList();
    // Reads the added items again, after a change of the settings that decide what is read.
    void readListAgain() { m_fileList->readListAgain(); }
    void createFileList() { m_fileList->createFileList(); }
    // Whether a long list is still being added (or removed) on a worker.
    [[nodiscard]] bool isAddingFiles() const { return m_fileList->isAddingFiles(); }

    // --- Preview.
    void initiateDelayedPreviewUpdate() { m_preview->initiateDelayedPreviewUpdate(); }
    void updatePreview() { m_preview->updatePreview(); }
    void showPreview() { m_preview->showPreview(); }
    void refreshPreview() { m_preview->refreshPreview(); }
    [[nodiscard]] std::optional<FetchRequest> previewRowsRequest() { return m_preview->previewRowsRequest(); }
    void showPreviewRows(const FetchRequest& rows, std::vector<qint64> ids)
    {
        m_preview->showPreviewRows(rows, std::move(ids));
    }
    void showStats() { m_preview->showStats(); }
    void reloadPreview() { m_preview->reloadPreview(); }
    [[nodiscard]] bool isPreviewPending() const { return m_preview->isPreviewPending(); }
    [[nodiscard]] QString statsText() const { return m_preview->statsText(); }
    [[nodiscard]] bool isPreviewEmpty() const { return m_preview->isPreviewEmpty(); }
    [[nodiscard]] bool isRenameButtonEnabled() const { return m_run->isRenameButtonEnabled(); }
    // The preview's selected rows, in order.
    [[nodiscard]] QList<int> selectedPreviewRows() const { return m_preview->selectedPreviewRows(); }
    [[nodiscard]] std::vector<std::pair<int, int>> selectedPreviewSpans() const
    {
        return m_preview->selectedPreviewSpans();
    }
    // Folds the details pane below the preview away, or back to 110 points.
    void togglePreviewPane() { m_preview->togglePreviewPane(); }
    // The larger picture of the single selected file, above the calling view; nothing without one.
    void showPreviewPopOver(QWidget* callingView) { m_preview->showPreviewPopOver(callingView); }
    void showPreviewPopOverWithCallingView(QWidget* callingView, const QString& path)
    {
        m_preview->showPreviewPopOverWithCallingView(callingView, path);
    }
    void dismissPreviewPopOver() { m_preview->dismissPreviewPopOver(); }
    // Shows a component of a listed path in the file manager, selected in its folder.
    void revealPath(const QString& path) { m_help->reveal(path); }
    [[nodiscard]] QWidget* previewPopOver() const { return m_preview->previewPopOver(); }

    // --- Renaming.
    void ok() { m_run->ok(); }
    void executeRenameAndQuit(bool quit) { m_run->executeRenameAndQuit(quit); }
    bool applyCurrentSettings(bool quit) { return m_run->applyCurrentSettings(quit); }
    bool validateActionList() { return m_run->validateActionList(); }
    int showNoFilesSelectedDialog() { return m_run->showNoFilesSelectedDialog(); }
    int showInconsistentSettingsDialog() { return m_run->showInconsistentSettingsDialog(); }
    void showPreferencesDialog();
    // Writes the error report the user asked for and shows it in the file manager.
    void createProfile() { m_help->createProfile(); }

    // --- Droplets, presets migration and updates (the menu commands).
    void createDroplet() { m_droplets->createDroplet(); }
    void addToOpenWith() { m_droplets->addToOpenWith(); }
    void migrateDroplets() { m_droplets->migrateDroplets(); }
    void convertDropletToPreset() { m_droplets->convertDropletToPreset(); }
    void migratePresets() { m_droplets->migratePresets(); }
    void checkForUpdates() { m_droplets->checkForUpdates(); }
    // The droplet being edited (mode 2); empty otherwise.
    [[nodiscard]] QString editedDropletPath() const { return m_droplets->editedDropletPath(); }
    bool writeDropletWithDictionary(const QVariantMap& settings, const QString& path)
    {
        return m_droplets->writeDropletWithDictionary(settings, path);
    }

    // --- Calls back from the engine, which the run takes.
    [[nodiscard]] EngineSnapshot takeSnapshot() { return m_run->takeSnapshot(); }
    [[nodiscard]] bool isInPresetMode() const { return m_operationMode == PresetMode; }
    void startProgressWindow() { m_run->startProgressWindow(); }
    void stopProgressWindow() { m_run->stopProgressWindow(); }
    void showCompletionDialog() { m_run->showCompletionDialog(); }
    void showFileListSavingCompletionDialog(int format)
    {
        m_fileList->showFileListSavingCompletionDialog(format);
    }
    void notifyFinishedProcessing() { m_run->notifyFinishedProcessing(); }
    void showGenericErrorMessage() { m_run->showGenericErrorMessage(); }
    void reportPipelineFailure(const PipelineFailure& failure) { m_run->reportPipelineFailure(failure); }
    void terminate() { m_run->terminate(); }
    ConfirmationChoice confirmRename(const QVariantMap& info) { return m_run->confirmRename(info); }
    ConfirmationChoice confirmSwap(const QVariantMap& info) { return m_run->confirmSwap(info); }
    ConfirmationChoice confirmNameCycle(const QVariantMap& info) { return m_run->confirmNameCycle(info); }
    ConfirmationChoice reportProblem(const QVariantMap& info) { return m_run->reportProblem(info); }
    ConfirmationChoice showITunesWarning() { return m_run->showITunesWarning(); }
    ConfirmationChoice showIPhotoWarning() { return m_run->showIPhotoWarning(); }
    [[nodiscard]] ConfirmationChoice confirmationDialogChoice() const
    {
        return m_run->confirmationDialogChoice();
    }
    [[nodiscard]] const QVariantMap& confirmationDialogContext() const
    {
        return m_run->confirmationDialogContext();
    }

    // --- The list of steps as the presets and droplets take it. Applying a preset replaces the steps as
    // one edit that undo takes back.
    [[nodiscard]] QVariantMap getFlatParameterList() const;
    void setFlatParameterList(const QVariantMap& list);
    void registerActionSelectionUndo() { m_steps->registerActionSelectionUndo(); }

    // --- The side bar: its steps tab (0) and presets tab (1), and the presets.
    // Opens the side bar when it is closed, closes it when it is open; the state is kept in the settings.
    void showSidebar() { m_sideBar->showSidebar(); }
    [[nodiscard]] bool isSidebarShown() const { return m_sideBar->isSidebarShown(); }
    // Open the side bar when it is closed (never close it) and show the tab.
    void toggleActionsSidebar() { m_sideBar->toggleActionsSidebar(); }
    void togglePresetsSidebar() { m_sideBar->togglePresetsSidebar(); }
    [[nodiscard]] int sideBarTabTag() const { return m_sideBar->sideBarTabTag(); }
    void setSideBarTabTag(int tag) { m_sideBar->setSideBarTabTag(tag); }
    void switchToActionPanelButDontForceSidebarToOpen()
    {
        m_sideBar->switchToActionPanelButDontForceSidebarToOpen();
    }
    void showPresetPanel() { m_sideBar->showPresetPanel(); }
    [[nodiscard]] QList<int> presetsSelectionIndexes() const { return m_sideBar->presetsSelectionIndexes(); }
    void reloadPresetsTable() { m_sideBar->reloadPresetsTable(); }
    // Whether files that arrive now may start the presets pop-up: it is not switched off and there is
    // a preset to choose.
    [[nodiscard]] bool shouldShowPresetsPopupMenuAtLaunch() const
    {
        return m_sideBar->shouldShowPresetsPopupMenuAtLaunch();
    }

    // --- The command window: finds an action by typing and puts it into the selected step.
    void showCommandWindow() { m_steps->showCommandWindow(); }
    void setCurrentAction(const QString& actionName) { m_steps->setCurrentAction(actionName); }
    // What the command window and the presets reach the window through.
    [[nodiscard]] CommandWindowHost* commandWindowHost() const { return m_steps.get(); }
    [[nodiscard]] PresetsHost& presetsHost() const { return *m_sideBar; }

    // --- For the collaborators, the window, tests and screenshots.
    [[nodiscard]] MainWindow& window() const { return *m_window; }
    [[nodiscard]] RenameEngine& engine() const { return *m_engine; }
    [[nodiscard]] CVTSGlobalPreferencesPseudoAction& globalSettings() const { return *m_globalSettings; }
    [[nodiscard]] CompositeRenameAction& compositeAction() const { return *m_compositeAction; }
    [[nodiscard]] UserDefaults& defaults() const { return m_defaults; }
    // The list of steps; none before launching finished.
    [[nodiscard]] CompositeRenameAction* compositeActionIfAny() const { return m_compositeAction.get(); }
    // The step list's editor; none before launching finished.
    [[nodiscard]] ActionListEditor* actionListEditor() const { return m_steps->actionListEditor(); }
    [[nodiscard]] ValueTransformerRegistry& valueTransformers() const { return *m_valueTransformers; }
    [[nodiscard]] ProgressInfo& progressInfo() const { return *m_progressInfo; }
    [[nodiscard]] PresetsManager& presetsManager() const { return m_sideBar->presetsManager(); }
    // The presets tab's table and the presets pop-up; none before launching finished.
    [[nodiscard]] PresetsTableViewController* presetsTableController() const
    {
        return m_sideBar->presetsTableController();
    }
    [[nodiscard]] PresetsPopUpMenuController* presetsPopUpController() const
    {
        return m_sideBar->presetsPopUpController();
    }
    // Runs the presets pop-up; tests answer it here instead of a person. None shows it modally.
    void setPresetsPopUpRunner(std::function<void(PresetsPopUpMenuController&)> runner)
    {
        m_sideBar->setPresetsPopUpRunner(std::move(runner));
    }
    [[nodiscard]] int operationMode() const { return m_operationMode; }
    [[nodiscard]] int previewRequestCount() const { return m_preview->previewRequestCount(); }
    [[nodiscard]] app::DropletManager& dropletManager() const { return m_droplets->dropletManager(); }
    // Tests hand in a droplet manager with their own save panel and notices.
    void setDropletManager(std::unique_ptr<app::DropletManager> manager);
    [[nodiscard]] app::SoftwareUpdater& softwareUpdater() const { return m_droplets->softwareUpdater(); }
    // Runs the modal windows this controller opens (save-list sheet, problem list, preferences);
    // tests answer them here instead of a person. None runs them as they are.
    void setModalRunner(std::function<void(QDialog&)> runner) { m_modalRunner = std::move(runner); }
    void runModal(QDialog& dialog);
    // Ends the program; none quits the application.
    void setTerminateHandler(std::function<void()> handler) { m_terminateHandler = std::move(handler); }

private:
    // Connects what one collaborator tells to the others.
    void connectCollaborators();
    // Runs the presets pop-up over the files just added: a chosen preset renames them and the program
    // ends; otherwise the window opens as usual.
    void runPresetsPopUp();
    // Modes 1 and 3: renames the listed files with the steps as they are and ends the program.
    void renameWithoutWindow();
    void delayedMakeKeyAndOrderFront();

    Prompter& m_prompter;
    UserDefaults& m_defaults;
    Options m_options;
    double m_launchedTimestamp = 0;
    int m_operationMode = NormalMode;
    bool m_hasFinishedInitializing = false;
    bool m_storeFailed = false;
    QString m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching;
    QStringList m_filesArrivedBeforeLaunch;
    // Held from the presets pop-up until the window is shown: closing the pop-up, the last window on
    // the screen until then, must not end the program.
    std::unique_ptr<QEventLoopLocker> m_startUpLock;

    std::unique_ptr<ProgressInfo> m_progressInfo;
    std::unique_ptr<StoreStack> m_storeStack;
    std::unique_ptr<CVTSGlobalPreferencesPseudoAction> m_globalSettings;
    std::unique_ptr<CompositeRenameAction> m_compositeAction;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ValueTransformerRegistry> m_valueTransformers;
    std::unique_ptr<StepListController> m_steps;
    std::unique_ptr<PreviewController> m_preview;
    std::unique_ptr<FileListController> m_fileList;
    std::unique_ptr<RunController> m_run;
    std::unique_ptr<SideBarController> m_sideBar;
    std::unique_ptr<DropletController> m_droplets;
    std::unique_ptr<HelpController> m_help;
    std::unique_ptr<RenameEngine> m_engine;
    std::function<void(QDialog&)> m_modalRunner;
    std::function<void()> m_terminateHandler;
};

} // namespace corvantis
