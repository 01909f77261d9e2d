#include "store/StoreContext.h"

#include "store/EngineControl.h"
#include "store/FileMO.h"
#include "store/Node.h"
#include "store/ObjectStore.h"
#include "store/ProcessingError.h"
#include "store/SortedPositions.h"
#include "store/SourceItem.h"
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

thread_local StoreContext* t_currentContext = nullptr;

class ValuesSource final : public FieldSource {
public:
    explicit ValuesSource(const RecordValues& values)
        : m_values(values)
    {
    }
    [[nodiscard]] FieldRef field(int index) const override { return FieldRef::of(m_values[size_t(index)]); }

private:
    const RecordValues& m_values;
};

bool containsSorted(const std::vector<qint64>& ids, qint64 id)
{
    return !ids.empty() && std::binary_search(ids.begin(), ids.end(), id);
}

// Sorts of this many records or more are remembered for the next sort by the same keys.
constexpr size_t kRememberedOrderMinimum = 4096;

QString sortSignature(StoreTable table, const QList<SortDescriptor>& descriptors)
{
    QString signature = QString::number(int(table));
    for (const SortDescriptor& descriptor : descriptors) {
        signature += u'/' + descriptor.key + u':' + QChar(descriptor.ascending ? u'a' : u'd') +
                     QChar(descriptor.caseInsensitive ? u'i' : u's');
    }
    return signature;
}

// Records read on one thread for a sort, in shares of this many.
constexpr size_t kSortValuesShare = 8192;
// A scan of a long table goes to several threads in shares of this many rows.
constexpr int kScanShare = 65536;

std::optional<qint64> integerIn(const StoredValue& value)
{
    if (const auto* integer = std::get_if<qint64>(&value))
        return *integer;
    return std::nullopt;
}

} // namespace

struct ManagedObjectDeleter {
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
    if (id < m_idBase) {
        // It never reaches below id 0, so it is never larger than the highest id asks for.
        const size_t grown =
            std::min(size_t(m_idBase), std::max(size_t(m_idBase - id), m_entryOfId.size() / 2));
        m_entryOfId.insert(m_entryOfId.begin(), grown, -1);
        m_idBase -= qint64(grown);
    }
    const auto at = size_t(id - m_idBase);
    if (at >= m_entryOfId.size())
        m_entryOfId.resize(std::max(at + 1, m_entryOfId.size() * 3 / 2), -1);
    if (!m_entries.empty() && id < m_entries.back().first)
        m_sorted = false;
    m_entryOfId[at] = int(m_entries.size());
    return m_entries.emplace_back(id, Pending()).second;
}

void StoreContext::PendingRecords::clear()
{
    for (const Entry& entry : m_entries)
        m_entryOfId[size_t(entry.first - m_idBase)] = -1;
    m_entries.clear();
    m_sorted = true;
}

std::vector<StoreContext::PendingRecords::Entry>::const_iterator StoreContext::PendingRecords::begin() const
{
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
    m_objects[size_t(table)].insert(id, raw);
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
    if (found != objects.cend() && found.value() == object)
        objects.erase(found);
}

void StoreContext::detach(ManagedObject* object)
{
    object->m_context = nullptr;
    object->m_values.reset();
}

std::shared_ptr<ManagedObject> StoreContext::insert(Entity entity)
{
    if (entity == Entity::Node)
        return nullptr;
    const StoreTable table = EntityDescription::of(entity).table();
    return registerNew(entity, m_store->nextObjectId(table), true);
}

std::shared_ptr<FileMO> StoreContext::insertFile()
{
    return std::static_pointer_cast<FileMO>(insert(Entity::File));
}

