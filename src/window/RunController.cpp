/*
 * Connects the main window's rename button and progress widgets to the main controller and the
 * rename engine, and answers the engine's calls during a run. A press goes through ok(), which
 * waits for a list still being added and flushes a pending preview, then executeRenameAndQuit(),
 * which either saves an edited droplet or checks the list and settings in applyCurrentSettings()
 * and starts one of three engine pipelines. The host methods only forward to the main controller.
 * The run callbacks switch the progress tab on and off and report the outcome, and the
 * confirmations turn the prompter's button index into a ConfirmationChoice. State is shared across
 * a run: m_runNumber names the alerts' series, m_shownProblems collects problems shown during the
 * run for the error dialog, and m_lastRenameQuits lets a rename asked for again keep its quit
 * choice.
 */
#include "window/RunController.h"

#include "actions/ActionRoles.h"
#include "actions/classic/CompositeRenameAction.h"
#include "actions/ui/ActionPanels.h"
#include "app/AppDelegate.h"
#include "app/DropletManager.h"
#include "app/HelpManager.h"
#include "core/DebugLog.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "news/ReviewPrompter.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "presets/ui/PresetsPopUpMenu.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/ProcessingErrorDialog.h"
#include "window/SettingsAlerts.h"
#include "window/ui/PreviewTableArrayController.h"
#include "toolkit/commons/StringHelpers.h"
#include "window/ui/PreviewTableView.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

RunController::RunController(MainController& main, MainWindow& window, Prompter& prompter,
                             UserDefaults& defaults)
    : m_main(main)
    , m_window(window)
    , m_prompter(prompter)
    , m_defaults(defaults)
{
    MainWindow& w = m_window;
    // The hook's first callable reports whether the button is enabled and the second presses it.
    // Because the press clicks the real button, it takes the same path as a mouse click. The
    // destructor replaces the hook with an empty one.
    setRenameButtonHook(
        {[this] { return m_window.okButton->isEnabled(); }, [this] { m_window.okButton->click(); }});
    // Every click, whether from the mouse or from the hook, ends in ok().
    connect(w.okButton, &QPushButton::clicked, this, [this] { ok(); });
    // The rename button needs rows (or a droplet being edited).
    const auto updateButton = [this] { m_window.okButton->setEnabled(isRenameButtonEnabled()); };
    // The button's state depends on the list and the selection, so it is recomputed when the node
    // model resets and when the preview selection changes.
    connect(&w.nodeController(), &QAbstractItemModel::modelReset, this, updateButton);
    connect(w.previewTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, updateButton);
    // Sets the initial state, since neither signal has fired yet.
    updateButton();

    // Once started, the check runs every second while the timer is active.
    m_longProcessingCheckTimer.setInterval(1000);
    connect(&m_longProcessingCheckTimer, &QTimer::timeout, this, [this] { checkUpOnLongProcessingTimer(); });
    // The lambdas below capture this object of the main controller by reference and copy its
    // current texts and numbers into the window's labels and bars.
    ProgressInfo& progress = m_main.progressInfo();
    connect(&progress, &ProgressInfo::stageTextChanged, this,
            [this, &progress] { m_window.progressStageLabel->setText(progress.stageText()); });
    connect(&progress, &ProgressInfo::itemTextChanged, this,
            [this, &progress] { m_window.progressItemLabel->setText(progress.itemText()); });
    connect(&progress, &ProgressInfo::currentActionDescriptionChanged, this, [this, &progress] {
        m_window.progressActionLabel->setText(displayedMessage(progress.currentActionDescription()));
    });
    // The progress counts are quint64 but QProgressBar takes an int, so they are clamped. For
    // example, 5,000,000,000 items would show as 2,147,483,647.
    connect(&progress, &ProgressInfo::numberOfItemsChanged, this, [this, &progress] {
        m_window.renameProgressBar->setMaximum(int(std::min<quint64>(progress.numberOfItems(), INT_MAX)));
    });
    connect(&progress, &ProgressInfo::currentItemNumberChanged, this, [this, &progress] {
        m_window.renameProgressBar->setValue(int(std::min<quint64>(progress.currentItemNumber(), INT_MAX)));
    });
    // A range of 0 to 0 makes a Qt progress bar show a busy indicator. Otherwise both bars get the
    // range 0 to 100.
    connect(&progress, &ProgressInfo::isIndeterminateChanged, this, [this, &progress] {
        const bool indeterminate = progress.isIndeterminate();
        m_window.renameProgressBar->setRange(0, indeterminate ? 0 : 100);
        m_window.previewProgressBar->setRange(0, indeterminate ? 0 : 100);
    });
}

