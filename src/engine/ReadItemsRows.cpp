// The rows the reading sends to the store: records made one at a time or many at once, the folders
// they hang under, and the rows sent but not yet saved.

#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/ReadItemsDetail.h"

#include "actions/ActionStrings.h"
#include "engine/AddFileSortingDataStage.h"
#include "core/CVTSFileManager.h"
#include "core/DebugLog.h"
#include "store/FileMO.h"
#include "engine/FilterManager.h"
#include "engine/ItemRenamer.h"
#include "core/QVStringUtilities.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "store/ObjectStore.h"
#include "store/SourceItem.h"
#include "store/StoreContext.h"
#include "platform/Log.h"
#include "platform/WorkerThreads.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

bool ReadItemsIntoDatabaseStage::createOneFileWithPath(const QString& path, bool root, bool folder,
                                                       FileIdentity identity,
                                                       const AddFileSortingDataStage::Look* looked)
{
    return insertRecord(path, reading::lastComponent(path), root, folder, identity, looked);
}

bool ReadItemsIntoDatabaseStage::insertRecord(const QString& path, const QString& fileSystemName, bool root,
                                              bool folder, FileIdentity identity,
                                              const AddFileSortingDataStage::Look* looked)
{
    if (m_appendsRows) {
        NewNodeRow row = reading::newFileRow(path, fileSystemName, root, folder, identity, looked,
                                             root ? AddFileSortingDataStage::Needs() : m_sortValueNeeds);
        const bool temporaryName = reading::isTemporaryName(row.name);
        return appendRecord(std::move(row), temporaryName);
    }
    StoreContext* store = context();
    if (!store)
        return false;
    updateCurrentActionDescription(m_processingFormat, path);

    m_file = store->insertFile();
    m_file->setManualOrder(s_manualOrderCounter.fetch_add(1));
    m_file->setFullPath(path);
    const QString name = QVStringUtilities::replaceColonWithForwardSlash(fileSystemName);
    noteTemporaryName(name);
    m_file->setName(name);
    m_file->setFinalName(name);
    m_file->setRoot(root);
    m_file->setTreatAsFolder(folder);
    if (identity.isKnown())
        m_file->setFileIdentity(identity.toText());
    // An added item gets every value, as the sorting stage gives a record it finds without them.
    if (looked)
        AddFileSortingDataStage::storeSortingValues(
            *m_file, path, *looked, root ? AddFileSortingDataStage::Needs() : m_sortValueNeeds);

    // Items come folder by folder: the folder's node is looked up when the folder changes.
    const QStringView folderPath =
        m_itemFolder.isEmpty() ? reading::containingFolderView(path) : QStringView(m_itemFolder);
    if (!m_lastParentFolder || folderPath != m_lastParentFolderPath) {
        QString parentPath = folderPath.toString();
        m_lastParentFolder = folderNodeFor(parentPath);
        m_lastParentFolderPath = std::move(parentPath);
    }
    m_file->setParent(m_lastParentFolder.get());

    return countRecordAndSaveWhenDue();
}

bool ReadItemsIntoDatabaseStage::countRecordAndSaveWhenDue()
{
    ++m_filesRead;
    if (m_filesRead % kSaveInterval != 0)
        return true;
    updateCurrentActionDescription(
        localizedFormat("%lu files read. Committing..", {QString::number(m_filesRead)}));
    // Only the file records are let go: the stage holds every source item anyway, and only it changes
    // them while it runs, so refaulting them would just read them all again. Rows made since the last
    // save follow the context's own changes into the store.
    if (m_appendsRows ? appendRowsToStore(true) : saveAndRefaultFiles())
        return true;
    logLine("could not save the items read so far");
    m_saveFailed = true;
    return false;
}

std::shared_ptr<Node> ReadItemsIntoDatabaseStage::folderNodeFor(const QString& folderPath)
{
    if (m_lastParentFolder && folderPath == m_lastParentFolderPath)
        return m_lastParentFolder;
    StoreContext& store = *context();
    auto found = store.fetch<Node>(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, folderPath)));
    if (found && found.value().size() == 1)
        return found.value().front();
    auto ghost = store.insertGhostNode();
    ghost->setFullPath(folderPath);
    ghost->setName(QVStringUtilities::replaceColonWithForwardSlash(reading::lastComponent(folderPath)));
    ghost->setTreatAsFolder(true);
    // The folder that holds an added item, reached as the user gave its path.
    if (const FileIdentity identity = reading::identityOfFolder(folderPath); identity.isKnown())
        ghost->setFileIdentity(identity.toText());
    return ghost;
}