std::shared_ptr<Node> StoreContext::insertGhostNode()
{
    auto node = std::static_pointer_cast<Node>(insert(Entity::GhostNode));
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
    if (!pending.values) {
        pending.values = object.m_values;
        pending.entity = object.entity();
    } else if (pending.values != object.m_values) {
        pending.values->set(size_t(index), (*object.m_values)[size_t(index)]);
        object.m_values = pending.values;
    }
    const bool fresh = pending.dirty == 0 && !pending.inserted;
    pending.dirty |= quint64(1) << index;
    if (object.entityDescription().table() != StoreTable::Node)
        return;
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
        if (!record)
            continue;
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
    m_deletedRoots[size_t(table)].push_back(id);
    if (ManagedObject* known = m_objects[size_t(table)].value(id))
        known->m_deleted = true;
}

void StoreContext::deleteObject(ManagedObject& object)
{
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
    if (const Pending* found = pending.find(object.m_id)) {
        object.m_values = found->values;
        return;
    }
    std::shared_lock lock(m_store->lock());
    const TableData& data = m_store->table(table);
    const int row = data.rowOf(object.m_id);
    if (row >= 0) {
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
        closure = m_deletedRoots[size_t(t)];
        if (t == int(StoreTable::Node) && !closure.empty()) {
            // Every node below a deleted one goes with it, saved or not.
            const auto& pending = m_pending[size_t(t)];
            std::unordered_map<qint64, std::vector<qint64>> unsavedChildren;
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
                    if (seen.insert(child).second) {
                        closure.push_back(child);
                        queue.push_back(child);
                    }
                };
                for (int row : data.rowsWithParent(folder)) {
                    const qint64 id = data.idAt(row);
                    const FieldRef parent = data.field(row, NodeAttr::parent);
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
        std::sort(closure.begin(), closure.end());
        closure.erase(std::unique(closure.begin(), closure.end()), closure.end());
    }
    return m_deletedClosure;
}

bool StoreContext::isDeletedLocked(StoreTable table, qint64 id)
{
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

Result<void> StoreContext::save()
{
    if (!hasChanges())
        return {};
    {
        std::unique_lock lock(m_store->lock());
        const auto& deleted = deletedRecordsLocked();
        if (auto unique = checkUniquePathsLocked(); !unique)
            return unique.error();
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
                for (quint64 dirty = record.dirty; dirty; dirty &= dirty - 1) {
                    const int index = std::countr_zero(dirty);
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
            for (const int row : nodes.rowsWaitingFor(deletedId)) {
                const FieldRef holder = nodes.field(row, NodeAttr::cannotBeRenamedBefore);
                if (holder.kind == FieldRef::Kind::Integer && holder.integer == deletedId &&
                    nodes.isLive(row))
                    nodes.set(row, NodeAttr::cannotBeRenamedBefore, StoredValue());
            }
        }
        for (int t = 0; t < kStoreTableCount; ++t)
            m_store->table(StoreTable(t)).compactIfWorthIt();
    }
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
        if (!m_pending[size_t(t)].empty() || !m_deletedRoots[size_t(t)].empty())
            return true;
    }
    return false;
}

void StoreContext::refault(ManagedObject& object)
{
    if (object.m_context == this)
        object.m_values.reset();
}

void StoreContext::refaultAll()
{
    for (Entity entity : {Entity::Node, Entity::SourceItem, Entity::EngineControl, Entity::ProcessingError})
        refaultAll(entity);
}

void StoreContext::refaultAll(Entity entity)
{
    const EntityDescription& description = EntityDescription::of(entity);
    for (ManagedObject* object : std::as_const(m_objects[size_t(description.table())])) {
        if (description.includes(object->entity()))
            object->m_values.reset();
    }
}

// --- Queries

Result<void> StoreContext::query(const FetchRequest& request, bool ordered,
                                 const std::function<void(const std::vector<Hit>&)>& onHits, qint64* counted)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    auto matcher = request.predicate.compile(entity);
    if (!matcher)
        return matcher.error();
    SortOrder order;
    if (ordered) {
        auto sorted = sortOrder(entity, request.sortDescriptors);
        if (!sorted)
            return sorted.error();
        order = std::move(sorted).value();
    }
    const StoreTable table = entity.table();
    const auto& pending = m_pending[size_t(table)];

    std::shared_lock lock(m_store->lock());
    const auto& deleted = deletedRecordsLocked()[size_t(table)];
    const TableData& data = m_store->table(table);
    std::vector<Hit> hits;
    // A count keeps no list: on a large table its memory costs more than the scan.
    qint64 count = 0;
    const auto take = [&](Hit found) {
        if (counted)
            ++count;
        else
            hits.push_back(found);
    };
    // Whether the saved row is a hit; reads only, so several threads may ask at once.
    const auto matches = [&](int row) {
        if (!data.isLive(row))
            return false;
        const qint64 id = data.idAt(row);
        if (!entity.includes(data.entityAt(row)) || pending.contains(id) || containsSorted(deleted, id))
            return false;
        return matcher.value().matches(TableRowFields(data, row));
    };
    auto consider = [&](int row) {
        if (matches(row))
            take(Hit{data.idAt(row), row, data.entityAt(row)});
    };
    std::vector<int> rows;
    const bool sourcePath = table == StoreTable::SourceItem && matcher.value().requiredPath();
    if (sourcePath) {
        rows = data.rowsWithSourcePath(*matcher.value().requiredPath());
    } else if (const auto& path = matcher.value().requiredPath(); path && data.hasIndexes()) {
        rows = data.rowsWithFoldedPathOf(*path);
    } else if (const auto& parent = matcher.value().requiredParent(); parent && data.hasIndexes()) {
        rows = data.rowsWithParent(*parent);
    }
    const bool indexed = matcher.value().requiredPath() || matcher.value().requiredParent();
    if ((indexed && data.hasIndexes()) || sourcePath) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int row : rows)
            consider(row);
    } else {
        // Room for every record up front: pages that no hit reaches are never touched, and the list
        // is not copied as it grows (twice its size for a moment, on a large table).
        if (!counted)
            hits.reserve(size_t(data.liveCount()) + pending.size());
        // A list that is to be sorted lies in large pages: every entry of it is touched.
        if (!counted && !order.isEmpty() && size_t(data.rowCount()) >= sortedpositions::kParallelMinimum)
            sortedpositions::preferLargePages(hits);
        const int rowCount = data.rowCount();
        if (rowCount < 2 * kScanShare) {
            for (int row = 0; row < rowCount; ++row)
                consider(row);
        } else {
            // A long table is scanned a share of rows at a time on several threads, each share's rows
            // kept apart and then put together in the order of the rows.
            const size_t shares = size_t((rowCount + kScanShare - 1) / kScanShare);
            std::vector<std::vector<int>> found(shares);
            std::vector<qint64> counts(shares, 0);
            forEachOnThreads(shares, workerThreadCount(4), [&](size_t share) {
                const int first = int(share) * kScanShare;
                const int end = std::min(rowCount, first + kScanShare);
                for (int row = first; row < end; ++row) {
                    if (!matches(row))
                        continue;
                    if (counted)
                        ++counts[share];
                    else
                        found[share].push_back(row);
                }
            });
            for (size_t share = 0; share < shares; ++share) {
                count += counts[share];
                for (const int row : found[share])
                    hits.push_back(Hit{data.idAt(row), row, data.entityAt(row)});
                std::vector<int>().swap(found[share]);
            }
        }
    }
    const bool savedHits = !hits.empty() || count > 0;
    bool unsavedHits = false;
    auto considerUnsaved = [&](qint64 id, const Pending& record) {
        if (!entity.includes(record.entity) || containsSorted(deleted, id))
            return;
        fillNotLoadedLocked(table, id, *record.values);
        if (matcher.value().matches(ValuesSource(*record.values))) {
            take(Hit{id, -1, record.entity});
            unsavedHits = true;
        }
    };
    if (indexed && table == StoreTable::Node) {
        indexUnsavedNodes();
        std::vector<qint64> ids;
        if (const auto& path = matcher.value().requiredPath())
            ids = m_pendingByPath.rows(foldedPathHash(*path));
        else
            ids = m_pendingByParent.rows(quint64(*matcher.value().requiredParent()));
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (qint64 id : ids) {
            if (const Pending* found = pending.find(id))
                considerUnsaved(id, *found);
        }
    } else {
        for (const auto& [id, record] : pending)
            considerUnsaved(id, record);
    }
    if (!order.isEmpty()) {
        std::vector<qint64> ids;
        ids.reserve(hits.size());
        sortedpositions::preferLargePages(ids);
        ids.resize(hits.size());
        for (size_t i = 0; i < hits.size(); ++i)
            ids[i] = hits[i].id;
        const QString sortedBy = sortSignature(table, request.sortDescriptors);
        const auto remembered = m_store->rememberedOrder(sortedBy);
        quint64 changes = 0;
        for (const int attribute : order.attributes())
            changes += data.changesOf(attribute);
        // Saved records whose sort values are as they were at the last sort by these keys, every one
        // of them in it: that sort's order is theirs, and nothing need be read or compared (unless
        // they are a small part of it, which a sort finds quicker than a walk through it).
        std::optional<std::vector<std::uint32_t>> positions;
        if (remembered && remembered->ofSavedRecords && remembered->changes == changes && !unsavedHits &&
            remembered->ids.size() <= 4 * hits.size()) {
            if (auto arranged = sortedpositions::arrangedAsListed(ids, remembered->ids);
                arranged && arranged->known == ids.size())
                positions = std::move(arranged->positions);
        }
        const bool reused = positions.has_value();
        if (!reused) {
            // The sort values are read once per record, a long list's on several threads: this
            // thread's hold on the store's lock keeps the records as they are until all are done.
            // Each thread keeps the texts it reads apart, and what it read last: the records that share
            // a text (a name in folder after folder) read it once per thread.
            const size_t shares = (hits.size() + kSortValuesShare - 1) / kSortValuesShare;
            const unsigned threads =
                hits.size() >= sortedpositions::kParallelMinimum ? workerThreadCount(4) : 1;
            SortOrder::Values values(order, hits.size(), threads);
            std::atomic<size_t> nextShare{0};
            forEachOnThreads(threads, threads, [&](size_t thread) {
                for (size_t share = nextShare++; share < shares; share = nextShare++) {
                    const size_t end = std::min(hits.size(), (share + 1) * kSortValuesShare);
                    for (size_t i = share * kSortValuesShare; i < end; ++i) {
                        if (hits[i].unsaved())
                            values.read(i, thread, ValuesSource(*pending.at(hits[i].id).values));
                        else
                            values.read(i, thread, TableRowFields(data, hits[i].row));
                    }
                }
            });
            const auto before = [&](std::uint32_t a, std::uint32_t b) {
                const int result = values.compare(a, b);
                return result != 0 ? result < 0 : hits[a].id < hits[b].id;
            };
            // Records that tie follow in id order: in a list in id order (as a walk of the table
            // finds them), the records of equal values can keep their places among themselves.
            const bool idOrder = std::is_sorted(ids.begin(), ids.end());
            const auto grouped = [&]() -> std::optional<std::vector<std::uint32_t>> {
                if (!idOrder)
                    return std::nullopt;
                return sortedpositions::sortedByGroups(
                    hits.size(), before, [&](size_t a, size_t b) { return values.compare(a, b) == 0; },
                    [&](size_t record) { return values.hash(record); });
            };
            positions = sortedpositions::sorted(ids, before, remembered ? &remembered->ids : nullptr, grouped);
        }
        if (!sortedpositions::isIdentity(*positions)) {
            std::vector<Hit> sorted;
            sorted.reserve(hits.size());
            sortedpositions::preferLargePages(sorted);
            for (const std::uint32_t at : *positions)
                sorted.push_back(hits[at]);
            hits.swap(sorted);
        }
        if (!reused && hits.size() >= kRememberedOrderMinimum) {
            auto kept = std::make_shared<ObjectStore::RememberedOrder>();
            kept->sortedBy = sortedBy;
            kept->changes = changes;
            kept->ofSavedRecords = !unsavedHits;
            kept->ids.reserve(hits.size());
            sortedpositions::preferLargePages(kept->ids);
            for (const Hit& hit : hits)
                kept->ids.push_back(hit.id);
            m_store->rememberOrder(std::move(kept));
        }
    } else if (!data.rowsAscendById() || (savedHits && unsavedHits)) {
        const auto before = [](const Hit& a, const Hit& b) { return a.id < b.id; };
        if (!std::is_sorted(hits.begin(), hits.end(), before))
            std::sort(hits.begin(), hits.end(), before);
    }
    if (ordered && request.fetchLimit > 0 && hits.size() > size_t(request.fetchLimit))
        hits.resize(size_t(request.fetchLimit));
    if (counted)
        *counted = count;
    onHits(hits);
    return {};
}

