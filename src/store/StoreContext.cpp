/*
 * Gathers record changes against the shared ObjectStore and writes them in one step. Record
 * objects are registered in an identity map per table; their writes collect as pending values per
 * table and id, and deletions as roots. save takes the store's exclusive lock, extends node
 * deletions to every descendant, checks source-item paths, appends inserts, writes changed fields,
 * kills deleted rows and clears waits on them. It then detaches the deleted objects and forgets
 * all pending state. Faults read the pending record first and the store only under its shared
 * lock. Bulk appends and stamp clearing write the store directly under the exclusive lock.
 */
#include "store/StoreContext.h"

#include "store/EngineControl.h"
#include "store/FileMO.h"
#include "store/Node.h"
#include "store/ObjectStore.h"
#include "store/ProcessingError.h"
#include "store/SortedPositions.h"
#include "store/SourceItem.h"
#include "store/StoreContextDetail.h"
#include "store/StoreTables.h"
#include "platform/Log.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// One current context per thread. The destructor clears it when it still points at the context
// being destroyed.
thread_local StoreContext* t_currentContext = nullptr;

std::optional<qint64> integerIn(const StoredValue& value)
{
    // Only the qint64 alternative counts: NULL, text or a double give nullopt.
    if (const auto* integer = std::get_if<qint64>(&value))
        return *integer;
    return std::nullopt;
}

} // namespace

struct ManagedObjectDeleter {
    // Reaches the context's private unregister. An object already detached has no context and is
    // skipped.
    static void unregister(ManagedObject* object)
    {
        if (object->m_context)
            object->m_context->unregister(object);
    }
};

namespace {

// A record object made in one block with its count of owners; it leaves its context's identity map
// before anything of it is taken down.
template <class T> class Registered final : public T {
public:
    Registered(Entity entity, qint64 id, StoreContext* context)
        : T(entity, id, context)
    {
    }
    // Runs before T's destructor. unregister erases the map entry only if it still points at this
    // object, so a newer object for the same id keeps its entry.
    ~Registered() override { ManagedObjectDeleter::unregister(this); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
};

} // namespace

StoreContext::StoreContext(std::shared_ptr<ObjectStore> store)
    : m_store(std::move(store))
    , m_deletedClosure(kStoreTableCount)
{
}

StoreContext::~StoreContext()
{
    if (t_currentContext == this)
        t_currentContext = nullptr;
    // Detaches every object first, so objects that outlive the context no longer refer to it.
    reset();
}

StoreContext* StoreContext::current()
{
    return t_currentContext;
}

void StoreContext::setCurrent(StoreContext* context)
{
    t_currentContext = context;
}

// --- Unsaved records

int StoreContext::PendingRecords::slotOf(qint64 id) const
{
    // For example, with base 100 and an index of 50 slots, id 120 reads slot 20, while ids 99 and
    // 150 give -1.
    const qint64 at = id - m_idBase;
    return at >= 0 && at < qint64(m_entryOfId.size()) ? m_entryOfId[size_t(at)] : -1;
}

const StoreContext::Pending* StoreContext::PendingRecords::find(qint64 id) const
{
    const int slot = slotOf(id);
    return slot >= 0 ? &m_entries[size_t(slot)].second : nullptr;
}

StoreContext::Pending& StoreContext::PendingRecords::operator[](qint64 id)
{
    if (const int slot = slotOf(id); slot >= 0)
        return m_entries[size_t(slot)].second;
    // The index spans the ids of the unsaved records only: a thread's context that holds a batch at a
    // time keeps an index the size of a batch, wherever its ids lie.
    // With no entry, the index holds none and can be moved at no cost; it is moved only when the id
    // falls outside it, to its middle, so ids that come in no order do not make it grow again.
    if (m_entries.empty() && (id < m_idBase || id - m_idBase >= qint64(m_entryOfId.size())))
        m_idBase = std::max<qint64>(0, id - qint64(m_entryOfId.size() / 2));
    // For example, base 1000 with 64 slots and id 990 grows by min(1000, max(10, 32)) = 32,
    // leaving base 968.
    if (id < m_idBase) {
        // It never reaches below id 0, so it is never larger than the highest id asks for.
        const size_t grown =
            std::min(size_t(m_idBase), std::max(size_t(m_idBase - id), m_entryOfId.size() / 2));
        m_entryOfId.insert(m_entryOfId.begin(), grown, -1);
        m_idBase -= qint64(grown);
    }
    const auto at = size_t(id - m_idBase);
    // Grows to at least one and a half times its size, so appending ascending ids resizes only now
    // and then.
    if (at >= m_entryOfId.size())
        m_entryOfId.resize(std::max(at + 1, m_entryOfId.size() * 3 / 2), -1);
    // Entries stay in insertion order; an id below the last one marks them unsorted, and begin
    // sorts them later.
    if (!m_entries.empty() && id < m_entries.back().first)
        m_sorted = false;
    m_entryOfId[at] = int(m_entries.size());
    return m_entries.emplace_back(id, Pending()).second;
}

void StoreContext::PendingRecords::clear()
{
    // Resets only the slots in use, so clearing costs as much as the entry count, while the index
    // keeps its size and base.
    for (const Entry& entry : m_entries)
        m_entryOfId[size_t(entry.first - m_idBase)] = -1;
    m_entries.clear();
    m_sorted = true;
}

std::vector<StoreContext::PendingRecords::Entry>::const_iterator StoreContext::PendingRecords::begin() const
{
    // Sorting is lazy, and every slot is rewritten to its entry's new position. Iteration
    // therefore always yields ascending ids, which is the order save writes them in.
    if (!m_sorted) {
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.first < b.first; });
        for (size_t i = 0; i < m_entries.size(); ++i)
            m_entryOfId[size_t(m_entries[i].first - m_idBase)] = int(i);
        m_sorted = true;
    }
    return m_entries.cbegin();
}