RunController::~RunController()
{
    // The timer is stopped before the hook is cleared, so no tick reaches a controller being torn
    // down.
    m_longProcessingCheckTimer.stop();
    setRenameButtonHook({});
}

void RunController::checkUpOnLongProcessingTimer()
{
    // Once the run counts as long, the space under the table switches to its first tab.
    if (m_main.progressInfo().isLong())
        m_window.previewAndProgressBarTabView->setCurrentIndex(0);
}

bool RunController::isRenameButtonEnabled() const
{
    // In droplet edit mode the button saves the droplet, so it needs no rows. In every other mode
    // it needs a non-empty preview.
    return m_main.operationMode() == MainController::DropletEditMode || !m_main.isPreviewEmpty();
}

// --- Renaming

void RunController::ok()
{
    // A long list still being added: the rename waits for all of it rather than finding the list empty
    // or renaming part of it. Presses meanwhile count once.
    if (m_main.isAddingFiles()) {
        // The flag makes repeated presses schedule only one retry chain. For example, three
        // presses while files are still being added leave a single pending retry.
        if (!m_renameWaitsForList) {
            m_renameWaitsForList = true;
            // Polls every 20 ms. The flag is cleared before ok() runs again, so if files are still
            // being added, that call schedules the next retry itself.
            QTimer::singleShot(20, this, [this] {
                m_renameWaitsForList = false;
                ok();
            });
        }
        return;
    }
    // The preview of the last change is queued before the rename.
    if (m_main.isPreviewPending())
        m_main.updatePreview();
    // The quit choice comes from the global settings and is passed on unchanged.
    executeRenameAndQuit(m_main.globalSettings().settings().shouldQuitAfterRename());
}

void RunController::executeRenameAndQuit(bool quit)
{
    m_main.updateAll();
    // Outside droplet edit mode this is a rename. In droplet edit mode the press saves the edited
    // parameters and settings instead.
    if (m_main.operationMode() != MainController::DropletEditMode) {
        applyCurrentSettings(quit);
        return;
    }
    // Saving keeps the window open when it fails, with the edits still in it.
    if (m_main.dropletManager().saveEdits(m_main.editedDropletPath(), m_main.getFlatParameterList(),
                                          m_main.globalSettings().settings()))
        m_window.close();
}

bool RunController::applyCurrentSettings(bool quit)
{
    // With no store context or an empty source list, nothing starts. The alert's return value is
    // not used here.
    if (!m_main.managedObjectContext() || SourceItemManager::isEmpty()) {
        showNoFilesSelectedDialog();
        return false;
    }
    // validateActionList() shows its own alert when it fails, except when there is no composite
    // action at all.
    if (!validateActionList())
        return false;
    CVTSGlobalPreferencesPseudoAction& globalSettings = m_main.globalSettings();
    const GlobalSettings settings = globalSettings.settings();
    if (settings.shouldProcessFiles() || settings.shouldProcessFolders()) {
        RenameEngine& engine = m_main.engine();
        ProgressInfo* progress = &m_main.progressInfo();
        // The quit choice is kept so that askAgainOncePreviewed() can start the same kind of run
        // again.
        m_lastRenameQuits = quit;
        // Quitting takes precedence. Otherwise continue-after-rename picks the pipeline that keeps
        // the list, and in every other case the list is cleared after the run.
        if (quit)
            engine.processRenamingPipelineThenQuit(progress);
        else if (settings.shouldContinueAfterRename())
            engine.processRenamingPipelineThenContinue(progress);
        else
            engine.processRenamingPipelineThenClearList(progress);
        return true;
    }
    // Nothing was started either way.
    if (showInconsistentSettingsDialog() != 3) {
        globalSettings.setShouldProcessFiles(true);
        globalSettings.setShouldProcessFolders(true);
    }
    return false;
}

