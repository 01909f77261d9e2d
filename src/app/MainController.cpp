/*
 * Wires the main window to the renaming program. The constructor registers defaults, action kinds
 * and panels, connects buttons and menu items, and creates the droplet, update, presets and engine
 * helpers. applicationDidFinishLaunching then builds the step list, reads the settings or a
 * droplet hand-over, and either shows the window or renames without it. Edits to settings, steps
 * and counters go through initiateDelayedPreviewUpdate, whose single-shot timer runs updatePreview
 * once the edits pause. The file list lives in a store opened on first use. Large additions and
 * removals run on the engine's workers through changeListOnWorker, and m_listsBeingAdded holds
 * previews and renames back until they finish.
 */
#include "app/MainController.h"

#include "actions/ActionRoles.h"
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
#include "app/ui/InfoPane.h"
#include "app/ui/PreviewSplitView.h"
#include "app/ui/PreviewTableArrayController.h"
#include "app/ui/PreviewTableColumnLayout.h"
#include "app/ui/PreviewTableView.h"
#include "app/ProcessingErrorDialog.h"
#include "app/SaveListWindowController.h"
#include "app/SoftwareUpdater.h"
#include "commandwindow/ui/CommandWindowHelper.h"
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
#include "processing/FilterAction.h"
#include "presets/ui/PresetsMenuManager.h"
#include "presets/ui/PresetsPopUpMenu.h"
#include "presets/ui/PresetsSideBar.h"
#include "processing/ProcessingActions.h"
#include "processing/ValueTransformers.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionListEditor.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/AdvancedOptionsPanel.h"
#include "processing/ui/FilterPanel.h"
#include "processing/ui/FragmentSelectionView.h"
#include "processing/ui/InterfaceValueTransformers.h"
#include "processing/ui/StackedView.h"
#include "shootingdate/TavinShootingDateHelper.h"
#include "store/FileMO.h"
#include "tags/ui/TagArrayController.h"
#include "store/MetadataCacheFileSource.h"
#include "tags/TagLibraryHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMap>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Answered by sharedInstance(). It is set at the end of the constructor and cleared by the
// destructor only while it still points to that object.
MainController* g_sharedInstance = nullptr;

// Past this many paths, the list is added on a worker in the engine's queue, so that the window keeps
// answering and a preview or renaming asked meanwhile finds the whole list.
constexpr qsizetype kPathsAddedAtOnce = 200;

// What adding a list of paths met, for the messages after it.
struct AddingOutcome {
    // Set when a folder fails checkPathValidity, or when a path still exists on disk but the batch
    // refused it.
    bool notAllAdded = false;
    bool readOnlyRefused = false;
    // Set when a refused path can no longer be found by lstat.
    bool missing = false;
    // Only the batch's single save can fail; the error is kept for showListSaveFailure.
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
        // cleanPath removes '.', '..' and doubled slashes. So a/./b.txt and a/b.txt fall into the
        // same folder group.
        const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
        // A clean absolute path: its folder is what comes before the last slash.
        const qsizetype slash = path.lastIndexOf(u'/');
        // Example: /x has its slash at index 0, and its folder becomes "/" rather than an empty
        // string.
        const QString folder = slash <= 0 ? u"/"_s : path.left(slash);
        // Each folder keeps one path list in the hash and is also appended once to folders. The
        // loop below then visits folders in arrival order, not in the hash's order.
        auto found = byFolder.find(folder);
        if (found == byFolder.end()) {
            folders.append(folder);
            found = byFolder.insert(folder, {});
        }
        found->append(path);
    }
    // One batch gathers every item, so the list is read once and saved once for all paths.
    SourceItemBatch batch;
    for (const QString& folder : std::as_const(folders)) {
        // A refused folder skips all its paths without testing them one by one.
        if (!batch.checkPathValidity(folder)) {
            outcome.notAllAdded = true;
            continue;
        }
        // The read-only test is made per folder, and only when the settings do not allow such
        // volumes.
        if (!allowReadOnly && VolumeChecker::sharedInstance().isPathOnReadOnlyVolume(folder)) {
            outcome.readOnlyRefused = true;
            continue;
        }
        for (const QString& path : byFolder.value(folder)) {
            if (batch.addSourceItem(path))
                continue;
            // Only a path that was refused is looked at again, to tell a vanished one from the rest.
            struct ::stat info {};
            // lstat, not stat: a dangling symbolic link still exists as a name and counts as not
            // added, not as missing.
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                outcome.missing = true;
            else
                outcome.notAllAdded = true;
        }
    }
    // The batch is saved even after refusals, so accepted paths are kept. An outcome can carry
    // both refusals and a save error.
    if (auto saved = batch.save(); !saved)
        outcome.saveFailure = saved.error();
    return outcome;
}

bool isSortingKey(const QString& key)
{
    // The keys whose change alters the order of rows; the next preview then chooses its sort order
    // anew.
    return key == u"sortingMode" || key == u"sortingMode2" || key == u"sortEachFolderSeparately";
}

bool sameOrder(const QList<SortDescriptor>& a, const QList<SortDescriptor>& b)
{
    // The four-iterator std::equal answers false for lists of different length, and order matters.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SortDescriptor& x, const SortDescriptor& y) {
        return x.key == y.key && x.ascending == y.ascending && x.caseInsensitive == y.caseInsensitive;
    });
}