// --- Record objects

std::shared_ptr<ManagedObject> StoreContext::registerNew(Entity entity, qint64 id, bool inserted)
{
    std::shared_ptr<ManagedObject> object;
    // GhostNode and Node share the Node class and table.
    switch (entity) {
    case Entity::File:
        object = std::make_shared<Registered<FileMO>>(entity, id, this);
        break;
    case Entity::GhostNode:
    case Entity::Node:
        object = std::make_shared<Registered<Node>>(entity, id, this);
        break;
    case Entity::SourceItem:
        object = std::make_shared<Registered<SourceItem>>(entity, id, this);
        break;
    case Entity::EngineControl:
        object = std::make_shared<Registered<EngineControl>>(entity, id, this);
        break;
    case Entity::ProcessingError:
        object = std::make_shared<Registered<ProcessingError>>(entity, id, this);
        break;
    }
    ManagedObject* raw = object.get();
    const StoreTable table = raw->entityDescription().table();
    // The map holds raw pointers without owning them; the Registered destructor removes the entry.
    m_objects[size_t(table)].insert(id, raw);
    // A new record gets fresh values and a pending entry marked inserted, so save appends it as a
    // row. Any other object starts with no values until fulfillFault gives it some.
    if (inserted) {
        raw->m_values = std::make_shared<RecordValues>(raw->entityDescription().tableDescription());
        // Room for what a new file gets when it is read, so it does not grow value by value.
        raw->m_values->reserve(entity == Entity::File ? 16 : 4);
        Pending& pending = m_pending[size_t(table)][id];
        pending.values = raw->m_values;
        pending.entity = entity;
        pending.inserted = true;
    }
    return object;
}

void StoreContext::unregister(ManagedObject* object)
{
    auto& objects = m_objects[size_t(object->entityDescription().table())];
    const auto found = objects.constFind(object->m_id);
    // Erases only when the entry is this very object, so a later object registered for the same id
    // is left in place.
    if (found != objects.cend() && found.value() == object)
        objects.erase(found);
}

void StoreContext::detach(ManagedObject* object)
{
    // The object keeps working without this context, but no later call reaches back into it.
    object->m_context = nullptr;
    object->m_values.reset();
}