std::shared_ptr<ManagedObject> StoreContext::objectForHit(StoreTable table, const Hit& hit)
{
    std::shared_ptr<ManagedObject> object;
    if (ManagedObject* known = m_objects[size_t(table)].value(hit.id))
        object = known->shared_from_this();
    else
        object = registerNew(hit.entity, hit.id, false);
    if (hit.unsaved())
        object->m_values = m_pending[size_t(table)].at(hit.id).values;
    else
        object->m_values = std::make_shared<RecordValues>(m_store->table(table).rowValues(hit.row));
    return object;
}

Result<std::vector<std::shared_ptr<ManagedObject>>> StoreContext::fetchObjects(const FetchRequest& request)
{
    const StoreTable table = EntityDescription::of(request.entity).table();
    std::vector<std::shared_ptr<ManagedObject>> objects;
    auto fetched = query(request, true, [&](const std::vector<Hit>& hits) {
        objects.reserve(hits.size());
        for (const Hit& hit : hits)
            objects.push_back(objectForHit(table, hit));
    });
    if (!fetched)
        return fetched.error();
    return objects;
}

Result<std::vector<qint64>> StoreContext::fetchIds(const FetchRequest& request)
{
    std::vector<qint64> ids;
    auto fetched = query(request, true, [&](const std::vector<Hit>& hits) {
        ids.reserve(hits.size());
        for (const Hit& hit : hits)
            ids.push_back(hit.id);
    });
    if (!fetched)
        return fetched.error();
    return ids;
}