double secondsSinceReferenceDate()
{
    // Wall-clock seconds, used only for differences, such as the two-second window in
    // applicationOpenFiles.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

bool isPresetFile(const QString& path)
{
    // mid(1) drops the extension's first character so it compares with suffix(), which has no
    // leading dot.
    return QFileInfo(path).suffix() == PresetsManager::presetsFileExtension().mid(1);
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
    // Registered values answer reads until a value is stored. They must come before anything below
    // reads them, such as the tag library views' remembered tabs.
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
        {u"actionListSeparatorPosition"_s, 220},
        {u"dynamicDiffSwitch"_s, true},
        {u"showGrantPermissionDialog"_s, true},
        {u"previewPaneCollapsed"_s, false},
        {u"disablePresetsPopUpMenu"_s, false},
        {u"sideBarTabTag"_s, 0},
    });

    // Every action kind, its panels and transformers are registered before any step or panel is
    // looked up.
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
    // Made once the tabs' defaults are registered: each library opens on its remembered tab.
    m_tagLibraryView = TagLibraryPanel::makeTagLibraryView();
    m_mp3TagLibraryView = TagLibraryPanel::makeMP3TagLibraryView();
    // The host's sources are copied, changed and set back whole. The two library views stay owned
    // by this controller.
    StackedViewSources sources = m_window->panelHost->sources();
    sources.tagLibraryView = m_tagLibraryView.get();
    sources.mp3TagLibraryView = m_mp3TagLibraryView.get();
    m_window->panelHost->setSources(sources);
    m_valueTransformers = std::make_unique<ValueTransformerRegistry>();
    // The list is reached through a lambda because m_compositeAction exists only after launching;
    // until then the lambda yields null.
    registerValueTransformers(*m_valueTransformers, registry, [this] { return m_compositeAction.get(); },
                              QCoreApplication::applicationDirPath());
    registerInterfaceValueTransformers(*m_valueTransformers);
    setHelpAnchorHandler([](const QString& anchor) { HelpManager::showAnchor(anchor); });
    // Other parts can press the rename button only as the user could: reading whether it is
    // enabled, then clicking it.
    setRenameButtonHook({[this] { return m_window->okButton->isEnabled(); }, [this] { m_window->okButton->click(); }});

    // Single-shot: each initiateDelayedPreviewUpdate restarts it, so edits closer together than
    // kPreviewDelayMs lead to one preview.
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(kPreviewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] {
        // A preview now would read half a list; the end of the adding asks for one.
        if (m_listsBeingAdded == 0)
            updatePreview();
    });
    // Polls once a second, from the end of launching, whether the progress tab should come
    // forward.
    m_longProcessingCheckTimer.setInterval(1000);
    connect(&m_longProcessingCheckTimer, &QTimer::timeout, this, [this] { checkUpOnLongProcessingTimer(); });

    MainWindow& w = *m_window;
    // The window asks before closing. The delegate's answer counts if there is a delegate, else
    // this controller's. Only Now closes the window and ends the program.
    w.setCloseHandler([this] {
        AppDelegate* delegate = AppDelegate::current();
        const TerminateReply reply =
            delegate ? delegate->applicationShouldTerminate() : applicationShouldTerminate();
        if (reply != TerminateReply::Now)
            return false;
        // A terminate handler, when set, replaces QCoreApplication::quit.
        if (m_terminateHandler)
            m_terminateHandler();
        else
            QCoreApplication::quit();
        return true;
    });
    // A button and a menu item for the same command call the same method.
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
    // Quitting closes the window, so it passes through the close handler and its terminate
    // question.
    connect(w.quitAction, &QAction::triggered, this, [this] { m_window->close(); });
    connect(w.okButton, &QPushButton::clicked, this, [this] { ok(); });
    observePreviewTable();
    connect(w.searchButton, &QToolButton::clicked, this, [this] { showCommandWindow(); });
    connect(w.showCommandWindowAction, &QAction::triggered, this, [this] { showCommandWindow(); });
    connect(w.sidebarButton, &QToolButton::clicked, this, [this] { showSidebar(); });
    connect(w.showSidebarAction, &QAction::triggered, this, [this] { showSidebar(); });
    connect(w.toggleActionsSidebarAction, &QAction::triggered, this, [this] { toggleActionsSidebar(); });
    connect(w.togglePresetsSidebarAction, &QAction::triggered, this, [this] { togglePresetsSidebar(); });
    connect(w.sideBarTabs, &QTabBar::currentChanged, this, [this](int tab) {
        // -1 (no tab) is ignored, and the default is written only on a real change.
        if (tab >= 0 && tab != sideBarTabTag())
            m_defaults.setObject(u"sideBarTabTag"_s, tab);
    });
    connect(w.splitView, &QSplitter::splitterMoved, this, [this] { splitViewDidResizeSubviews(); });
    if (auto* inner = qobject_cast<QSplitter*>(w.parameterAndPreviewView)) {
        // A width the user drags the step's column to is kept for the panels that need less.
        connect(inner, &QSplitter::splitterMoved, this, [this, inner] {
            // Stored as the width the column would have without the side bar's loan.
            // fitPanelColumn subtracts what is lent at the time.
            m_chosenPanelWidth = inner->sizes().value(0) + m_panelWidthLentToSideBar;
        });
    }
    // The three selectors share one mode. A choice in any of them goes to the editor, and
    // showFragmentSelection copies it to all three.
    for (FragmentSelectionView* fragment :
         {w.fragmentSelectionView, w.condensedFragmentSelectionView, w.condensedMiniFragmentSelectionView}) {
        connect(fragment, &FragmentSelectionView::selectionChosen, this, [this](int mode) {
            if (m_actionListEditor)
                m_actionListEditor->setFragmentSelection(mode);
            showFragmentSelection();
        });
    }
    connect(m_progressInfo.get(), &ProgressInfo::stageTextChanged, this,
            [this] { m_window->progressStageLabel->setText(m_progressInfo->stageText()); });
    connect(m_progressInfo.get(), &ProgressInfo::itemTextChanged, this,
            [this] { m_window->progressItemLabel->setText(m_progressInfo->itemText()); });
    connect(m_progressInfo.get(), &ProgressInfo::numberOfItemsChanged, this, [this] {
        // The count is 64-bit and the bar takes int, so it is capped at INT_MAX.
        m_window->renameProgressBar->setMaximum(int(std::min<quint64>(m_progressInfo->numberOfItems(), INT_MAX)));
    });
    connect(m_progressInfo.get(), &ProgressInfo::currentItemNumberChanged, this, [this] {
        m_window->renameProgressBar->setValue(
            int(std::min<quint64>(m_progressInfo->currentItemNumber(), INT_MAX)));
    });
    connect(m_progressInfo.get(), &ProgressInfo::isIndeterminateChanged, this, [this] {
        const bool indeterminate = m_progressInfo->isIndeterminate();
        // A 0..0 range makes an animated busy bar; otherwise the bars run from 0 to 100.
        m_window->renameProgressBar->setRange(0, indeterminate ? 0 : 100);
        m_window->previewProgressBar->setRange(0, indeterminate ? 0 : 100);
    });

    // Store failures while adding or removing reach the user.
    SourceItemManager::setErrorPresenter([this](const Error& error) { showListSaveFailure(error); });

    m_dropletManager = std::make_unique<app::DropletManager>(m_defaults, m_prompter,
                                                             app::DropletManager::windowHooks(m_window.get()));
    app::SoftwareUpdater::registerDefaults(m_defaults);
    m_softwareUpdater = std::make_unique<app::SoftwareUpdater>(m_defaults, m_prompter);
    // The updater is told whether the program runs as a droplet.
    m_softwareUpdater->setDropletModeQuery([this] { return m_operationMode == DropletMode; });
    m_softwareUpdater->setUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    m_presetsManager = std::make_unique<PresetsManager>(*this, m_prompter, m_options.presetsFolder);
    PresetsManager::setSharedInstance(m_presetsManager.get());
    // Parented to this controller but deleted explicitly in the destructor, before the window
    // goes.
    m_presetsPopUp = new PresetsPopUpMenuController(*m_presetsManager, this);
    // The pop-up reads and writes the file, folder and subfolder scope through the global
    // settings, so a choice there equals one in the preferences.
    m_presetsPopUp->readScope = [this] {
        const GlobalSettings settings = m_globalSettings->settings();
        return PresetsPopUpMenuController::Scope{settings.shouldProcessFiles(), settings.shouldProcessFolders(),
                                                 settings.shouldProcessSubfolders()};
    };
    m_presetsPopUp->writeScope = [this](const PresetsPopUpMenuController::Scope& scope) {
        m_globalSettings->setShouldProcessFiles(scope.processFiles);
        m_globalSettings->setShouldProcessFolders(scope.processFolders);
        m_globalSettings->setShouldProcessSubfolders(scope.processSubfolders);
    };
    // Created last: it calls back into this controller through the members set above.
    m_engine = std::make_unique<RenameEngine>(*this);
    RenameEngine::setSharedInstance(m_engine.get());
    g_sharedInstance = this;
    MainControllerAPI::setSharedInstance(this);
}

MainController::~MainController()
{
    // Timers stop first, so no queued preview or poll reaches a half-destroyed object.
    m_previewTimer.stop();
    m_longProcessingCheckTimer.stop();
    // Workers call back into this object: they end first.
    m_engine->shutdown();
    // Each shared pointer is cleared only if it still points here, so another instance set
    // meanwhile keeps its own.
    if (RenameEngine::sharedInstance() == m_engine.get())
        RenameEngine::setSharedInstance(nullptr);
    m_engine.reset();
    SourceItemManager::setErrorPresenter({});
    setHelpAnchorHandler({});
    setRenameButtonHook({});
    if (PresetsManager::sharedInstance() == m_presetsManager.get())
        PresetsManager::setSharedInstance(nullptr);
    if (MainControllerAPI::sharedInstance() == this)
        MainControllerAPI::setSharedInstance(nullptr);
    if (g_sharedInstance == this)
        g_sharedInstance = nullptr;
    dismissPreviewPopOver();
    // The shown rows are dropped while the store still exists.
    m_window->nodeController().clear();
    // The presets views read the store, which goes before this object's children do.
    delete m_presetsMenuManager;
    delete m_presetsSideBar;
    delete m_presetsTable;
    delete m_presetsPopUp;
    // The stack announces its clearing while the window goes.
    QObject::disconnect(m_window->undoStack, nullptr, this, nullptr);
    // The window's widgets, including the action table, go before the editor and the store they
    // read.
    m_window.reset();
    // The list's table model and editor observe the list: they go before it.
    m_actionListEditor.reset();
    // The store goes last, after everything that reads it.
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
    // Read at once, before anything in this launch can change the clipboard.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        ClipboardContentsAtLaunchHelper::captureContents(clipboard->text());
    m_window->mainTabView->setCurrentIndex(0);
    std::unique_ptr<FirstLaunchManager> firstLaunch;
    // Without an application path there is no first-launch work, and firstLaunch stays null below.
    if (!m_options.applicationPath.isEmpty()) {
        firstLaunch = std::make_unique<FirstLaunchManager>(m_defaults, m_options.applicationPath);
        firstLaunch->doIt();
    }
    // False until the list, settings and side bar exist; updateAll below runs after it is true.
    m_hasFinishedInitializing = false;

    // Settings are loaded before the list is created, because the metadata services and observers
    // read them.
    m_globalSettings->loadFromPreferences();
    m_compositeAction = createAction<CompositeRenameAction>();
    m_compositeAction->setOwner(this);
    // The services ask each time whether EXIF is wanted, so a later change of that setting applies
    // without a restart.
    startMetadataServices([this] { return m_globalSettings->settings().shouldRetrieveEXIFInformation(); });
    observeSettings();
    setUpActionListEditing();

    // A droplet's hand-over left in the defaults sets m_operationMode; without one the mode stays
    // as it was.
    takeDropletHandOver();
    // Files handed over before launching finished are listed now that the settings have been read.
    if (!m_filesArrivedBeforeLaunch.isEmpty())
        addFilePaths(std::exchange(m_filesArrivedBeforeLaunch, {}), true, false);
    // runPresetsPopUp may fall back to NormalMode, which the next test then loads from the
    // preferences.
    if (m_operationMode == PresetMode)
        runPresetsPopUp();
    if (m_operationMode == NormalMode) {
        DebugLog("about to load from preferences");
        m_compositeAction->loadFromPreferences();
    }
    if (m_operationMode == DropletMode || m_operationMode == DropletEditMode) {
        // A droplet's steps and, if stored, its global settings replace those of the preferences.
        m_compositeAction->setFlatParameterList(m_dropletHandOver.value(app::DropletFile::kCompositeActionKey).toMap());
        if (m_dropletHandOver.contains(app::DropletFile::kGlobalSettingsKey))
            m_globalSettings->setParameterList(m_dropletHandOver.value(app::DropletFile::kGlobalSettingsKey).toMap());
    }
    refreshActionList();
    assembleSideBar();

    m_hasFinishedInitializing = true;
    updateAll();
    // The window is centred on its screen only on the first launch.
    if (firstLaunch && firstLaunch->isFirstLaunch()) {
        if (QScreen* screen = m_window->screen())
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
    }
    DebugLog("operationMode == %d", m_operationMode);

    // Droplet and preset runs keep the window hidden and rename at once; a droplet first adds its
    // own file list.
    if (m_operationMode == DropletMode || m_operationMode == PresetMode) {
        m_window->hide();
        if (m_operationMode == DropletMode)
            addFilePaths(m_dropletHandOver.value(app::DropletFile::kFileListKey).toStringList(), false, false);
        renameWithoutWindow();
    } else {
        if (m_operationMode == DropletEditMode) {
            enterDropletEditMode();
            if (m_operationMode != DropletEditMode)
                return; // the droplet may not be edited: the program ends
        }
        // The window shows after 10 ms, once the current event has finished.
        QTimer::singleShot(10, this, [this] { delayedMakeKeyAndOrderFront(); });
        m_globalSettings->setParameterList(m_globalSettings->parameterList());

        // Files stashed by the updater are added without alerts.
        if (const QStringList stashed = app::SoftwareUpdater::takeStashedFileList(m_defaults); !stashed.isEmpty())
            addFilePaths(stashed, false, false);
        m_softwareUpdater->startScheduledChecks();
        DebugLog("reached end of normal mode application did finish launching - checking whether we need to "
                 "deal with presets file double click");
        // A preset file opened before launching finished was only remembered by addFilePaths; it
        // is applied now and forgotten.
        if (!m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching.isEmpty()) {
            DebugLog("presets file was double clicked to launch the app: loading and applying preset");
            m_presetsManager->presetFileWasDoubleClickedWithPath(
                m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching);
            m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching.clear();
        }
    }
    m_longProcessingCheckTimer.start();
    // The first preview of this launch.
    initiateDelayedPreviewUpdate();
}