std::shared_ptr<ManagedObject> StoreContext::insert(Entity entity)
{
    // Entity::Node gets no object here; a GhostNode, stored in the same table, does.
    if (entity == Entity::Node)
        return nullptr;
    const StoreTable table = EntityDescription::of(entity).table();
    // The id comes from the store's counter for the table, so it is unique across contexts sharing
    // the store.
    return registerNew(entity, m_store->nextObjectId(table), true);
}

std::shared_ptr<FileMO> StoreContext::insertFile()
{
    return std::static_pointer_cast<FileMO>(insert(Entity::File));
}

std::shared_ptr<Node> StoreContext::insertGhostNode()
{
    auto node = std::static_pointer_cast<Node>(insert(Entity::GhostNode));
    // Written right after the insert, so the value joins the new record's pending entry.
    node->setTreatAsFolder(true);
    return node;
}

std::shared_ptr<SourceItem> StoreContext::insertSourceItem()
{
    return std::static_pointer_cast<SourceItem>(insert(Entity::SourceItem));
}

std::shared_ptr<EngineControl> StoreContext::insertEngineControl()
{
    return std::static_pointer_cast<EngineControl>(insert(Entity::EngineControl));
}

std::shared_ptr<ProcessingError> StoreContext::insertProcessingError()
{
    return std::static_pointer_cast<ProcessingError>(insert(Entity::ProcessingError));
}

void StoreContext::noteChanged(ManagedObject& object, int index)
{
    Pending& pending = m_pending[size_t(object.entityDescription().table())][object.m_id];
    // On a record's first change, the pending entry shares the object's values.
    if (!pending.values) {
        pending.values = object.m_values;
        pending.entity = object.entity();
    } else if (pending.values != object.m_values) {
        pending.values->set(size_t(index), (*object.m_values)[size_t(index)]);
        object.m_values = pending.values;
    }
    // "Fresh" means a saved record that had no unsaved change before this write.
    const bool fresh = pending.dirty == 0 && !pending.inserted;
    // One bit per attribute index, so an index must be below 64. Index 3, for example, sets
    // 0b1000.
    pending.dirty |= quint64(1) << index;
    if (object.entityDescription().table() != StoreTable::Node)
        return;
    // The blocker index is filled at once, because waitingForLocked looks records up through it.
    if (index == NodeAttr::cannotBeRenamedBefore) {
        if (const auto blocker = integerIn((*pending.values)[size_t(index)]))
            m_pendingByBlocker.add(quint64(*blocker), object.m_id);
    }
    // A record that just became unsaved is found through its path and parent, a later write of either
    // through the new value. The values are indexed when a query first needs them: passes that
    // change every record seldom look one up by path or parent.
    const int written = (fresh || index == NodeAttr::fullPath ? kIndexPath : 0) |
                        (fresh || index == NodeAttr::parent ? kIndexParent : 0);
    if (written)
        m_unindexedNodes.emplace_back(object.m_id, written);
}

void StoreContext::indexUnsavedNodes()
{
    const auto& pending = m_pending[size_t(StoreTable::Node)];
    for (const auto& [id, written] : m_unindexedNodes) {
        const Pending* record = pending.find(id);
        // Entries whose record has left the pending set since it was queued are skipped.
        if (!record)
            continue;
        // Values not yet loaded are filled from the store first, since the path or parent may
        // never have been read.
        fillNotLoadedLocked(StoreTable::Node, id, *record->values);
        const RecordValues& values = *record->values;
        if (written & kIndexPath) {
            if (const auto* path = std::get_if<QString>(&values[NodeAttr::fullPath]))
                m_pendingByPath.add(foldedPathHash(*path), id);
        }
        if (written & kIndexParent) {
            if (const auto* parent = std::get_if<qint64>(&values[NodeAttr::parent]))
                m_pendingByParent.add(quint64(*parent), id);
        }
    }
    m_unindexedNodes.clear();
}

bool StoreContext::hasPendingChanges(const ManagedObject& object) const
{
    return m_pending[size_t(object.entityDescription().table())].contains(object.m_id);
}

