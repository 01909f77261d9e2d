#include "engine/SourceItemManager.h"

#include "core/DebugLog.h"
#include "engine/RenameEngineUtilities.h"
#include "store/FileMO.h"
#include "store/SourceItem.h"
#include "store/StoreContext.h"
#include "metadata/MetadataStorage.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "store/Node.h"
#include "store/ObjectStore.h"
#include "store/SavedRecords.h"
#include "store/StoreTables.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

std::mutex g_presenterMutex;
SourceItemManager::ErrorPresenter g_presenter;

void present(const Error& error)
{
    SourceItemManager::ErrorPresenter presenter;
    {
        std::lock_guard lock(g_presenterMutex);
        presenter = g_presenter;
    }
    if (presenter)
        presenter(error);
}

// The presenter shows a window: a worker's failure is shown by the main thread, with the presenter set
// by then.
void presentFromAnyThread(const Error& error)
{
    if (isMainThread())
        present(error);
    else
        postToMainThread([error] { present(error); });
}

void saveOrPresent(StoreContext& context)
{
    auto saved = context.save();
    if (saved)
        return;
    logLine("could not save: %@", saved.error().describe());
    presentFromAnyThread(saved.error());
}

std::optional<struct ::stat> statFollowingLinks(const QString& path)
{
    struct ::stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

bool sourceItemExists(StoreContext& context, const Predicate& predicate)
{
    auto found = context.count(FetchRequest(Entity::SourceItem, predicate));
    return found && found.value() > 0;
}

// An item that was never read itself (an invisible folder): what was read from inside it hangs below
// a ghost node of its path.
void removeRecordsAtOrBelow(StoreContext& context, const QString& path)
{
    const Predicate atOrBelow =
        Predicate::equal(u"fullPath"_s, path) || Predicate::beginsWith(u"fullPath"_s, path + u'/');
    if (auto removed = context.deleteAll(FetchRequest(Entity::Node, atOrBelow)); !removed)
        logLine("could not remove the records below %@: %@", path, removed.error().describe());
}

// The path itself and every folder above it, "/" included.
QStringList pathAndItsFolders(const QString& path)
{
    QStringList paths{path};
    QString folder = path;
    while (folder.size() > 1) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        if (slash < 0)
            break;
        folder = slash == 0 ? u"/"_s : folder.left(slash);
        paths.append(folder);
    }
    return paths;
}

// The first file record read from a path, and its folder's node (none when it has none).
struct FileOfPath {
    qint64 id = 0;
    qint64 parent = 0;
    bool parentIsNode = false;
};

// Deletes what was read from each of the paths whose item of the list is in `listed` (taken out as
// it goes): the file record, or its folder's node when the file is all it holds (`childCounts`, by
// node, follows); everything at or below a path that has no file record.
void deleteWhatWasRead(StoreContext& context, const QStringList& paths, QSet<QString>& listed,
                       const QHash<QString, FileOfPath>& files, QHash<qint64, qint64>& childCounts)
{
    std::vector<qint64> nodesGone;
    QStringList unread;
    for (const QString& path : paths) {
        if (!listed.remove(path)) {
            logLine("could not find the source item!!");
            continue;
        }
        const auto file = files.constFind(path);
        if (file == files.cend()) {
            unread.append(path);
            continue;
        }
        if (file->parentIsNode && childCounts.value(file->parent) == 1) {
            nodesGone.push_back(file->parent);
        } else {
            nodesGone.push_back(file->id);
            if (file->parentIsNode)
                --childCounts[file->parent];
        }
    }
    context.deleteRecords(StoreTable::Node, nodesGone);
    for (const QString& path : std::as_const(unread))
        removeRecordsAtOrBelow(context, path);
}

