#include "window/FileListController.h"

#include "actions/classic/CompositeRenameAction.h"
#include "app/GenericDontShowAgainDialogController.h"
#include "app/HelpManager.h"
#include "core/DebugLog.h"
#include "core/VolumeChecker.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "platform/MainThread.h"
#include "platform/Prompter.h"
#include "platform/WorkerThreads.h"
#include "store/FileMO.h"
#include "store/SavedRecords.h"
#include "store/StoreSchema.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/SaveListWindowController.h"
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableView.h"
#include "toolkit/commons/StringHelpers.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace corvantis {

const QString FileListController::kSimpleTemplateInformationShownKey =
    u"don't show simple template file list information again"_s;

namespace {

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

// Where the last slash is in a path that is absolute and has no empty, "." or ".." component (as
// making it absolute and clean would give it back, which takes long over a long list); -1 for any
// other path.
qsizetype lastSlashOfCleanPath(const QString& path)
{
    const qsizetype size = path.size();
    const QChar* text = path.constData();
    if (size == 0 || text[0] != u'/')
        return -1;
    qsizetype last = 0;
    // After each slash: neither the end, another slash, nor "." or ".." ending there or at a slash.
    for (qsizetype at = size == 1 ? 1 : 0; at < size; ++at) {
        if (text[at] != u'/')
            continue;
        last = at;
        const qsizetype rest = size - at - 1;
        if (rest == 0 || text[at + 1] == u'/')
            return -1;
        if (text[at + 1] == u'.' && (rest == 1 || text[at + 2] == u'/'))
            return -1;
        if (text[at + 1] == u'.' && text[at + 2] == u'.' && (rest == 2 || text[at + 3] == u'/'))
            return -1;
    }
    return last;
}

// What each path leads to and its key in the list, worked out a share at a time on a few threads
// ahead of the thread that adds the paths: the looks are most of what adding a long list costs. Each
// folder whose first path is in a share is checked there for a read-only volume, when that is asked
// for. The adding thread takes a share itself when the one it needs is not done.
class LooksAhead {
public:
    using Found = SourceItemBatch::Found;
    static constexpr size_t kShare = 1024;
    struct Folder {
        const QString* path;
        size_t first; // its first path, in `paths`
    };