void StoreContext::deleteRecord(StoreTable table, qint64 id)
{
    // Only roots are kept here; duplicates are allowed and are dropped when deletedRecordsLocked
    // sorts and de-duplicates the closure.
    m_deletedRoots[size_t(table)].push_back(id);
    if (ManagedObject* known = m_objects[size_t(table)].value(id))
        known->m_deleted = true;
}

void StoreContext::deleteObject(ManagedObject& object)
{
    // Objects of another context, or ones already deleted, are left alone.
    if (object.m_context != this || object.m_deleted)
        return;
    deleteRecord(object.entityDescription().table(), object.m_id);
}

void StoreContext::deleteRecords(StoreTable table, const std::vector<qint64>& ids)
{
    for (const qint64 id : ids)
        deleteRecord(table, id);
}

void StoreContext::fulfillFault(ManagedObject& object)
{
    const StoreTable table = object.entityDescription().table();
    const auto& pending = m_pending[size_t(table)];
    // Unsaved values take precedence over the store, so a record reads back what this context
    // wrote.
    if (const Pending* found = pending.find(object.m_id)) {
        object.m_values = found->values;
        return;
    }
    std::shared_lock lock(m_store->lock());
    const TableData& data = m_store->table(table);
    const int row = data.rowOf(object.m_id);
    if (row >= 0) {
        // The object gets its own copy of the stored row values.
        object.m_values = std::make_shared<RecordValues>(data.rowValues(row));
        return;
    }
    // The record is gone (deleted through another record or another context).
    object.m_values = std::make_shared<RecordValues>(object.entityDescription().tableDescription());
    object.m_deleted = true;
}

void StoreContext::fillNotLoaded(ManagedObject& object)
{
    std::shared_lock lock(m_store->lock());
    fillNotLoadedLocked(object.entityDescription().table(), object.m_id, *object.m_values);
}

void StoreContext::fillNotLoadedLocked(StoreTable table, qint64 id, RecordValues& values) const
{
    // Returns at once when every value is loaded already.
    if (!values.notLoaded())
        return;
    const TableData& data = m_store->table(table);
    data.fillNotLoaded(data.rowOf(id), values);
}

// --- Deletions

const std::vector<std::vector<qint64>>& StoreContext::deletedRecordsLocked()
{
    for (int t = 0; t < kStoreTableCount; ++t) {
        std::vector<qint64>& closure = m_deletedClosure[size_t(t)];
        // Recomputed from the roots on every call, so deletions added since the last call are
        // included.
        closure = m_deletedRoots[size_t(t)];
        if (t == int(StoreTable::Node) && !closure.empty()) {
            // Every node below a deleted one goes with it, saved or not.
            const auto& pending = m_pending[size_t(t)];
            std::unordered_map<qint64, std::vector<qint64>> unsavedChildren;
            // Unsaved nodes are grouped by their unsaved parent, so a node moved under a deleted
            // folder goes with it.
            for (const auto& [id, record] : pending) {
                fillNotLoadedLocked(StoreTable(t), id, *record.values);
                if (const auto parent = integerIn((*record.values)[NodeAttr::parent]))
                    unsavedChildren[*parent].push_back(id);
            }
            const TableData& data = m_store->table(StoreTable::Node);
            std::unordered_set<qint64> seen(closure.begin(), closure.end());
            std::vector<qint64> queue = closure;
            while (!queue.empty()) {
                const qint64 folder = queue.back();
                queue.pop_back();
                auto take = [&](qint64 child) {
                    // Each node is taken once, so the walk ends even if parents form a loop. For
                    // example, deleting 5 takes saved child 7, an unsaved node just moved under 5,
                    // and then 7's children.
                    if (seen.insert(child).second) {
                        closure.push_back(child);
                        queue.push_back(child);
                    }
                };
                for (int row : data.rowsWithParent(folder)) {
                    const qint64 id = data.idAt(row);
                    const FieldRef parent = data.field(row, NodeAttr::parent);
                    // Saved children count only if they are live, untouched by this context and
                    // still point at the folder. Changed ones are judged by their unsaved parent
                    // instead.
                    if (data.isLive(row) && !pending.contains(id) && parent.kind == FieldRef::Kind::Integer &&
                        parent.integer == folder)
                        take(id);
                }
                if (const auto found = unsavedChildren.find(folder); found != unsavedChildren.end()) {
                    for (qint64 child : found->second)
                        take(child);
                }
            }
        }
        // Sorted and de-duplicated, so containsSorted can search each list by halves.
        std::sort(closure.begin(), closure.end());
        closure.erase(std::unique(closure.begin(), closure.end()), closure.end());
    }
    return m_deletedClosure;
}