void MainController::renameWithoutWindow()
{
    // A long list is still being added between events: the run takes all of it.
    if (isAddingFiles()) {
        // Polls every 20 ms until adding ends, so the run starts with the whole list.
        QTimer::singleShot(20, this, [this] { renameWithoutWindow(); });
        return;
    }
    // The preview pipeline runs first, so the names are computed for the current list.
    m_engine->processPreviewPipeline(m_progressInfo.get());
    // applyCurrentSettings is false with no files, no active step, or neither files nor folders
    // chosen. The window then opens in normal mode instead.
    if (!applyCurrentSettings(true)) {
        // Nothing was started: the program must not stay alive without a window.
        m_operationMode = NormalMode;
        delayedMakeKeyAndOrderFront();
    }
}

void MainController::runPresetsPopUp()
{
    PresetsPopUpMenuController& popUp = *m_presetsPopUp;
    // Reset before showing, so only the pop-up can make the preset run go on.
    popUp.shouldContinueExecutingInPresetsMode = false;
    // A runner, when set, replaces the pop-up's own display.
    if (m_presetsPopUpRunner)
        m_presetsPopUpRunner(popUp);
    else
        popUp.display();
    if (!popUp.shouldContinueExecutingInPresetsMode) {
        DebugLog("should not continue executing in presets mode");
        m_operationMode = NormalMode;
    }
}

bool MainController::shouldShowPresetsPopupMenuAtLaunch() const
{
    // Both hold: the user has not switched the pop-up off, and at least one preset exists.
    return !m_defaults.boolValue(u"disablePresetsPopUpMenu"_s, false) && m_presetsManager->count() > 0;
}

void MainController::delayedMakeKeyAndOrderFront()
{
    DebugLog("delayedMakeKeyAndOrderFront executing.");
    // A preset run keeps the window hidden.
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
        [this](const QString& key, const QVariant& oldValue, const QVariant& newValue) {
            // Where files were last added from and whether the side bar is open change no name.
            if (key == u"lastAddDirectory" || key == u"sidebar")
                return;
            // The manual-sorting notice and the step's sort mode follow a change of automatic
            // sorting.
            if (key == u"automaticSorting")
                automaticSortingChanged(oldValue.toBool(), newValue.toBool());
            if (isSortingKey(key) || key == u"automaticSorting")
                m_lastActionThatWasPreviewed = nullptr;
            initiateDelayedPreviewUpdate();
        });
    m_compositeAction->registerObserverForAllValues([this](const QString& key, const QVariant&, const QVariant&) {
        // A change of the selected step only refreshes the list and its panel; no preview is
        // started here.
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
    // The editor changes the step list through commands on the window's undo stack.
    m_actionListEditor = std::make_unique<ActionListEditor>(*m_compositeAction, ActionList::sharedActionList(),
                                                            *w.undoStack);
    ActionListEditor& editor = *m_actionListEditor;
    // Parented to the editor, so it is deleted with it.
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
        // The steps may be new objects where old ones stood.
        m_lastActionThatWasPreviewed = nullptr;
        // Observers are attached again, because the steps may be new objects.
        observeSteps();
        refreshActionList();
        initiateDelayedPreviewUpdate();
    });
    observeSteps();

    // Turns an editor member into a slot; the command's bool result is dropped.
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
        // rowIndexForAction answers kNotFound for a step that is no longer in the list.
        if (m_compositeAction->rowIndexForAction(step) != kNotFound)
            step->removeObserver(token);
    }
    m_stepObservations.clear();
    // Every parameter edit of a step of the list, also of steps added later, reaches the preview; the
    // steps other parts of the program make for themselves do not.
    const auto changed = [this](const QString& key, const QVariant&, const QVariant&) {
        // A new sort order of the selected step is applied by the next refresh.
        if (isSortingKey(key))
            m_lastActionThatWasPreviewed = nullptr;
        initiateDelayedPreviewUpdate();
    };
    for (const std::unique_ptr<Action>& step : m_compositeAction->getActionDictionaryList()) {
        // One observer per parameter key the step has now; a key gained later is observed only
        // after the next observeSteps.
        for (const QString& key : step->parameterList().keys())
            m_stepObservations.emplace_back(step.get(), step->addObserver(key, changed));
    }
}

void MainController::rebuildActionTypeMenu()
{
    QMenu* menu = m_window->actionTypeMenu;
    menu->clear();
    const QStringList& items = ActionList::sharedActionList().popUpMenuItems();
    // Each menu item carries its position in popUpMenuItems, which it passes to
    // setTransientActionIndex.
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
    // Observers may fire before launching ends; with no list or editor there is nothing to show.
    if (!m_compositeAction || !m_actionListEditor)
        return;
    MainWindow& w = *m_window;
    const ActionListEditor& editor = *m_actionListEditor;
    w.addStepButton->setEnabled(editor.canAddAction());
    w.addStepAction->setEnabled(editor.canAddAction());
    w.removeStepButton->setEnabled(editor.canRemoveAction());
    w.removeStepAction->setEnabled(editor.canRemoveAction());
    Action& current = m_compositeAction->getCurrentAction();
    // The filter and the options step are not in the menu: their button names them rather than reading
    // "Error".
    const ActionList& actions = ActionList::sharedActionList();
    const QString name = current.actionName();
    // Example: a filter step whose name is not a menu entry shows its translated name. Any other
    // step shows its menu text.
    w.actionTypeButton->setText(
        (current.isFilter() || current.isAdvancedOptions()) && actions.popUpMenuIndexForName(name) == kNotFound
            ? QCoreApplication::translate("action title for action list", name.toUtf8().constData())
            : actions.popUpMenuItemStringForName(name));
    w.actionTypeButton->setEnabled(!current.shouldDisablePopUpSelection());
    // Search is on only when the kind button is, and never for filter or options steps. The menu
    // item mirrors the button.
    w.searchButton->setEnabled(!current.shouldDisablePopUpSelection() && !current.isFilter() &&
                               !current.isAdvancedOptions());
    w.showCommandWindowAction->setEnabled(w.searchButton->isEnabled());
    showFragmentSelection();
    // A list that grows beyond one step opens its side bar, as at start-up.
    const int count = m_compositeAction->count();
    // Fires only on the change from at most one step to more.
    if (m_sideBarAssembled && count > 1 && m_shownStepCount <= 1 && !isSidebarShown())
        showSidebar();
    m_shownStepCount = count;
    // The panel changes after the list has settled: this runs while the list is being replaced.
    if (!m_stepRefreshQueued) {
        // Many refreshes in one event lead to a single showSelectedStep.
        m_stepRefreshQueued = true;
        QTimer::singleShot(0, this, [this] { showSelectedStep(); });
    }
}

void MainController::showSelectedStep()
{
    // Cleared first, so a refresh during this call queues a new one.
    m_stepRefreshQueued = false;
    if (!m_compositeAction)
        return;
    // The cells show the selected step's marks; no new preview is needed for them.
    updatePreviewStepState();
    Action& step = m_compositeAction->getCurrentAction();
    QWidget* panel = parameterWidgetOf(step);
    // Same step with the same panel: nothing to rebuild.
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
        // The widest of three size answers, plus the scroll bar. Example: a panel needing 300 px
        // with a 15 px scroll bar gives a host minimum of 315.
        width = std::max({panel->minimumWidth(), panel->minimumSizeHint().width(), panel->sizeHint().width()}) +
                m_window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    }
    m_window->panelHost->setMinimumWidth(width);
    m_window->panelHost->activateWithActionFrontEnd(step);
    m_shownStep = &step;
    m_shownPanel = panel;
    // The column is fitted after the host's new minimum is set.
    fitPanelColumn();
}