// What `removeItems` does, read from the saved records without a record object each: for a context
// with nothing unsaved (NO otherwise, with nothing done). Deletes and leaves the save to the caller.
bool removeSavedItems(StoreContext& context, const QStringList& paths)
{
    if (context.hasChanges())
        return false;
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    // The items of the list with those paths, each path once.
    auto itemIds = context.fetchIds(FetchRequest(Entity::SourceItem));
    if (!itemIds)
        return false;
    std::vector<qint64> itemsGone;
    QSet<QString> listed;
    // Sized ahead: a long list's tables are not grown (and held twice) step by step.
    listed.reserve(wanted.size());
    const auto read = readSavedRecordsInShares(
        context, Entity::SourceItem, itemIds.value(), [&](qint64 id, const FieldSource& fields) {
            const QString path = fields.field(SourceItemAttr::path).textValue();
            // The sets keep the texts of the given paths: a long list is not held a second time.
            if (const auto given = wanted.constFind(path); given != wanted.cend() && !listed.contains(path)) {
                itemsGone.push_back(id);
                listed.insert(*given);
            }
        });
    if (!read)
        return false;
    std::vector<qint64>().swap(itemIds.value());
    // How many records each node holds, and the first file record of each path.
    QHash<qint64, qint64> childCounts;
    {
        auto nodeIds = context.fetchIds(FetchRequest(Entity::Node));
        if (!nodeIds || !readSavedRecordsInShares(
                            context, Entity::Node, nodeIds.value(), [&](qint64, const FieldSource& fields) {
                                if (const qint64 parent = fields.field(NodeAttr::parent).integerValue())
                                    ++childCounts[parent];
                            }))
            return false;
    }
    QHash<QString, FileOfPath> files;
    files.reserve(listed.size());
    {
        auto fileIds = context.fetchIds(FetchRequest(Entity::File));
        if (!fileIds ||
            !readSavedRecordsInShares(
                context, Entity::File, fileIds.value(), [&](qint64 id, const FieldSource& fields) {
                    const FieldRef path = fields.field(NodeAttr::fullPath);
                    if (path.kind != FieldRef::Kind::Text)
                        return;
                    const auto given = wanted.constFind(*path.text);
                    if (given == wanted.cend() || files.contains(*given))
                        return;
                    files.insert(*given, {id, fields.field(NodeAttr::parent).integerValue(), false});
                }))
            return false;
    }
    // Which of the files' folders are nodes.
    std::vector<qint64> parents;
    parents.reserve(size_t(files.size()));
    for (const FileOfPath& file : std::as_const(files)) {
        if (file.parent != 0)
            parents.push_back(file.parent);
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    QSet<qint64> parentNodes;
    if (!readSavedRecordsInShares(context, Entity::Node, parents,
                                  [&](qint64 id, const FieldSource&) { parentNodes.insert(id); }))
        return false;
    for (FileOfPath& file : files)
        file.parentIsNode = file.parent != 0 && parentNodes.contains(file.parent);
    context.deleteRecords(StoreTable::SourceItem, itemsGone);
    deleteWhatWasRead(context, paths, listed, files, childCounts);
    return true;
}

} // namespace

void SourceItemManager::setErrorPresenter(ErrorPresenter presenter)
{
    std::lock_guard lock(g_presenterMutex);
    g_presenter = std::move(presenter);
}

StoreContext* SourceItemManager::managedObjectContextForCurrentThread()
{
    return StoreContext::current();
}

QStringList SourceItemManager::pathArray()
{
    QStringList paths;
    StoreContext* context = managedObjectContextForCurrentThread();
    if (!context)
        return paths;
    auto items = context->fetch<SourceItem>(FetchRequest(Entity::SourceItem));
    if (!items)
        return paths;
    for (const auto& item : items.value())
        paths.append(item->path());
    return paths;
}

bool SourceItemManager::isEmpty()
{
    StoreContext* context = managedObjectContextForCurrentThread();
    if (!context)
        return true;
    return !sourceItemExists(*context, Predicate());
}