bool StoreContext::isDeletedLocked(StoreTable table, qint64 id)
{
    // Reads the closure from the last deletedRecordsLocked call, so that call must come first.
    return containsSorted(m_deletedClosure[size_t(table)], id);
}

// --- Saving

Result<void> StoreContext::checkUniquePathsLocked()
{
    const auto& pending = m_pending[size_t(StoreTable::SourceItem)];
    if (pending.empty())
        return {};
    // Only records that are new or whose path was written can make a clash; the rest keep the path
    // they were saved with, which was unique then.
    const auto pathWritten = [](const Pending& record) {
        // For example, two new source items both written with one path fail below, while an
        // untouched saved item is not checked.
        return record.inserted || (record.dirty & (quint64(1) << SourceItemAttr::path)) != 0;
    };
    QSet<QString> paths;
    for (const auto& [id, record] : pending) {
        if (!pathWritten(record) || isDeletedLocked(StoreTable::SourceItem, id))
            continue;
        const auto* path = std::get_if<QString>(&(*record.values)[SourceItemAttr::path]);
        if (!path)
            continue;
        if (paths.contains(*path))
            return fail(ErrorCode::AlreadyExists, u"Two source items have the same path"_s, *path);
        paths.insert(*path);
    }
    // Only the saved rows with one of these paths need a look, found through the path index.
    const TableData& data = m_store->table(StoreTable::SourceItem);
    for (const QString& path : std::as_const(paths)) {
        for (int row : data.rowsWithSourcePath(path)) {
            const qint64 id = data.idAt(row);
            if (!data.isLive(row) || isDeletedLocked(StoreTable::SourceItem, id))
                continue;
            // A record whose path was written is checked by its new path above, not its saved one.
            if (const Pending* record = pending.find(id); record && pathWritten(*record))
                continue;
            const FieldRef saved = data.field(row, SourceItemAttr::path);
            if (saved.kind == FieldRef::Kind::Text && *saved.text == path)
                return fail(ErrorCode::AlreadyExists, u"Two source items have the same path"_s, path);
        }
    }
    return {};
}