bool RunController::validateActionList()
{
    // Without a composite action the rename stops without any alert.
    const CompositeRenameAction* list = m_main.compositeActionIfAny();
    if (!list)
        return false;
    // The first active step is enough to go on.
    for (const auto& step : list->getActionDictionaryList()) {
        if (step->isActive())
            return true;
    }
    AlertRequest alert;
    alert.messageText = tr("There are no active renaming actions.");
    alert.informativeText = tr(
        "You appear to have un-ticked the 'Active' checkbox in the left column of all renaming actions in "
        "the "
        "multi-step interface pane.\n\nThis checkbox allows you to temporarily disable renaming steps, this "
        "is "
        "especially useful when you want to preview the effect of individual rename actions in isolation.\n\n"
        "You do, however, need to leave at least one of the checkboxes ticked, because otherwise all file "
        "names "
        "will remain unchanged.");
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
    return false;
}

// The answer is the index of the button pressed: 0 is OK, 1 is Don't Remind Me Again, 2 is Help.
// The method returns 3 when the reminder is suppressed or Help was chosen, and 1 otherwise.
int RunController::showNoFilesSelectedDialog()
{
    const QString key = u"don't remind me about no files being selected"_s;
    // Only the key's presence is checked; its stored value is never read.
    if (m_defaults.hasObject(key))
        return 3;
    AlertRequest alert;
    alert.messageText = tr("No files selected.");
    alert.informativeText = tr("Add the files and folders you want to rename to the list first: with the Add "
                               "button, by dropping them on the window or by opening them with Corvantis.");
    alert.buttons = {tr("OK"), tr("Don't Remind Me Again"), tr("Help")};
    const int answer = m_prompter.runAlert(alert);
    if (answer == 1)
        m_defaults.setObject(key, true);
    if (answer == 2) {
        HelpManager::showAnchor(u"UseAsStandaloneApplication"_s);
        return 3;
    }
    return 1;
}

int RunController::showInconsistentSettingsDialog()
{
    const QString key = u"don't remind me about inconsistent settings"_s;
    if (m_defaults.hasObject(key))
        return 3;
    AlertRequest alert;
    alert.messageText = tr("Neither files nor folders are selected for renaming.");
    alert.informativeText =
        tr("Renaming of both files and folders has been switched on again. Press the Rename "
           "button once more to rename.");
    alert.buttons = {tr("OK"), tr("Don't Remind Me Again")};
    if (m_prompter.runAlert(alert) == 1)
        m_defaults.setObject(key, true);
    return 1;
}

// --- The engine's host: what it reads, and the preview and the list, which the main controller keeps

StoreStack* RunController::storeStack()
{
    return m_main.storeStack();
}

EngineSnapshot RunController::takeSnapshot()
{
    // Without a composite action, the parameter list and advanced options stay as
    // default-constructed.
    EngineSnapshot snapshot;
    snapshot.globalSettings = m_main.globalSettings().settings();
    if (CompositeRenameAction* list = m_main.compositeActionIfAny()) {
        snapshot.flatParameterList = list->getFlatParameterList();
        snapshot.advancedOptions = EngineSnapshot::advancedOptionsAction(snapshot.flatParameterList);
    }
    snapshot.isSilentDroplet = m_main.isSilentDroplet();
    snapshot.isInPresetMode = m_main.isInPresetMode();
    // A rename chosen from the presets pop-up is confirmed as its own box says, whatever the settings say.
    if (snapshot.isInPresetMode)
        if (const PresetsPopUpMenuController* popUp = m_main.presetsPopUpController())
            snapshot.globalSettings.setValue(u"interactiveMode"_s,
                                             qint64(popUp->shouldShowConfirmationDialog ? 1 : 0));
    return snapshot;
}

bool RunController::isSilentDroplet()
{
    return m_main.isSilentDroplet();
}

bool RunController::isInPresetMode()
{
    return m_main.isInPresetMode();
}

void RunController::refreshPreview()
{
    m_main.refreshPreview();
}

std::optional<FetchRequest> RunController::previewRowsRequest()
{
    return m_main.previewRowsRequest();
}

void RunController::showPreviewRows(const FetchRequest& rows, std::vector<qint64> ids)
{
    m_main.showPreviewRows(rows, std::move(ids));
}

void RunController::showStats()
{
    m_main.showStats();
}

void RunController::reloadPreview()
{
    m_main.reloadPreview();
}

void RunController::clearList()
{
    m_main.clearList();
}

void RunController::updatePreview()
{
    m_main.updatePreview();
}

void RunController::showFileListSavingCompletionDialog(int format)
{
    m_main.showFileListSavingCompletionDialog(format);
}

// --- The engine's calls back about the run