void MainController::fitPanelColumn()
{
    // The step's column is as wide as its panel needs, or as the user made it; the preview, whose names
    // are cut short when it is narrow, has the rest.
    auto* inner = qobject_cast<QSplitter*>(m_window->parameterAndPreviewView);
    // Only the two-pane layout of step panel and preview is fitted.
    if (!inner || inner->count() != 2)
        return;
    const QList<int> sizes = inner->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Zero before the window is laid out; fitting then would give the panel nothing.
    if (total <= 0)
        return;
    const int needed = inner->widget(0)->minimumSizeHint().width();
    // The user's width minus what is lent, never below the panel's need nor above the total.
    // Example: total 900, need 300, chosen 400, lent 50: width 350, preview 550.
    const int width = std::min(std::max(needed, m_chosenPanelWidth - m_panelWidthLentToSideBar), total);
    if (width != sizes.value(0))
        inner->setSizes({width, total - width});
}

TerminateReply MainController::applicationShouldTerminate()
{
    if (m_currentlyShowingProgressTab) {
        // A rename cut off midway leaves temporary names: the program ends once it is done.
        m_quitWhenRenameEnds = true;
        // stopProgressWindow sees m_quitWhenRenameEnds and closes the window once the program is
        // idle.
        return TerminateReply::Cancel;
    }
    DebugLog("Terminating.");
    DebugLog("%@", QString(30, u'+'));
    updateAll();
    // Only normal mode writes steps and settings to the preferences; a droplet's or preset's steps
    // stay out of them.
    if (m_operationMode == NormalMode)
        saveUserDefaults();
    m_previewTimer.stop();
    // Workers end before the program does.
    m_engine->shutdown();
    return TerminateReply::Now;
}

void MainController::takeDropletHandOver()
{
    // Without a hand-over the launch is an ordinary one.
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
    // Kept for the rest of launching, which reads the steps, settings and file list from it.
    m_dropletHandOver = handOver.value();
    m_operationMode = app::DropletFile::operationModeForHandOver(m_dropletHandOver);
    // Only an edit keeps the path of the droplet's settings, used for the title and for saving.
    if (m_operationMode == DropletEditMode)
        m_editedDropletPath = m_dropletHandOver.value(app::DropletFile::kSettingsPlistPathKey).toString();
}

void MainController::enterDropletEditMode()
{
    // If editing cannot start, the program ends rather than show an empty edit. Quit is posted to
    // a later event, since launching has not returned yet.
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
    // Enabled even with an empty preview, since saving needs no files.
    w.okButton->setEnabled(true);
    // A droplet is made from the window, not from itself.
    w.createDropletAction->setVisible(false);
}

bool MainController::isSilentDroplet() const
{
    // A silent droplet is one run as a droplet with the silent setting on; it shows no completion
    // dialog.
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
    // The selected step validates before the settings are saved.
    m_compositeAction->getCurrentAction().validateNow();
    if (m_operationMode == NormalMode)
        saveUserDefaults();
    // Several steps need their list in sight.
    if (m_sideBarAssembled && m_compositeAction->count() > 1 && !isSidebarShown())
        showSidebar();
}

// --- The side bar

void MainController::assembleSideBar()
{
    if (m_sideBarAssembled)
        return;
    // Runs once; later calls return at once.
    m_sideBarAssembled = true;
    MainWindow& w = *m_window;
    // The flag makes splitViewDidResizeSubviews ignore resizes made here, so a programmatic 0 is
    // not stored as the user's width.
    m_flagSuspendSplitViewPositionSaving = true;
    moveSideBarDivider(0);
    m_flagSuspendSplitViewPositionSaving = false;

    // These controllers are parented to this object and deleted in the destructor while the store
    // is still open.
    m_presetsTable = new PresetsTableViewController(*m_presetsManager, this);
    m_presetsSideBar = new PresetsSideBarViewController(*m_presetsTable, this);
    m_presetsSideBar->installIn(w.presetsTabContentView);
    m_presetsTable->installIn(w.presetsTabContentView);
    m_presetsTable->reload();
    m_presetsMenuManager = new PresetsMenuManager(*m_presetsManager, *m_presetsTable, this);
    m_presetsMenuManager->newPresetFromMenu = [this] { m_presetsSideBar->newPreset(); };
    m_presetsMenuManager->installAsPresetMenuDelegate(w.presetsMenu);
    // The stored tab, clamped to 0 or 1, is applied to the tab bar.
    setSideBarTabTag(sideBarTabTag());

    if (m_globalSettings->settings().shouldShowSidebar())
        moveSideBarDivider(storedSideBarWidth());
    w.sidebarButton->setChecked(isSidebarShown());
    w.showSidebarAction->setChecked(isSidebarShown());
}

void MainController::moveSideBarDivider(int position)
{
    QSplitter& split = *m_window->splitView;
    // Before layout the splitter may be narrower than the window, so the larger width is used.
    const int total = std::max(split.width(), m_window->width());
    // Zero closes the side bar; any other value is clamped between the minimum and half the total.
    // Example: total 1000, 600 becomes 500.
    position = position <= 0 ? 0 : std::clamp(position, int(MainWindow::kSideBarMinimumWidth), total / 2);
    const int before = split.sizes().value(0);
    // The rest goes to the right side, less the handle and never below 1 pixel.
    split.setSizes({position, std::max(1, total - position - split.handleWidth())});
    // The side bar takes its room from the step's panel as far as the panel can spare it, and gives it
    // back when it closes; the preview keeps its width.
    auto* inner = qobject_cast<QSplitter*>(m_window->parameterAndPreviewView);
    QList<int> sizes = inner ? inner->sizes() : QList<int>();
    if (sizes.size() == 2) {
        // Positive when the side bar grew, negative when it shrank.
        const int opened = position - before;
        int moved = 0;
        if (opened > 0) {
            // Only the panel's spare width moves to the preview and is recorded as lent. Example:
            // panel 400 needing 300, side bar opened by 220: 100 moves.
            const int spare = sizes[0] - inner->widget(0)->minimumSizeHint().width();
            moved = std::clamp(opened, 0, std::max(0, spare));
            m_panelWidthLentToSideBar += moved;
        } else if (opened < 0) {
            // Closing returns at most what was lent. Example: lent 100, closed by 220: the panel
            // gets 100 back.
            moved = -std::min(-opened, m_panelWidthLentToSideBar);
            m_panelWidthLentToSideBar += moved;
        }
        if (moved != 0) {
            sizes[0] -= moved;
            sizes[1] += moved;
            inner->setSizes(sizes);
        }
    }
    // Button and menu item show whether the side bar is open.
    m_window->sidebarButton->setChecked(position > 0);
    m_window->showSidebarAction->setChecked(position > 0);
}

int MainController::storedSideBarWidth() const
{
    // Stored as a double; 220 is the same value the constructor registers.
    return int(m_defaults.doubleValue(u"actionListSeparatorPosition"_s, 220));
}

bool MainController::isSidebarShown() const
{
    const QList<int> sizes = m_window->splitView->sizes();
    // The side bar counts as shown when its pane has any width.
    return !sizes.isEmpty() && sizes.first() > 0;
}

void MainController::showSidebar()
{
    // A toggle: shown closes it, hidden opens it at the stored width, and the setting follows.
    const bool shown = isSidebarShown();
    m_flagSuspendSplitViewPositionSaving = true;
    moveSideBarDivider(shown ? 0 : storedSideBarWidth());
    m_flagSuspendSplitViewPositionSaving = false;
    m_globalSettings->setShowSidebar(!shown);
}

void MainController::splitViewDidResizeSubviews()
{
    if (m_flagSuspendSplitViewPositionSaving)
        return;
    bool shown = isSidebarShown();
    // Only a single step can do without its list: with several the side bar does not close by dragging.
    if (!shown && m_compositeAction && m_compositeAction->count() > 1) {
        m_flagSuspendSplitViewPositionSaving = true;
        moveSideBarDivider(storedSideBarWidth());
        m_flagSuspendSplitViewPositionSaving = false;
        shown = true;
    }
    m_window->sidebarButton->setChecked(shown);
    m_window->showSidebarAction->setChecked(shown);
    if (shown != m_globalSettings->settings().shouldShowSidebar())
        m_globalSettings->setShowSidebar(shown);
    if (shown) {
        // The width is stored as at least the minimum, so reopening never gives a sliver.
        const int width = m_window->splitView->sizes().first();
        m_defaults.setObject(u"actionListSeparatorPosition"_s,
                             double(std::max(width, int(MainWindow::kSideBarMinimumWidth))));
    }
}

int MainController::sideBarTabTag() const
{
    // Clamped to the two tabs, 0 for steps and 1 for presets, whatever the defaults hold.
    return std::clamp(int(m_defaults.integer(u"sideBarTabTag"_s, 0)), 0, 1);
}

void MainController::setSideBarTabTag(int tag)
{
    m_defaults.setObject(u"sideBarTabTag"_s, tag);
    // The tab bar emits currentChanged, whose handler writes only when the value differs.
    m_window->sideBarTabs->setCurrentIndex(tag);
}

void MainController::toggleActionsSidebar()
{
    if (!isSidebarShown())
        showSidebar();
    setSideBarTabTag(0);
}

void MainController::togglePresetsSidebar()
{
    if (!isSidebarShown())
        showSidebar();
    setSideBarTabTag(1);
}

void MainController::showPresetPanel()
{
    togglePresetsSidebar();
}

