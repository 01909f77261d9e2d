/*
 * Builds and owns the main window and every controller behind it, wires them together, and runs
 * launch, termination and the modes the program starts in. Construction registers defaults,
 * actions and value transformers, creates the collaborators in dependency order, and finally
 * publishes this object and the engine as shared instances. applicationDidFinishLaunching reads
 * settings, sets up the step list and takes files and presets that arrived early. It then either
 * shows the window or renames without it. The store opens lazily on first use, and the destructor
 * tears everything down in a fixed order so workers and observers end before what they use.
 */
#include "window/MainController.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "actions/modern/ModernActions.h"
#include "actions/modern/ModernTextActions.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ParameterPanel.h"
#include "app/DropletManager.h"
#include "app/FirstLaunchManager.h"
#include "app/SoftwareUpdater.h"
#include "core/DebugLog.h"
#include "core/VolumeChecker.h"
#include "dates/DateActions.h"
#include "dates/ui/DatePanel.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "metadata/ClipboardContentsAtLaunchHelper.h"
#include "metadata/MetadataStorage.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "presets/PresetsManager.h"
#include "processing/ProcessingActions.h"
#include "processing/ValueTransformers.h"
#include "processing/ui/AdvancedOptionsPanel.h"
#include "processing/ui/FilterPanel.h"
#include "processing/ui/InterfaceValueTransformers.h"
#include "store/MetadataCacheFileSource.h"
#include "window/MainWindow.h"
#include "window/PreferencesController.h"
#include "window/ProcessingErrorDialog.h"
#include "window/SaveListWindowController.h"
#include "window/ui/PreviewTableArrayController.h"
#include "toolkit/commons/StringHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QEventLoopLocker>
#include <QFileInfo>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Set at the end of construction, and cleared by the destructor only while it still points at that
// instance.
MainController* g_sharedInstance = nullptr;

double secondsSinceReferenceDate()
{
    // Seconds since the Unix epoch with a millisecond fraction. Only the difference between two
    // readings is used: the launch time against the time files arrive.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

bool isPresetFile(const QString& path)
{
    // suffix() holds no dot and takes the text after the last one, so the first character of the
    // stored extension is dropped before comparing. The comparison is case-sensitive, so an
    // upper-case suffix is not taken as a preset.
    return QFileInfo(path).suffix() == PresetsManager::presetsFileExtension().mid(1);
}

// Every family of actions with its panels, by the names that presets store.
void registerActionsAndPanels()
{
    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerProcessingActions(registry);
    registerModernActions(registry);
    registerModernTextActions(registry);
    registerDateActions(registry);
    registerClassicParameterViews(registry);
    registerModernActionPanels();
    registerAdvancedOptionsPanel();
    registerDatePanels();
    registerFilterPanel();
    installEnglishLinguisticProcessingHelper();
}

} // namespace