void RunController::countersMovedSincePreview()
{
    // The names shown used numbers another run has taken since: they are made again, and the rename
    // asked for again, so that the names on disk are the names shown.
    m_window.previewAndProgressBarTabView->setCurrentIndex(0);
    // The preview is requested first. The single shot with a delay of 0 runs the check only after
    // this call has returned to the event loop, so the engine that called back has finished its
    // current step.
    m_main.updatePreview();
    QTimer::singleShot(0, this, [this] { askAgainOncePreviewed(); });
}

void RunController::countersNotReserved(const Error& why)
{
    // Told even by a silent droplet: its files kept their names.
    (void)m_prompter.runAlert(countersNotReservedAlert(why));
}

void RunController::askAgainOncePreviewed()
{
    RenameEngine& engine = m_main.engine();
    // Waits in 20 ms steps until there is no pending preview timer, no waiting preview pipeline
    // and no running worker, so the alert and the rename see the renumbered names.
    if (m_main.isPreviewPending() || engine.previewPipelinesWaiting() > 0 || engine.runningWorkerCount() > 0) {
        QTimer::singleShot(20, this, [this] { askAgainOncePreviewed(); });
        return;
    }
    // A silent droplet renames again without asking.
    if (!m_main.isSilentDroplet()) {
        AlertRequest alert;
        alert.messageText = tr("Another rename has used the counter's numbers since the preview.");
        alert.informativeText = tr("Nothing was renamed. The preview now shows the names with the next free "
                                   "numbers. Rename with these names?");
        alert.buttons = {tr("Rename"), tr("Cancel")};
        // Only the first button, "Rename", goes on. Cancel or any other close stops here.
        if (m_prompter.runAlert(alert) != 0)
            return;
    }
    executeRenameAndQuit(m_lastRenameQuits);
}

void RunController::startProgressWindow()
{
    DebugLog("--- startProgressWindow");
    m_currentlyShowingProgressTab = true;
    // Each run starts with an empty problem list and a new run number, so the confirmations of
    // different runs get different series.
    m_shownProblems.clear();
    ++m_runNumber;
    m_window.renameProgressBar->setValue(0);
    // The run shows the main tab view's second page, and the menu bar stays disabled until
    // stopProgressWindow().
    m_window.mainTabView->setCurrentIndex(1);
    m_window.menuBar()->setEnabled(false);
}

void RunController::stopProgressWindow()
{
    DebugLog("--- stopProgressWindow");
    m_currentlyShowingProgressTab = false;
    m_window.mainTabView->setCurrentIndex(0);
    m_window.menuBar()->setEnabled(true);
    // Without continue-after-rename, the space under the table shows its second tab. With it, the
    // first tab is shown and the progress is pushed once more.
    if (!m_main.globalSettings().settings().shouldContinueAfterRename()) {
        m_window.previewAndProgressBarTabView->setCurrentIndex(1);
    } else {
        m_window.previewAndProgressBarTabView->setCurrentIndex(0);
        m_main.progressInfo().forceUpdate();
    }
    // A quit asked for during the run is carried out only once the application is idle.
    if (m_quitWhenRenameEnds)
        closeWhenIdle();
}

void RunController::closeWhenIdle()
{
    // The quit asked for during the rename: once the run's last dialog is answered and the engine is done.
    QTimer::singleShot(100, &m_window, [this] {
        // Checks again every 100 ms while a modal dialog is open or a worker runs. The window is
        // the timer's context, so Qt drops the call if the window is destroyed first.
        if (QApplication::activeModalWidget() || m_main.engine().runningWorkerCount() > 0)
            closeWhenIdle();
        else
            m_window.close();
    });
}