void MainController::switchToActionPanelButDontForceSidebarToOpen()
{
    // Unlike toggleActionsSidebar, a closed side bar stays closed.
    setSideBarTabTag(0);
}

QList<int> MainController::presetsSelectionIndexes() const
{
    // Empty until the side bar is assembled.
    return m_presetsTable ? m_presetsTable->selectionIndexes() : QList<int>();
}

void MainController::reloadPresetsTable()
{
    if (m_presetsTable)
        m_presetsTable->reload();
}

// --- The command window

void MainController::showCommandWindow()
{
    CVTSCommandWindowHelper::shared([]() -> CommandWindowHost* { return MainController::sharedInstance(); })
        .show(m_window->searchButton);
}

void MainController::setCurrentAction(const QString& actionName)
{
    if (m_actionListEditor)
        m_actionListEditor->setCurrentAction(actionName);
}

void MainController::showFragmentSelection()
{
    if (!m_compositeAction)
        return;
    const int mode = m_compositeAction->getCurrentAction().fragmentSelectionMode();
    MainWindow& w = *m_window;
    for (FragmentSelectionView* fragment :
         {w.fragmentSelectionView, w.condensedFragmentSelectionView, w.condensedMiniFragmentSelectionView})
        fragment->setSelection(mode);
}

void MainController::checkUpOnLongProcessingTimer()
{
    // The lower tabs switch to the progress bar once the engine reports the work as long.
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
    // A failed open is not retried: later calls answer null without another alert.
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
    // A single opened file is listed like a drop, with alerts.
    addFilePaths({path}, true, false);
    return true;
}

void MainController::applicationOpenFiles(const QStringList& paths)
{
    // Before launching finishes there is no step list yet; its absence marks this case.
    const bool beforeLaunch = !m_compositeAction;
    // A preset file alone is applied, not listed; its own road waits for the end of launching.
    if (beforeLaunch && !(paths.size() == 1 && isPresetFile(paths.first())))
        m_filesArrivedBeforeLaunch += paths;
    else
        addFilePaths(paths, true, false);
    DebugLog("files dropped on application icon entry point: checking whether presets popup should be shown");
    DebugLog("should switch to presets mode, now operationMode == %d", m_operationMode);
    // Only files that come with the start itself may rename without the window: later ones join the
    // list of a window the user is already working in.
    if (beforeLaunch && m_operationMode == NormalMode && !m_filesArrivedBeforeLaunch.isEmpty() &&
        secondsSinceReferenceDate() - m_launchedTimestamp < 2.0 && shouldShowPresetsPopupMenuAtLaunch() &&
        m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching.isEmpty())
        m_operationMode = PresetMode;
    // Example: three files passed with the start, under two seconds after launch, with presets
    // present, switch to the presets pop-up.
    DebugLog("should have switched to presets mode, now operationMode == %d", m_operationMode);
}

