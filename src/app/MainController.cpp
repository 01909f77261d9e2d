#include "app/MainController.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "actions/modern/ModernActions.h"
#include "actions/modern/ModernTextActions.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ParameterPanel.h"
#include "app/DropletFile.h"
#include "app/DropletManager.h"
#include "app/FirstLaunchManager.h"
#include "app/HelpManager.h"
#include "app/MainWindow.h"
#include "app/PreferencesController.h"
#include "app/PreviewTableModel.h"
#include "app/ProcessingErrorDialog.h"
#include "app/SaveListWindowController.h"
#include "app/SoftwareUpdater.h"
#include "core/DebugLog.h"
#include "core/VolumeChecker.h"
#include "dates/DateActions.h"
#include "dates/ui/DatePanel.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/FilterManager.h"
#include "engine/ProcessingPipeline.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/SourceItemManager.h"
#include "store/FileMO.h"
#include "metadata/ClipboardContentsAtLaunchHelper.h"
#include "metadata/MetadataStorage.h"
#include "news/ReviewPrompter.h"
#include "platform/MainThread.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"
#include "presets/MigrationManager.h"
#include "presets/PresetsManager.h"
#include "processing/ProcessingActions.h"
#include "processing/ValueTransformers.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionListEditor.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/FilterPanel.h"
#include "processing/ui/InterfaceValueTransformers.h"
#include "processing/ui/StackedView.h"
#include "tags/ui/TagArrayController.h"
#include "store/MetadataCacheFileSource.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QUndoStack>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

MainController* g_sharedInstance = nullptr;

// Past this many paths, the list is added on a worker in the engine's queue, so that the window keeps
// answering and a preview or renaming asked meanwhile finds the whole list.
constexpr qsizetype kPathsAddedAtOnce = 200;

// What adding a list of paths met, for the messages after it.
struct AddingOutcome {
    bool notAllAdded = false;
    bool readOnlyRefused = false;
    bool missing = false;
    std::optional<Error> saveFailure;
};

// Adds the paths to the list of the calling thread's context, with one read of the list and one save.
AddingOutcome addPathsToList(const QStringList& paths, bool allowReadOnly)
{
    AddingOutcome outcome;
    // By folder, in order of arrival: each folder is checked once.
    QStringList folders;
    QHash<QString, QStringList> byFolder;
    for (const QString& given : paths) {
        const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
        const QString folder = path.section(u'/', 0, -2, QString::SectionSkipEmpty).prepend(u'/');
        auto found = byFolder.find(folder);
        if (found == byFolder.end()) {
            folders.append(folder);
            found = byFolder.insert(folder, {});
        }
        found->append(path);
    }
    SourceItemBatch batch;
    for (const QString& folder : std::as_const(folders)) {
        if (!batch.checkPathValidity(folder)) {
            outcome.notAllAdded = true;
            continue;
        }
        if (!allowReadOnly && VolumeChecker::sharedInstance().isPathOnReadOnlyVolume(folder)) {
            outcome.readOnlyRefused = true;
            continue;
        }
        for (const QString& path : byFolder.value(folder)) {
            struct ::stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
                outcome.missing = true;
                continue;
            }
            if (!batch.addSourceItem(path))
                outcome.notAllAdded = true;
        }
    }
    if (auto saved = batch.save(); !saved)
        outcome.saveFailure = saved.error();
    return outcome;
}