// Returns at once with nothing to write, so a save without changes takes no lock.
Result<void> StoreContext::save()
{
    if (!hasChanges())
        return {};
    {
        std::unique_lock lock(m_store->lock());
        // The closure is computed once under the exclusive lock, and every deletion check below
        // uses it.
        const auto& deleted = deletedRecordsLocked();
        if (auto unique = checkUniquePathsLocked(); !unique)
            return unique.error();
        // Tables go in index order, and within a table the pending records go in ascending id
        // order.
        for (int t = 0; t < kStoreTableCount; ++t) {
            TableData& data = m_store->table(StoreTable(t));
            for (const auto& [id, record] : m_pending[size_t(t)]) {
                if (containsSorted(deleted[size_t(t)], id))
                    continue;
                // Values that no record object holds any more are handed over rather than copied:
                // the context forgets them once they are saved.
                const bool owned = record.values.use_count() == 1;
                if (record.inserted) {
                    if (owned)
                        data.append(id, record.entity, std::move(*record.values));
                    else
                        data.append(id, record.entity, *record.values);
                    continue;
                }
                const int row = data.rowOf(id);
                if (row < 0)
                    continue; // deleted meanwhile by another context
                // `dirty &= dirty - 1` clears the lowest set bit. For example, 0b1010 writes index
                // 1, then index 3.
                for (quint64 dirty = record.dirty; dirty; dirty &= dirty - 1) {
                    const int index = std::countr_zero(dirty);
                    // When heldAt yields the value, it is moved out; otherwise the value is
                    // copied.
                    StoredValue* own = owned ? record.values->heldAt(size_t(index)) : nullptr;
                    data.set(row, index, own ? std::move(*own) : (*record.values)[size_t(index)]);
                }
            }
            // Newest first: the records below a folder mostly come after it, and go before it, so
            // its path is not first handed to records that go too.
            for (auto id = deleted[size_t(t)].rbegin(); id != deleted[size_t(t)].rend(); ++id) {
                if (const int row = data.rowOf(*id); row >= 0)
                    data.kill(row);
            }
        }
        // A deleted node no longer holds anyone's new name.
        const std::vector<qint64>& deletedNodes = deleted[size_t(StoreTable::Node)];
        TableData& nodes = m_store->table(StoreTable::Node);
        for (const qint64 deletedId : deletedNodes) {
            // Only rows whose field still holds the deleted id and that are live are cleared; rows
            // found through the index with another value are left alone.
            for (const int row : nodes.rowsWaitingFor(deletedId)) {
                const FieldRef holder = nodes.field(row, NodeAttr::cannotBeRenamedBefore);
                if (holder.kind == FieldRef::Kind::Integer && holder.integer == deletedId &&
                    nodes.isLive(row))
                    nodes.set(row, NodeAttr::cannotBeRenamedBefore, StoredValue());
            }
        }
        // Compaction runs once all tables are written, still under the exclusive lock.
        for (int t = 0; t < kStoreTableCount; ++t)
            m_store->table(StoreTable(t)).compactIfWorthIt();
    }
    // After the lock is released, loaded objects of deleted records are marked, leave the identity
    // map and lose their values.
    for (int t = 0; t < kStoreTableCount; ++t) {
        for (qint64 id : m_deletedClosure[size_t(t)]) {
            if (ManagedObject* object = m_objects[size_t(t)].value(id)) {
                object->m_deleted = true;
                unregister(object);
                detach(object);
            }
        }
    }
    forgetPending();
    return {};
}

void StoreContext::forgetPending()
{
    // Pending indexes, records and deletions all go together, so none of them outlives the changes
    // they describe.
    m_pendingByPath.clear();
    m_pendingByParent.clear();
    m_pendingByBlocker.clear();
    m_unindexedNodes.clear();
    for (int t = 0; t < kStoreTableCount; ++t) {
        m_pending[size_t(t)].clear();
        m_deletedRoots[size_t(t)].clear();
        m_deletedClosure[size_t(t)].clear();
    }
}

void StoreContext::reset()
{
    // Objects stay alive for their owners but are detached and unregistered, so their destructors
    // skip unregister.
    for (auto& objects : m_objects) {
        for (ManagedObject* object : std::as_const(objects))
            detach(object);
        objects.clear();
    }
    forgetPending();
}

bool StoreContext::hasChanges() const
{
    for (int t = 0; t < kStoreTableCount; ++t) {
        // Deletion roots count as changes even when no record holds a pending value.
        if (!m_pending[size_t(t)].empty() || !m_deletedRoots[size_t(t)].empty())
            return true;
    }
    return false;
}

void StoreContext::refault(ManagedObject& object)
{
    // Dropping the values makes the next access fault again, first from the pending record, then
    // from the store.
    if (object.m_context == this)
        object.m_values.reset();
}

void StoreContext::refaultAll()
{
    // Entity::File is not among the entities refaulted here.
    for (Entity entity : {Entity::Node, Entity::SourceItem, Entity::EngineControl, Entity::ProcessingError})
        refaultAll(entity);
}

void StoreContext::refaultAll(Entity entity)
{
    const EntityDescription& description = EntityDescription::of(entity);
    for (ManagedObject* object : std::as_const(m_objects[size_t(description.table())])) {
        // Node and GhostNode share a table, so objects are filtered by entity, not by table.
        if (description.includes(object->entity()))
            object->m_values.reset();
    }
}

// --- Bulk changes