Result<void> StoreContext::fetchTexts(const FetchRequest& request, const QStringList& keys,
                                      const std::function<void(const QStringList&)>& onRecord)
{
    return fetchTextsWithIds(request, keys,
                             [&onRecord](qint64, const QStringList& record) { onRecord(record); });
}

namespace {

// The column indexes of text attributes of the entity, by name.
Result<std::vector<int>> textAttributeIndexes(const EntityDescription& entity, const QStringList& keys)
{
    std::vector<int> indexes;
    for (const QString& key : keys) {
        const int index = entity.attributeIndex(key);
        if (index < 0 || entity.tableDescription().attribute(index).type != AttributeType::String)
            return fail(ErrorCode::InvalidArgument, u"No text attribute of that name: "_s + key);
        indexes.push_back(index);
    }
    return indexes;
}

} // namespace

Result<void> StoreContext::fetchTextsWithIds(const FetchRequest& request, const QStringList& keys,
                                             const std::function<void(qint64 id, const QStringList&)>& onRecord)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    if (keys.isEmpty())
        return fail(ErrorCode::InvalidArgument, u"No attributes asked for"_s);
    auto found = textAttributeIndexes(entity, keys);
    if (!found)
        return found.error();
    const std::vector<int>& indexes = found.value();
    const TableData& data = m_store->table(entity.table());
    // The matches are listed once; their texts are then read a chunk at a time, so a long list never
    // holds every text twice. Unsaved values are taken at once (they are few, and the callback may
    // save or reset the context); saved ones by id, leaving out records that went meanwhile.
    // The ids of the matches in order, an unsaved record's negated (ids are above 0); the unsaved
    // records' texts are in `unsavedTexts` in the same order.
    std::vector<qint64> matches;
    std::vector<QString> unsavedTexts;
    const PendingRecords& pendingRecords = m_pending[size_t(entity.table())];
    auto fetched = query(request, true, [&](const std::vector<Hit>& hits) {
        matches.reserve(hits.size());
        for (const Hit& hit : hits) {
            if (!hit.unsaved()) {
                matches.push_back(hit.id);
                continue;
            }
            matches.push_back(-hit.id);
            for (int index : indexes) {
                const FieldRef field = FieldRef::of((*pendingRecords.at(hit.id).values)[size_t(index)]);
                unsavedTexts.push_back(field.textValue());
            }
        }
    });
    if (!fetched)
        return fetched.error();
    constexpr size_t kChunk = 4096;
    // The texts of a chunk, record after record; each record is handed over in one list that is
    // filled again for the next, so a caller that keeps no copy costs no list per record.
    const size_t stride = indexes.size();
    std::vector<QString> texts;
    std::vector<qint64> ids; // of the records whose texts are in `texts`
    QStringList record(static_cast<qsizetype>(stride));
    size_t nextUnsaved = 0;
    for (size_t first = 0; first < matches.size(); first += kChunk) {
        const size_t end = std::min(matches.size(), first + kChunk);
        texts.clear();
        ids.clear();
        {
            std::shared_lock lock(m_store->lock());
            for (size_t m = first; m < end; ++m) {
                if (matches[m] < 0) {
                    for (size_t i = 0; i < stride; ++i)
                        texts.push_back(std::move(unsavedTexts[nextUnsaved++]));
                    ids.push_back(-matches[m]);
                    continue;
                }
                const int row = data.rowOf(matches[m]);
                if (row < 0)
                    continue;
                for (int index : indexes) {
                    const FieldRef field = data.field(row, index);
                    texts.push_back(field.textValue());
                }
                ids.push_back(matches[m]);
            }
        }
        // Outside the store's lock: the callback may use the store.
        for (size_t at = 0, held = 0; at < texts.size(); at += stride, ++held) {
            for (size_t i = 0; i < stride; ++i)
                record[qsizetype(i)] = std::move(texts[at + i]);
            onRecord(ids[held], record);
        }
    }
    return {};
}

