#pragma once

#include "store/ManagedObject.h"
#include "store/Predicate.h"
#include "store/StoreSchema.h"
#include "store/StoreTables.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace corvantis {

class EngineControl;
class FileMO;
class Node;
class ObjectStore;
class ProcessingError;
class SourceItem;
class FieldSource;
class PredicateMatcher;
class SortOrder;

// A working view of the store for one thread: one object per record, and the changes made through
// it. Queries see the context's own unsaved changes; `save` merges them into the store under its
// lock, attribute by attribute, which is when other contexts see them; `reset` drops them and
// forgets every record object (with whatever those objects kept in memory).
//
// Long passes fetch their ordered ids once (`fetchIds`) and load the records in batches
// (`objectsWithIds`), saving and resetting between batches.
class StoreContext {
public:
    explicit StoreContext(std::shared_ptr<ObjectStore> store);
    ~StoreContext(); // rolls back what was not saved
    StoreContext(const StoreContext&) = delete;
    StoreContext& operator=(const StoreContext&) = delete;

    // The context published for the calling thread (the thread dictionary's "managedObjectContext").
    [[nodiscard]] static StoreContext* current();
    static void setCurrent(StoreContext* context);

    [[nodiscard]] ObjectStore& store() const { return *m_store; }
    [[nodiscard]] const std::shared_ptr<ObjectStore>& storePointer() const { return m_store; }

    // --- Queries; each includes this context's unsaved changes.

    // The matching records, loaded. T is the record class the caller expects (ManagedObject, Node,
    // FileMO, ...); a record of another class makes the query fail.
    template <class T = ManagedObject>
    [[nodiscard]] Result<std::vector<std::shared_ptr<T>>> fetch(const FetchRequest& request);
    // The ids of the matching records in the request's order.
    [[nodiscard]] Result<std::vector<qint64>> fetchIds(const FetchRequest& request);
    // The texts of a few attributes of every matching record, in the request's order, handed to
    // `onRecord` one record at a time without making record objects: for reading long lists. A key
    // that is no text attribute of the entity fails the query; a record without a value gives "".
    // Saved records are read a chunk at a time: one deleted by the time its chunk is read is left out.
    [[nodiscard]] Result<void> fetchTexts(const FetchRequest& request, const QStringList& keys,
                                          const std::function<void(const QStringList&)>& onRecord);
    // The same, each record handed over with its id.
    [[nodiscard]] Result<void>
    fetchTextsWithIds(const FetchRequest& request, const QStringList& keys,
                      const std::function<void(qint64 id, const QStringList&)>& onRecord);
    // The hashes (`qHash`) of the texts of a few attributes of every matching record, in the request's
    // order, `keys.size()` a record, appended to `hashes`: for comparing many texts without making
    // them. A text hashes as the same QString would; a record without a value gives the hash of "".
    [[nodiscard]] Result<void> fetchTextHashes(const FetchRequest& request, const QStringList& keys,
                                               std::vector<size_t>& hashes);
    // The number of matching records (the fetch limit is ignored).
    [[nodiscard]] Result<qint64> count(const FetchRequest& request);
    // The records with these ids, loaded, in the order given; ids of records that no longer exist
    // (or are not of `entity`) are left out.
    template <class T = ManagedObject>
    [[nodiscard]] Result<std::vector<std::shared_ptr<T>>> objectsWithIds(Entity entity,
                                                                         const std::vector<qint64>& ids);
    // The same, leaving the attributes in `deferred` (by column index) in the store until one of
    // them is read: for passes that read a few attributes of many records. Writing a deferred
    // attribute needs no read.
    template <class T = ManagedObject>
    [[nodiscard]] Result<std::vector<std::shared_ptr<T>>>
    objectsWithIds(Entity entity, const std::vector<qint64>& ids, quint64 deferred);
    // The record with this id in the table, loaded; none when it does not exist.
    [[nodiscard]] std::shared_ptr<ManagedObject> existingObject(StoreTable table, qint64 id);

    // --- Changes.

    // A new record with its default values. `Node` itself cannot be inserted (none is answered).
    [[nodiscard]] std::shared_ptr<ManagedObject> insert(Entity entity);
    [[nodiscard]] std::shared_ptr<FileMO> insertFile();
    [[nodiscard]] std::shared_ptr<Node> insertGhostNode();
    [[nodiscard]] std::shared_ptr<SourceItem> insertSourceItem();
    [[nodiscard]] std::shared_ptr<EngineControl> insertEngineControl();
    [[nodiscard]] std::shared_ptr<ProcessingError> insertProcessingError();

    // Deletes the record; a `Node` takes every record below it along.
    void deleteObject(ManagedObject& object);
    // Deletes the records of the table with these ids, as `deleteObject` does each, without loading
    // them; ids of records that do not exist are passed over.
    void deleteRecords(StoreTable table, const std::vector<qint64>& ids);
    // Deletes every matching record in one statement (with the records below them); answers how
    // many matched. Loaded record objects of the table become placeholders.
    [[nodiscard]] Result<qint64> deleteAll(const FetchRequest& request);
    // Sets one attribute on every matching record in one statement; answers how many matched.
    [[nodiscard]] Result<qint64> updateAll(const FetchRequest& request, const QString& key,
                                           const QVariant& value);