double secondsSinceReferenceDate()
{
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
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
    m_defaults.registerDefaults({
        {u"version"_s, 0},
        {u"store"_s, 0},
        {u"loggerIsOn"_s, true},
        {u"showManualSortingSortBasedActionAlert"_s, true},
        {u"showManualSortingAlert"_s, true},
        {u"tagLibraryTabIndex"_s, 0},
        {u"previewTabIndex"_s, 0},
        {u"mp3TagLibraryTabIndex2"_s, 4},
        {u"showTagNotPresentDialog"_s, true},
        {u"actionListSeparatorPosition"_s, 150},
        {u"dynamicDiffSwitch"_s, true},
        {u"showGrantPermissionDialog"_s, true},
        {u"previewPaneCollapsed"_s, false},
        {u"disablePresetsPopUpMenu"_s, false},
        {u"sideBarTabTag"_s, 0},
    });

    ActionList& registry = ActionList::sharedActionList();
    registerClassicActions(registry);
    registerProcessingActions(registry);
    registerModernActions(registry);
    registerModernTextActions(registry);
    registerDateActions(registry);
    registerClassicParameterViews(registry);
    registerModernActionPanels();
    registerDatePanels();
    registerFilterPanel();
    installEnglishLinguisticProcessingHelper();
    // Made once the tabs' defaults are registered: each library opens on its remembered tab.
    m_tagLibraryView = TagLibraryPanel::makeTagLibraryView();
    m_mp3TagLibraryView = TagLibraryPanel::makeMP3TagLibraryView();
    StackedViewSources sources = m_window->panelHost->sources();
    sources.tagLibraryView = m_tagLibraryView.get();
    sources.mp3TagLibraryView = m_mp3TagLibraryView.get();
    m_window->panelHost->setSources(sources);
    m_valueTransformers = std::make_unique<ValueTransformerRegistry>();
    registerValueTransformers(*m_valueTransformers, registry, [this] { return m_compositeAction.get(); },
                              QCoreApplication::applicationDirPath());
    registerInterfaceValueTransformers(*m_valueTransformers);
    setRenameButtonHook({[this] { return m_window->okButton->isEnabled(); }, [this] { m_window->okButton->click(); }});

    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] {
        // A preview now would read half a list; the end of the adding asks for one.
        if (m_listsBeingAdded == 0)
            updatePreview();
    });
    m_longProcessingCheckTimer.setInterval(1000);
    connect(&m_longProcessingCheckTimer, &QTimer::timeout, this, [this] { checkUpOnLongProcessingTimer(); });

    MainWindow& w = *m_window;
    w.setCloseHandler([this] {
        AppDelegate* delegate = AppDelegate::current();
        const TerminateReply reply =
            delegate ? delegate->applicationShouldTerminate() : applicationShouldTerminate();
        if (reply != TerminateReply::Now)
            return false;
        if (m_terminateHandler)
            m_terminateHandler();
        else
            QCoreApplication::quit();
        return true;
    });
    connect(w.addButton, &QPushButton::clicked, this, [this] { showFileDialog(); });
    connect(w.addFilesAction, &QAction::triggered, this, [this] { showFileDialog(); });
    connect(w.removeButton, &QPushButton::clicked, this, [this] { removeFile(); });
    connect(w.removeAction, &QAction::triggered, this, [this] { removeFile(); });
    connect(w.clearAction, &QAction::triggered, this, [this] { clearList(); });
    connect(w.saveListAction, &QAction::triggered, this, [this] { createFileList(); });
    connect(w.preferencesAction, &QAction::triggered, this, [this] { showPreferencesDialog(); });
    connect(w.helpAction, &QAction::triggered, this, [] { HelpManager::show(); });
    connect(w.createDropletAction, &QAction::triggered, this, [this] { createDroplet(); });
    connect(w.addToOpenWithAction, &QAction::triggered, this, [this] { addToOpenWith(); });
    connect(w.migrateDropletsAction, &QAction::triggered, this, [this] { migrateDroplets(); });
    connect(w.convertDropletToPresetAction, &QAction::triggered, this, [this] { convertDropletToPreset(); });
    connect(w.migratePresetsAction, &QAction::triggered, this, [this] { migratePresets(); });
    connect(w.checkForUpdatesAction, &QAction::triggered, this, [this] { checkForUpdates(); });
    connect(w.quitAction, &QAction::triggered, this, [this] { m_window->close(); });
    connect(w.okButton, &QPushButton::clicked, this, [this] { ok(); });
    // The rename button needs rows (or a droplet being edited); removing needs a selection.
    const auto updateButtons = [this] {
        m_window->okButton->setEnabled(m_operationMode == DropletEditMode || m_window->previewModel->rowCount() > 0);
        const bool selected = m_window->previewTableView->selectionModel()->hasSelection();
        m_window->removeButton->setEnabled(selected);
        m_window->removeAction->setEnabled(selected);
    };
    connect(w.previewModel, &QAbstractItemModel::modelReset, this, updateButtons);
    connect(w.previewTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, updateButtons);
    updateButtons();
    connect(m_progressInfo.get(), &ProgressInfo::stageTextChanged, this,
            [this] { m_window->progressStageLabel->setText(m_progressInfo->stageText()); });
    connect(m_progressInfo.get(), &ProgressInfo::itemTextChanged, this,
            [this] { m_window->progressItemLabel->setText(m_progressInfo->itemText()); });
    connect(m_progressInfo.get(), &ProgressInfo::numberOfItemsChanged, this, [this] {
        m_window->renameProgressBar->setMaximum(int(std::min<quint64>(m_progressInfo->numberOfItems(), INT_MAX)));
    });
    connect(m_progressInfo.get(), &ProgressInfo::currentItemNumberChanged, this, [this] {
        m_window->renameProgressBar->setValue(
            int(std::min<quint64>(m_progressInfo->currentItemNumber(), INT_MAX)));
    });
    connect(m_progressInfo.get(), &ProgressInfo::isIndeterminateChanged, this, [this] {
        const bool indeterminate = m_progressInfo->isIndeterminate();
        m_window->renameProgressBar->setRange(0, indeterminate ? 0 : 100);
        m_window->previewProgressBar->setRange(0, indeterminate ? 0 : 100);
    });

    // Store failures while adding or removing reach the user.
    SourceItemManager::setErrorPresenter([this](const Error& error) { showListSaveFailure(error); });

    m_dropletManager = std::make_unique<app::DropletManager>(m_defaults, m_prompter,
                                                             app::DropletManager::windowHooks(m_window.get()));
    app::SoftwareUpdater::registerDefaults(m_defaults);
    m_softwareUpdater = std::make_unique<app::SoftwareUpdater>(m_defaults, m_prompter);
    m_softwareUpdater->setDropletModeQuery([this] { return m_operationMode == DropletMode; });
    m_softwareUpdater->setUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    m_presetsManager = std::make_unique<PresetsManager>(*this, m_prompter, m_options.presetsFolder);
    PresetsManager::setSharedInstance(m_presetsManager.get());
    m_engine = std::make_unique<RenameEngine>(*this);
    RenameEngine::setSharedInstance(m_engine.get());
    g_sharedInstance = this;
    MainControllerAPI::setSharedInstance(this);
}

MainController::~MainController()
{
    m_previewTimer.stop();
    m_longProcessingCheckTimer.stop();
    // Workers call back into this object: they end first.
    m_engine->shutdown();
    if (RenameEngine::sharedInstance() == m_engine.get())
        RenameEngine::setSharedInstance(nullptr);
    m_engine.reset();
    SourceItemManager::setErrorPresenter({});
    setRenameButtonHook({});
    if (PresetsManager::sharedInstance() == m_presetsManager.get())
        PresetsManager::setSharedInstance(nullptr);
    if (MainControllerAPI::sharedInstance() == this)
        MainControllerAPI::setSharedInstance(nullptr);
    if (g_sharedInstance == this)
        g_sharedInstance = nullptr;
    m_window->previewModel->clear();
    // The stack announces its clearing while the window goes.
    QObject::disconnect(m_window->undoStack, nullptr, this, nullptr);
    m_window.reset();
    // The list's table model and editor observe the list: they go before it.
    m_actionListEditor.reset();
    m_storeStack.reset();
}

MainController* MainController::sharedInstance()
{
    return g_sharedInstance;
}

// --- Start-up and end