bool SourceItemManager::checkPathValidity(const QString& path)
{
    StoreContext* context = managedObjectContextForCurrentThread();
    if (!context)
        return false;
    Predicate anyOfThem = Predicate::falsePredicate();
    for (const QString& candidate : pathAndItsFolders(path))
        anyOfThem = anyOfThem || Predicate::equal(u"path"_s, candidate);
    return !sourceItemExists(*context, anyOfThem);
}

bool SourceItemManager::isRootFolder(const QString& path)
{
    if (path == u"/"_s)
        return true;
    const auto info = statFollowingLinks(path);
    const auto root = statFollowingLinks(u"/"_s);
    return info && root && info->st_dev == root->st_dev && info->st_ino == root->st_ino;
}

// --- Batches

SourceItemBatch::SourceItemBatch()
    : m_context(SourceItemManager::managedObjectContextForCurrentThread())
{
    m_root = lookAt(u"/"_s);
    if (!m_context)
        return;
    auto read = m_context->fetchTexts(FetchRequest(Entity::SourceItem), {u"path"_s},
                                      [this](const QStringList& values) { noteListed(values.first()); });
    if (!read)
        logLine("could not read the list: %@", read.error().describe());
    m_firstAdded = m_paths.size();
}

SourceItemBatch::~SourceItemBatch() = default;

void SourceItemBatch::reserve(qsizetype count)
{
    m_paths.reserve(size_t(count));
}

void SourceItemBatch::noteListed(const QString& path)
{
    m_paths.insert(path, pathKey(path));
    noteHolders(path);
}

void SourceItemBatch::noteHolders(const QString& path)
{
    // Paths come mostly folder by folder: the folders above the last one's are noted already.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return;
    const QStringView folder = slash == 0 ? QStringView(u"/") : QStringView(path).left(slash);
    if (!m_lastHolder.isNull() && folder == m_lastHolder)
        return;
    m_lastHolder = folder.toString();
    QString above = m_lastHolder;
    for (;;) {
        if (m_holders.contains(above))
            break;
        m_holders.insert(above);
        const qsizetype at = above.lastIndexOf(u'/');
        if (at < 0 || above.size() == 1)
            break;
        above = at == 0 ? u"/"_s : above.left(at);
    }
}

bool SourceItemBatch::checkPathValidity(const QString& path) const
{
    if (!m_context)
        return false;
    for (const QString& candidate : pathAndItsFolders(path)) {
        if (m_paths.contains(candidate, pathKey(candidate)))
            return false;
    }
    return true;
}

std::optional<SourceItemBatch::Look> SourceItemBatch::lookAt(const QString& path)
{
    const auto info = statFollowingLinks(path);
    if (!info)
        return std::nullopt;
    return Look{quint64(info->st_dev), quint64(info->st_ino), S_ISDIR(info->st_mode)};
}

SourceItemBatch::Found SourceItemBatch::found(const std::optional<Look>& look, const std::optional<Look>& root)
{
    if (!look)
        return Found::Nothing;
    if (root && root->device == look->device && root->inode == look->inode)
        return Found::Root;
    return look->directory ? Found::Folder : Found::Other;
}

quint64 SourceItemBatch::pathKey(const QString& path)
{
    // The store's key: the batch hands its keys over with the paths it saves.
    return StoreContext::sourcePathKey(path);
}

namespace {

// Where the name starts in an encoded path, for a look relative to its folder; 0 for a path in "/"
// or ending in "/", and for one too long to be looked at whole (which the plain look refuses).
qsizetype nameStartOf(const QByteArray& encoded)
{
    const qsizetype slash = encoded.lastIndexOf('/');
    if (slash <= 0 || slash + 1 == encoded.size() || encoded.size() >= PATH_MAX)
        return 0;
    return slash + 1;
}

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

// A folder's plain files (no links, no folders), by name, as far as its listing was read.
struct PlainFiles {
    quint64 device = 0;
    std::unordered_map<std::string, quint64, NameHash, std::equal_to<>> inodes;
};

// The plain files of the folder among its first `most` entries; none when it cannot be listed.
std::optional<PlainFiles> plainFilesIn(const QByteArray& folder, size_t most)
{
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    struct ::stat info {};
    DIR* listing = ::fstat(descriptor, &info) == 0 ? ::fdopendir(descriptor) : nullptr;
    if (!listing) {
        ::close(descriptor);
        return std::nullopt;
    }
    PlainFiles files;
    files.device = quint64(info.st_dev);
    files.inodes.reserve(most);
    for (size_t seen = 0; seen < most; ++seen) {
        const struct ::dirent* entry = ::readdir(listing);
        if (!entry)
            break;
        if (entry->d_type == DT_REG)
            files.inodes.emplace(entry->d_name, quint64(entry->d_ino));
    }
    ::closedir(listing);
    return files;
}

} // namespace