    // Merges every change into the store. A failed save (a source item path that another item
    // already has) keeps the changes until `reset`.
    [[nodiscard]] Result<void> save();
    // Drops what was not saved and forgets every record object.
    void reset();
    // Turns a record object back into a placeholder: its values are dropped and loaded again on next
    // use. Its unsaved changes are not lost: the context keeps them.
    void refault(ManagedObject& object);
    // The same for every record object of the context, or only for those of `entity` (`File` leaves
    // ghost nodes and other records loaded).
    void refaultAll();
    void refaultAll(Entity entity);

    [[nodiscard]] bool hasChanges() const;

    // Sets the pass stamps (`stageFlag`, `secondaryStageFlag`) of every node to "" except stamps in
    // `keep`, in the store at once. Unsaved changes of the context are saved first.
    [[nodiscard]] Result<void> clearPassStampsExcept(const QStringList& keep);

    // Whether the record has unsaved changes in this context.
    [[nodiscard]] bool hasPendingChanges(const ManagedObject& object) const;

    // Appends new records of the node table straight to the store, as a save of the same inserted
    // records would, without record objects or unsaved entries: for a reader that makes many records
    // at once. The ids come from the store's `nextObjectId`, ascending; the caller saves the
    // context's own changes first, so that nothing unsaved is older than them or holds them. The
    // rows' values are taken over.
    void appendNewNodes(std::vector<NewNodeRow>& rows);
    // Appends new source items with these paths (and default flags) straight to the store, as a save
    // of the same inserted records would, without record objects: for a long list added at once.
    // Appends none and fails when the context has unsaved changes or a path is in the list already,
    // as such a save fails. The paths differ from each other (the caller made sure); `keys` holds
    // each one's `sourcePathKey`. The paths are taken over when they are appended, and left as they
    // are when the append fails.
    [[nodiscard]] Result<void> appendNewSourceItems(std::span<QString> paths, std::span<const quint64> keys);
    // The key of a source item's path in the store's index of the list.
    [[nodiscard]] static quint64 sourcePathKey(QStringView path);

private:
    friend class ManagedObject;
    friend class Node;
    friend struct ManagedObjectDeleter;

    // The unsaved state of one record: its values (shared with its object while loaded) and the
    // attributes written since the last save.
    struct Pending {
        std::shared_ptr<RecordValues> values;
        quint64 dirty = 0;
        Entity entity = Entity::File;
        bool inserted = false;
    };
    // The unsaved records of one table, iterated in id order. The entries sit in one array with an
    // index by id, so noting a change costs no allocation per record; the array is sorted by id
    // when it is read in order after records came out of order.
    class PendingRecords {
    public:
        using Entry = std::pair<qint64, Pending>;
        [[nodiscard]] const Pending* find(qint64 id) const;
        [[nodiscard]] bool contains(qint64 id) const { return find(id) != nullptr; }
        // The record's entry, made when there is none.
        Pending& operator[](qint64 id);
        [[nodiscard]] const Pending& at(qint64 id) const { return *find(id); }
        [[nodiscard]] bool empty() const { return m_entries.empty(); }
        [[nodiscard]] size_t size() const { return m_entries.size(); }
        void clear();
        [[nodiscard]] std::vector<Entry>::const_iterator begin() const;
        [[nodiscard]] std::vector<Entry>::const_iterator end() const { return m_entries.cend(); }

    private:
        [[nodiscard]] int slotOf(qint64 id) const;

        mutable std::vector<Entry> m_entries;
        mutable std::vector<int> m_entryOfId; // by id - m_idBase; -1 for none
        qint64 m_idBase = 0;
        mutable bool m_sorted = true;
    };

    // A record matched by a query: a saved row, or a record with unsaved changes.
    // Sixteen bytes: a long query holds one for every record. The unsaved values are the context's
    // pending ones of the record.
    struct Hit {
        qint64 id;
        int row; // -1 for unsaved values
        Entity entity;
        [[nodiscard]] bool unsaved() const { return row < 0; }
    };

    [[nodiscard]] Result<std::vector<std::shared_ptr<ManagedObject>>>
    fetchObjects(const FetchRequest& request);
    [[nodiscard]] Result<std::vector<std::shared_ptr<ManagedObject>>>
    objectsWithIdsUntyped(Entity entity, const std::vector<qint64>& ids, quint64 deferred = 0);
    template <class T>
    [[nodiscard]] static Result<std::vector<std::shared_ptr<T>>>
    cast(Result<std::vector<std::shared_ptr<ManagedObject>>> objects);

