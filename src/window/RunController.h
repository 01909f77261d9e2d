#pragma once

#include "engine/EngineHost.h"
#include "window/ProcessingErrorDialog.h"

#include <QObject>
#include <QTimer>
#include <QVariantMap>

namespace corvantis {

class MainController;
class MainWindow;
class Prompter;
class UserDefaults;
struct AlertRequest;

// The run: the checks before a rename (files, active steps, what is processed), starting it, its
// progress, the confirmations and warnings it asks for, and its end (the summary or the list of
// problems, quitting when asked). It is the engine's host: the engine's calls back about the preview
// and the list it hands to the main controller.
// It touches the rename button, the progress view and its labels and bars, the menu bar while a rename
// runs, and the progress tab of the space under the preview, which it shares with the preview.
class RunController : public QObject, public EngineHost {
    Q_OBJECT

public:
    RunController(MainController& main, MainWindow& window, Prompter& prompter, UserDefaults& defaults);
    ~RunController() override;

    void ok();
    void executeRenameAndQuit(bool quit);
    bool applyCurrentSettings(bool quit);
    bool validateActionList();
    int showNoFilesSelectedDialog();
    int showInconsistentSettingsDialog();
    [[nodiscard]] bool isRenameButtonEnabled() const;
    // Whether a rename runs now: quitting waits for its end.
    [[nodiscard]] bool isRenaming() const { return m_currentlyShowingProgressTab; }
    // Ends the program once the rename that runs now is done.
    void quitWhenRenameEnds() { m_quitWhenRenameEnds = true; }
    // A long preview or rename shows its progress bar.
    void startLongProcessingChecks() { m_longProcessingCheckTimer.start(); }
    void stopLongProcessingChecks() { m_longProcessingCheckTimer.stop(); }
    [[nodiscard]] const QVariantMap& confirmationDialogContext() const { return m_confirmationDialogContext; }

    // --- The engine's host.
    StoreStack* storeStack() override;
    EngineSnapshot takeSnapshot() override;
    bool isSilentDroplet() override;
    bool isInPresetMode() override;
    void startProgressWindow() override;
    void stopProgressWindow() override;
    void refreshPreview() override;
    [[nodiscard]] std::optional<FetchRequest> previewRowsRequest() override;
    void showPreviewRows(const FetchRequest& rows, std::vector<qint64> ids) override;
    void showStats() override;
    void reloadPreview() override;
    void clearList() override;
    void showCompletionDialog() override;
    void showFileListSavingCompletionDialog(int format) override;
    void updatePreview() override;
    void notifyFinishedProcessing() override;
    void showGenericErrorMessage() override;
    void reportPipelineFailure(const PipelineFailure& failure) override;
    void terminate() override;
    void countersMovedSincePreview() override;
    void countersNotReserved(const Error& why) override;
    ConfirmationChoice confirmRename(const QVariantMap& info) override;
    ConfirmationChoice confirmSwap(const QVariantMap& info) override;
    ConfirmationChoice confirmNameCycle(const QVariantMap& info) override;
    ConfirmationChoice reportProblem(const QVariantMap& info) override;
    ConfirmationChoice showITunesWarning() override;
    ConfirmationChoice showIPhotoWarning() override;

private:
    // The buttons of a confirmation are always: this one, all of them, stop.
    ConfirmationChoice confirm(const AlertRequest& request);
    // The series of this run's questions: they keep one place and size.
    [[nodiscard]] QString runSeries() const;
    // A media-library warning, shown only while its setting is on; "Continue" goes on, "Abort" stops.
    ConfirmationChoice showLibraryWarning(bool enabled, const AlertRequest& alert);
    void checkUpOnLongProcessingTimer();
    void closeWhenIdle();
    // Once the new preview shows, asks whether to rename with its names.
    void askAgainOncePreviewed();

    MainController& m_main;
    MainWindow& m_window;
    Prompter& m_prompter;
    UserDefaults& m_defaults;
    bool m_currentlyShowingProgressTab = false;
    bool m_quitWhenRenameEnds = false;
    bool m_renameWaitsForList = false;
    bool m_lastRenameQuits = false; // the rename started last ends the program
    QVariantMap m_confirmationDialogContext;
    // The problems this run showed one by one: a list at its end names them with the rest.
    QList<ProcessingErrorDialog::Problem> m_shownProblems;
    // The questions of one run keep one place and size.
    int m_runNumber = 0;
    QTimer m_longProcessingCheckTimer;
};

} // namespace corvantis