void MainController::applicationDidFinishLaunching(const AppNotification& notification)
{
    (void)notification;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        ClipboardContentsAtLaunchHelper::captureContents(clipboard->text());
    m_window->mainTabView->setCurrentIndex(0);
    std::unique_ptr<FirstLaunchManager> firstLaunch;
    if (!m_options.applicationPath.isEmpty()) {
        firstLaunch = std::make_unique<FirstLaunchManager>(m_defaults, m_options.applicationPath);
        firstLaunch->doIt();
    }
    m_hasFinishedInitializing = false;

    m_globalSettings->loadFromPreferences();
    m_compositeAction = createAction<CompositeRenameAction>();
    m_compositeAction->setOwner(this);
    startMetadataServices([this] { return m_globalSettings->settings().shouldRetrieveEXIFInformation(); });
    observeSettings();
    setUpActionListEditing();

    takeDropletHandOver();
    if (m_operationMode == PresetMode) {
        // The presets pop-up has no window of its own here yet: the files that arrived stay listed.
        DebugLog("should not continue executing in presets mode");
        m_operationMode = NormalMode;
    }
    if (m_operationMode == NormalMode) {
        log::writeLine(u"about to load from preferences"_s);
        m_compositeAction->loadFromPreferences();
    }
    if (m_operationMode == DropletMode || m_operationMode == DropletEditMode) {
        m_compositeAction->setFlatParameterList(m_dropletHandOver.value(app::DropletFile::kCompositeActionKey).toMap());
        if (m_dropletHandOver.contains(app::DropletFile::kGlobalSettingsKey))
            m_globalSettings->setParameterList(m_dropletHandOver.value(app::DropletFile::kGlobalSettingsKey).toMap());
    }
    refreshActionList();

    m_hasFinishedInitializing = true;
    updateAll();
    if (firstLaunch && firstLaunch->isFirstLaunch()) {
        if (QScreen* screen = m_window->screen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    DebugLog("operationMode == %d", m_operationMode);

    if (m_operationMode == DropletMode || m_operationMode == PresetMode) {
        m_window->hide();
        addFilePaths(m_dropletHandOver.value(app::DropletFile::kFileListKey).toStringList(), false, false);
        m_engine->processPreviewPipeline(m_progressInfo.get());
        if (!applyCurrentSettings(true)) {
            // Nothing was started: the program must not stay alive without a window.
            m_operationMode = NormalMode;
            delayedMakeKeyAndOrderFront();
        }
    } else {
        if (m_operationMode == DropletEditMode) {
            enterDropletEditMode();
            if (m_operationMode != DropletEditMode)
                return; // the droplet may not be edited: the program ends
        }
        QTimer::singleShot(10, this, [this] { delayedMakeKeyAndOrderFront(); });
        m_globalSettings->setParameterList(m_globalSettings->parameterList());

        if (const QStringList stashed = app::SoftwareUpdater::takeStashedFileList(m_defaults); !stashed.isEmpty())
            addFilePaths(stashed, false, false);
        m_softwareUpdater->startScheduledChecks();
        DebugLog("reached end of normal mode application did finish launching - checking whether we need to "
                 "deal with presets file double click");
        if (!m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching.isEmpty()) {
            DebugLog("presets file was double clicked to launch the app: loading and applying preset");
            m_presetsManager->presetFileWasDoubleClickedWithPath(
                m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching);
            m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching.clear();
        }
    }
    m_longProcessingCheckTimer.start();
    initiateDelayedPreviewUpdate();
}

void MainController::delayedMakeKeyAndOrderFront()
{
    DebugLog("delayedMakeKeyAndOrderFront executing.");
    if (m_operationMode == PresetMode)
        return;
    DebugLog("operation mode was not preset");
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MainController::observeSettings()
{
    m_globalSettings->registerObserverForAllValues(
        [this](const QString& key, const QVariant&, const QVariant&) {
            if (key == u"lastAddDirectory")
                return;
            initiateDelayedPreviewUpdate();
        });
    m_compositeAction->registerObserverForAllValues([this](const QString& key, const QVariant&, const QVariant&) {
        if (key == u"currentActionIndex" || key == u"transientActionIndex") {
            refreshActionList();
            return;
        }
        initiateDelayedPreviewUpdate();
    });
}

void MainController::setUpActionListEditing()
{
    MainWindow& w = *m_window;
    m_actionListEditor = std::make_unique<ActionListEditor>(*m_compositeAction, ActionList::sharedActionList(),
                                                            *w.undoStack);
    ActionListEditor& editor = *m_actionListEditor;
    m_actionListController = new ActionListController(editor, &editor);
    w.setActionTable(new ActionTableView(*m_actionListController));
    connect(&editor, &ActionListEditor::beep, this, [] { QApplication::beep(); });
    connect(&editor, &ActionListEditor::rowHeightsMayHaveChanged, this, [this] {
        if (m_window->actionTable)
            m_window->actionTable->noteThatHeightsOfActionTableRowsMayHaveChanged();
        refreshActionList();
    });
    // Undo and redo restore the whole list, which the list announces; the commands' state follows.
    connect(w.undoStack, &QUndoStack::indexChanged, this, [this] { refreshActionList(); });
    m_compositeAction->addObserver(u"actionList"_s, [this](const QString&, const QVariant&, const QVariant&) {
        observeSteps();
        refreshActionList();
        initiateDelayedPreviewUpdate();
    });
    observeSteps();

    const auto command = [this](bool (ActionListEditor::*run)()) {
        return [this, run] { (m_actionListEditor.get()->*run)(); };
    };
    connect(w.addStepButton, &QPushButton::clicked, this, command(&ActionListEditor::addAction));
    connect(w.addStepAction, &QAction::triggered, this, command(&ActionListEditor::addAction));
    connect(w.removeStepButton, &QPushButton::clicked, this, command(&ActionListEditor::removeAction));
    connect(w.removeStepAction, &QAction::triggered, this, command(&ActionListEditor::removeAction));
    connect(w.addFilterButton, &QPushButton::clicked, this, command(&ActionListEditor::addFilterAction));
    connect(w.addFilterAction, &QAction::triggered, this, command(&ActionListEditor::addFilterAction));
    connect(w.addAdvancedOptionsAction, &QAction::triggered, this,
            command(&ActionListEditor::addAdvancedOptionsAction));

    rebuildActionTypeMenu();
    m_actionMenuDelegate = new ActionPopUpMenuSeparatorAwareMenuDelegate(this);
    m_actionMenuDelegate->attachTo(w.actionTypeMenu);
}

void MainController::observeSteps()
{
    // Steps that left the list were destroyed with their observers.
    for (const auto& [step, token] : m_stepObservations) {
        if (m_compositeAction->rowIndexForAction(step) != kNotFound)
            step->removeObserver(token);
    }
    m_stepObservations.clear();
    // Every parameter edit of a step of the list, also of steps added later, reaches the preview; the
    // steps other parts of the program make for themselves do not.
    const auto changed = [this](const QString&, const QVariant&, const QVariant&) { initiateDelayedPreviewUpdate(); };
    for (const std::unique_ptr<Action>& step : m_compositeAction->getActionDictionaryList()) {
        for (const QString& key : step->parameterList().keys())
            m_stepObservations.emplace_back(step.get(), step->addObserver(key, changed));
    }
}

void MainController::rebuildActionTypeMenu()
{
    QMenu* menu = m_window->actionTypeMenu;
    menu->clear();
    const QStringList& items = ActionList::sharedActionList().popUpMenuItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QAction* item = menu->addAction(items[i]);
        connect(item, &QAction::triggered, this, [this, i] {
            if (m_actionListEditor)
                m_actionListEditor->setTransientActionIndex(i);
        });
    }
}

void MainController::refreshActionList()
{
    if (!m_compositeAction || !m_actionListEditor)
        return;
    MainWindow& w = *m_window;
    const ActionListEditor& editor = *m_actionListEditor;
    w.addStepButton->setEnabled(editor.canAddAction());
    w.addStepAction->setEnabled(editor.canAddAction());
    w.removeStepButton->setEnabled(editor.canRemoveAction());
    w.removeStepAction->setEnabled(editor.canRemoveAction());
    Action& current = m_compositeAction->getCurrentAction();
    w.actionTypeButton->setText(ActionList::sharedActionList().popUpMenuItemStringForName(current.actionName()));
    w.actionTypeButton->setEnabled(!current.shouldDisablePopUpSelection());
    // The panel changes after the list has settled: this runs while the list is being replaced.
    if (!m_stepRefreshQueued) {
        m_stepRefreshQueued = true;
        QTimer::singleShot(0, this, [this] { showSelectedStep(); });
    }
}

void MainController::showSelectedStep()
{
    m_stepRefreshQueued = false;
    if (!m_compositeAction)
        return;
    Action& step = m_compositeAction->getCurrentAction();
    QWidget* panel = parameterWidgetOf(step);
    if (&step == m_shownStep && panel && panel == m_shownPanel)
        return;
    // The newer actions' panels are made on first show; the step owns its panel from then on.
    if (!panel) {
        if (QWidget* made = makeActionPanel(step)) {
            step.setParameterView(std::make_unique<ParameterPanel>(made));
            panel = made;
        }
    }
    // The host scrolls only downwards: it is kept as wide as the panel needs, with room for the bar.
    int width = 0;
    if (panel) {
        width = std::max({panel->minimumWidth(), panel->minimumSizeHint().width(), panel->sizeHint().width()}) +
                m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    m_window->panelHost->setMinimumWidth(width);
    m_window->panelHost->activateWithActionFrontEnd(step);
    m_shownStep = &step;
    m_shownPanel = panel;
}

TerminateReply MainController::applicationShouldTerminate()
{
    if (m_currentlyShowingProgressTab) {
        // A rename cut off midway leaves temporary names: the program ends once it is done.
        m_quitWhenRenameEnds = true;
        return TerminateReply::Cancel;
    }
    DebugLog("Terminating.");
    DebugLog("%@", QString(30, u'+'));
    updateAll();
    if (m_operationMode == NormalMode)
        saveUserDefaults();
    m_previewTimer.stop();
    m_engine->shutdown();
    return TerminateReply::Now;
}

void MainController::takeDropletHandOver()
{
    if (!m_defaults.hasObject(app::DropletFile::kHandOverDefaultsKey))
        return;
    auto handOver = app::DropletFile::takeHandOverFromDefaults(m_defaults);
    if (!handOver) {
        // A damaged droplet renames nothing and edits nothing: the window opens as usual.
        AlertRequest alert;
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("The droplet cannot be used.");
        alert.informativeText = handOver.error().describe();
        alert.buttons = {tr("OK")};
        m_prompter.runAlert(alert);
        return;
    }
    m_dropletHandOver = handOver.value();
    m_operationMode = app::DropletFile::operationModeForHandOver(m_dropletHandOver);
    if (m_operationMode == DropletEditMode)
        m_editedDropletPath = m_dropletHandOver.value(app::DropletFile::kSettingsPlistPathKey).toString();
}

void MainController::enterDropletEditMode()
{
    if (!m_dropletManager->startEditing(m_globalSettings->settings())) {
        m_operationMode = NormalMode;
        m_editedDropletPath.clear();
        if (m_terminateHandler)
            m_terminateHandler();
        else
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return;
    }
    MainWindow& w = *m_window;
    w.setWindowTitle(tr("Editing Droplet \u201c%1\u201d").arg(QFileInfo(m_editedDropletPath).completeBaseName()));
    w.okButton->setText(tr("Save"));
    w.okButton->setToolTip(tr("Saves the steps and settings into the droplet"));
    w.okButton->setEnabled(true);
    // A droplet is made from the window, not from itself.
    w.createDropletAction->setVisible(false);
}

bool MainController::isSilentDroplet() const
{
    return m_operationMode == DropletMode && m_globalSettings->settings().shouldCreateSilentDroplets();
}

void MainController::saveUserDefaults()
{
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
}

void MainController::checkUpOnLongProcessingTimer()
{
    if (m_progressInfo->isLong())
        m_window->previewAndProgressBarTabView->setCurrentIndex(0);
}

// --- The object store

StoreContext* MainController::managedObjectContext()
{
    StoreStack* stack = storeStack();
    return stack ? &stack->managedObjectContext() : nullptr;
}

StoreStack* MainController::storeStack()
{
    if (m_storeStack || m_storeFailed)
        return m_storeStack.get();
    auto opened = StoreStack::open(m_options.store);
    if (!opened) {
        // Shown once; the window goes on without a list.
        m_storeFailed = true;
        AlertRequest alert;
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("The list of files cannot be kept.");
        alert.informativeText = opened.error().describe();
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
    addFilePaths({path}, true, false);
    return true;
}

void MainController::applicationOpenFiles(const QStringList& paths)
{
    addFilePaths(paths, true, false);
    DebugLog("files dropped on application icon entry point: checking whether presets popup should be shown");
    // The presets pop-up is not offered yet, so files that arrive at launch are simply listed.
}

bool MainController::addFilePaths(const QStringList& paths, bool interactive, bool fromPreviewTable)
{
    if (paths.size() == 1 && !fromPreviewTable &&
        QFileInfo(paths.first()).suffix() == PresetsManager::presetsFileExtension().mid(1)) {
        DebugLog("presets file was double clicked!");
        if (m_compositeAction) {
            DebugLog("finished launching, executing straight away.");
            m_presetsManager->presetFileWasDoubleClickedWithPath(paths.first());
        } else {
            DebugLog("but we are ot finished launching yet! so we remember to open the presets file once we've "
                     "finished launching.");
            m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching = paths.first();
        }
        return false;
    }
    if (!managedObjectContext())
        return true;

    auto finish = [this, interactive](const AddingOutcome& outcome) {
        if (outcome.saveFailure)
            showListSaveFailure(*outcome.saveFailure);
        if (interactive && outcome.notAllAdded) {
            AlertRequest alert;
            alert.messageText = tr("Some files could not be added.");
            alert.informativeText =
                tr("You cannot add files that are located in folders that are already in the list. This would "
                   "compromise the \"Process subfolders and their contents\" feature.");
            alert.buttons = {tr("OK")};
            m_prompter.runAlert(alert);
        }
        if (interactive && outcome.readOnlyRefused) {
            AlertRequest alert;
            alert.messageText = tr("Some files could not be added because they are on a read-only volume.");
            alert.informativeText = tr("Some of the files you tried to add are on read-only volumes and can thus "
                                       "not be renamed.");
            alert.buttons = {tr("OK")};
            m_prompter.runAlert(alert);
        }
        if (interactive && outcome.missing) {
            AlertRequest alert;
            alert.messageText = tr("Some files could not be added because they no longer exist.");
            alert.informativeText = tr("They may have been moved, renamed or deleted since they were chosen.");
            alert.buttons = {tr("OK")};
            m_prompter.runAlert(alert);
        }
        initiateDelayedPreviewUpdate();
    };

    const bool allowReadOnly = m_globalSettings->settings().shouldAllowFilesOnReadOnlyVolumes();
    if (paths.size() <= kPathsAddedAtOnce) {
        finish(addPathsToList(paths, allowReadOnly));
        return true;
    }
    changeListOnWorker([paths, allowReadOnly, finish]() -> std::function<void()> {
        return [finish, outcome = addPathsToList(paths, allowReadOnly)] { finish(outcome); };
    });
    return true;
}

void MainController::changeListOnWorker(std::function<std::function<void()>()> change)
{
    // The list counts as changing until the worker's answer arrives, or until the request is dropped
    // unrun (the engine is shutting down or no thread could be started).
    ++m_listsBeingAdded;
    struct Answer {
        QPointer<MainController> controller;
        bool delivered = false;
        void deliver(std::function<void()> then)
        {
            delivered = true;
            postToMainThread([controller = controller, then = std::move(then)] {
                if (!controller)
                    return;
                --controller->m_listsBeingAdded;
                if (then)
                    then();
            });
        }
        ~Answer()
        {
            if (!delivered)
                deliver({});
        }
    };
    auto answer = std::make_shared<Answer>();
    answer->controller = this;
    m_engine->processListChange([answer = std::move(answer), change = std::move(change)](StoreContext&) {
        answer->deliver(change());
    });
}

void MainController::showListSaveFailure(const Error& error)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Critical;
    alert.messageText = tr("The list of files could not be saved.");
    alert.informativeText = error.describe();
    m_prompter.runAlert(alert);
}

void MainController::showFileDialog()
{
    OpenPanelRequest request;
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    request.allowsMultipleSelection = true;
    request.message = tr("Add");
    if (auto chosen = m_prompter.runOpenPanel(request)) {
        addFilePaths(*chosen, true, false);
        if (!chosen->isEmpty())
            m_globalSettings->setLastAddDirectory(QFileInfo(chosen->first()).absolutePath());
    }
    initiateDelayedPreviewUpdate();
}

void MainController::removeFile()
{
    // The rows come from the selection's ranges (the table selects whole rows): asking the selection
    // for its rows checks every cell, which takes long at 100,000 rows.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : m_window->previewTableView->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (qsizetype(rows.size()) <= kPathsAddedAtOnce) {
        QStringList paths;
        for (const int row : rows)
            paths.append(m_window->previewModel->fullPathAt(row));
        SourceItemManager::removeItems(paths);
        initiateDelayedPreviewUpdate();
        return;
    }
    // Many rows: their paths are read and removed on a worker.
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (const int row : rows)
        ids.push_back(m_window->previewModel->idAt(row));
    changeListOnWorker([this, ids = std::move(ids)]() -> std::function<void()> {
        QStringList paths;
        if (auto files = StoreContext::current()->objectsWithIds<FileMO>(Entity::File, ids)) {
            for (const auto& file : files.value())
                paths.append(file->fullPath());
        }
        SourceItemManager::removeItems(paths);
        return [this] { initiateDelayedPreviewUpdate(); };
    });
}

void MainController::clearList()
{
    m_window->previewAndProgressBarTabView->setCurrentIndex(1);
    MetadataStorage::shared().clear();
    m_window->previewModel->clear();
    if (StoreContext* context = managedObjectContext()) {
        // Every record of the list goes; the engine's own record stays, as in a new store.
        context->reset();
        (void)context->deleteAll(FetchRequest(Entity::ProcessingError));
        (void)context->deleteAll(FetchRequest(Entity::Node));
        (void)context->deleteAll(FetchRequest(Entity::SourceItem));
        if (auto saved = context->save(); !saved)
            DebugLog("could not save: %@", saved.error().describe());
        SourceItemManager::resetCache();
    }
    updateAll();
    initiateDelayedPreviewUpdate();
}

void MainController::createFileList()
{
    if (!validateActionList())
        return;
    SaveListWindowController sheet(m_window.get());
    runModal(sheet);
    const int choice = sheet.choice();
    const int format = sheet.getFormatChoice();
    const bool onlyAffected = sheet.shouldIncludeOnlyAffectedFiles() == 1;
    if (choice == SaveListWindowController::Help) {
        HelpManager::showAnchor(u"SavingFileLists"_s);
        return;
    }
    if (choice != SaveListWindowController::Save)
        return;
    SavePanelRequest request;
    request.title = tr("Save File List");
    request.directory = m_globalSettings->settings().lastAddDirectory();
    if (auto path = m_prompter.runSavePanel(request))
        m_engine->processFileListPipeline(m_progressInfo.get(), format, onlyAffected, *path);
}

void MainController::showFileListSavingCompletionDialog(int format)
{
    (void)format;
    AlertRequest alert;
    alert.messageText = tr("The file list was successfully saved.");
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
}

// --- Preview

void MainController::initiateDelayedPreviewUpdate()
{
    m_previewTimer.start();
}

void MainController::updatePreview()
{
    m_previewTimer.stop();
    updateAll();
    showPreview();
}

void MainController::showPreview()
{
    if (!storeStack())
        return;
    ++m_previewRequests;
    m_engine->processPreviewPipeline(m_progressInfo.get());
    const GlobalSettings settings = m_globalSettings->settings();
    m_window->previewTableView->setColumnHidden(PreviewTableModel::PathColumn, !settings.shouldShowPath());
    m_window->previewTableView->setColumnHidden(PreviewTableModel::CurrentNameColumn,
                                                !settings.shouldShowCurrentName());
}

FetchRequest MainController::previewRowsFetchRequest() const
{
    const GlobalSettings settings = m_globalSettings->settings();
    QList<SortDescriptor> order;
    Action* step = m_compositeAction ? &m_compositeAction->getCurrentAction() : nullptr;
    if (!settings.automaticSorting()) {
        order.append(SortDescriptor::by(u"manualOrder"_s));
    } else if (step && step->requiresSorting()) {
        for (const int mode : {step->getSortingMode(), step->getSortingMode2()}) {
            if (auto descriptor = RenameEngineUtilities::sortDescriptorForMode(mode))
                order.append(*descriptor);
        }
    }
    if (order.isEmpty())
        order.append(SortDescriptor::by(u"smartName"_s));
    return FetchRequest(Entity::File, FilterManager::currentFilterPredicate(settings), order);
}

void MainController::refreshPreview()
{
    StoreContext* context = managedObjectContext();
    if (!context)
        return;
    m_window->previewAndProgressBarTabView->setCurrentIndex(1);
    // The workers saved new names; the main context reads them afresh.
    context->refaultAll();
    m_window->previewModel->refresh(*context, previewRowsFetchRequest());
}

std::optional<FetchRequest> MainController::previewRowsRequest()
{
    if (!managedObjectContext())
        return std::nullopt;
    return previewRowsFetchRequest();
}

void MainController::showPreviewRows(std::vector<qint64> ids)
{
    StoreContext* context = managedObjectContext();
    if (!context)
        return;
    m_window->previewAndProgressBarTabView->setCurrentIndex(1);
    context->refaultAll();
    m_window->previewModel->showRows(*context, std::move(ids));
}

void MainController::showStats()
{
    StoreContext* context = managedObjectContext();
    if (!context)
        return;
    QString text;
    if (SourceItemManager::isEmpty()) {
        text = m_operationMode == DropletEditMode ? tr("Drag file you want to preview into the preview table above.")
                                                  : tr("Please add files to be renamed to preview table above.");
    } else {
        const quint64 total = RenameEngine::totalNumberOfFiles(*context);
        const quint64 renaming = RenameEngine::numberOfFilesThatNeedRenaming(*context);
        if (total == 0)
            text = tr("No files selected. Check your settings in the process section.");
        else
            text = (renaming == 1 ? tr("%1 out of %2 items needs renaming.") : tr("%1 out of %2 items need renaming."))
                       .arg(renaming)
                       .arg(total);
    }
    m_statsText = text;
    m_window->statsLabel->setText(text);
    m_progressInfo->updateStageText(text);
}

void MainController::reloadPreview()
{
    SourceItemManager::resetCache();
    VolumeChecker::sharedInstance().resetCache();
    initiateDelayedPreviewUpdate();
}

// --- Renaming

void MainController::ok()
{
    // The preview of the last change is queued before the rename.
    if (m_previewTimer.isActive())
        updatePreview();
    executeRenameAndQuit(m_globalSettings->settings().shouldQuitAfterRename());
}

void MainController::executeRenameAndQuit(bool quit)
{
    updateAll();
    if (m_operationMode != DropletEditMode) {
        applyCurrentSettings(quit);
        return;
    }
    // Saving keeps the window open when it fails, with the edits still in it.
    if (m_dropletManager->saveEdits(m_editedDropletPath, getFlatParameterList(), m_globalSettings->settings()))
        m_window->close();
}

bool MainController::applyCurrentSettings(bool quit)
{
    if (!managedObjectContext() || SourceItemManager::isEmpty()) {
        showNoFilesSelectedDialog();
        return false;
    }
    if (!validateActionList())
        return false;
    const GlobalSettings settings = m_globalSettings->settings();
    if (settings.shouldProcessFiles() || settings.shouldProcessFolders()) {
        if (quit)
            m_engine->processRenamingPipelineThenQuit(m_progressInfo.get());
        else if (settings.shouldContinueAfterRename())
            m_engine->processRenamingPipelineThenContinue(m_progressInfo.get());
        else
            m_engine->processRenamingPipelineThenClearList(m_progressInfo.get());
        return true;
    }
    // Nothing was started either way.
    if (showInconsistentSettingsDialog() != 3) {
        m_globalSettings->setShouldProcessFiles(true);
        m_globalSettings->setShouldProcessFolders(true);
    }
    return false;
}

bool MainController::validateActionList()
{
    if (!m_compositeAction)
        return false;
    for (const auto& step : m_compositeAction->getActionDictionaryList()) {
        if (step->isActive())
            return true;
    }
    AlertRequest alert;
    alert.messageText = tr("There are no active renaming actions.");
    alert.informativeText = tr(
        "You appear to have un-ticked the 'Active' checkbox in the left column of all renaming actions in the "
        "multi-step interface pane.\n\nThis checkbox allows you to temporarily disable renaming steps, this is "
        "especially useful when you want to preview the effect of individual rename actions in isolation.\n\n"
        "You do, however, need to leave at least one of the checkboxes ticked, because otherwise all file names "
        "will remain unchanged.");
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
    return false;
}

int MainController::showNoFilesSelectedDialog()
{
    const QString key = u"don't remind me about no files being selected"_s;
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

int MainController::showInconsistentSettingsDialog()
{
    const QString key = u"don't remind me about inconsistent settings"_s;
    if (m_defaults.hasObject(key))
        return 3;
    AlertRequest alert;
    alert.messageText = tr("Neither files nor folders are selected for renaming.");
    alert.informativeText = tr("Renaming of both files and folders has been switched on again. Press the Rename "
                               "button once more to rename.");
    alert.buttons = {tr("OK"), tr("Don't Remind Me Again")};
    if (m_prompter.runAlert(alert) == 1)
        m_defaults.setObject(key, true);
    return 1;
}

void MainController::showPreferencesDialog()
{
    PreferencesController preferences(*m_globalSettings, m_prompter, m_window.get());
    preferences.addUpdatesPage(*m_softwareUpdater);
    runModal(preferences);
    VolumeChecker::sharedInstance().resetCache();
    if (preferences.clearCache()) {
        // The files are read again, now with or without metadata, in the engine's order of work.
        MetadataStorage::shared().clear();
        reloadPreview();
    }
}

void MainController::runModal(QDialog& dialog)
{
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

// --- Presets

QVariantMap MainController::getFlatParameterList() const
{
    return m_compositeAction ? m_compositeAction->getFlatParameterList() : QVariantMap();
}

void MainController::setFlatParameterList(const QVariantMap& list)
{
    if (!m_compositeAction)
        return;
    m_compositeAction->setFlatParameterList(list);
    refreshActionList();
    initiateDelayedPreviewUpdate();
}

bool MainController::writeDropletWithDictionary(const QVariantMap& settings, const QString& path)
{
    return m_dropletManager->writeDropletWithDictionary(settings, path);
}

// --- Droplets, presets migration and updates

void MainController::setDropletManager(std::unique_ptr<app::DropletManager> manager)
{
    m_dropletManager = std::move(manager);
}

void MainController::createDroplet()
{
    updateAll();
    if (!validateActionList())
        return;
    (void)m_dropletManager->createDroplet(getFlatParameterList(), m_globalSettings->settings());
}

void MainController::addToOpenWith()
{
    QString droplet = m_editedDropletPath;
    if (droplet.isEmpty()) {
        OpenPanelRequest panel;
        panel.allowedFileTypes = {u"desktop"_s};
        panel.message = tr("Choose the droplet to add to \u201cOpen With\u201d:");
        const auto chosen = m_prompter.runOpenPanel(panel);
        if (!chosen || chosen->isEmpty())
            return;
        droplet = chosen->first();
    }
    const auto added = app::DropletFile::addToOpenWith(droplet);
    AlertRequest alert;
    alert.buttons = {tr("OK")};
    if (added) {
        alert.messageText = tr("The droplet was added to \u201cOpen With\u201d.");
        alert.informativeText = tr("It is offered for files from now on: %1").arg(added.value());
    } else {
        alert.style = AlertRequest::Style::Critical;
        alert.messageText = tr("The droplet could not be added to \u201cOpen With\u201d.");
        alert.informativeText = added.error().describe();
    }
    m_prompter.runAlert(alert);
}

void MainController::migrateDroplets()
{
    OpenPanelRequest panel;
    panel.canChooseDirectories = true; // a droplet of the old form is a folder
    panel.allowsMultipleSelection = true;
    panel.allowedFileTypes = {u"app"_s, u"desktop"_s};
    panel.message = tr("Please locate the droplets to be migrated:");
    const auto chosen = m_prompter.runOpenPanel(panel);
    if (!chosen)
        return;
    QStringList failed;
    for (const QString& droplet : *chosen) {
        if (!MigrationManager::migrateDroplet(*m_presetsManager, droplet))
            failed.append(QFileInfo(droplet).fileName());
    }
    if (failed.isEmpty())
        return;
    AlertRequest alert;
    alert.style = AlertRequest::Style::Critical;
    alert.messageText = tr("Some droplets could not be migrated.");
    alert.informativeText = failed.join(u'\n');
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
}

void MainController::convertDropletToPreset()
{
    TavinMigrationManager(*m_presetsManager).migrateDropletToPreset();
}

void MainController::migratePresets()
{
    MigrationManager::migratePresets(*m_presetsManager);
}

void MainController::checkForUpdates()
{
    m_softwareUpdater->checkForUpdates();
}

// --- Calls back from the engine

EngineSnapshot MainController::takeSnapshot()
{
    EngineSnapshot snapshot;
    snapshot.globalSettings = m_globalSettings->settings();
    if (m_compositeAction) {
        snapshot.flatParameterList = m_compositeAction->getFlatParameterList();
        snapshot.advancedOptions = EngineSnapshot::advancedOptionsAction(snapshot.flatParameterList);
    }
    snapshot.isSilentDroplet = isSilentDroplet();
    snapshot.isInPresetMode = m_operationMode == PresetMode;
    return snapshot;
}

void MainController::startProgressWindow()
{
    DebugLog("--- startProgressWindow");
    m_currentlyShowingProgressTab = true;
    m_window->renameProgressBar->setValue(0);
    m_window->mainTabView->setCurrentIndex(1);
    m_window->menuBar()->setEnabled(false);
}

void MainController::stopProgressWindow()
{
    DebugLog("--- stopProgressWindow");
    m_currentlyShowingProgressTab = false;
    m_window->mainTabView->setCurrentIndex(0);
    m_window->menuBar()->setEnabled(true);
    if (!m_globalSettings->settings().shouldContinueAfterRename()) {
        m_window->previewAndProgressBarTabView->setCurrentIndex(1);
    } else {
        m_window->previewAndProgressBarTabView->setCurrentIndex(0);
        m_progressInfo->forceUpdate();
    }
    if (m_quitWhenRenameEnds)
        closeWhenIdle();
}

void MainController::closeWhenIdle()
{
    // The quit asked for during the rename: once the run's last dialog is answered and the engine is done.
    QTimer::singleShot(100, m_window.get(), [this] {
        if (QApplication::activeModalWidget() || m_engine->runningWorkerCount() > 0)
            closeWhenIdle();
        else
            m_window->close();
    });
}

void MainController::showCompletionDialog()
{
    if (isSilentDroplet())
        return;
    StoreContext* context = managedObjectContext();
    if (!context)
        return;
    if (ProcessingErrorsManager::areThereErrors(*context)) {
        ProcessingErrorDialog dialog(*context, m_window.get());
        runModal(dialog);
        return;
    }
    const quint64 renamed = RenameEngine::numberOfActuallyRenamedFiles(*context);
    if (m_globalSettings->settings().shouldShowSummary()) {
        AlertRequest alert;
        alert.messageText = renamed == 0   ? tr("No file names were changed.")
                            : renamed == 1 ? tr("1 file name was changed.")
                                           : tr("%1 file names were changed.").arg(renamed);
        alert.buttons = {tr("OK")};
        m_prompter.runAlert(alert);
    }
    if (m_operationMode == NormalMode)
        ReviewPrompter::shared().renameBatchSucceededWithRenamedCount(qint64(renamed));
}

void MainController::notifyFinishedProcessing()
{
    AppDelegate::notifyFinishedProcessing();
}

void MainController::showGenericErrorMessage()
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Critical;
    alert.messageText = tr("Processing Pipeline Failed.");
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
}

void MainController::reportPipelineFailure(const PipelineFailure& failure)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Critical;
    alert.messageText = tr("The run was stopped by an internal error.");
    alert.informativeText = failure.message();
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
}

void MainController::terminate()
{
    QTimer::singleShot(0, m_window.get(), [this] { m_window->close(); });
}

ConfirmationChoice MainController::confirm(const AlertRequest& request)
{
    const int answer = m_prompter.runAlert(request);
    const ConfirmationChoice choice = answer == 0   ? ConfirmationChoice::ThisOne
                                      : answer == 1 ? ConfirmationChoice::ThisAndAllLater
                                                    : ConfirmationChoice::Stop;
    return remember(choice);
}

namespace {

QString escapedPath(const QVariant& path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path.toString(), "/"));
}

} // namespace