    // Runs the request and hands its matches, in order, to `onHits` while the store is locked for
    // reading. With `counted`, the matches are only counted there, and `onHits` is handed none.
    [[nodiscard]] Result<void> query(const FetchRequest& request, bool ordered,
                                     const std::function<void(const std::vector<Hit>&)>& onHits,
                                     qint64* counted = nullptr);
    [[nodiscard]] std::shared_ptr<ManagedObject> objectForHit(StoreTable table, const Hit& hit);
    std::shared_ptr<ManagedObject> registerNew(Entity entity, qint64 id, bool inserted);
    void unregister(ManagedObject* object);
    void detach(ManagedObject* object);
    void fulfillFault(ManagedObject& object);
    // Loads what the object's values left in the store; `Locked` when the caller holds the store's
    // lock.
    void fillNotLoaded(ManagedObject& object);
    void fillNotLoadedLocked(StoreTable table, qint64 id, RecordValues& values) const;
    void noteChanged(ManagedObject& object, int index);
    void deleteRecord(StoreTable table, qint64 id);
    // The records that the deletions take along (every node below a deleted one), with the deleted
    // ones; worked out again when deletions or nodes changed. The caller holds the store's lock.
    const std::vector<std::vector<qint64>>& deletedRecordsLocked();
    [[nodiscard]] bool isDeletedLocked(StoreTable table, qint64 id);
    [[nodiscard]] Result<void> checkUniquePathsLocked();
    void forgetPending();
    // Relationship helpers for the rename-order pair, which is one-to-one in both directions.
    [[nodiscard]] std::shared_ptr<ManagedObject> firstReferrer(ManagedObject& target, int column);
    void clearReferences(int column, qint64 targetId, qint64 exceptId);
    // The nodes that wait for `targetId` (their `cannotBeRenamedBefore`) as this context sees them,
    // ascending, deleted ones included. The caller holds the store's lock.
    [[nodiscard]] std::vector<qint64> waitingForLocked(qint64 targetId);

    std::shared_ptr<ObjectStore> m_store;
    std::array<QHash<qint64, ManagedObject*>, kStoreTableCount> m_objects;
    std::array<PendingRecords, kStoreTableCount> m_pending;
    std::array<std::vector<qint64>, kStoreTableCount> m_deletedRoots;
    std::vector<std::vector<qint64>> m_deletedClosure; // per table, sorted
    // Unsaved nodes by folded full path and by parent, for look-ups while many records are unsaved;
    // an entry may be stale (the value changed again), so users check each record.
    KeyIndex<qint64> m_pendingByPath;
    KeyIndex<qint64> m_pendingByParent;
    // Unsaved nodes by the sibling they were last made to wait for (stale entries as above).
    KeyIndex<qint64> m_pendingByBlocker;
    // Unsaved nodes whose path or parent (or both) the indexes above do not have yet.
    static constexpr int kIndexPath = 1;
    static constexpr int kIndexParent = 2;
    std::vector<std::pair<qint64, int>> m_unindexedNodes;
    void indexUnsavedNodes();
};

template <class T>
Result<std::vector<std::shared_ptr<T>>>
StoreContext::cast(Result<std::vector<std::shared_ptr<ManagedObject>>> objects)
{
    if (!objects)
        return objects.error();
    if constexpr (std::is_same_v<T, ManagedObject>) {
        return std::move(objects).value();
    } else {
        std::vector<std::shared_ptr<T>> typed;
        typed.reserve(objects.value().size());
        for (auto& object : objects.value()) {
            auto cast = std::dynamic_pointer_cast<T>(std::move(object));
            if (!cast)
                return fail(ErrorCode::InvalidArgument,
                            QStringLiteral("A store query answered a record of another class"));
            typed.push_back(std::move(cast));
        }
        return typed;
    }
}

template <class T> Result<std::vector<std::shared_ptr<T>>> StoreContext::fetch(const FetchRequest& request)
{
    return cast<T>(fetchObjects(request));
}

template <class T>
Result<std::vector<std::shared_ptr<T>>> StoreContext::objectsWithIds(Entity entity,
                                                                     const std::vector<qint64>& ids)
{
    return cast<T>(objectsWithIdsUntyped(entity, ids));
}

template <class T>
Result<std::vector<std::shared_ptr<T>>> StoreContext::objectsWithIds(Entity entity,
                                                                     const std::vector<qint64>& ids,
                                                                     quint64 deferred)
{
    return cast<T>(objectsWithIdsUntyped(entity, ids, deferred));
}

// A saved record's values as a predicate or a sort order reads them, in place. The caller holds the
// store's lock while it is used.
class TableRowFields final : public FieldSource {
public:
    TableRowFields(const TableData& table, int row)
        : m_table(table)
        , m_row(row)
    {
    }
    [[nodiscard]] FieldRef field(int index) const override { return m_table.field(m_row, index); }
    [[nodiscard]] bool textKey(int index, TextKey& key) const override { return m_table.textKey(m_row, index, key); }

private:
    const TableData& m_table;
    int m_row;
};

// Publishes a context for the calling thread while it lives, restoring the previous one after.
class CurrentContextScope {
public:
    explicit CurrentContextScope(StoreContext* context)
        : m_previous(StoreContext::current())
    {
        StoreContext::setCurrent(context);
    }
    ~CurrentContextScope() { StoreContext::setCurrent(m_previous); }
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;

private:
    StoreContext* m_previous;
};

} // namespace corvantis