bool ReadItemsIntoDatabaseStage::appendRecord(NewNodeRow&& row, bool temporaryName)
{
    StoreContext* store = context();
    if (!store)
        return false;
    updateCurrentActionDescription(m_processingFormat, row.fullPath);
    m_madeTemporaryName = m_madeTemporaryName || temporaryName;

    // The record's id first, then its folder's (a ghost's may follow), as when the record is inserted.
    row.id = store->store().nextObjectId(StoreTable::Node);
    row.entity = Entity::File;
    row.manualOrder = qint64(s_manualOrderCounter.fetch_add(1));
    // A batch's rows are moved once: the room of a batch, kept from one to the next, is made at once.
    if (m_rows.capacity() < size_t(kSaveInterval))
        m_rows.reserve(size_t(kSaveInterval) + 16);
    const size_t at = m_rows.size();
    m_rows.push_back(std::move(row));
    const QStringView folderPath = m_itemFolder.isEmpty() ? reading::containingFolderView(m_rows[at].fullPath)
                                                          : QStringView(m_itemFolder);
    if (m_lastParentId == 0 || folderPath != m_lastParentFolderPath) {
        QString parentPath = folderPath.toString();
        m_lastParentId = nodeIdFor(parentPath);
        m_lastParentFolderPath = std::move(parentPath);
    }
    m_rows[at].parent = m_lastParentId;

    return countRecordAndSaveWhenDue();
}

qint64 ReadItemsIntoDatabaseStage::nodeIdFor(const QString& folderPath)
{
    // The one record with the path, stored or among the rows made since; a ghost otherwise. The rows
    // sent last may be in the store already or not: each record counts once, by its id.
    StoreContext& store = *context();
    std::vector<qint64> ids;
    if (const auto looked = m_storedFolderIds.constFind(folderPath); looked != m_storedFolderIds.cend()) {
        ids = *looked;
    } else {
        finishAppending();
        if (const auto stored =
                store.fetchIds(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, folderPath))))
            ids.assign(stored.value().cbegin(), stored.value().cend());
    }
    for (int row : rowsWithPath(folderPath, false))
        ids.push_back(m_rows[size_t(row)].id);
    const std::vector<qint64> sent = sentRowsWithPath(folderPath);
    ids.insert(ids.end(), sent.cbegin(), sent.cend());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.size() == 1)
        return ids.front();
    NewNodeRow ghost;
    ghost.id = store.store().nextObjectId(StoreTable::Node);
    ghost.entity = Entity::GhostNode;
    ghost.fullPath = folderPath;
    ghost.pathKey = foldedPathHash(folderPath);
    ghost.name = QVStringUtilities::replaceColonWithForwardSlash(reading::lastComponent(folderPath));
    ghost.treatAsFolder = true;
    // The folder that holds an added item, reached as the user gave its path.
    reading::giveIdentity(ghost, reading::identityOfFolder(folderPath));
    m_rows.push_back(std::move(ghost));
    return m_rows.back().id;
}

namespace {

// The places in `rows` (each with a `pathKey` and a `fullPath`) with exactly this path that `accept`
// takes. The rows are indexed by path as far as `indexed` on the first ask after they grew.
template <class Row, class Accept>
std::vector<int> placesWithPath(const std::vector<Row>& rows, KeyIndex<int>& index, size_t& indexed,
                                const QString& path, const Accept& accept)
{
    std::vector<int> found;
    if (rows.empty())
        return found;
    for (; indexed < rows.size(); ++indexed)
        index.add(rows[indexed].pathKey, int(indexed));
    for (int place : index.rows(foldedPathHash(path))) {
        const Row& row = rows[size_t(place)];
        if (row.fullPath == path && accept(row))
            found.push_back(place);
    }
    return found;
}

} // namespace

std::vector<int> ReadItemsIntoDatabaseStage::rowsWithPath(const QString& path, bool filesOnly)
{
    // Only folders walked again and the folders of added items ask: the rows are indexed then.
    return placesWithPath(m_rows, m_rowsByPath, m_rowsIndexed, path, [filesOnly](const NewNodeRow& made) {
        return !filesOnly || made.entity == Entity::File;
    });
}

