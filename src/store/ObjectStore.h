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
};

} // namespace corvantis
