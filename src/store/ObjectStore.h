#pragma once

#include "store/StoreSchema.h"
#include "platform/Result.h"

#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace corvantis {

// How the store keeps its data: an SQLite file in the application-support folder, or the in-memory
// store, which is the same SQLite code on a file in the runtime folder (tmpfs).
enum class StoreKind { SQLite, InMemory };

// The store coordinator: one store file, its schema and the record ids. Every context of the
// process opens its own connection to the current file. The file belongs to this instance alone
// (the stack holds its lock, or it is private to the process), so ids are handed out here.
class ObjectStore {
public:
    // Creates an empty store at `filePath`, removing any store left there first.
    [[nodiscard]] static Result<std::shared_ptr<ObjectStore>> create(const QString& filePath, StoreKind kind);

    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    [[nodiscard]] QString filePath() const;
    [[nodiscard]] StoreKind kind() const;
    // "SQLite" or "InMemory".
    [[nodiscard]] QString typeName() const;
    // "<type> store at <path>", for logs.
    [[nodiscard]] QString description() const;
    // Grows each time the store moves to another file; contexts reconnect when it changed.
    [[nodiscard]] quint64 generation() const;
    // The file and its generation, read together.
    [[nodiscard]] std::pair<QString, quint64> currentFile() const;

    // A fresh record id for the table; never handed out twice in this process.
    [[nodiscard]] qint64 nextObjectId(StoreTable table);

    // Copies everything committed into a new empty store at `filePath` and makes it the store all
    // contexts use from now on (each context switches when it has no open transaction). The old file
    // stays where it is.
    [[nodiscard]] Result<void> moveTo(const QString& filePath, StoreKind kind);

    // Removes a store file with its write-ahead log and shared-memory index.
    static void removeStoreFiles(const QString& filePath);

private:
    ObjectStore(QString filePath, StoreKind kind);

    mutable std::mutex m_mutex;
    QString m_filePath;
    StoreKind m_kind;
    quint64 m_generation = 1;
    std::array<std::atomic<qint64>, kStoreTableCount> m_lastIds{};
};

} // namespace corvantis