Result<qint64> StoreContext::deleteAll(const FetchRequest& request)
{
    // A new request with only the entity and predicate is built, and nothing else from the
    // caller's request is carried over.
    auto ids = fetchIds(FetchRequest(request.entity, request.predicate));
    if (!ids)
        return ids.error();
    const StoreTable table = EntityDescription::of(request.entity).table();
    // Deletions stay pending until the next save; the count returned is the number of matched ids.
    for (qint64 id : ids.value())
        deleteRecord(table, id);
    return qint64(ids.value().size());
}

Result<qint64> StoreContext::updateAll(const FetchRequest& request, const QString& key, const QVariant& value)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    const int index = entity.attributeIndex(key);
    // An unknown key fails before anything is fetched or changed.
    if (index < 0)
        return fail(ErrorCode::InvalidArgument, u"Unknown key in a store update: "_s + key);
    auto ids = fetchIds(FetchRequest(request.entity, request.predicate));
    if (!ids)
        return ids.error();
    auto objects = objectsWithIdsUntyped(request.entity, ids.value());
    if (!objects)
        return objects.error();
    // Values are set through each object in turn.
    for (const auto& object : objects.value())
        object->setValueAt(index, value);
    return qint64(ids.value().size());
}

Result<void> StoreContext::clearPassStampsExcept(const QStringList& keep)
{
    // Saving first brings this context's pending changes into the store, so the clear below sees
    // them.
    if (auto saved = save(); !saved)
        return saved.error();
    const QSet<QString> kept(keep.begin(), keep.end());
    const int stamps[] = {NodeAttr::stageFlag, NodeAttr::secondaryStageFlag};
    {
        std::unique_lock lock(m_store->lock());
        TableData& nodes = m_store->table(StoreTable::Node);
        // A cleared stamp is an empty string, not NULL.
        const StoredValue cleared = QString(u""_s);
        for (int row = 0; row < nodes.rowCount(); ++row) {
            if (!nodes.isLive(row))
                continue;
            for (int index : stamps) {
                const FieldRef stamp = nodes.field(row, index);
                // For example, with "0003" kept, a stamp of "0417" is cleared, "0003" stays, and
                // an empty stamp is left as it is.
                if (stamp.kind == FieldRef::Kind::Text && !stamp.text->isEmpty() &&
                    !kept.contains(*stamp.text))
                    nodes.set(row, index, cleared);
            }
        }
    }
    // Loaded records show what the store now holds.
    for (ManagedObject* object : std::as_const(m_objects[size_t(StoreTable::Node)])) {
        if (object->isFault())
            continue;
        for (int index : stamps) {
            // A stamp left in the store is read from there when it is needed.
            if (!object->m_values->isLoaded(size_t(index)))
                continue;
            const QString* text = std::get_if<QString>(&(*object->m_values)[size_t(index)]);
            // Loaded stamps change in place and do not become pending changes.
            if (!text || !kept.contains(*text))
                object->m_values->set(size_t(index), QString(u""_s));
        }
    }
    return {};
}

// --- The rename-order pair

