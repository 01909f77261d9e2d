#include "store/ObjectStore.h"

#include "store/StoreConnection.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

ObjectStore::ObjectStore(QString filePath, StoreKind kind)
    : m_filePath(std::move(filePath))
    , m_kind(kind)
{
}

void ObjectStore::removeStoreFiles(const QString& filePath)
{
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s, u"-journal"_s})
        QFile::remove(filePath + suffix);
}

Result<std::shared_ptr<ObjectStore>> ObjectStore::create(const QString& filePath, StoreKind kind)
{
    removeStoreFiles(filePath);
    // Made owner-only before the database opens it; its journal files take the same mode.
    if (const int fd = ::open(QFile::encodeName(filePath).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        fd >= 0)
        ::close(fd);
    auto connection = StoreConnection::open(filePath);
    if (!connection)
        return connection.error();
    if (auto created = connection.value()->exec(storeSchemaSql()); !created)
        return created.error();
    return std::shared_ptr<ObjectStore>(new ObjectStore(filePath, kind));
}

QString ObjectStore::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_filePath;
}

StoreKind ObjectStore::kind() const
{
    std::lock_guard lock(m_mutex);
    return m_kind;
}

QString ObjectStore::typeName() const
{
    return kind() == StoreKind::InMemory ? u"InMemory"_s : u"SQLite"_s;
}

QString ObjectStore::description() const
{
    return typeName() + u" store at " + filePath();
}

quint64 ObjectStore::generation() const
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

std::pair<QString, quint64> ObjectStore::currentFile() const
{
    std::lock_guard lock(m_mutex);
    return {m_filePath, m_generation};
}

qint64 ObjectStore::nextObjectId(StoreTable table)
{
    return m_lastIds[size_t(table)].fetch_add(1, std::memory_order_relaxed) + 1;
}

Result<void> ObjectStore::moveTo(const QString& filePath, StoreKind kind)
{
    const QString oldPath = this->filePath();
    removeStoreFiles(filePath);
    auto opened = StoreConnection::open(filePath);
    if (!opened)
        return opened.error();
    StoreConnection& connection = *opened.value();
    if (auto created = connection.exec(storeSchemaSql()); !created)
        return created.error();
    {
        StoreStatement attach(connection, "ATTACH DATABASE ? AS previous");
        if (!attach.isValid())
            return attach.prepareError();
        attach.bind(1, oldPath);
        if (auto attached = attach.run(); !attached)
            return attached.error();
    }
    auto copied = connection.exec("BEGIN IMMEDIATE;"
                                  "INSERT INTO main.node SELECT * FROM previous.node;"
                                  "INSERT INTO main.source_item SELECT * FROM previous.source_item;"
                                  "INSERT INTO main.engine_control SELECT * FROM previous.engine_control;"
                                  "INSERT INTO main.processing_error SELECT * FROM previous.processing_error;"
                                  "COMMIT;");
    if (!copied) {
        (void)connection.exec("ROLLBACK");
        removeStoreFiles(filePath);
        return copied.error();
    }
    (void)connection.exec("DETACH DATABASE previous");
    std::lock_guard lock(m_mutex);
    m_filePath = filePath;
    m_kind = kind;
    ++m_generation;
    return {};
}

} // namespace corvantis
