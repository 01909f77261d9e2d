#pragma once

#include "store/StoreSchema.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace corvantis {

// One SQLite connection of the object store, used by one thread at a time. Statements are prepared
// once and kept; `StoreStatement` resets a statement when it goes, so no read snapshot stays open.
class StoreConnection {
public:
    // Opens (or creates) the database file with the store's settings: WAL, no syncing (the store is
    // rebuilt at every launch), temporary tables in memory, foreign keys on, a long busy wait.
    [[nodiscard]] static Result<std::unique_ptr<StoreConnection>> open(const QString& filePath);
    ~StoreConnection();

    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;

    [[nodiscard]] sqlite3* handle() const { return m_db; }
    [[nodiscard]] const QString& filePath() const { return m_filePath; }

    [[nodiscard]] Result<void> exec(const char* sql);
    // A cached prepared statement, or none with `error` filled.
    [[nodiscard]] sqlite3_stmt* prepared(const QByteArray& sql, Error* error);
    [[nodiscard]] Error lastError(const QString& what) const;

private:
    StoreConnection(sqlite3* db, QString filePath);

    sqlite3* m_db = nullptr;
    QString m_filePath;
    QHash<QByteArray, sqlite3_stmt*> m_statements;
};

// A prepared statement of a connection in use; reset (and its read snapshot released) when it goes.
class StoreStatement {
public:
    StoreStatement(StoreConnection& connection, const QByteArray& sql);
    ~StoreStatement();
    StoreStatement(const StoreStatement&) = delete;
    StoreStatement& operator=(const StoreStatement&) = delete;

    [[nodiscard]] bool isValid() const { return m_statement != nullptr; }
    [[nodiscard]] const Error& prepareError() const { return m_error; }
    [[nodiscard]] sqlite3_stmt* get() const { return m_statement; }

    void bind(int index, const SqlValue& value);
    // Binds the values in order, the first to parameter `first`.
    void bindAll(const std::vector<SqlValue>& values, int first = 1);
    // SQLITE_ROW → true, SQLITE_DONE → false; anything else fills `error`.
    [[nodiscard]] bool step(Error* error);
    [[nodiscard]] Result<void> run();
    [[nodiscard]] qint64 columnInteger(int column) const;
    // The column as the store keeps a value of the attribute type.
    [[nodiscard]] SqlValue columnValue(int column, AttributeType type) const;

private:
    StoreConnection& m_connection;
    sqlite3_stmt* m_statement = nullptr;
    Error m_error;
    std::vector<QByteArray> m_boundBytes; // kept until the statement is reset
};

} // namespace corvantis
