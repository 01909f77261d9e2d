#pragma once

#include "store/ManagedObject.h"
#include "store/Predicate.h"
#include "store/StoreSchema.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace corvantis {

class EngineControl;
class FileMO;
class Node;
class ObjectStore;
class ProcessingError;
class SourceItem;
class StoreConnection;
class StoreStatement;

// A working view of the store for one thread: its own connection, one object per record, and the
// changes made through it. Changes go into the connection's open transaction in batches as they are
// made and before every query, so queries see them; `save` commits them, which is when other
// contexts see them; `reset` rolls them back and forgets every record object (with whatever those
// objects kept in memory).
//
// While a context holds unsaved changes it holds the store's write lock; other contexts wait for it
// when they write. A worker therefore saves before it waits for the main thread.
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
    [[nodiscard]] Result<void> fetchTexts(const FetchRequest& request, const QStringList& keys,
                                          const std::function<void(const QStringList&)>& onRecord);
    // The number of matching records (the fetch limit is ignored).
    [[nodiscard]] Result<qint64> count(const FetchRequest& request);
    // The records with these ids, loaded, in the order given; ids of records that no longer exist
    // (or are not of `entity`) are left out.
    template <class T = ManagedObject>
    [[nodiscard]] Result<std::vector<std::shared_ptr<T>>> objectsWithIds(Entity entity,
                                                                         const std::vector<qint64>& ids);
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
    // Deletes every matching record in one statement (with the records below them); answers how
    // many matched. Loaded record objects of the table become placeholders.
    [[nodiscard]] Result<qint64> deleteAll(const FetchRequest& request);
    // Sets one attribute on every matching record in one statement; answers how many matched.
    [[nodiscard]] Result<qint64> updateAll(const FetchRequest& request, const QString& key,
                                           const QVariant& value);

    // Commits every change. A failed save keeps the changes (and the write lock) until `reset`.
    [[nodiscard]] Result<void> save();
    // Rolls back what was not saved and forgets every record object.
    void reset();
    // Turns a record object back into a placeholder: its values are dropped and loaded again on next
    // use. Its changes are not lost: they are already in the context's transaction.
    void refault(ManagedObject& object);
    // The same for every record object of the context, or only for those of `entity` (`File` leaves
    // ghost nodes and other records loaded).
    void refaultAll();
    void refaultAll(Entity entity);

    [[nodiscard]] bool hasChanges() const;

    // Sets the pass stamps (`stageFlag`, `secondaryStageFlag`) of every node to "" except stamps in
    // `keep`, in a transaction of its own that is committed at once. Unsaved changes of the context
    // are saved first.
    [[nodiscard]] Result<void> clearPassStampsExcept(const QStringList& keep);

    // Puts the pending changes into the open transaction (queries and saves do this themselves).
    [[nodiscard]] Result<void> flush();

private:
    friend class ManagedObject;
    friend class Node;
    friend struct ManagedObjectDeleter;

    [[nodiscard]] Result<std::vector<std::shared_ptr<ManagedObject>>>
    fetchObjects(const FetchRequest& request);
    [[nodiscard]] Result<std::vector<std::shared_ptr<ManagedObject>>>
    objectsWithIdsUntyped(Entity entity, const std::vector<qint64>& ids);
    template <class T>
    [[nodiscard]] static Result<std::vector<std::shared_ptr<T>>>
    cast(Result<std::vector<std::shared_ptr<ManagedObject>>> objects);

    [[nodiscard]] Result<StoreConnection*> connection();
    [[nodiscard]] Result<void> beginTransaction();
    [[nodiscard]] Result<QByteArray> whereSql(const FetchRequest& request, std::vector<SqlValue>& bindings);
    // Runs `select` with the request's condition (and, when `ordered`, its order and limit) and hands
    // every row to `onRow`.
    [[nodiscard]] Result<void> runQuery(const FetchRequest& request, const QByteArray& select, bool ordered,
                                        const std::function<void(const StoreStatement&)>& onRow);
    // Runs `head` (an UPDATE or DELETE with its own values) on the records the request matches.
    [[nodiscard]] Result<qint64> runChange(const FetchRequest& request, const QByteArray& head,
                                           const std::vector<SqlValue>& headValues);
    [[nodiscard]] std::shared_ptr<ManagedObject> objectForRow(StoreTable table, qint64 id, int nodeKind);
    std::shared_ptr<ManagedObject> registerNew(Entity entity, qint64 id, bool pendingInsert);
    void unregister(ManagedObject* object);
    void detach(ManagedObject* object);
    void fulfillFault(ManagedObject& object);
    void noteChanged(ManagedObject& object);
    void writeThroughWhenBatchIsFull();
    [[nodiscard]] Result<void> insertRow(ManagedObject& object);
    [[nodiscard]] Result<void> updateRow(ManagedObject& object);
    [[nodiscard]] Result<void> deleteRow(ManagedObject& object);
    void refaultTable(StoreTable table);
    // Relationship helpers for the rename-order pair, which is one-to-one in both directions.
    [[nodiscard]] std::shared_ptr<ManagedObject> firstReferrer(ManagedObject& target, int column);
    void clearReferences(int column, qint64 targetId, qint64 exceptId);

    std::shared_ptr<ObjectStore> m_store;
    std::unique_ptr<StoreConnection> m_connection;
    quint64 m_generation = 0;
    bool m_inTransaction = false;
    std::array<QHash<qint64, ManagedObject*>, kStoreTableCount> m_objects;
    std::vector<std::shared_ptr<ManagedObject>> m_inserted;
    std::vector<std::shared_ptr<ManagedObject>> m_updated;
    std::vector<std::shared_ptr<ManagedObject>> m_deleted;
    std::array<QHash<quint64, QByteArray>, kStoreTableCount> m_updateSql;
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