std::vector<qint64> ReadItemsIntoDatabaseStage::sentRowsWithPath(const QString& path)
{
    std::vector<qint64> found;
    for (const int place :
         placesWithPath(m_sentRows, m_sentByPath, m_sentIndexed, path, [](const SentRow&) { return true; }))
        found.push_back(m_sentRows[size_t(place)].id);
    return found;
}

bool ReadItemsIntoDatabaseStage::appendRowsToStore(bool saveFirst)
{
    // The rows sent before go first, then the context's own changes: the rows' folders may be among
    // them.
    finishAppending();
    m_storedFolderIds.clear();
    // The texts of the rows sent before are let go on the thread that appends the next ones.
    std::vector<SentRow> spent = std::move(m_sentRows);
    m_sentRows.clear();
    m_sentByPath.clear();
    m_sentIndexed = 0;
    if (saveFirst && !saveAndRefaultFiles()) {
        forgetRows();
        return false;
    }
    StoreContext* store = context();
    // Only added items still to come, or the rest of a large folder, gain from it: a walk asks the
    // store at every folder.
    const bool itemsFollow = m_givenItems && m_givenAt + 1 < m_givenItems->size();
    if (!saveFirst || m_rows.size() < 256 || !(itemsFollow || m_folderGoesOn)) {
        store->appendNewNodes(m_rows);
        // The items these rows were read from are marked read in the same step.
        writeSavedRecords(*store, StoreTable::SourceItem, m_itemWrites);
        forgetRows();
        return true;
    }
    // The rows go to the store on a pool thread while the next ones are made; the folders of
    // the items that come next are looked up first, as the store is without them, and the rows sent
    // are kept at hand for those look-ups. A walk looks its folders up in the store once the rows are
    // there, and needs neither.
    if (itemsFollow) {
        lookUpNextItemFolders();
        m_sentRows.reserve(m_rows.size());
        for (const NewNodeRow& row : m_rows)
            m_sentRows.push_back(
                {row.fullPath, row.id, row.pathKey != 0 ? row.pathKey : foldedPathHash(row.fullPath)});
    }
    if (!m_sending)
        m_sending = std::make_unique<Sending>();
    Sending* const sending = m_sending.get();
    // The rows' room goes back and forth between the two.
    std::swap(sending->rows, m_rows);
    std::swap(sending->itemWrites, m_itemWrites);
    forgetRows();
    auto append = [store, sending, spent = std::move(spent)]() mutable {
        store->appendNewNodes(sending->rows);
        // The items these rows were read from are marked read in the same step.
        writeSavedRecords(*store, StoreTable::SourceItem, sending->itemWrites);
        sending->rows.clear();
        sending->itemWrites.clear();
        std::vector<SentRow>().swap(spent);
    };
    m_appending = WorkerPool::shared().post(std::move(append));
    return true;
}

void ReadItemsIntoDatabaseStage::finishAppending()
{
    WorkerPool::wait(m_appending);
    m_appending.reset();
}

void ReadItemsIntoDatabaseStage::lookUpNextItemFolders()
{
    if (!m_givenItems)
        return;
    StoreContext& store = *context();
    // As many items as make the records up to the next save, when each makes one.
    const size_t end = std::min(m_givenItems->size(), m_givenAt + size_t(kSaveInterval));
    QStringView last;
    for (size_t i = m_givenAt; i < end; ++i) {
        const QString& path = (*m_givenItems)[i].path;
        const QStringView folder = reading::containingFolderView(path);
        if (path.isEmpty() || folder.isEmpty() || folder == last)
            continue;
        last = folder;
        const QString folderPath = folder.toString();
        if (m_storedFolderIds.contains(folderPath))
            continue;
        std::vector<qint64> ids;
        if (const auto stored =
                store.fetchIds(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, folderPath))))
            ids.assign(stored.value().cbegin(), stored.value().cend());
        else
            continue; // asked again when needed
        m_storedFolderIds.insert(folderPath, std::move(ids));
    }
}

void ReadItemsIntoDatabaseStage::forgetRows()
{
    m_rows.clear();
    m_itemWrites.clear();
    m_rowsByPath.clear();
    m_rowsIndexed = 0;
}

} // namespace corvantis