bool MainController::addFilePaths(const QStringList& paths, bool interactive, bool fromPreviewTable)
{
    // fromPreviewTable excludes table drops: a preset file dropped there is listed like any other
    // file.
    if (paths.size() == 1 && !fromPreviewTable && isPresetFile(paths.first())) {
        DebugLog("presets file was double clicked!");
        if (m_compositeAction) {
            DebugLog("finished launching, executing straight away.");
            m_presetsManager->presetFileWasDoubleClickedWithPath(paths.first());
        } else {
            DebugLog("but we are ot finished launching yet! so we remember to open the presets file once we've "
                     "finished launching.");
            // Applied at the end of applicationDidFinishLaunching; a later one replaces an earlier
            // one.
            m_pathOfPresetFileThatShouldBeOpenedOnceTheApplicationHasFinishedLaunching = paths.first();
        }
        // False only here, where the path was not listed.
        return false;
    }
    // No store: nothing is added, and storeStack has already shown its alert.
    if (!managedObjectContext())
        return true;

    // Runs on the main thread in both the direct and the worker case, after the save. A save
    // failure always shows; refusal alerts only for interactive adds.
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
    // Example: 150 paths are added now; 250 go to a worker, and finish runs later.
    if (paths.size() <= kPathsAddedAtOnce) {
        finish(addPathsToList(paths, allowReadOnly));
        return true;
    }
    // The paths are copied into the worker's lambda. The outcome is computed there and shown by
    // finish on the main thread.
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
    // Shared by the request. Whether the request runs or is dropped, the count goes down once, on
    // the main thread.
    struct Answer {
        // A controller destroyed before the answer arrives is not touched.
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
        // A request destroyed unrun still delivers an empty answer, so m_listsBeingAdded cannot
        // stay raised.
        ~Answer()
        {
            if (!delivered)
                deliver({});
        }
    };
    auto answer = std::make_shared<Answer>();
    answer->controller = this;
    // The worker's context is not passed on; the changes use the calling thread's current context.
    m_engine->processListChange([answer = std::move(answer), change = std::move(change)](StoreContext&) {
        // change() runs on the worker; the function it returns runs later on the main thread.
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
    // A cancelled panel gives no list; the preview is still rescheduled.
    if (auto chosen = m_prompter.runOpenPanel(request)) {
        addFilePaths(*chosen, true, false);
        // The first chosen item's folder becomes the next starting folder.
        if (!chosen->isEmpty())
            m_globalSettings->setLastAddDirectory(QFileInfo(chosen->first()).absolutePath());
    }
    initiateDelayedPreviewUpdate();
}

void MainController::removeFile()
{
    removeRows(selectedPreviewRows());
}

QList<int> MainController::selectedPreviewRows() const
{
    // From the selection's ranges (the table selects whole rows): asking the selection model for its
    // rows checks every cell, which takes long at 100,000 rows.
    QList<int> rows;
    for (const QItemSelectionRange& range : m_window->previewTableView->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    }
    // Ranges may overlap or come in any order; sort and unique give each row once, ascending.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void MainController::removeRows(const QList<int>& rows)
{
    // Items read from inside an added folder are not items of the list: removing them does nothing.
    const PreviewTableArrayController& nodes = m_window->nodeController();
    // Few rows: paths are read from the shown rows and removed at once.
    if (rows.size() <= kPathsAddedAtOnce) {
        QStringList paths;
        for (int row : rows) {
            // rowAt answers null for an unknown row, which is skipped.
            if (const PreviewRow* found = nodes.rowAt(row))
                paths.append(found->fullPath);
        }
        SourceItemManager::removeItems(paths);
        initiateDelayedPreviewUpdate();
        return;
    }
    // Many rows: their paths are read and removed on a worker.
    std::vector<qint64> ids;
    ids.reserve(size_t(rows.size()));
    for (int row : rows) {
        // An id of 0 is skipped.
        if (const qint64 id = nodes.idAt(row))
            ids.push_back(id);
    }
    // Only ids go to the worker; the paths are read there from its own context.
    changeListOnWorker([this, ids = std::move(ids)]() -> std::function<void()> {
        QStringList paths;
        if (auto files = StoreContext::current()->objectsWithIds<FileMO>(Entity::File, ids)) {
            for (const auto& file : files.value())
                paths.append(file->fullPath());
        }
        SourceItemManager::removeItems(paths);
        // Captures this; Answer calls it only while the controller still exists.
        return [this] { initiateDelayedPreviewUpdate(); };
    });
}

void MainController::clearList()
{
    m_window->previewAndProgressBarTabView->setCurrentIndex(1);
    // Cached metadata, shown rows and stored records are emptied together, so nothing of the old
    // list reappears.
    MetadataStorage::shared().clear();
    m_window->nodeController().clear();
    m_window->previewTableView->setEmptyHint(PreviewTableView::EmptyHint::DragHere);
    if (StoreContext* context = managedObjectContext()) {
        // Every record of the list goes; the engine's own record stays, as in a new store.
        context->reset();
        (void)context->deleteAll(FetchRequest(Entity::ProcessingError));
        (void)context->deleteAll(FetchRequest(Entity::Node));
        (void)context->deleteAll(FetchRequest(Entity::SourceItem));
        // A failed save is only logged.
        if (auto saved = context->save(); !saved)
            DebugLog("could not save: %@", saved.error().describe());
        // The manager's cache would still hold the deleted items.
        SourceItemManager::resetCache();
    }
    updateAll();
    initiateDelayedPreviewUpdate();
}

void MainController::createFileList()
{
    // No active step: the validation alert replaces the sheet.
    if (!validateActionList())
        return;
    SaveListWindowController sheet(m_window.get());
    runModal(sheet);
    const int choice = sheet.choice();
    const int format = sheet.getFormatChoice();
    // The sheet answers an int; only 1 counts as yes.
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
    // A cancelled save panel starts nothing.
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
    // Restarting a running single-shot timer postpones it.
    m_previewTimer.start();
}

void MainController::updatePreview()
{
    // Stopped, so a direct call is not followed by a second preview from a pending timer.
    m_previewTimer.stop();
    updateAll();
    showPreview();
}

void MainController::showPreview()
{
    // storeStack shows its alert once if the store cannot open.
    if (!storeStack())
        return;
    ++m_previewRequests;
    m_engine->processPreviewPipeline(m_progressInfo.get());
    const GlobalSettings settings = m_globalSettings->settings();
    PreviewTableView& table = *m_window->previewTableView;
    table.setShowsPathColumn(settings.shouldShowPath());
    table.setColumnHidden(PreviewTableArrayController::NameColumn, !settings.shouldShowCurrentName());
    updatePreviewStepState();
    if (m_compositeAction)
        m_window->previewColumnLayout().updateWithRegExColumnCount(
            m_compositeAction->getCurrentAction().numberOfRegExColumns());
}

bool MainController::showsIntermediateColumn() const
{
    if (!m_compositeAction)
        return false;
    // The Advanced Options step changes no name: it does not count as a step here.
    const int steps = m_compositeAction->count() - (m_compositeAction->advancedOptionsAction() ? 1 : 0);
    // Example: three steps, one of them Advanced Options, count as two, enough for the column when
    // the setting is on.
    return steps >= 2 && m_globalSettings->settings().showIntermediateResultsColumn() &&
           !m_compositeAction->getCurrentAction().isAdvancedOptions();
}

void MainController::updatePreviewStepState()
{
    if (!m_compositeAction)
        return;
    const CompositeRenameAction& list = *m_compositeAction;
    Action& current = list.getCurrentAction();
    PreviewStepState state;
    state.stepCount = list.count();
    state.currentActionIndex = list.getCurrentActionIndexAsInt();
    state.currentActionActive = list.isCurrentActionActive();
    state.currentActionIsFilter = list.isCurrentActionFilterAction();
    state.filterOperationLabel = list.currentFilterOperationLabel();
    state.dynamicDiffSwitch = m_defaults.boolValue(u"dynamicDiffSwitch"_s, true);
    state.showInvisibles = m_defaults.boolValue(u"showInvisibles"_s, false);
    // Only a filter step supplies a condition count; other steps give 0.
    const auto* filter = dynamic_cast<const FilterAction*>(&current);
    m_window->previewTableView->setStepState(state, showsIntermediateColumn(),
                                             filter ? int(filter->conditionsCount()) : 0);
    // The intermediate column may have come or gone: the columns fill the width again.
    PreviewTableColumnLayout& layout = m_window->previewColumnLayout();
    layout.updateWithRegExColumnCount(layout.shownRegExColumnCount());
    m_window->infoPaneController().setAdvancedOptionsSelected(current.isAdvancedOptions());
}

FetchRequest MainController::previewRowsFetchRequest()
{
    const GlobalSettings settings = m_globalSettings->settings();
    // Keeps the Auto button in step with the setting at each fetch.
    m_window->automaticSortingButton->setChecked(settings.automaticSorting());
    PreviewTableArrayController& nodes = m_window->nodeController();
    Action* step = m_compositeAction ? &m_compositeAction->getCurrentAction() : nullptr;
    QList<SortDescriptor> order = nodes.sortDescriptors();
    // Manual sorting always uses the stored manual order.
    if (!settings.automaticSorting()) {
        order = {SortDescriptor::by(u"manualOrder"_s)};
    } else if (step != m_lastActionThatWasPreviewed) {
        // A new step sorts by its own modes; a step that needs no order keeps the one shown, unless the
        // step before sorted by its modes.
        if (step && step->requiresSorting()) {
            order.clear();
            // Up to two keys, from the step's first and second modes; a mode without a descriptor
            // adds nothing.
            for (const int mode : {step->getSortingMode(), step->getSortingMode2()}) {
                if (auto descriptor = RenameEngineUtilities::sortDescriptorForMode(mode))
                    order.append(*descriptor);
            }
        } else if (!m_lastActionThatWasPreviewed || m_lastActionWasSorting) {
            // Example: from a sorting step to a plain one the order falls back to smartName; from
            // one plain step to another the shown order stays.
            order = {SortDescriptor::by(u"smartName"_s)};
        }
    }
    // A step whose modes give no descriptor still gets a defined order.
    if (order.isEmpty())
        order.append(SortDescriptor::by(u"smartName"_s));
    // The header's indicator is cleared when it no longer matches the order used.
    if (!sameOrder(order, nodes.sortDescriptors()))
        m_window->previewTableView->clearSortIndicator();
    // Remembered for the next fetch, which compares against them.
    m_lastActionThatWasPreviewed = step;
    m_lastActionWasSorting = step && step->requiresSorting();
    return FetchRequest(Entity::File, FilterManager::currentFilterPredicate(settings), order);
}

void MainController::refreshPreview()
{
    DebugLog("refreshPreview: synching on token");
    StoreContext* context = managedObjectContext();
    if (!context)
        return;
    DebugLog("refreshPreview: entered synchronized block");
    updateInfoPane();
    // Shows the preview tab rather than the progress bar.
    m_window->previewAndProgressBarTabView->setCurrentIndex(1);
    const FetchRequest rows = previewRowsFetchRequest();
    DebugLog("about to execute fetch");
    // The workers saved new names; the main context reads them afresh.
    context->refaultAll();
    m_window->nodeController().refresh(*context, rows);
    DebugLog("fetch executed.");
    previewRowsShown();
}

std::optional<FetchRequest> MainController::previewRowsRequest()
{
    // No store: the caller gets no request and shows nothing.
    if (!managedObjectContext())
        return std::nullopt;
    updateInfoPane();
    m_window->previewAndProgressBarTabView->setCurrentIndex(1);
    return previewRowsFetchRequest();
}

void MainController::showPreviewRows(const FetchRequest& rows, std::vector<qint64> ids)
{
    StoreContext* context = managedObjectContext();
    if (!context)
        return;
    context->refaultAll();
    // The engine supplies the ids; the rows are built from them in the main context.
    m_window->nodeController().showRows(*context, rows, std::move(ids));
    previewRowsShown();
}

void MainController::previewRowsShown()
{
    updatePreviewStepState();
    const GlobalSettings settings = m_globalSettings->settings();
    PreviewTableView::EmptyHint hint = PreviewTableView::EmptyHint::None;
    // Example: an empty list gives the drag hint. Files present with both files and folders off
    // give the hidden-files hint. A filter matching nothing gives no hint.
    if (m_window->nodeController().rowCount() == 0) {
        if (SourceItemManager::isEmpty())
            hint = PreviewTableView::EmptyHint::DragHere;
        else if (!settings.shouldProcessFiles() && !settings.shouldProcessFolders())
            hint = PreviewTableView::EmptyHint::FilesHidden;
    }
    m_window->previewTableView->setEmptyHint(hint);
    DebugLog("refreshPreview: about to leave synchronized block");
    DebugLog("refreshPreview: left synchronized block [finished]");
}

bool MainController::isPreviewEmpty() const
{
    return m_window->previewRowCount() == 0;
}

bool MainController::isRenameButtonEnabled() const
{
    // A droplet being edited saves without files, so its button stays on.
    return m_operationMode == DropletEditMode || !isPreviewEmpty();
}

void MainController::observePreviewTable()
{
    MainWindow& w = *m_window;
    PreviewTableArrayController& nodes = w.nodeController();
    nodes.setPrompter(&m_prompter);
    PreviewTableArrayController::Hooks hooks;
    // Drops on the table add with alerts, then show a preview at once without the delay.
    hooks.addFilePaths = [this](const QStringList& paths) {
        addFilePaths(paths, true, true);
        showPreview();
    };
    hooks.removeRows = [this](const QList<int>& rows) { removeRows(rows); };
    hooks.manualOrderChanged = [this] {
        m_globalSettings->setAutomaticSorting(false);
        // The rows are fetched again at once in manual order.
        refreshPreview();
    };
    nodes.setHooks(std::move(hooks));

    // The rename button needs rows (or a droplet being edited); removing needs a selection.
    const auto updateButtons = [this] {
        m_window->okButton->setEnabled(isRenameButtonEnabled());
        // Only items the user added can be removed; those read from inside a folder go with it.
        const bool removable = m_window->nodeController().canRemove(selectedPreviewRows());
        m_window->removeButton->setEnabled(removable);
        m_window->removeAction->setEnabled(removable);
    };
    // A reset replaces all rows, so the buttons are computed again.
    connect(&nodes, &QAbstractItemModel::modelReset, this, updateButtons);
    connect(&nodes, &QAbstractItemModel::modelReset, this, [this] {
        // The step table's rows may have to make room for a group's frame.
        QTimer::singleShot(0, this, [this] {
            if (m_window->actionTable)
                m_window->actionTable->noteThatHeightsOfActionTableRowsMayHaveChanged();
        });
    });
    connect(w.previewTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this, updateButtons);
    connect(w.previewTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateInfoPane(); });
    // The state before any reset or selection.
    updateButtons();

    connect(&w.previewPaneView->picture(), &FilePreviewView::clicked, this,
            [this] { showPreviewPopOver(&m_window->previewPaneView->picture()); });
    connect(w.togglePreviewPaneAction, &QAction::triggered, this, [this] { togglePreviewPane(); });
    // However the pane was folded (the menu, a double click on the divider, a drag), it stays so.
    connect(w.previewTableAndPreviewPaneSplitView, &QSplitter::splitterMoved, this, [this] {
        const bool collapsed = m_window->previewTableAndPreviewPaneSplitView->isDetailsPaneCollapsed();
        m_window->togglePreviewPaneAction->setChecked(!collapsed);
        // Written only on change, so frequent splitterMoved signals do not rewrite the default.
        if (m_defaults.boolValue(u"previewPaneCollapsed"_s) != collapsed)
            m_defaults.setObject(u"previewPaneCollapsed"_s, collapsed);
    });
    const bool collapsed = m_defaults.boolValue(u"previewPaneCollapsed"_s);
    w.previewTableAndPreviewPaneSplitView->setDetailsPaneCollapsed(collapsed);
    w.togglePreviewPaneAction->setChecked(!collapsed);
    // The switch goes through the key bridge, which announces it: switched off, the user is told how
    // manual sorting works. A reorder by drag switches sorting off without a word.
    connect(w.automaticSortingButton, &QToolButton::clicked, this,
            [this](bool on) { m_globalSettings->setValueForKey(u"automaticSorting"_s, on); });

    w.infoPaneController().setSources({&TavinShootingDateHelper::shared(), &TagLibraryHelper::sharedInstance()});
    for (const QString& key : {u"dynamicDiffSwitch"_s, u"showInvisibles"_s})
        m_defaults.observe(key, this, [this](const QVariant&) { initiateDelayedPreviewUpdate(); });
    // Every preview reads the counters, and the first read of a fresh installation stores an empty
    // dictionary; a rename stores all of them again. Only values that differ from those last seen make
    // new names, so only they ask for a preview (a missing dictionary reads as an empty one).
    m_countersSeen = m_defaults.object(u"autoIncrementCounters"_s).toMap();
    m_defaults.observe(u"autoIncrementCounters"_s, this, [this](const QVariant& value) {
        QVariantMap counters = value.toMap();
        // Equal counters would only repeat the same names.
        if (counters == m_countersSeen)
            return;
        m_countersSeen = std::move(counters);
        initiateDelayedPreviewUpdate();
    });
}

void MainController::updateInfoPane()
{
    MainWindow& w = *m_window;
    const QList<int> selected = selectedPreviewRows();
    QStringList paths;
    std::shared_ptr<FileMO> record;
    // Only a single selection is shown; none or several clear the pane.
    if (selected.size() == 1) {
        const PreviewTableArrayController& nodes = w.nodeController();
        if (const PreviewRow* row = nodes.rowAt(selected.front())) {
            paths.append(row->fullPath);
            // The tag tabs read the record itself.
            if (StoreContext* context = managedObjectContext()) {
                if (auto found = context->objectsWithIds<FileMO>(Entity::File, {row->id});
                    found && !found.value().empty())
                    record = found.value().front();
            }
        }
    }
    w.previewPaneView->picture().setShowsThumbnails(m_globalSettings->settings().shouldShowQuickLookThumbnail());
    w.previewPaneView->showSelection(paths, std::move(record));
}

void MainController::togglePreviewPane()
{
    PreviewSplitView& split = *m_window->previewTableAndPreviewPaneSplitView;
    const bool collapse = !split.isDetailsPaneCollapsed();
    m_defaults.setObject(u"previewPaneCollapsed"_s, collapse);
    split.setDetailsPaneCollapsed(collapse);
    m_window->togglePreviewPaneAction->setChecked(!collapse);
}

void MainController::showPreviewPopOver(QWidget* callingView)
{
    // Only exactly one selected row gives a path; otherwise nothing opens.
    const QModelIndexList selected = m_window->previewTableView->selectionModel()->selectedRows();
    QString path;
    if (selected.size() == 1) {
        if (const PreviewRow* row = m_window->nodeController().rowAt(selected.front().row()))
            path = row->fullPath;
    }
    showPreviewPopOverWithCallingView(callingView, path);
}

void MainController::showPreviewPopOverWithCallingView(QWidget* callingView, const QString& path)
{
    // No path or no view: nothing opens.
    if (path.isEmpty() || !callingView)
        return;
    // Only one pop-over at a time.
    dismissPreviewPopOver();
    // A transient window: a click elsewhere closes it, and so does a click on the picture.
    auto* popOver = new QFrame(m_window.get(), Qt::Popup);
    popOver->setAttribute(Qt::WA_DeleteOnClose);
    popOver->setObjectName(u"previewPopOver"_s);
    popOver->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(popOver);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* picture = new FilePreviewView(popOver);
    picture->setLivesInsideOfPopOver(true);
    picture->setMinimumSize(640, 400);
    picture->setShowsThumbnails(true);
    layout->addWidget(picture);
    connect(picture, &FilePreviewView::clicked, this, [this] { dismissPreviewPopOver(); });
    m_previewPopOver = popOver;
    popOver->adjustSize();
    // Above the calling view, centred on it, kept on its screen.
    const QPoint anchor = callingView->mapToGlobal(QPoint(callingView->width() / 2, 0));
    QPoint at(anchor.x() - popOver->width() / 2, anchor.y() - popOver->height());
    if (QScreen* screen = callingView->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popOver->width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - popOver->height())));
    }
    popOver->move(at);
    popOver->show();
    picture->setPath(path);
}