ConfirmationChoice MainController::confirmRename(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPath"_s, info.value(u"fullPath"_s)},
                                   {u"newName"_s, info.value(u"newName"_s)},
                                   {u"oldName"_s, info.value(u"oldName"_s)}};
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("Rename “%1” to “%2”?").arg(info.value(u"oldName"_s).toString(),
                                                        info.value(u"newName"_s).toString());
    alert.informativeText = tr("In the folder %1.").arg(info.value(u"path"_s).toString());
    alert.buttons = {tr("Rename"), tr("Rename All"), tr("Stop")};
    return confirm(alert);
}

ConfirmationChoice MainController::confirmSwap(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPathFirst"_s, info.value(u"fullPathFirst"_s)},
                                   {u"fullPathSecond"_s, info.value(u"fullPathSecond"_s)},
                                   {u"newName"_s, info.value(u"newName"_s)},
                                   {u"oldName"_s, info.value(u"oldName"_s)}};
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("Swap the names “%1” and “%2”?").arg(info.value(u"oldName"_s).toString(),
                                                                 info.value(u"newName"_s).toString());
    alert.informativeText = tr("In the folder %1.").arg(info.value(u"path"_s).toString());
    alert.buttons = {tr("Swap"), tr("Swap All"), tr("Stop")};
    return confirm(alert);
}