SourceItemBatch::Looker::~Looker()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

std::optional<SourceItemBatch::Look> SourceItemBatch::Looker::lookAt(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return lookAtEncoded(path, QFile::encodeName(path));
}

bool SourceItemBatch::Looker::openFolderOf(const QByteArray& encoded)
{
    const QByteArrayView folder(encoded.constData(), encoded.lastIndexOf('/'));
    if (m_folder.isNull() || folder != QByteArrayView(m_folder)) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_folder = folder.toByteArray();
        m_descriptor = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    return m_descriptor >= 0;
}

std::optional<SourceItemBatch::Look> SourceItemBatch::Looker::lookAtEncoded(const QString& path,
                                                                           const QByteArray& encoded)
{
    const qsizetype name = nameStartOf(encoded);
    // A folder that cannot be opened so is left to the plain look, to answer as it does.
    if (name == 0 || !openFolderOf(encoded))
        return SourceItemBatch::lookAt(path);
    struct ::stat info {};
    if (::fstatat(m_descriptor, encoded.constData() + name, &info, 0) != 0)
        return std::nullopt;
    return Look{quint64(info.st_dev), quint64(info.st_ino), S_ISDIR(info.st_mode)};
}

void SourceItemBatch::Looker::lookAt(std::span<const QString* const> paths, std::optional<Look>* looks)
{
    // Fewer paths of a folder than this in a row are looked at one by one.
    constexpr size_t kListedRun = 8;
    std::vector<QByteArray> encoded;
    encoded.reserve(paths.size());
    for (const QString* path : paths)
        encoded.push_back(QFile::encodeName(*path));
    const auto folderOf = [&](size_t index) {
        const QByteArray& bytes = encoded[index];
        return QByteArrayView(bytes.constData(), std::max<qsizetype>(bytes.lastIndexOf('/'), 0));
    };
    for (size_t first = 0; first < paths.size();) {
        size_t end = first + 1;
        while (end < paths.size() && folderOf(end) == folderOf(first))
            ++end;
        // The first look says whether the folder may be searched, which its listing does not.
        looks[first] = paths[first]->isEmpty() ? std::nullopt : lookAtEncoded(*paths[first], encoded[first]);
        std::optional<PlainFiles> files;
        if (end - first >= kListedRun && looks[first] && nameStartOf(encoded[first]) != 0)
            files = plainFilesIn(m_folder, 4 * (end - first) + 64);
        for (size_t index = first + 1; index < end; ++index) {
            const QByteArray& bytes = encoded[index];
            const qsizetype name = nameStartOf(bytes);
            if (files && name != 0) {
                // A plain file is no link to follow: it is what a look at it would find.
                const auto found = files->inodes.find(std::string_view(bytes.constData() + name));
                if (found != files->inodes.end()) {
                    looks[index] = Look{files->device, found->second, false};
                    continue;
                }
            }
            looks[index] = paths[index]->isEmpty() ? std::nullopt : lookAtEncoded(*paths[index], bytes);
        }
        first = end;
    }
}

bool SourceItemBatch::addSourceItem(const QString& path)
{
    return addSourceItem(path, found(lookAt(path), m_root), pathKey(path));
}