void MainController::dismissPreviewPopOver()
{
    if (m_previewPopOver)
        m_previewPopOver->close();
    m_previewPopOver = nullptr;
}

void MainController::automaticSortingChanged(bool wasOn, bool isOn)
{
    m_window->automaticSortingButton->setChecked(isOn);
    // Nothing to do before launching ends or when the value did not change.
    if (!m_compositeAction || wasOn == isOn)
        return;
    Action& step = m_compositeAction->getCurrentAction();
    if (wasOn && !isOn) {
        const bool sortBased = step.requiresSorting();
        // Sort-based steps and others have separate keys; the notice shows only while its key
        // reads true.
        const QString key = sortBased ? u"showManualSortingSortBasedActionAlert"_s : u"showManualSortingAlert"_s;
        if (m_defaults.boolValue(key, true)) {
            QString text = tr("You have activated manual sorting. You can now re-arrange the order of the files and "
                              "folders in the preview list by using drag & drop.\n\nYou can switch back to "
                              "automatic sorting by clicking on the \"Auto\" button at the bottom right of the "
                              "preview list.");
            if (sortBased)
                text += tr("The sorting mode for the current action will automatically be set to use the manual "
                           "ordering.");
            QMessageBox alert(QMessageBox::Information, tr("Manual sorting activated."),
                              tr("Manual sorting activated."), QMessageBox::Ok, m_window.get());
            alert.setInformativeText(text);
            alert.setCheckBox(new QCheckBox(tr("Do not show this message again"), &alert));
            runModal(alert);
            if (alert.checkBox()->isChecked())
                m_defaults.setObject(key, false);
        }
        // A sort-based step switches to manual order whether or not the notice showed.
        if (sortBased)
            step.activateManualSorting();
    } else if (step.requiresSorting()) {
        // Switching back on lets a sort-based step leave manual ordering.
        step.deactivateManualSortingIfNecessary();
    }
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
        // Files are listed, but the process settings choose none of them.
        if (total == 0)
            text = tr("No files selected. Check your settings in the process section.");
        else
            text = (renaming == 1 ? tr("%1 out of %2 items needs renaming.") : tr("%1 out of %2 items need renaming."))
                       .arg(renaming)
                       .arg(total);
    }
    m_statsText = text;
    m_window->statsLabel->setText(text);
    // The same text also shows as the progress stage.
    m_progressInfo->updateStageText(text);
}

void MainController::reloadPreview()
{
    // Both caches are dropped, so the files and volumes are read again.
    SourceItemManager::resetCache();
    VolumeChecker::sharedInstance().resetCache();
    initiateDelayedPreviewUpdate();
}

// --- Renaming