ConfirmationChoice MainController::confirmNameCycle(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"fullPath"_s, info.value(u"fullPath"_s)}};
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("Rename a cycle of names?");
    alert.informativeText = tr("“%1” takes a name that another item of the list gives up, which takes a name in "
                               "turn. The names are exchanged through a temporary name.")
                                .arg(info.value(u"fullPath"_s).toString());
    alert.buttons = {tr("Rename"), tr("Rename All"), tr("Stop")};
    return confirm(alert);
}

ConfirmationChoice MainController::reportProblem(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"title"_s, info.value(u"title"_s)},
                                   {u"message"_s, info.value(u"message"_s)},
                                   {u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPath"_s, info.value(u"fullPath"_s)}};
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = info.value(u"title"_s).toString();
    alert.informativeText =
        info.value(u"message"_s).toString() + u"\n\n"_s + info.value(u"fullPath"_s).toString();
    alert.buttons = {tr("Continue"), tr("Continue Without Asking"), tr("Stop")};
    return confirm(alert);
}

ConfirmationChoice MainController::showITunesWarning()
{
    remember(ConfirmationChoice::ThisOne);
    if (!m_globalSettings->settings().shouldPreventAccidentalITunesLibraryDamage())
        return ConfirmationChoice::ThisOne;
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("Renaming files in your iTunes Music Library may damage your music library.");
    alert.informativeText =
        tr("%1 thinks that you might be attempting to change the names of music files that are managed by "
           "iTunes.\n\niTunes uses the name and location of multimedia files to keep track of them. Changing the "
           "names will result in iTunes no longer being able to find the files and will break meta-information, "
           "such as playlists.\n\nYou should first export the files you want to rename from iTunes, then rename "
           "them and finally re-import them back into your iTunes library.")
            .arg(u"Corvantis 12"_s);
    alert.buttons = {tr("Continue"), tr("Abort")};
    return remember(m_prompter.runAlert(alert) == 0 ? ConfirmationChoice::ThisOne : ConfirmationChoice::Stop);
}

ConfirmationChoice MainController::showIPhotoWarning()
{
    remember(ConfirmationChoice::ThisOne);
    if (!m_globalSettings->settings().shouldPreventAccidentalIPhotoLibraryDamage())
        return ConfirmationChoice::ThisOne;
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("Renaming files in your iPhoto Library may damage your library.");
    alert.informativeText =
        tr("%1 thinks that you might be attempting to change the names of files that are managed by iPhoto.\n\n"
           "iPhoto uses the name and location of multimedia files to keep track of them. Changing the names will "
           "result in iPhoto no longer being able to find the files and will break meta-information, such as "
           "slideshows.\n\nYou should first export the files you want to rename from iPhoto, then rename them and "
           "finally re-import them back into your iPhoto library.")
            .arg(u"Corvantis 12"_s);
    alert.buttons = {tr("Continue"), tr("Abort")};
    return remember(m_prompter.runAlert(alert) == 0 ? ConfirmationChoice::ThisOne : ConfirmationChoice::Stop);
}

} // namespace corvantis