Result<void> StoreContext::fetchTextHashes(const FetchRequest& request, const QStringList& keys,
                                           std::vector<size_t>& hashes)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    auto found = textAttributeIndexes(entity, keys);
    if (!found)
        return found.error();
    const std::vector<int>& indexes = found.value();
    const TableData& data = m_store->table(entity.table());
    const PendingRecords& pendingRecords = m_pending[size_t(entity.table())];
    const auto hashOf = [](const FieldRef& field) {
        return field.kind == FieldRef::Kind::Text ? qHash(*field.text) : qHash(QStringView());
    };
    // A saved text is hashed where it lies; one kept in single bytes is widened first, for the hash
    // of a text does not depend on how the store keeps it.
    QVarLengthArray<char16_t, 256> widened;
    return query(request, true, [&](const std::vector<Hit>& hits) {
        hashes.reserve(hashes.size() + hits.size() * indexes.size());
        for (const Hit& hit : hits) {
            for (const int index : indexes) {
                TextKey key;
                if (hit.unsaved()) {
                    hashes.push_back(hashOf(FieldRef::of((*pendingRecords.at(hit.id).values)[size_t(index)])));
                } else if (!data.textKey(hit.row, index, key) || key.workedOut) {
                    // A worked-out text's key is that of the text it follows from.
                    hashes.push_back(hashOf(data.field(hit.row, index)));
                } else if (key.wide) {
                    hashes.push_back(qHash(QStringView(static_cast<const char16_t*>(key.bytes),
                                                       qsizetype(key.size / sizeof(char16_t)))));
                } else {
                    const auto* bytes = static_cast<const uchar*>(key.bytes);
                    widened.resize(qsizetype(key.size));
                    std::copy(bytes, bytes + key.size, widened.begin());
                    hashes.push_back(qHash(QStringView(widened.constData(), widened.size())));
                }
            }
        }
    });
}