void MainController::ok()
{
    // A long list still being added: the rename waits for all of it rather than finding the list empty
    // or renaming part of it. Presses meanwhile count once.
    if (isAddingFiles()) {
        // Presses while adding start one wait. The flag is cleared before retrying, so a
        // still-running add waits again.
        if (!m_renameWaitsForList) {
            m_renameWaitsForList = true;
            QTimer::singleShot(20, this, [this] {
                m_renameWaitsForList = false;
                ok();
            });
        }
        return;
    }
    // The preview of the last change is queued before the rename.
    if (m_previewTimer.isActive())
        updatePreview();
    // The quit setting chooses whether the rename ends the program.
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
    // Checks in order: store and files, an active step, then processing of files or folders.
    if (!managedObjectContext() || SourceItemManager::isEmpty()) {
        showNoFilesSelectedDialog();
        return false;
    }
    if (!validateActionList())
        return false;
    const GlobalSettings settings = m_globalSettings->settings();
    if (settings.shouldProcessFiles() || settings.shouldProcessFolders()) {
        // Quit wins over continue; without either the list is cleared after the run.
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
    // One active step is enough.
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
    // The key's presence suppresses the dialog, whatever its value; it then answers 3, as Help
    // does.
    if (m_defaults.hasObject(key))
        return 3;
    AlertRequest alert;
    alert.messageText = tr("No files selected.");
    alert.informativeText = tr("Add the files and folders you want to rename to the list first: with the Add "
                               "button, by dropping them on the window or by opening them with Corvantis.");
    alert.buttons = {tr("OK"), tr("Don't Remind Me Again"), tr("Help")};
    const int answer = m_prompter.runAlert(alert);
    // Buttons by index: 0 OK, 1 Don't Remind Me Again, 2 Help.
    if (answer == 1)
        m_defaults.setObject(key, true);
    if (answer == 2) {
        HelpManager::showAnchor(u"UseAsStandaloneApplication"_s);
        return 3;
    }
    // 1 for OK and for Don't Remind Me Again.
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
    // The settings may have changed which volumes are allowed, so the volume cache is read again.
    VolumeChecker::sharedInstance().resetCache();
    if (preferences.clearCache()) {
        // The files are read again, now with or without metadata, in the engine's order of work.
        MetadataStorage::shared().clear();
        reloadPreview();
    }
}

void MainController::runModal(QDialog& dialog)
{
    // A runner, when set, replaces the real modal loop.
    if (m_modalRunner) {
        m_modalRunner(dialog);
        return;
    }
    // These two dialogs have their own run methods; any other dialog uses exec().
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
    // Through the editor when it exists, otherwise straight into the list.
    if (m_actionListEditor)
        m_actionListEditor->replaceList(list);
    else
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
    // Current settings are saved and checked before the droplet is written.
    updateAll();
    if (!validateActionList())
        return;
    (void)m_dropletManager->createDroplet(getFlatParameterList(), m_globalSettings->settings());
}

void MainController::addToOpenWith()
{
    // An edited droplet is used as it is; otherwise the user picks a .desktop file.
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
    // On success added holds a text shown to the user; otherwise an Error.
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
    // Each droplet is migrated on its own; only failures are reported, by file name.
    for (const QString& droplet : *chosen) {
        if (!MigrationManager::migrateDroplet(*m_presetsManager, droplet))
            failed.append(QFileInfo(droplet).fileName());
    }
    // Everything migrated, or nothing was chosen: no message.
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
    // Gathers what a run needs: settings, the flattened steps with their options step, and whether
    // output is silent or preset-driven.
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
    // While set, applicationShouldTerminate defers a quit.
    m_currentlyShowingProgressTab = true;
    m_window->renameProgressBar->setValue(0);
    m_window->mainTabView->setCurrentIndex(1);
    // The menu bar stays off for the whole run.
    m_window->menuBar()->setEnabled(false);
}

void MainController::stopProgressWindow()
{
    DebugLog("--- stopProgressWindow");
    m_currentlyShowingProgressTab = false;
    m_window->mainTabView->setCurrentIndex(0);
    m_window->menuBar()->setEnabled(true);
    // After a clearing run the preview shows; after a continuing run the progress bar stays,
    // refreshed.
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
        // Retries every 100 ms while a modal dialog is open or a worker runs. The timer is tied to
        // the window.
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
    // A rename chosen from the presets pop-up reports only when the user asked for it there.
    if (m_operationMode == PresetMode && !m_presetsPopUp->shouldShowConfirmationDialog)
        return;
    StoreContext* context = managedObjectContext();
    if (!context)
        return;
    // Errors replace the summary: only the error dialog shows.
    if (ProcessingErrorsManager::areThereErrors(*context)) {
        ProcessingErrorDialog dialog(*context, m_window.get());
        runModal(dialog);
        return;
    }
    const quint64 renamed = RenameEngine::numberOfActuallyRenamedFiles(*context);
    if (m_globalSettings->settings().shouldShowSummary()) {
        AlertRequest alert;
        // Zero, one and many each have their own text.
        alert.messageText = renamed == 0   ? tr("No file names were changed.")
                            : renamed == 1 ? tr("1 file name was changed.")
                                           : tr("%1 file names were changed.").arg(renamed);
        alert.buttons = {tr("OK")};
        m_prompter.runAlert(alert);
    }
    // Only normal runs count towards the review prompt.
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
    // Deferred to a later event, after the engine's call has returned.
    QTimer::singleShot(0, m_window.get(), [this] { m_window->close(); });
}

ConfirmationChoice MainController::confirm(const AlertRequest& request)
{
    const int answer = m_prompter.runAlert(request);
    // Button 0 is this one, 1 is this and all later, and any other answer stops; the choice passes
    // through remember.
    const ConfirmationChoice choice = answer == 0   ? ConfirmationChoice::ThisOne
                                      : answer == 1 ? ConfirmationChoice::ThisAndAllLater
                                                    : ConfirmationChoice::Stop;
    return remember(choice);
}

namespace {

QString escapedPath(const QVariant& path)
{
    // Everything but '/' is percent-encoded. Example: My Files/a b becomes My%20Files/a%20b.
    return QString::fromLatin1(QUrl::toPercentEncoding(path.toString(), "/"));
}

// The engine's questions during a run are warnings with their own buttons.
AlertRequest warningAlert(const QString& messageText, const QString& informativeText, const QStringList& buttons)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = messageText;
    alert.informativeText = informativeText;
    alert.buttons = buttons;
    return alert;
}

} // namespace

ConfirmationChoice MainController::confirmRename(const QVariantMap& info)
{
    // The raw values sit beside the encoded path; each question replaces the whole context.
    m_confirmationDialogContext = {{u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPath"_s, info.value(u"fullPath"_s)},
                                   {u"newName"_s, info.value(u"newName"_s)},
                                   {u"oldName"_s, info.value(u"oldName"_s)}};
    return confirm(warningAlert(tr("Rename “%1” to “%2”?").arg(info.value(u"oldName"_s).toString(),
                                                             info.value(u"newName"_s).toString()),
                                tr("In the folder %1.").arg(info.value(u"path"_s).toString()),
                                {tr("Rename"), tr("Rename All"), tr("Stop")}));
}

ConfirmationChoice MainController::confirmSwap(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPathFirst"_s, info.value(u"fullPathFirst"_s)},
                                   {u"fullPathSecond"_s, info.value(u"fullPathSecond"_s)},
                                   {u"newName"_s, info.value(u"newName"_s)},
                                   {u"oldName"_s, info.value(u"oldName"_s)}};
    return confirm(warningAlert(tr("Swap the names “%1” and “%2”?").arg(info.value(u"oldName"_s).toString(),
                                                                     info.value(u"newName"_s).toString()),
                                tr("In the folder %1.").arg(info.value(u"path"_s).toString()),
                                {tr("Swap"), tr("Swap All"), tr("Stop")}));
}

ConfirmationChoice MainController::confirmNameCycle(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"fullPath"_s, info.value(u"fullPath"_s)}};
    return confirm(warningAlert(tr("Rename a cycle of names?"),
                                tr("“%1” takes a name that another item of the list gives up, which takes a name "
                                   "in turn. The names are exchanged through a temporary name.")
                                    .arg(info.value(u"fullPath"_s).toString()),
                                {tr("Rename"), tr("Rename All"), tr("Stop")}));
}

ConfirmationChoice MainController::reportProblem(const QVariantMap& info)
{
    m_confirmationDialogContext = {{u"title"_s, info.value(u"title"_s)},
                                   {u"message"_s, info.value(u"message"_s)},
                                   {u"path"_s, escapedPath(info.value(u"path"_s))},
                                   {u"fullPath"_s, info.value(u"fullPath"_s)}};
    // The path follows the message after a blank line.
    return confirm(warningAlert(info.value(u"title"_s).toString(),
                                info.value(u"message"_s).toString() + u"\n\n"_s + info.value(u"fullPath"_s).toString(),
                                {tr("Continue"), tr("Continue Without Asking"), tr("Stop")}));
}

namespace {

// The warning before renaming inside a media library; "Continue" goes on, "Abort" stops.
AlertRequest libraryWarning(const QString& messageText, const QString& informativeText)
{
    // %1 in the text receives the product name.
    return warningAlert(messageText, informativeText.arg(u"Corvantis 12"_s),
                        {QCoreApplication::translate("MainController", "Continue"),
                         QCoreApplication::translate("MainController", "Abort")});
}

} // namespace

ConfirmationChoice MainController::showLibraryWarning(bool enabled, const AlertRequest& alert)
{
    // ThisOne is remembered first, so a disabled warning still leaves a recorded choice.
    remember(ConfirmationChoice::ThisOne);
    if (!enabled)
        return ConfirmationChoice::ThisOne;
    // Button 0, Continue, goes on; any other answer stops.
    return remember(m_prompter.runAlert(alert) == 0 ? ConfirmationChoice::ThisOne : ConfirmationChoice::Stop);
}

ConfirmationChoice MainController::showITunesWarning()
{
    // Shown only while the matching library protection setting is on.
    return showLibraryWarning(
        m_globalSettings->settings().shouldPreventAccidentalITunesLibraryDamage(),
        libraryWarning(
            tr("Renaming files in your iTunes Music Library may damage your music library."),
            tr("%1 thinks that you might be attempting to change the names of music files that are managed by "
               "iTunes.\n\niTunes uses the name and location of multimedia files to keep track of them. Changing "
               "the names will result in iTunes no longer being able to find the files and will break "
               "meta-information, such as playlists.\n\nYou should first export the files you want to rename "
               "from iTunes, then rename them and finally re-import them back into your iTunes library.")));
}

ConfirmationChoice MainController::showIPhotoWarning()
{
    // Shown only while the matching library protection setting is on.
    return showLibraryWarning(
        m_globalSettings->settings().shouldPreventAccidentalIPhotoLibraryDamage(),
        libraryWarning(
            tr("Renaming files in your iPhoto Library may damage your library."),
            tr("%1 thinks that you might be attempting to change the names of files that are managed by "
               "iPhoto.\n\niPhoto uses the name and location of multimedia files to keep track of them. Changing "
               "the names will result in iPhoto no longer being able to find the files and will break "
               "meta-information, such as slideshows.\n\nYou should first export the files you want to rename "
               "from iPhoto, then rename them and finally re-import them back into your iPhoto library.")));
}

} // namespace corvantis
