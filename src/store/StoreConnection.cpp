#include "store/StoreConnection.h"

#include "core/CaseFolding.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// How long a connection waits for another one's write transaction before giving up. Workers commit
// every batch and before every wait on the main thread, so a wait this long means something is stuck.
constexpr int kBusyTimeoutMilliseconds = 60000;

// Lowers only 'A' to 'Z', adding 32, the ASCII distance from upper to lower case. Every other byte
// passes through unchanged.
int asciiLower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Case-insensitive order of UTF-8 texts: ASCII is compared directly, anything else by ICU's full case
// folding, so both parts agree and the order stays a total one.
int compareIgnoringCase(void*, int lengthA, const void* textA, int lengthB, const void* textB)
{
    const auto* a = static_cast<const unsigned char*>(textA);
    const auto* b = static_cast<const unsigned char*>(textB);
    const int common = std::min(lengthA, lengthB);
    int i = 0;
    // Compares byte by byte only while both bytes are ASCII. The first byte with the high bit set
    // in either text stops the loop at that position.
    for (; i < common; ++i) {
        if ((a[i] | b[i]) & 0x80)
            break;
        const int ca = asciiLower(a[i]);
        const int cb = asciiLower(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // Reached when the whole common prefix was ASCII and equal, so only the lengths differ. For
    // example, "ab" against "ABc" returns -1.
    if (i == common && (i == lengthA || i == lengthB || !((a[i] | b[i]) & 0x80))) {
        if (lengthA == lengthB)
            return 0;
        return lengthA < lengthB ? -1 : 1;
    }
    // From the first non-ASCII byte on, both remainders go through UTF-16 to ICU. The equal ASCII
    // prefix before that position needs no second look.
    const QString restA = QString::fromUtf8(reinterpret_cast<const char*>(a + i), lengthA - i);
    const QString restB = QString::fromUtf8(reinterpret_cast<const char*>(b + i), lengthB - i);
    UErrorCode status = U_ZERO_ERROR;
    const int result = u_strCaseCompare(reinterpret_cast<const UChar*>(restA.utf16()), int32_t(restA.size()),
                                        reinterpret_cast<const UChar*>(restB.utf16()), int32_t(restB.size()),
                                        U_FOLD_CASE_DEFAULT, &status);
    // If ICU reports a failure, Qt's ordinal comparison of the remainders still gives SQLite an
    // answer.
    if (U_FAILURE(status))
        return restA.compare(restB);
    // Only the sign matters to SQLite, so the result is narrowed to -1, 0 or 1.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Implements cvts_fold(x). NULL stays NULL, and any other value is read as text, passed through
// caseFolded and returned as UTF-8.
void foldFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    // The byte count is read after sqlite3_value_text, so it matches the UTF-8 form of the value.
    const QByteArray folded = caseFolded(QString::fromUtf8(text, sqlite3_value_bytes(arguments[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `folded` is destroyed when the function
    // returns.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

// Private: only open builds a connection, once the handle has opened.
StoreConnection::StoreConnection(sqlite3* db, QString filePath)
    : m_db(db)
    , m_filePath(std::move(filePath))
{
}

StoreConnection::~StoreConnection()
{
    // Cached statements are finalized before the handle is closed. Otherwise sqlite3_close_v2
    // would leave the connection open until they were.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    sqlite3_close_v2(m_db);
}

Result<std::unique_ptr<StoreConnection>> StoreConnection::open(const QString& filePath)
{
    sqlite3* db = nullptr;
    // encodeName gives the path in the 8-bit encoding the platform's file calls expect.
    const QByteArray encoded = QFile::encodeName(filePath);
    // With NOMUTEX the connection does no locking of its own, so only one thread at a time may use
    // it.
    const int rc = sqlite3_open_v2(encoded.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Error error = fail(ErrorCode::Io,
                           u"Could not open the store: "_s + QString::fromUtf8(sqlite3_errstr(rc)), filePath);
        // sqlite3_open_v2 can hand back a handle even when it fails. It is closed here; a null
        // handle is accepted too.
        sqlite3_close_v2(db);
        return error;
    }
    // Owned from here on, so the failure return below still closes the handle through the
    // destructor.
    std::unique_ptr<StoreConnection> connection(new StoreConnection(db, filePath));
    sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
    sqlite3_extended_result_codes(db, 1);
    // Collations and functions belong to a single connection, so every connection gets them here,
    // before any statement that names them is prepared.
    sqlite3_create_collation(db, "CVTS_NOCASE", SQLITE_UTF8, nullptr, compareIgnoringCase);
    sqlite3_create_function(db, "cvts_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, foldFunction,
                            nullptr, nullptr);
    // A negative cache_size counts KiB, so -32768 asks for 32 MiB of page cache.
    if (auto result =
            connection->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA foreign_keys=ON;"
                             " PRAGMA temp_store=MEMORY; PRAGMA cache_size=-32768;");
        !result)
        return result.error();
    return connection;
}

// Runs one or more semicolon-separated statements without reading results. SQLite's message, or a
// generic text when there is none, becomes an Io error naming the file.
Result<void> StoreConnection::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        Error error = fail(ErrorCode::Io, QString::fromUtf8(message ? message : "SQLite error"), m_filePath);
        // The message was allocated by sqlite3_exec and must be released with sqlite3_free.
        sqlite3_free(message);
        return error;
    }
    return {};
}

sqlite3_stmt* StoreConnection::prepared(const QByteArray& sql, Error* error)
{
    // The cache key is the exact SQL bytes, so texts that differ only in spacing are prepared and
    // kept separately.
    if (sqlite3_stmt* statement = m_statements.value(sql))
        return statement;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        // `error` may be null, in which case the caller learns of the failure only from the null
        // return.
        if (error)
            *error = lastError(u"Could not prepare a store query"_s);
        // Any partial statement from a failed prepare is finalized here; finalizing null does
        // nothing.
        sqlite3_finalize(statement);
        return nullptr;
    }
    m_statements.insert(sql, statement);
    return statement;
}

Error StoreConnection::lastError(const QString& what) const
{
    // sqlite3_errmsg reports the connection's latest failure, so this must be called before
    // another call on the connection replaces it.
    return fail(ErrorCode::Io, what + u": " + QString::fromUtf8(sqlite3_errmsg(m_db)), m_filePath);
}

// Takes the connection's cached statement for this SQL, preparing it on first use.
StoreStatement::StoreStatement(StoreConnection& connection, const QByteArray& sql)
    : m_connection(connection)
    , m_statement(connection.prepared(sql, &m_error))
{
}

// The reset runs in this body, before m_boundBytes is destroyed. The statement is therefore
// inactive before the bound bytes it points at are freed.
StoreStatement::~StoreStatement()
{
    // Every use binds all parameters again, so only the reset is needed.
    if (m_statement)
        sqlite3_reset(m_statement);
}

void StoreStatement::bind(int index, const SqlValue& value)
{
    // Texts go in as UTF-8, the store's encoding, and stay alive until the statement is reset.
    auto bindBytes = [&](QByteArray bytes, bool text) {
        // A moved QByteArray keeps its buffer, so the pointers handed to SQLite stay valid when
        // the vector reallocates. SQLITE_STATIC tells SQLite not to copy them.
        m_boundBytes.push_back(std::move(bytes));
        const QByteArray& kept = m_boundBytes.back();
        if (text)
            sqlite3_bind_text(m_statement, index, kept.constData(), int(kept.size()), SQLITE_STATIC);
        else
            sqlite3_bind_blob(m_statement, index, kept.constData(), int(kept.size()), SQLITE_STATIC);
    };
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // Each SqlValue alternative maps to a binding: monostate to NULL, QString to UTF-8
            // text, RawText to its bytes as text, qint64 and double natively. The final branch
            // binds the byte-array alternative as a blob.
            if constexpr (std::is_same_v<V, std::monostate>)
                sqlite3_bind_null(m_statement, index);
            else if constexpr (std::is_same_v<V, QString>)
                bindBytes(v.toUtf8(), true);
            else if constexpr (std::is_same_v<V, RawText>)
                bindBytes(v.bytes, true);
            else if constexpr (std::is_same_v<V, qint64>)
                sqlite3_bind_int64(m_statement, index, v);
            else if constexpr (std::is_same_v<V, double>)
                sqlite3_bind_double(m_statement, index, v);
            else
                bindBytes(v.isNull() ? QByteArray("") : v, false);
        },
        value);
}

void StoreStatement::bindAll(const std::vector<SqlValue>& values, int first)
{
    // For example, two values with first = 3 bind parameters 3 and 4.
    for (const SqlValue& value : values)
        bind(first++, value);
}

bool StoreStatement::step(Error* error)
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW)
        return true;
    // Without an `error` to fill, a failure looks the same as the end of the rows.
    if (rc != SQLITE_DONE && error)
        *error = m_connection.lastError(u"Store query failed"_s);
    return false;
}

Result<void> StoreStatement::run()
{
    // With no statement, the prepare error saved by the constructor is returned.
    if (!m_statement)
        return m_error;
    const int rc = sqlite3_step(m_statement);
    // A statement that yields a row also counts as done; only one step is taken.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return m_connection.lastError(u"Store update failed"_s);
    return {};
}

qint64 StoreStatement::columnInteger(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

SqlValue StoreStatement::columnValue(int column, AttributeType type) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_NULL:
        return std::monostate{};
    case SQLITE_INTEGER:
        // An integer read for a Double attribute comes back as a double, so 3 becomes 3.0 and the
        // value's type matches the attribute.
        if (type == AttributeType::Double)
            return sqlite3_column_double(m_statement, column);
        return qint64(sqlite3_column_int64(m_statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_statement, column);
    case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(m_statement, column);
        return QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(m_statement, column));
    }
    // The remaining type is text, and its byte count is read after sqlite3_column_text, matching
    // the UTF-8 form.
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)),
                                 sqlite3_column_bytes(m_statement, column));
    }
}

} // namespace corvantis