MainController::MainController(Prompter& prompter, UserDefaults& defaults, Options options)
    : m_prompter(prompter)
    , m_defaults(defaults)
    , m_options(std::move(options))
    , m_launchedTimestamp(secondsSinceReferenceDate())
    , m_progressInfo(std::make_unique<ProgressInfo>())
    , m_globalSettings(createAction<CVTSGlobalPreferencesPseudoAction>())
    , m_window(std::make_unique<MainWindow>())
{
    DebugLog("resetting pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching to nil");
    // The settings that several parts read; each collaborator registers its own.
    m_defaults.registerDefaults({{u"version"_s, 0},
                                 {u"store"_s, 0},
                                 {u"loggerIsOn"_s, true},
                                 {u"previewTabIndex"_s, 0},
                                 {u"showTagNotPresentDialog"_s, true},
                                 {u"showGrantPermissionDialog"_s, true}});
    // Registration comes before the transformers, which are handed the shared registry.
    registerActionsAndPanels();
    m_steps = std::make_unique<StepListController>(*this, *m_window, m_defaults, m_prompter);
    m_valueTransformers = std::make_unique<ValueTransformerRegistry>();
    // The composite action does not exist until launching, so transformers reach it through a
    // getter. The getter returns null before then.
    registerValueTransformers(
        *m_valueTransformers, ActionList::sharedActionList(), [this] { return m_compositeAction.get(); },
        QCoreApplication::applicationDirPath());
    registerInterfaceValueTransformers(*m_valueTransformers);
    m_help = std::make_unique<HelpController>(*this, *m_window, m_prompter);

    MainWindow& w = *m_window;
    // Closing the window asks whether to end: an installed app delegate answers if there is one,
    // and this controller otherwise. Returning false keeps the window open. For example, during a
    // rename applicationShouldTerminate answers Cancel and the window stays.
    w.setCloseHandler([this] {
        AppDelegate* delegate = AppDelegate::current();
        const TerminateReply reply =
            delegate ? delegate->applicationShouldTerminate() : applicationShouldTerminate();
        if (reply != TerminateReply::Now)
            return false;
        // An installed terminate handler replaces quitting the event loop.
        if (m_terminateHandler)
            m_terminateHandler();
        else
            QCoreApplication::quit();
        return true;
    });
    connect(w.preferencesAction, &QAction::triggered, this, [this] { showPreferencesDialog(); });
    // Quit closes the window so that the same termination check runs as for the close button.
    connect(w.quitAction, &QAction::triggered, this, [this] { m_window->close(); });

    m_preview = std::make_unique<PreviewController>(*this, w, m_defaults);
    m_run = std::make_unique<RunController>(*this, w, m_prompter, m_defaults);
    m_fileList = std::make_unique<FileListController>(*this, w, m_prompter);
    m_droplets = std::make_unique<DropletController>(*this, w, m_prompter, m_defaults);
    m_sideBar =
        std::make_unique<SideBarController>(*this, w, m_defaults, m_prompter, m_options.presetsFolder);
    // connectCollaborators uses the step list, preview, side bar and file list, so it runs only
    // after all of them are built.
    connectCollaborators();

    // The engine is built on the run controller, so it comes after it. The shared instances are
    // published last, once everything exists.
    m_engine = std::make_unique<RenameEngine>(*m_run);
    RenameEngine::setSharedInstance(m_engine.get());
    g_sharedInstance = this;
    MainControllerAPI::setSharedInstance(this);
}

void MainController::connectCollaborators()
{
    StepListController* steps = m_steps.get();
    PreviewController* preview = m_preview.get();
    connect(steps, &StepListController::listEdited, preview,
            &PreviewController::initiateDelayedPreviewUpdate);
    connect(steps, &StepListController::stepsReplaced, preview, &PreviewController::stepsReplaced);
    connect(steps, &StepListController::stepParameterChanged, preview,
            &PreviewController::stepParameterChanged);
    connect(steps, &StepListController::selectedStepShown, preview,
            &PreviewController::updatePreviewStepState);
    connect(steps, &StepListController::listGrewBeyondOneStep, m_sideBar.get(),
            &SideBarController::showForSeveralSteps);
    connect(m_sideBar.get(), &SideBarController::sideBarWidthChanged, steps,
            &StepListController::sideBarWidthChanged);

    // Files dropped on the table, rows dragged out of it or into a new order.
    PreviewTableArrayController& nodes = m_window->nodeController();
    nodes.setPrompter(&m_prompter);
    PreviewTableArrayController::Hooks hooks;
    // Table drops are always interactive and pass fromPreviewTable as true. That skips the preset
    // check, so a preset file dropped on the table is listed like any other file.
    hooks.addFilePaths = [this](const QStringList& paths) {
        addFilePaths(paths, true, true);
        showPreview();
    };
    hooks.removeRows = [this](const QList<int>& rows) { m_fileList->removeRows(rows); };
    hooks.manualOrderChanged = [this] {
        // A manual reorder switches automatic sorting off so the sort does not undo the user's
        // order, then refreshes the preview.
        m_globalSettings->setAutomaticSorting(false);
        refreshPreview();
    };
    nodes.setHooks(std::move(hooks));
}