void RunController::showCompletionDialog()
{
    if (m_main.isSilentDroplet())
        return;
    const int mode = m_main.operationMode();
    // A rename chosen from the presets pop-up reports only when the user asked for it there.
    if (mode == MainController::PresetMode && !m_main.presetsPopUpController()->shouldShowConfirmationDialog)
        return;
    StoreContext* context = m_main.managedObjectContext();
    if (!context)
        return;
    // The list names every failure: those the user was shown before "Continue Without Asking" too.
    if (ProcessingErrorsManager::areThereErrors(*context)) {
        // std::exchange hands the shown problems to the dialog and empties the member, so a later
        // dialog does not repeat them. A run with errors gets neither the summary nor the review
        // prompt.
        ProcessingErrorDialog dialog(*context, &m_window, std::exchange(m_shownProblems, {}));
        m_main.runModal(dialog);
        return;
    }
    const quint64 renamed = RenameEngine::numberOfActuallyRenamedFiles(*context);
    if (m_main.globalSettings().settings().shouldShowSummary()) {
        AlertRequest alert;
        // For example, 0 gives "No file names were changed.", 1 gives the singular text and 7
        // gives "7 file names were changed.".
        alert.messageText = renamed == 0   ? tr("No file names were changed.")
                            : renamed == 1 ? tr("1 file name was changed.")
                                           : tr("%1 file names were changed.").arg(renamed);
        alert.buttons = {tr("OK")};
        m_prompter.runAlert(alert);
    }
    // Only normal mode passes the renamed count on to the review prompter.
    if (mode == MainController::NormalMode)
        ReviewPrompter::shared().renameBatchSucceededWithRenamedCount(qint64(renamed));
}

void RunController::notifyFinishedProcessing()
{
    AppDelegate::notifyFinishedProcessing();
}

void RunController::showGenericErrorMessage()
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Critical;
    alert.messageText = tr("Processing Pipeline Failed.");
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
}

void RunController::reportPipelineFailure(const PipelineFailure& failure)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Critical;
    alert.messageText = tr("The run was stopped by an internal error.");
    alert.informativeText = failure.message();
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
}

void RunController::terminate()
{
    // Closing is deferred to the event loop, with the window as the context of the call.
    QTimer::singleShot(0, &m_window, [this] { m_window.close(); });
}

// --- Confirmations during a rename

ConfirmationChoice RunController::confirm(const AlertRequest& request)
{
    const int answer = m_prompter.runAlert(request);
    // Button 0 maps to ThisOne and button 1 to ThisAndAllLater. Any other answer, such as the
    // third button or a dismissed alert, maps to Stop. The choice goes through remember(), whose
    // result is returned.
    const ConfirmationChoice choice = answer == 0   ? ConfirmationChoice::ThisOne
                                      : answer == 1 ? ConfirmationChoice::ThisAndAllLater
                                                    : ConfirmationChoice::Stop;
    return remember(choice);
}

namespace {

QString escapedPath(const QVariant& path)
{
    // Everything except '/' and the unreserved ASCII characters is percent-encoded, so the result
    // is pure ASCII and fromLatin1 reads it exactly. For example, "/a b" becomes "/a%20b".
    return QString::fromLatin1(QUrl::toPercentEncoding(path.toString(), "/"));
}

// The engine's questions during a run are warnings with their own buttons, the run's series.
AlertRequest warningAlert(const QString& messageText, const QString& informativeText,
                          const QStringList& buttons, const QString& series)
{
    AlertRequest alert;
    // The series groups the alerts of one run. The library warnings pass an empty series.
    alert.series = series;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = messageText;
    alert.informativeText = informativeText;
    alert.buttons = buttons;
    return alert;
}

} // namespace

QString RunController::runSeries() const
{
    // For example, the third run since launch gives "run 3".
    return u"run "_s + QString::number(m_runNumber);
}

ConfirmationChoice RunController::confirmRename(const QVariantMap& info)
{
    // Each confirmation replaces the whole context map. The folder path is stored escaped, while
    // the full path and both names are stored as they came.
    m_confirmationDialogContext = {{u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPath"_s, info.value(u"fullPath"_s)},
                                   {u"newName"_s, info.value(u"newName"_s)},
                                   {u"oldName"_s, info.value(u"oldName"_s)}};
    return confirm(warningAlert(tr("Rename “%1” to “%2”?")
                                    .arg(displayedName(info.value(u"oldName"_s).toString()),
                                         displayedName(info.value(u"newName"_s).toString())),
                                tr("In the folder %1.").arg(displayedText(info.value(u"path"_s).toString())),
                                {tr("Rename"), tr("Rename All"), tr("Stop")}, runSeries()));
}

ConfirmationChoice RunController::confirmSwap(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPathFirst"_s, info.value(u"fullPathFirst"_s)},
                                   {u"fullPathSecond"_s, info.value(u"fullPathSecond"_s)},
                                   {u"newName"_s, info.value(u"newName"_s)},
                                   {u"oldName"_s, info.value(u"oldName"_s)}};
    return confirm(warningAlert(tr("Swap the names “%1” and “%2”?")
                                    .arg(displayedName(info.value(u"oldName"_s).toString()),
                                         displayedName(info.value(u"newName"_s).toString())),
                                tr("In the folder %1.").arg(displayedText(info.value(u"path"_s).toString())),
                                {tr("Swap"), tr("Swap All"), tr("Stop")}, runSeries()));
}