    LooksAhead(const std::vector<const QString*>& paths, const std::vector<Folder>& folders, bool checkVolumes)
        : m_paths(paths)
        , m_folders(folders)
        , m_checkVolumes(checkVolumes)
        , m_root(SourceItemBatch::lookAt(u"/"_s))
        , m_found(std::make_unique_for_overwrite<Found[]>(paths.size()))
        , m_keys(std::make_unique_for_overwrite<quint64[]>(paths.size()))
        , m_readOnly(std::make_unique<bool[]>(folders.size()))
        , m_shares((paths.size() + kShare - 1) / kShare)
        , m_done(std::make_unique<std::atomic<bool>[]>(m_shares))
    {
        const size_t helpers = std::min<size_t>(workerThreadCount(4), m_shares > 0 ? m_shares - 1 : 0);
        for (size_t i = 0; i < helpers; ++i) {
            try {
                m_helpers.emplace_back([this] {
                    SourceItemBatch::Looker looker;
                    while (takeShare(looker)) {
                    }
                });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~LooksAhead()
    {
        m_next = m_shares;
        for (std::thread& helper : m_helpers)
            helper.join();
    }
    LooksAhead(const LooksAhead&) = delete;
    LooksAhead& operator=(const LooksAhead&) = delete;

    Found foundAt(size_t index)
    {
        wait(index);
        return m_found[index];
    }
    quint64 keyOf(size_t index) const { return m_keys[index]; } // after `foundAt`
    // The key of a path after `index` (at most `kShare` after it, and `foundAt(index)` asked), when it
    // is worked out already.
    std::optional<quint64> keyAhead(size_t index, size_t ahead) const
    {
        const size_t later = index + ahead;
        if (later >= m_paths.size() || !m_done[later / kShare].load(std::memory_order_acquire))
            return std::nullopt;
        return m_keys[later];
    }
    // Whether the folder (by index in `folders`) is on a read-only volume; NO when that was not asked.
    bool isReadOnly(size_t folder)
    {
        wait(m_folders[folder].first);
        return m_readOnly[folder];
    }

private:
    void wait(size_t index)
    {
        std::atomic<bool>& done = m_done[index / kShare];
        while (!done.load(std::memory_order_acquire)) {
            if (!takeShare(m_looker))
                done.wait(false, std::memory_order_acquire);
        }
    }
    // Works out the next share nobody took; NO when every share is taken.
    bool takeShare(SourceItemBatch::Looker& looker)
    {
        const size_t share = m_next++;
        if (share >= m_shares)
            return false;
        const size_t end = std::min(m_paths.size(), (share + 1) * kShare);
        const size_t first = share * kShare;
        std::array<std::optional<SourceItemBatch::Look>, kShare> looks;
        looker.lookAt(std::span(m_paths).subspan(first, end - first), looks.data());
        for (size_t index = first; index < end; ++index) {
            m_found[index] = SourceItemBatch::found(looks[index - first], m_root);
            m_keys[index] = SourceItemBatch::pathKey(*m_paths[index]);
        }
        if (m_checkVolumes) {
            // The folders are in the order of their paths.
            auto folder = std::lower_bound(m_folders.cbegin(), m_folders.cend(), first,
                                           [](const Folder& entry, size_t at) { return entry.first < at; });
            for (; folder != m_folders.cend() && folder->first < end; ++folder)
                m_readOnly[size_t(folder - m_folders.cbegin())] =
                    VolumeChecker::sharedInstance().isPathOnReadOnlyVolume(*folder->path);
        }
        m_done[share].store(true, std::memory_order_release);
        m_done[share].notify_all();
        return true;
    }

    const std::vector<const QString*>& m_paths;
    const std::vector<Folder>& m_folders;
    const bool m_checkVolumes;
    const std::optional<SourceItemBatch::Look> m_root;
    std::unique_ptr<Found[]> m_found;
    std::unique_ptr<quint64[]> m_keys;
    std::unique_ptr<bool[]> m_readOnly; // by folder
    const size_t m_shares;
    std::unique_ptr<std::atomic<bool>[]> m_done;
    std::atomic<size_t> m_next{0};
    SourceItemBatch::Looker m_looker; // the adding thread's
    std::vector<std::thread> m_helpers;
};

// Adds the paths to the list of the calling thread's context, with one read of the list and one save.
AddingOutcome addPathsToList(const QStringList& paths, bool allowReadOnly)
{
    AddingOutcome outcome;
    // The clean absolute paths in order of arrival, in runs of one folder each. Paths mostly come
    // clean, and folder by folder: the folder of the path before needs no look-up.
    struct Run {
        qsizetype folder; // in `folders`
        size_t first;     // in `arrived`
        size_t end;
    };
    std::vector<const QString*> arrived;
    arrived.reserve(size_t(paths.size()));
    std::deque<QString> cleaned; // the paths that were not
    QStringList folders;
    QHash<QString, qsizetype> folderIndex;
    std::vector<Run> runs;
    QStringView lastFolder; // of the path before
    for (const QString& given : paths) {
        qsizetype slash = lastSlashOfCleanPath(given);
        if (slash >= 0) {
            arrived.push_back(&given);
        } else {
            cleaned.push_back(QDir::cleanPath(QFileInfo(given).absoluteFilePath()));
            arrived.push_back(&cleaned.back());
            slash = cleaned.back().lastIndexOf(u'/');
        }
        const QString& path = *arrived.back();
        // A clean absolute path: its folder is what comes before the last slash.
        const QStringView folderView = slash <= 0 ? QStringView(u"/") : QStringView(path).left(slash);
        if (!runs.empty() && folderView == lastFolder) {
            ++runs.back().end;
            continue;
        }
        lastFolder = folderView;
        const QString folder = folderView.toString();
        auto found = folderIndex.constFind(folder);
        if (found == folderIndex.cend()) {
            found = folderIndex.insert(folder, folders.size());
            folders.append(folder);
        }
        runs.push_back({*found, arrived.size() - 1, arrived.size()});
    }
    // By folder, in order of arrival: each folder is checked once.
    const auto byFolder = [](const Run& a, const Run& b) { return a.folder < b.folder; };
    std::vector<const QString*> ordered;
    if (std::is_sorted(runs.begin(), runs.end(), byFolder)) {
        ordered = std::move(arrived);
    } else {
        std::stable_sort(runs.begin(), runs.end(), byFolder);
        ordered.reserve(arrived.size());
        for (const Run& run : runs)
            ordered.insert(ordered.end(), arrived.begin() + qsizetype(run.first), arrived.begin() + qsizetype(run.end));
    }
    // Each folder with its first path among the ordered ones.
    std::vector<LooksAhead::Folder> orderedFolders;
    orderedFolders.reserve(size_t(folders.size()));
    for (size_t next = 0, at = 0; at < runs.size();) {
        const qsizetype current = runs[at].folder;
        orderedFolders.push_back({&folders.at(current), next});
        for (; at < runs.size() && runs[at].folder == current; ++at)
            next += runs[at].end - runs[at].first;
    }
    LooksAhead looks(ordered, orderedFolders, !allowReadOnly);

    SourceItemBatch batch;
    batch.reserve(qsizetype(ordered.size()));
    for (size_t folder = 0; folder < orderedFolders.size(); ++folder) {
        const size_t first = orderedFolders[folder].first;
        const size_t end = folder + 1 < orderedFolders.size() ? orderedFolders[folder + 1].first : ordered.size();
        if (!batch.checkPathValidity(*orderedFolders[folder].path)) {
            outcome.notAllAdded = true;
            continue;
        }
        if (looks.isReadOnly(folder)) {
            outcome.readOnlyRefused = true;
            continue;
        }
        for (size_t index = first; index < end; ++index) {
            const QString& path = *ordered[index];
            const SourceItemBatch::Found found = looks.foundAt(index);
            if (const auto later = looks.keyAhead(index, 16))
                batch.prefetch(*later);
            if (batch.addSourceItem(path, found, looks.keyOf(index)))
                continue;
            // Only a path that was refused is looked at again, to tell a vanished one from the rest.
            struct ::stat info {};
            if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
                outcome.missing = true;
            else
                outcome.notAllAdded = true;
        }
    }
    if (auto saved = batch.save(); !saved)
        outcome.saveFailure = saved.error();
    return outcome;
}

} // namespace

FileListController::FileListController(MainController& main, MainWindow& window, Prompter& prompter)
    : m_main(main)
    , m_window(window)
    , m_prompter(prompter)
{
    MainWindow& w = m_window;
    connect(w.addButton, &QPushButton::clicked, this, [this] { showFileDialog(); });
    connect(w.addFilesAction, &QAction::triggered, this, [this] { showFileDialog(); });
    connect(w.addFolderButton, &QPushButton::clicked, this, [this] { showFolderDialog(); });
    connect(w.addFolderAction, &QAction::triggered, this, [this] { showFolderDialog(); });
    // The box and the setting follow each other: the preferences and the presets pop-up set it too.
    connect(w.subfoldersCheckbox, &QCheckBox::clicked, this,
            [this](bool on) { m_main.globalSettings().setShouldProcessSubfolders(on); });
    m_subfoldersObservation = m_main.globalSettings().addObserver(
        u"processSubfolders"_s,
        [this](const QString&, const QVariant&, const QVariant&) { showSubfoldersSetting(); });
    showSubfoldersSetting();
    connect(w.removeButton, &QPushButton::clicked, this, [this] { removeFile(); });
    connect(w.removeAction, &QAction::triggered, this, [this] { removeFile(); });
    connect(w.clearAction, &QAction::triggered, this, [this] { m_main.clearList(); });
    connect(w.saveListAction, &QAction::triggered, this, [this] { createFileList(); });
    // Removing needs a selection of rows the user added.
    connect(&w.nodeController(), &QAbstractItemModel::modelReset, this, [this] { updateRemoveCommands(); });
    connect(w.previewTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateRemoveCommands(); });
    updateRemoveCommands();
    // Store failures while adding or removing reach the user.
    SourceItemManager::setErrorPresenter([this](const Error& error) { showListSaveFailure(error); });
}

FileListController::~FileListController()
{
    m_main.globalSettings().removeObserver(m_subfoldersObservation);
    SourceItemManager::setErrorPresenter({});
}

void FileListController::updateRemoveCommands()
{
    // Only items the user added can be removed; those read from inside a folder go with it.
    const bool removable =
        m_window.nodeController().canRemove(m_window.previewTableView->selectionModel()->selection());
    m_window.removeButton->setEnabled(removable);
    m_window.removeAction->setEnabled(removable);
}

void FileListController::addFilePaths(const QStringList& paths, bool interactive)
{
    auto finish = [this, interactive](const AddingOutcome& outcome, bool longChange) {
        if (outcome.saveFailure)
            showListSaveFailure(*outcome.saveFailure);
        if (interactive && outcome.notAllAdded) {
            AlertRequest alert;
            alert.messageText = tr("Some files could not be added.");
            alert.informativeText = tr(
                "You cannot add files that are located in folders that are already in the list. This would "
                "compromise the \"Process subfolders and their contents\" feature.");
            alert.buttons = {tr("OK")};
            m_prompter.runAlert(alert);
        }
        if (interactive && outcome.readOnlyRefused) {
            AlertRequest alert;
            alert.messageText = tr("Some files could not be added because they are on a read-only volume.");
            alert.informativeText =
                tr("Some of the files you tried to add are on read-only volumes and can thus "
                   "not be renamed.");
            alert.buttons = {tr("OK")};
            m_prompter.runAlert(alert);
        }
        if (interactive && outcome.missing) {
            AlertRequest alert;
            alert.messageText = tr("Some files could not be added because they no longer exist.");
            alert.informativeText =
                tr("They may have been moved, renamed or deleted since they were chosen.");
            alert.buttons = {tr("OK")};
            m_prompter.runAlert(alert);
        }
        if (longChange)
            previewAfterLongChange();
        else
            m_main.initiateDelayedPreviewUpdate();
    };

    const bool allowReadOnly = m_main.globalSettings().settings().shouldAllowFilesOnReadOnlyVolumes();
    if (paths.size() <= kPathsAddedAtOnce) {
        finish(addPathsToList(paths, allowReadOnly), false);
        return;
    }
    changeListOnWorker([paths, allowReadOnly, finish]() -> std::function<void()> {
        return [finish, outcome = addPathsToList(paths, allowReadOnly)] { finish(outcome, true); };
    });
}

void FileListController::previewAfterLongChange()
{
    if (m_main.isAddingFiles())
        m_main.initiateDelayedPreviewUpdate();
    else
        m_main.updatePreview();
}

void FileListController::changeListOnWorker(std::function<std::function<void()>()> change)
{
    // The list counts as changing until the worker's answer arrives, or until the request is dropped
    // unrun (the engine is shutting down or no thread could be started).
    ++m_listsBeingAdded;
    struct Answer {
        QPointer<FileListController> list;
        bool delivered = false;
        void deliver(std::function<void()> then)
        {
            delivered = true;
            postToMainThread([list = list, then = std::move(then)] {
                if (!list)
                    return;
                --list->m_listsBeingAdded;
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
    answer->list = this;
    m_main.engine().processListChange([answer = std::move(answer), change = std::move(change)](
                                          StoreContext&) { answer->deliver(change()); });
}

void FileListController::showListSaveFailure(const Error& error)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Critical;
    alert.messageText = tr("The list of files could not be saved.");
    alert.informativeText = displayedMessage(error.describe());
    m_prompter.runAlert(alert);
}

void FileListController::showSubfoldersSetting()
{
    m_window.subfoldersCheckbox->setChecked(m_main.globalSettings().settings().shouldProcessSubfolders());
}

void FileListController::showFileDialog()
{
    OpenPanelRequest request;
    request.canChooseFiles = true;
    request.allowsMultipleSelection = true;
    request.message = tr("Add Files");
    runAddPanel(request);
}

void FileListController::showFolderDialog()
{
    OpenPanelRequest request;
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.message = tr("Add Folder");
    runAddPanel(request);
}

void FileListController::runAddPanel(OpenPanelRequest request)
{
    request.directory = m_main.globalSettings().settings().lastAddDirectory();
    if (auto chosen = m_prompter.runOpenPanel(request)) {
        m_main.addFilePaths(*chosen, true, false);
        if (!chosen->isEmpty())
            m_main.globalSettings().setLastAddDirectory(QFileInfo(chosen->first()).absolutePath());
    }
    m_main.initiateDelayedPreviewUpdate();
}

void FileListController::removeFile()
{
    const auto spans = m_main.selectedPreviewSpans();
    qsizetype count = 0;
    for (const auto& [first, last] : spans)
        count += last - first + 1;
    if (count <= kPathsAddedAtOnce) {
        removeRows(m_main.selectedPreviewRows());
        return;
    }
    // Many rows: the worker lists their ids from the table's ids as they are now, so the main thread
    // neither lists a million rows nor fills memory for them.
    removeRecordsOnWorker([ids = m_window.nodeController().sharedIds(), spans] {
        std::vector<qint64> selected;
        for (const auto& [first, last] : spans) {
            for (size_t row = size_t(first); row <= size_t(last) && row < ids->size(); ++row) {
                if (const qint64 id = (*ids)[row])
                    selected.push_back(id);
            }
        }
        return selected;
    });
}

void FileListController::removeRows(const QList<int>& rows)
{
    // Items read from inside an added folder are not items of the list: removing them does nothing.
    const PreviewTableArrayController& nodes = m_window.nodeController();
    if (rows.size() <= kPathsAddedAtOnce) {
        QStringList paths;
        for (int row : rows) {
            if (const PreviewRow* found = nodes.rowAt(row); found && found->root)
                paths.append(found->fullPath);
        }
        SourceItemManager::removeItems(paths);
        m_main.initiateDelayedPreviewUpdate();
        return;
    }
    // Many rows: their paths are read and removed on a worker.
    std::vector<qint64> ids;
    ids.reserve(size_t(rows.size()));
    for (int row : rows) {
        if (const qint64 id = nodes.idAt(row))
            ids.push_back(id);
    }
    removeRecordsOnWorker([ids = std::move(ids)]() mutable { return std::move(ids); });
}

void FileListController::removeRecordsOnWorker(std::function<std::vector<qint64>()> listIds)
{
    changeListOnWorker([this, listIds = std::move(listIds)]() -> std::function<void()> {
        const std::vector<qint64> ids = listIds();
        // Only the items the user added are items of the list; the others go with them.
        // Only the paths are read, a batch of records at a time: a whole list of records loaded at once
        // would take long and hold much.
        constexpr size_t kBatch = 4096;
        const quint64 allButPathAndRoot = ~((quint64(1) << NodeAttr::fullPath) | (quint64(1) << NodeAttr::root));
        StoreContext& context = *StoreContext::current();
        // With nothing unsaved, straight from the saved records, without a record object each.
        const bool saved = !context.hasChanges();
        QStringList paths;
        paths.reserve(qsizetype(ids.size()));
        for (size_t first = 0; first < ids.size(); first += kBatch) {
            const size_t count = std::min(ids.size() - first, kBatch);
            if (saved) {
                (void)readSavedRecords(context, Entity::File, std::span(ids).subspan(first, count),
                                       [&paths](qint64, const FieldSource& fields) {
                                           const FieldRef path = fields.field(NodeAttr::fullPath);
                                           if (fields.field(NodeAttr::root).integer != 0 &&
                                               path.kind == FieldRef::Kind::Text)
                                               paths.append(*path.text);
                                       });
                continue;
            }
            const std::vector<qint64> batch(ids.begin() + qsizetype(first),
                                            ids.begin() + qsizetype(first + count));
            if (auto files = context.objectsWithIds<FileMO>(Entity::File, batch, allButPathAndRoot)) {
                for (const auto& file : files.value()) {
                    if (file->root())
                        paths.append(file->fullPath());
                }
            }
        }
        SourceItemManager::removeItems(paths);
        return [this] { previewAfterLongChange(); };
    });
}

void FileListController::clearRecords()
{
    StoreContext* context = m_main.managedObjectContext();
    if (!context)
        return;
    // Every record of the list goes; the engine's own record stays, as in a new store.
    context->reset();
    (void)context->deleteAll(FetchRequest(Entity::ProcessingError));
    (void)context->deleteAll(FetchRequest(Entity::Node));
    (void)context->deleteAll(FetchRequest(Entity::SourceItem));
    if (auto saved = context->save(); !saved)
        DebugLog("could not save: %@", saved.error().describe());
    SourceItemManager::resetCache();
}

void FileListController::readListAgain()
{
    // In the engine's order of work: a preview under way ends with the settings it began with, and
    // the next finds the items unread.
    changeListOnWorker([this]() -> std::function<void()> {
        if (StoreContext* context = SourceItemManager::managedObjectContextForCurrentThread()) {
            (void)context->deleteAll(FetchRequest(Entity::Node));
            if (auto saved = context->save(); !saved)
                DebugLog("could not save: %@", saved.error().describe());
        }
        SourceItemManager::resetCache();
        return [this] { m_main.initiateDelayedPreviewUpdate(); };
    });
}

void FileListController::createFileList()
{
    if (!m_main.validateActionList())
        return;
    SaveListWindowController sheet(&m_window);
    m_main.runModal(sheet);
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
    request.directory = m_main.globalSettings().settings().lastAddDirectory();
    if (auto path = m_prompter.runSavePanel(request))
        m_main.engine().processFileListPipeline(&m_main.progressInfo(), format, onlyAffected, *path);
}

void FileListController::showFileListSavingCompletionDialog(int format)
{
    using Notice = app::GenericDontShowAgainDialogController;
    CompositeRenameAction* list = m_main.compositeActionIfAny();
    Action* step = list ? &list->getCurrentAction() : nullptr;
    if (format == SaveListWindowController::NewNameFormat && !(step && step->requiresSorting())) {
        const std::optional<int> choice = Notice::runUnlessSuppressed(
            m_main.defaults(), Notice::kSimpleTemplateFileListInformation, kSimpleTemplateInformationShownKey,
            [this](const QString& name, bool* ticked) {
                Notice notice(name, &m_window);
                m_main.runModal(notice);
                *ticked = notice.showAgainCheckBoxState() == 1;
                return notice.choice();
            });
        if (choice == Notice::HelpChoice)
            HelpManager::showAnchor(u"SavingFileLists"_s);
        return;
    }
    AlertRequest alert;
    alert.messageText = tr("The file list was successfully saved.");
    alert.buttons = {tr("OK")};
    m_prompter.runAlert(alert);
}

} // namespace corvantis