bool SourceItemBatch::addSourceItem(const QString& path, Found found, quint64 key)
{
    if (!m_context || found == Found::Nothing || found == Found::Root || path == u"/"_s)
        return false;
    // A folder cannot be added over items already added from inside it.
    if (found == Found::Folder && m_holders.contains(path))
        return false;
    // One look-up in the list both checks the path and notes it.
    if (!m_paths.insert(path, key))
        return false;
    noteHolders(path);
    return true;
}

Result<void> SourceItemBatch::save()
{
    if (!m_context)
        return {};
    // With nothing else unsaved, the new items go straight to the store, without a record object
    // each; otherwise (or when that is refused) they are saved as records of the context.
    // The store takes the paths over: neither it nor the batch's end touches each path's text again.
    const std::span<QString> added = m_paths.valuesToTakeOver().subspan(m_firstAdded);
    const std::span<const quint64> keys = m_paths.keys().subspan(m_firstAdded);
    m_firstAdded = m_paths.size();
    if (!added.empty() && !m_context->hasChanges() && m_context->appendNewSourceItems(added, keys)) {
        m_paths.clear();
        m_firstAdded = 0;
        return {};
    }
    for (const QString& path : added)
        m_context->insertSourceItem()->setPath(path);
    auto saved = m_context->save();
    if (!saved)
        logLine("could not save: %@", saved.error().describe());
    return saved;
}

bool SourceItemManager::addSourceItem(const QString& path)
{
    DebugLog("addSourceItem: %@", path);
    StoreContext* context = managedObjectContextForCurrentThread();
    const auto info = statFollowingLinks(path);
    if (!context || !info || isRootFolder(path))
        return false;
    if (sourceItemExists(*context, Predicate::equal(u"path"_s, path)))
        return false;
    // A folder cannot be added over items already added from inside it.
    if (S_ISDIR(info->st_mode) && sourceItemExists(*context, Predicate::beginsWith(u"path"_s, path + u'/')))
        return false;
    auto item = context->insertSourceItem();
    item->setPath(path);
    saveOrPresent(*context);
    return true;
}

int SourceItemManager::addSourceItems(const QStringList& paths)
{
    SourceItemBatch batch;
    int refused = 0;
    for (const QString& path : paths) {
        if (!batch.addSourceItem(path))
            ++refused;
    }
    if (auto saved = batch.save(); !saved)
        presentFromAnyThread(saved.error());
    return refused;
}

void SourceItemManager::removeItem(const QString& path)
{
    DebugLog("removeItem: %@", path);
    StoreContext* context = managedObjectContextForCurrentThread();
    if (!context)
        return;
    auto items =
        context->fetch<SourceItem>(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, path)));
    if (!items || items.value().empty()) {
        logLine("could not find the source item!!");
        return;
    }
    context->deleteObject(*items.value().front());

    auto files =
        context->fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, path), {}, 1));
    if (files && !files.value().empty()) {
        const auto& file = files.value().front();
        auto parent = file->parent();
        auto siblings = parent ? parent->childCount() : Result<qint64>(qint64(0));
        if (parent && siblings && siblings.value() == 1)
            context->deleteObject(*parent);
        else
            context->deleteObject(*file);
    } else {
        removeRecordsAtOrBelow(*context, path);
    }
    saveOrPresent(*context);
}