std::vector<qint64> StoreContext::waitingForLocked(qint64 targetId)
{
    constexpr int column = NodeAttr::cannotBeRenamedBefore;
    std::vector<qint64> ids;
    const auto& pending = m_pending[size_t(StoreTable::Node)];
    // What this context wrote, then what the store holds for the records it did not change; each
    // candidate is checked against its value now.
    const auto holds = [&](qint64 id) {
        const Pending* record = pending.find(id);
        if (!record)
            return false;
        fillNotLoadedLocked(StoreTable::Node, id, *record->values);
        return integerIn((*record->values)[size_t(column)]) == targetId;
    };
    // Candidates found through the blocker index are checked against the value they hold now.
    for (const qint64 id : m_pendingByBlocker.rows(quint64(targetId))) {
        if (holds(id))
            ids.push_back(id);
    }
    const TableData& data = m_store->table(StoreTable::Node);
    for (const int row : data.rowsWaitingFor(targetId)) {
        const qint64 id = data.idAt(row);
        // For a record with unsaved values, those values decide; the saved field is not read.
        if (pending.contains(id)) {
            if (holds(id))
                ids.push_back(id);
            continue;
        }
        const FieldRef field = data.field(row, column);
        // Saved rows count only when live and still holding the target id.
        if (data.isLive(row) && field.kind == FieldRef::Kind::Integer && field.integer == targetId)
            ids.push_back(id);
    }
    // Sorted and de-duplicated, since a record can come from both lists; firstReferrer therefore
    // gets the smallest id.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

std::shared_ptr<ManagedObject> StoreContext::firstReferrer(ManagedObject& target, int column)
{
    Q_ASSERT(column == NodeAttr::cannotBeRenamedBefore);
    std::optional<qint64> first;
    {
        std::shared_lock lock(m_store->lock());
        // Deleted records do not count as waiting, even before the save that removes them.
        const auto& deleted = deletedRecordsLocked()[size_t(StoreTable::Node)];
        for (const qint64 id : waitingForLocked(target.objectId())) {
            if (!containsSorted(deleted, id)) {
                first = id;
                break;
            }
        }
    }
    // The object is fetched only after the shared lock is released.
    return first ? existingObject(StoreTable::Node, *first) : nullptr;
}

void StoreContext::clearReferences(int column, qint64 targetId, qint64 exceptId)
{
    Q_ASSERT(column == NodeAttr::cannotBeRenamedBefore);
    std::vector<qint64> ids;
    {
        std::shared_lock lock(m_store->lock());
        // Ids are gathered under the shared lock; the changes are written after it is released.
        ids = waitingForLocked(targetId);
    }
    std::erase(ids, exceptId);
    if (ids.empty())
        return;
    auto objects = objectsWithIdsUntyped(Entity::Node, ids);
    // If the objects cannot be loaded, nothing is cleared and no error is reported.
    if (!objects)
        return;
    for (const auto& object : objects.value())
        object->setValueAt(column, QVariant());
}

// --- Records made many at once

void StoreContext::appendNewNodes(std::vector<NewNodeRow>& rows)
{
    if (rows.empty())
        return;
    // Rows are written straight into the store under the exclusive lock, with no pending records.
    std::unique_lock lock(m_store->lock());
    TableData& data = m_store->table(StoreTable::Node);
    data.appendNodeRows(rows);
    data.compactIfWorthIt();
}

Result<void> StoreContext::appendNewSourceItems(std::span<QString> paths, std::span<const quint64> keys)
{
    if (paths.empty())
        return {};
    if (keys.size() != paths.size())
        return fail(ErrorCode::InvalidArgument, u"Source items appended without a key each"_s);
    // Refused while changes are unsaved, since rows appended directly would bypass them.
    if (hasChanges())
        return fail(ErrorCode::InvalidArgument, u"Source items appended past unsaved changes"_s);
    std::unique_lock lock(m_store->lock());
    TableData& data = m_store->table(StoreTable::SourceItem);
    // A path listed already fails the whole, before anything is appended. The paths differ from each
    // other: only the list as it was needs a look, and an empty one none.
    // The index's places are fetched a few paths ahead: a long list's index is far larger than the
    // caches.
    constexpr size_t kAhead = 16;
    // An empty table has no path to clash with, so the check is skipped.
    if (data.liveCount() > 0) {
        for (size_t i = 0; i < paths.size(); ++i) {
            // For example, checking path 0 prefetches the index entry for path 16.
            if (i + kAhead < paths.size())
                data.prefetchSourcePath(keys[i + kAhead]);
            if (data.hasLiveSourcePath(paths[i], keys[i]))
                return fail(ErrorCode::AlreadyExists, u"Two source items have the same path"_s, paths[i]);
        }
    }
    // Each item gets its id from the store's counter as it is appended.
    data.appendSourceItems(paths, keys, [this] { return m_store->nextObjectId(StoreTable::SourceItem); });
    data.compactIfWorthIt();
    return {};
}

quint64 StoreContext::sourcePathKey(QStringView path)
{
    // The same key the table's path index uses, so callers compute keys that appendNewSourceItems'
    // checks find.
    return TableData::sourcePathKey(path);
}

} // namespace corvantis