ConfirmationChoice RunController::confirmNameCycle(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"fullPath"_s, info.value(u"fullPath"_s)}};
    return confirm(
        warningAlert(tr("Rename a cycle of names?"),
                     tr("“%1” takes a name that another item of the list gives up, which takes a name "
                        "in turn. The names are exchanged through a temporary name.")
                         .arg(displayedText(info.value(u"fullPath"_s).toString())),
                     {tr("Rename"), tr("Rename All"), tr("Stop")}, runSeries()));
}

ConfirmationChoice RunController::reportProblem(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"title"_s, info.value(u"title"_s)},
                                   {u"message"_s, info.value(u"message"_s)},
                                   {u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPath"_s, info.value(u"fullPath"_s)}};
    // The problem is recorded before the user answers, so it is listed at the end of the run even
    // after "Continue Without Asking" or "Stop". The full path, not the folder, goes into the
    // list.
    m_shownProblems.append({info.value(u"title"_s).toString(), info.value(u"message"_s).toString(),
                            info.value(u"fullPath"_s).toString()});
    return confirm(warningAlert(info.value(u"title"_s).toString(),
                                displayedMessage(info.value(u"message"_s).toString()) + u"\n\n"_s +
                                    displayedText(info.value(u"fullPath"_s).toString()),
                                {tr("Continue"), tr("Continue Without Asking"), tr("Stop")}, runSeries()));
}

namespace {

// The warning before renaming inside a media library; "Continue" goes on, "Abort" stops.
AlertRequest libraryWarning(const QString& messageText, const QString& informativeText)
{
    // The informative text's %1 is filled with a fixed name. The buttons are translated in the
    // "MainController" context.
    return warningAlert(messageText, informativeText.arg(u"Corvantis 12"_s),
                        {QCoreApplication::translate("MainController", "Continue"),
                         QCoreApplication::translate("MainController", "Abort")},
                        {});
}

} // namespace

ConfirmationChoice RunController::showLibraryWarning(bool enabled, const AlertRequest& alert)
{
    // ThisOne is recorded first, so a warning turned off in the settings still records a choice.
    // When the warning is on, button 0 ("Continue") records ThisOne and any other answer records
    // Stop.
    remember(ConfirmationChoice::ThisOne);
    if (!enabled)
        return ConfirmationChoice::ThisOne;
    return remember(m_prompter.runAlert(alert) == 0 ? ConfirmationChoice::ThisOne : ConfirmationChoice::Stop);
}

ConfirmationChoice RunController::showITunesWarning()
{
    // The preference for this library decides whether its warning is shown at all.
    return showLibraryWarning(
        m_main.globalSettings().settings().shouldPreventAccidentalITunesLibraryDamage(),
        libraryWarning(
            tr("Renaming files in your iTunes Music Library may damage your music library."),
            tr("%1 thinks that you might be attempting to change the names of music files that are managed "
               "by "
               "iTunes.\n\niTunes uses the name and location of multimedia files to keep track of them. "
               "Changing "
               "the names will result in iTunes no longer being able to find the files and will break "
               "meta-information, such as playlists.\n\nYou should first export the files you want to rename "
               "from iTunes, then rename them and finally re-import them back into your iTunes library.")));
}

ConfirmationChoice RunController::showIPhotoWarning()
{
    // Same as the warning above, with this library's own preference and texts.
    return showLibraryWarning(
        m_main.globalSettings().settings().shouldPreventAccidentalIPhotoLibraryDamage(),
        libraryWarning(
            tr("Renaming files in your iPhoto Library may damage your library."),
            tr("%1 thinks that you might be attempting to change the names of files that are managed by "
               "iPhoto.\n\niPhoto uses the name and location of multimedia files to keep track of them. "
               "Changing "
               "the names will result in iPhoto no longer being able to find the files and will break "
               "meta-information, such as slideshows.\n\nYou should first export the files you want to "
               "rename "
               "from iPhoto, then rename them and finally re-import them back into your iPhoto library.")));
}

} // namespace corvantis
