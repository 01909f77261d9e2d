#pragma once

#include "store/StoreSchema.h"
#include "platform/Result.h"

#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

namespace corvantis {

class TableData;

// Which store the user default chose: the standard one, or the in-memory one that a failed run
// falls back to. Both keep their records in this process's memory; the store is rebuilt at every
// launch and nothing reads it from disk.
enum class StoreKind { Standard, InMemory };

// The store coordinator: the saved records of every table and the record ids. Contexts read the
// saved records under a shared lock and merge their changes in under the exclusive one.
class ObjectStore {
public:
    // An empty store; `location` names it in logs (the file a store on disk would have).
    [[nodiscard]] static Result<std::shared_ptr<ObjectStore>> create(const QString& location, StoreKind kind);
    ~ObjectStore();

    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    [[nodiscard]] QString filePath() const;
    [[nodiscard]] StoreKind kind() const;
    // "Standard" or "InMemory".
    [[nodiscard]] QString typeName() const;
    // "<type> store at <location>", for logs.
    [[nodiscard]] QString description() const;

    // A fresh record id for the table; never handed out twice by this store.
    [[nodiscard]] qint64 nextObjectId(StoreTable table);

    // Makes the store the in-memory kind at a new location; the records stay as they are.
    [[nodiscard]] Result<void> moveTo(const QString& location, StoreKind kind);

    // The saved records, for contexts: read them holding `lock()` shared, change them holding it
    // exclusively.
    [[nodiscard]] std::shared_mutex& lock() const { return m_dataLock; }
    [[nodiscard]] TableData& table(StoreTable table) { return *m_tables[size_t(table)]; }
    [[nodiscard]] const TableData& table(StoreTable table) const { return *m_tables[size_t(table)]; }

    // The ids of the last long sorts, each in its order, by what they sorted (a text the contexts
    // make of the table and the keys): a pass and then the window ask for the same order of mostly
    // the same records, and checking an order takes one comparison a record where sorting takes
    // twenty. The last two orders are kept.
    struct RememberedOrder {
        QString sortedBy;
        std::vector<qint64> ids;
        // The sum of the sorted attributes' `TableData::changesOf` at the sort, and whether it sorted
        // saved records only: while both hold, the order stands for any of its records without a look.
        quint64 changes = 0;
        bool ofSavedRecords = false;
    };
    [[nodiscard]] std::shared_ptr<const RememberedOrder> rememberedOrder(const QString& sortedBy) const;
    void rememberOrder(std::shared_ptr<const RememberedOrder> order);

    // For a process about to exit: the store's records are left to the system when the store goes,
    // rather than freed one by one.
    void leaveRecordsAtExit() { m_leaveRecords = true; }

private:
    ObjectStore(QString location, StoreKind kind);

    mutable std::mutex m_mutex; // location and kind
    QString m_location;
    StoreKind m_kind;
    mutable std::shared_mutex m_dataLock;
    std::array<std::unique_ptr<TableData>, kStoreTableCount> m_tables;
    std::array<std::atomic<qint64>, kStoreTableCount> m_lastIds{};
    bool m_leaveRecords = false;
    mutable std::mutex m_orderMutex;
    std::array<std::shared_ptr<const RememberedOrder>, 2> m_rememberedOrders; // the newest first
};

} // namespace corvantis