Result<qint64> StoreContext::count(const FetchRequest& request)
{
    qint64 count = 0;
    auto counted = query(
        request, false, [](const std::vector<Hit>&) {}, &count);
    if (!counted)
        return counted.error();
    return count;
}

Result<std::vector<std::shared_ptr<ManagedObject>>>
StoreContext::objectsWithIdsUntyped(Entity entity, const std::vector<qint64>& ids, quint64 deferred)
{
    // A pass that loads records in part writes several values to each: room for them up front.
    const size_t headroom = deferred ? 12 : 0;
    const EntityDescription& description = EntityDescription::of(entity);
    const StoreTable table = description.table();
    auto& registered = m_objects[size_t(table)];
    const auto& pending = m_pending[size_t(table)];
    // The values are taken under the store's lock, the objects made after it: a long list holds
    // up no save meanwhile.
    struct Found {
        ManagedObject* known;
        Entity entity;
        qint64 id;
        std::shared_ptr<RecordValues> values; // none for a loaded object
    };
    std::vector<Found> found;
    found.reserve(ids.size());
    {
        std::shared_lock lock(m_store->lock());
        const auto& deleted = deletedRecordsLocked()[size_t(table)];
        const TableData& data = m_store->table(table);
        for (qint64 id : ids) {
            ManagedObject* known = registered.value(id);
            if (known && !known->isFault()) {
                if (!known->m_deleted && description.includes(known->entity()))
                    found.push_back(Found{known, known->entity(), id, nullptr});
                continue;
            }
            if (containsSorted(deleted, id))
                continue;
            if (const Pending* unsaved = pending.find(id)) {
                if (description.includes(unsaved->entity))
                    found.push_back(Found{known, unsaved->entity, id, unsaved->values});
                continue;
            }
            const int row = data.rowOf(id);
            if (row < 0 || !description.includes(data.entityAt(row)))
                continue;
            found.push_back(Found{known, data.entityAt(row), id,
                                  std::make_shared<RecordValues>(data.rowValues(row, deferred, headroom))});
        }
    }
    std::vector<std::shared_ptr<ManagedObject>> objects;
    objects.reserve(found.size());
    for (Found& each : found) {
        std::shared_ptr<ManagedObject> object =
            each.known ? each.known->shared_from_this() : registerNew(each.entity, each.id, false);
        if (each.values)
            object->m_values = std::move(each.values);
        objects.push_back(std::move(object));
    }
    return objects;
}