MainController::~MainController()
{
    m_preview->cancelPendingPreview();
    m_run->stopLongProcessingChecks();
    // Workers call back into this object: they end first.
    m_engine->shutdown();
    // The shared engine pointer is cleared only if no other engine has replaced it.
    if (RenameEngine::sharedInstance() == m_engine.get())
        RenameEngine::setSharedInstance(nullptr);
    // The engine goes before the run controller it was built on, and before the file list and help
    // controllers.
    m_engine.reset();
    m_fileList.reset();
    m_help.reset();
    m_run.reset();
    if (MainControllerAPI::sharedInstance() == this)
        MainControllerAPI::setSharedInstance(nullptr);
    if (g_sharedInstance == this)
        g_sharedInstance = nullptr;
    dismissPreviewPopOver();
    m_window->nodeController().clear();
    // The presets views read the store, which goes before the window does.
    m_sideBar.reset();
    // The stack announces its clearing while the window goes.
    QObject::disconnect(m_window->undoStack, nullptr, m_steps.get(), nullptr);
    m_window.reset();
    // The list's table model and editor observe the list: they go before it.
    m_steps.reset();
    // The store goes last, after the window and the step list, which read from it.
    m_storeStack.reset();
}

MainController* MainController::sharedInstance()
{
    return g_sharedInstance;
}

// --- Start-up and end