void SourceItemManager::removeItems(const QStringList& paths)
{
    if (paths.size() <= 1) {
        for (const QString& path : paths)
            removeItem(path);
        return;
    }
    StoreContext* context = managedObjectContextForCurrentThread();
    if (!context)
        return;
    if (removeSavedItems(*context, paths)) {
        saveOrPresent(*context);
        return;
    }
    // One read of the list and of the records, the deletions, one save: what `removeItem` does for
    // each path, without a query per path.
    auto items = context->fetch<SourceItem>(FetchRequest(Entity::SourceItem));
    // Of the records only what the removal reads is loaded: a long list has many.
    const quint64 notRead = ~((quint64(1) << NodeAttr::fullPath) | (quint64(1) << NodeAttr::parent));
    auto nodeIds = context->fetchIds(FetchRequest(Entity::Node));
    auto nodes = nodeIds ? context->objectsWithIds<Node>(Entity::Node, nodeIds.value(), notRead)
                         : Result<std::vector<std::shared_ptr<Node>>>(nodeIds.error());
    if (!items || !nodes) {
        logLine("could not read the list: %@", (items ? nodes.error() : items.error()).describe());
        return;
    }
    const QSet<QString> wanted(paths.cbegin(), paths.cend());
    QSet<QString> listed;
    for (const auto& item : items.value()) {
        if (wanted.contains(item->path()) && !listed.contains(item->path())) {
            context->deleteObject(*item);
            listed.insert(item->path());
        }
    }
    QSet<qint64> nodeIdSet;
    QHash<qint64, qint64> childCounts;
    QHash<QString, FileOfPath> files;
    for (const auto& node : nodes.value()) {
        nodeIdSet.insert(node->objectId());
        if (const qint64 parent = node->parentId())
            ++childCounts[parent];
        if (node->entity() == Entity::File) {
            const QString path = node->fullPath();
            if (wanted.contains(path) && !files.contains(path))
                files.insert(path, {node->objectId(), node->parentId(), false});
        }
    }
    for (FileOfPath& file : files)
        file.parentIsNode = file.parent != 0 && nodeIdSet.contains(file.parent);
    deleteWhatWasRead(*context, paths, listed, files, childCounts);
    saveOrPresent(*context);
}

bool SourceItemManager::change(const QString& oldPath, const QString& newPath)
{
    DebugLog("change: %@ to: %@", oldPath, newPath);
    removeItem(oldPath);
    (void)addSourceItem(newPath);
    return true;
}

void SourceItemManager::resetCache()
{
    StoreContext* context = managedObjectContextForCurrentThread();
    if (context) {
        const FetchRequest all(Entity::SourceItem);
        (void)context->updateAll(all, u"readInRoot"_s, false);
        (void)context->updateAll(all, u"readInSubfolders"_s, false);
    }
    MetadataStorage::shared().clear();
    if (context)
        (void)context->save();
}

QString SourceItemManager::pathApartFromFolder(const TableData& data, int row)
{
    // A path the store works out follows its folder's; only one it keeps can lead elsewhere.
    if (data.hasDerivedPath(row) || data.field(row, NodeAttr::root).integerValue() == 0)
        return {};
    const FieldRef parent = data.field(row, NodeAttr::parent);
    const int folder = parent.kind == FieldRef::Kind::Integer ? data.rowOf(parent.integer) : -1;
    if (folder < 0)
        return {};
    QString path = data.field(row, NodeAttr::fullPath).textValue();
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView folderPath = slash <= 0 ? QStringView(u"/") : QStringView(path).left(slash);
    return folderPath == data.field(folder, NodeAttr::fullPath).textValue() ? QString() : path;
}

QHash<QString, QString> SourceItemManager::pathsThroughFolderNodes(StoreContext& context)
{
    QHash<QString, QString> paths;
    const EntityDescription& files = EntityDescription::of(Entity::File);
    std::shared_lock lock(context.store().lock());
    const TableData& data = context.store().table(files.table());
    for (int row = 0, rows = data.rowCount(); row < rows; ++row) {
        if (!data.isLive(row) || !files.includes(data.entityAt(row)))
            continue;
        QString path = pathApartFromFolder(data, row);
        if (path.isEmpty())
            continue;
        const QString folder =
            data.field(data.rowOf(data.field(row, NodeAttr::parent).integer), NodeAttr::fullPath).textValue();
        QString throughFolder = pathInFolder(folder, path.mid(path.lastIndexOf(u'/') + 1));
        paths.insert(std::move(path), std::move(throughFolder));
    }
    return paths;
}

} // namespace corvantis