std::shared_ptr<ManagedObject> StoreContext::existingObject(StoreTable table, qint64 id)
{
    if (ManagedObject* known = m_objects[size_t(table)].value(id); known && !known->isFault())
        return known->m_deleted ? nullptr : known->shared_from_this();
    // The widest entity of the table: `Node` for the node table.
    Entity entity = Entity::Node;
    switch (table) {
    case StoreTable::Node:
        break;
    case StoreTable::SourceItem:
        entity = Entity::SourceItem;
        break;
    case StoreTable::EngineControl:
        entity = Entity::EngineControl;
        break;
    case StoreTable::ProcessingError:
        entity = Entity::ProcessingError;
        break;
    }
    auto objects = objectsWithIdsUntyped(entity, {id});
    if (!objects || objects.value().empty())
        return nullptr;
    return objects.value().front();
}

// --- Bulk changes

Result<qint64> StoreContext::deleteAll(const FetchRequest& request)
{
    auto ids = fetchIds(FetchRequest(request.entity, request.predicate));
    if (!ids)
        return ids.error();
    const StoreTable table = EntityDescription::of(request.entity).table();
    for (qint64 id : ids.value())
        deleteRecord(table, id);
    return qint64(ids.value().size());
}

Result<qint64> StoreContext::updateAll(const FetchRequest& request, const QString& key, const QVariant& value)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    const int index = entity.attributeIndex(key);
    if (index < 0)
        return fail(ErrorCode::InvalidArgument, u"Unknown key in a store update: "_s + key);
    auto ids = fetchIds(FetchRequest(request.entity, request.predicate));
    if (!ids)
        return ids.error();
    auto objects = objectsWithIdsUntyped(request.entity, ids.value());
    if (!objects)
        return objects.error();
    for (const auto& object : objects.value())
        object->setValueAt(index, value);
    return qint64(ids.value().size());
}