void MainController::applicationDidFinishLaunching(const AppNotification& /*notification*/)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        ClipboardContentsAtLaunchHelper::captureContents(clipboard->text());
    m_window->mainTabView->setCurrentIndex(0);
    std::unique_ptr<FirstLaunchManager> firstLaunch;
    // First-launch handling runs only when an application path was given. Its object lives to the
    // end of this method so it can later be asked whether this was the first launch.
    if (!m_options.applicationPath.isEmpty()) {
        firstLaunch = std::make_unique<FirstLaunchManager>(m_defaults, m_options.applicationPath);
        firstLaunch->doIt();
    }
    // The flag stays false while settings and steps load and turns true just before updateAll.
    m_hasFinishedInitializing = false;

    m_globalSettings->loadFromPreferences();
    // Code in this class treats a null composite action as launching not yet finished:
    // applicationOpenFiles queues files until now, and addFilePaths defers a preset file.
    m_compositeAction = createAction<CompositeRenameAction>();
    m_compositeAction->setOwner(m_steps.get());
    // A droplet's steps and settings are the start, not edits: in place before anything observes.
    if (const std::optional<int> mode = m_droplets->takeDropletHandOver()) {
        m_operationMode = *mode;
        m_droplets->applyHandOverSettings();
    }
    startMetadataServices([this] { return m_globalSettings->settings().shouldRetrieveEXIFInformation(); });
    m_preview->observeSettings();
    m_steps->setUpActionListEditing();

    // Files handed over before launching finished are listed now that the settings have been read.
    if (!m_filesArrivedBeforeLaunch.isEmpty())
        addFilePaths(std::exchange(m_filesArrivedBeforeLaunch, {}), true, false);
    // runPresetsPopUp may set the mode back to NormalMode. The next test then sees normal mode and
    // loads the saved steps after all.
    if (m_operationMode == PresetMode)
        runPresetsPopUp();
    if (m_operationMode == NormalMode) {
        DebugLog("about to load from preferences");
        m_compositeAction->loadFromPreferences();
    }
    m_steps->refreshActionList();
    m_sideBar->assembleSideBar();

    m_hasFinishedInitializing = true;
    updateAll();
    // The window is centred only on a first launch. Its own centre is moved onto the centre of the
    // screen's available area.
    if (firstLaunch && firstLaunch->isFirstLaunch()) {
        if (QScreen* screen = m_window->screen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    DebugLog("operationMode == %d", m_operationMode);

    // Droplet and preset modes rename without the window. Only droplet mode adds the handed-over
    // files first, non-interactively.
    if (m_operationMode == DropletMode || m_operationMode == PresetMode) {
        m_window->hide();
        if (m_operationMode == DropletMode)
            addFilePaths(m_droplets->handedOverFiles(), false, false);
        renameWithoutWindow();
    } else {
        if (m_operationMode == DropletEditMode && !m_droplets->enterDropletEditMode()) {
            // The droplet may not be edited: the program ends.
            m_operationMode = NormalMode;
            if (m_terminateHandler)
                m_terminateHandler();
            else
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return;
        }
        QTimer::singleShot(10, this, [this] { delayedMakeKeyAndOrderFront(); });
        m_globalSettings->setParameterList(m_globalSettings->parameterList());

        // Files the software updater stashed are taken once and added back non-interactively.
        if (const QStringList stashed = app::SoftwareUpdater::takeStashedFileList(m_defaults);
            !stashed.isEmpty())
            addFilePaths(stashed, false, false);
        softwareUpdater().startScheduledChecks();
        DebugLog("reached end of normal mode application did finish launching - checking whether we need to "
                 "deal with presets file double click");
        // A preset file opened before launching finished is applied now, then forgotten so it is
        // not applied twice.
        if (!m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching.isEmpty()) {
            DebugLog("presets file was double clicked to launch the app: loading and applying preset");
            presetsManager().presetFileWasDoubleClickedWithPath(
                m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching);
            m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching.clear();
        }
    }
    m_run->startLongProcessingChecks();
    initiateDelayedPreviewUpdate();
}

void MainController::renameWithoutWindow()
{
    // A long list is still being added between events: the run takes all of it.
    if (isAddingFiles()) {
        // Polls every 20 ms until no list is being added any more.
        QTimer::singleShot(20, this, [this] { renameWithoutWindow(); });
        return;
    }
    m_engine->processPreviewPipeline(m_progressInfo.get());
    // When applyCurrentSettings reports that nothing started, the program falls back to normal
    // mode. Showing the window then also releases the start-up lock.
    if (!applyCurrentSettings(true)) {
        // Nothing was started: the program must not stay alive without a window.
        m_operationMode = NormalMode;
        delayedMakeKeyAndOrderFront();
    }
}

void MainController::runPresetsPopUp()
{
    // Released when the window is shown; a rename without the window ends the program itself.
    m_startUpLock = std::make_unique<QEventLoopLocker>();
    if (!m_sideBar->runPresetsPopUp()) {
        DebugLog("should not continue executing in presets mode");
        m_operationMode = NormalMode;
    }
}

void MainController::delayedMakeKeyAndOrderFront()
{
    DebugLog("delayedMakeKeyAndOrderFront executing.");
    // In preset mode the window stays hidden and the start-up lock is kept.
    if (m_operationMode == PresetMode)
        return;
    DebugLog("operation mode was not preset");
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_startUpLock.reset();
}

TerminateReply MainController::applicationShouldTerminate()
{
    if (m_run->isRenaming()) {
        // A rename cut off midway leaves temporary names: the program ends once it is done.
        m_run->quitWhenRenameEnds();
        return TerminateReply::Cancel;
    }
    DebugLog("Terminating.");
    DebugLog("%@", QString(30, u'+'));
    updateAll();
    // Only normal mode writes steps and settings back, so a droplet or preset run leaves the saved
    // ones as they were.
    if (m_operationMode == NormalMode)
        saveUserDefaults();
    m_preview->cancelPendingPreview();
    // The engine's workers stop before the answer lets the program end.
    m_engine->shutdown();
    return TerminateReply::Now;
}

bool MainController::isSilentDroplet() const
{
    return m_operationMode == DropletMode && m_globalSettings->settings().shouldCreateSilentDroplets();
}

void MainController::saveUserDefaults()
{
    // Nothing is saved before launching has created the step list.
    if (!m_compositeAction)
        return;
    m_compositeAction->saveToPreferences();
    m_defaults.setObject(u"version"_s, 80001);
    m_globalSettings->saveToPreferences();
}

void MainController::updateAll()
{
    if (!m_compositeAction)
        return;
    m_compositeAction->getCurrentAction().validateNow();
    if (m_operationMode == NormalMode)
        saveUserDefaults();
    // Several steps need their list in sight.
    if (m_compositeAction->count() > 1)
        m_sideBar->showForSeveralSteps();
}

// --- The object store

StoreContext* MainController::managedObjectContext()
{
    StoreStack* stack = storeStack();
    // Null when the store could not be opened; callers treat that as having no list.
    return stack ? &stack->managedObjectContext() : nullptr;
}

StoreStack* MainController::storeStack()
{
    // The store opens on first use. After one failure, m_storeFailed stops every later attempt and
    // alert, so null is returned from then on.
    if (m_storeStack || m_storeFailed)
        return m_storeStack.get();
    auto opened = StoreStack::open(m_options.store);
    if (!opened) {
        // Shown once; the window goes on without a list.
        m_storeFailed = true;
        AlertRequest alert;
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("The list of files cannot be kept.");
        alert.informativeText = displayedMessage(opened.error().describe());
        m_prompter.runAlert(alert);
        return nullptr;
    }
    m_storeStack = std::move(opened).value();
    return m_storeStack.get();
}

// --- The file list

bool MainController::applicationOpenFile(const QString& path)
{
    DebugLog("openFile: %@", path);
    // Always reports the open as handled, even when the path was a preset or no store exists.
    addFilePaths({path}, true, false);
    return true;
}

void MainController::applicationOpenFiles(const QStringList& paths)
{
    const bool beforeLaunch = !m_compositeAction;
    // A preset file alone is applied, not listed; its own road waits for the end of launching.
    if (beforeLaunch && !(paths.size() == 1 && isPresetFile(paths.first())))
        m_filesArrivedBeforeLaunch += paths;
    else
        addFilePaths(paths, true, false);
    DebugLog("files dropped on application icon entry point: checking whether presets popup should be shown");
    DebugLog("should switch to presets mode, now operationMode == %d", m_operationMode);
    // Only files that come with the start may rename without the window; later ones join its list.
    if (beforeLaunch && m_operationMode == NormalMode && !m_filesArrivedBeforeLaunch.isEmpty() &&
        secondsSinceReferenceDate() - m_launchedTimestamp < 2.0 && shouldShowPresetsPopupMenuAtLaunch() &&
        m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching.isEmpty())
        m_operationMode = PresetMode;
    DebugLog("should have switched to presets mode, now operationMode == %d", m_operationMode);
}

bool MainController::addFilePaths(const QStringList& paths, bool interactive, bool fromPreviewTable)
{
    // A single preset file that did not come from the table is applied, not listed, and false is
    // returned for it.
    if (paths.size() == 1 && !fromPreviewTable && isPresetFile(paths.first())) {
        DebugLog("presets file was double clicked!");
        if (m_compositeAction) {
            DebugLog("finished launching, executing straight away.");
            presetsManager().presetFileWasDoubleClickedWithPath(paths.first());
        } else {
            DebugLog(
                "but we are ot finished launching yet! so we remember to open the presets file once we've "
                "finished launching.");
            m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching = paths.first();
        }
        return false;
    }
    // This call opens the store on first use, with its one-time alert. Without a store nothing is
    // added, yet true is still returned.
    if (!managedObjectContext())
        return true;
    m_fileList->addFilePaths(paths, interactive);
    return true;
}

void MainController::clearList()
{
    // The table is emptied before the records go, then the steps are validated and a preview is
    // scheduled.
    m_preview->showEmptyList();
    m_fileList->clearRecords();
    updateAll();
    initiateDelayedPreviewUpdate();
}

void MainController::setDropletManager(std::unique_ptr<app::DropletManager> manager)
{
    m_droplets->setDropletManager(std::move(manager));
}

// --- Settings and modal windows

void MainController::showPreferencesDialog()
{
    PreferencesController preferences(*m_globalSettings, m_prompter, m_window.get());
    preferences.addUpdatesPage(softwareUpdater());
    runModal(preferences);
    // The volume cache is reset after every run of the preferences window, whatever was changed.
    VolumeChecker::sharedInstance().resetCache();
    if (preferences.clearCache()) {
        // The files are read again, now with or without metadata, in the engine's order of work.
        MetadataStorage::shared().clear();
        reloadPreview();
    }
}

void MainController::runModal(QDialog& dialog)
{
    // An installed runner takes every dialog. Otherwise the two dialog types with their own run()
    // use it, and every other dialog uses exec().
    if (m_modalRunner) {
        m_modalRunner(dialog);
        return;
    }
    if (auto* sheet = qobject_cast<SaveListWindowController*>(&dialog))
        sheet->run();
    else if (auto* errors = qobject_cast<ProcessingErrorDialog*>(&dialog))
        errors->run();
    else
        dialog.exec();
}

// --- The list of steps as the presets and droplets take it

QVariantMap MainController::getFlatParameterList() const
{
    // An empty map until launching has created the step list.
    return m_compositeAction ? m_compositeAction->getFlatParameterList() : QVariantMap();
}

void MainController::setFlatParameterList(const QVariantMap& list)
{
    // Ignored until launching has created the step list. A replaced list then schedules a fresh
    // preview.
    if (!m_compositeAction)
        return;
    m_steps->replaceList(list);
    initiateDelayedPreviewUpdate();
}

} // namespace corvantis