Result<void> StoreContext::clearPassStampsExcept(const QStringList& keep)
{
    if (auto saved = save(); !saved)
        return saved.error();
    const QSet<QString> kept(keep.begin(), keep.end());
    const int stamps[] = {NodeAttr::stageFlag, NodeAttr::secondaryStageFlag};
    {
        std::unique_lock lock(m_store->lock());
        TableData& nodes = m_store->table(StoreTable::Node);
        const StoredValue cleared = QString(u""_s);
        for (int row = 0; row < nodes.rowCount(); ++row) {
            if (!nodes.isLive(row))
                continue;
            for (int index : stamps) {
                const FieldRef stamp = nodes.field(row, index);
                if (stamp.kind == FieldRef::Kind::Text && !stamp.text->isEmpty() && !kept.contains(*stamp.text))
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
    for (const qint64 id : m_pendingByBlocker.rows(quint64(targetId))) {
        if (holds(id))
            ids.push_back(id);
    }
    const TableData& data = m_store->table(StoreTable::Node);
    for (const int row : data.rowsWaitingFor(targetId)) {
        const qint64 id = data.idAt(row);
        if (pending.contains(id)) {
            if (holds(id))
                ids.push_back(id);
            continue;
        }
        const FieldRef field = data.field(row, column);
        if (data.isLive(row) && field.kind == FieldRef::Kind::Integer && field.integer == targetId)
            ids.push_back(id);
    }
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
        const auto& deleted = deletedRecordsLocked()[size_t(StoreTable::Node)];
        for (const qint64 id : waitingForLocked(target.objectId())) {
            if (!containsSorted(deleted, id)) {
                first = id;
                break;
            }
        }
    }
    return first ? existingObject(StoreTable::Node, *first) : nullptr;
}

void StoreContext::clearReferences(int column, qint64 targetId, qint64 exceptId)
{
    Q_ASSERT(column == NodeAttr::cannotBeRenamedBefore);
    std::vector<qint64> ids;
    {
        std::shared_lock lock(m_store->lock());
        ids = waitingForLocked(targetId);
    }
    std::erase(ids, exceptId);
    if (ids.empty())
        return;
    auto objects = objectsWithIdsUntyped(Entity::Node, ids);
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
    if (hasChanges())
        return fail(ErrorCode::InvalidArgument, u"Source items appended past unsaved changes"_s);
    std::unique_lock lock(m_store->lock());
    TableData& data = m_store->table(StoreTable::SourceItem);
    // A path listed already fails the whole, before anything is appended. The paths differ from each
    // other: only the list as it was needs a look, and an empty one none.
    // The index's places are fetched a few paths ahead: a long list's index is far larger than the
    // caches.
    constexpr size_t kAhead = 16;
    if (data.liveCount() > 0) {
        for (size_t i = 0; i < paths.size(); ++i) {
            if (i + kAhead < paths.size())
                data.prefetchSourcePath(keys[i + kAhead]);
            if (data.hasLiveSourcePath(paths[i], keys[i]))
                return fail(ErrorCode::AlreadyExists, u"Two source items have the same path"_s, paths[i]);
        }
    }
    data.appendSourceItems(paths, keys, [this] { return m_store->nextObjectId(StoreTable::SourceItem); });
    data.compactIfWorthIt();
    return {};
}

quint64 StoreContext::sourcePathKey(QStringView path)
{
    return TableData::sourcePathKey(path);
}

} // namespace corvantis
