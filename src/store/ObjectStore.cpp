/*
 * Keeps a store's name and kind under one mutex, hands out record ids for each table from atomic
 * counters, and holds the two most recent remembered sort orders under a separate mutex. The
 * tables are made once in the constructor and live as long as the store, unless
 * `leaveRecordsAtExit` was called, in which case they are never freed.
 */
#include "store/ObjectStore.h"

#include "store/StoreTables.h"

using namespace Qt::StringLiterals;

namespace corvantis {

ObjectStore::ObjectStore(QString location, StoreKind kind)
    : m_location(std::move(location))
    , m_kind(kind)
{
    // One table is made for each `StoreTable` value and sits at that value's index, which is how
    // `table()` finds it.
    for (int t = 0; t < kStoreTableCount; ++t)
        m_tables[size_t(t)] = std::make_unique<TableData>(StoreTable(t));
}

ObjectStore::~ObjectStore()
{
    // Releasing without deleting leaves each table's memory to the process exit instead of freeing
    // it record by record.
    if (m_leaveRecords) {
        for (auto& table : m_tables)
            (void)table.release();
    }
}

Result<std::shared_ptr<ObjectStore>> ObjectStore::create(const QString& location, StoreKind kind)
{
    return std::shared_ptr<ObjectStore>(new ObjectStore(location, kind));
}

QString ObjectStore::filePath() const
{
    std::lock_guard lock(m_mutex);
    return m_location;
}

StoreKind ObjectStore::kind() const
{
    std::lock_guard lock(m_mutex);
    return m_kind;
}

QString ObjectStore::typeName() const
{
    return kind() == StoreKind::InMemory ? u"InMemory"_s : u"Standard"_s;
}

QString ObjectStore::description() const
{
    return typeName() + u" store at " + filePath();
}

qint64 ObjectStore::nextObjectId(StoreTable table)
{
    // `fetch_add` answers the value before the add, so the first id of a table is 1, then 2, and
    // so on.
    return m_lastIds[size_t(table)].fetch_add(1, std::memory_order_relaxed) + 1;
}

std::shared_ptr<const ObjectStore::RememberedOrder>
ObjectStore::rememberedOrder(const QString& sortedBy) const
{
    std::lock_guard lock(m_orderMutex);
    for (const auto& order : m_rememberedOrders) {
        // A slot stays empty until two orders of different sorts have been remembered.
        if (order && order->sortedBy == sortedBy)
            return order;
    }
    return nullptr;
}

void ObjectStore::rememberOrder(std::shared_ptr<const RememberedOrder> order)
{
    std::lock_guard lock(m_orderMutex);
    // One order for each sort: a newer one of the same sort takes the older's place.
    if (!m_rememberedOrders[0] || m_rememberedOrders[0]->sortedBy != order->sortedBy)
        m_rememberedOrders[1] = std::move(m_rememberedOrders[0]);
    // Example: with slots [A, B], remembering a newer A keeps B in slot 1, while remembering C
    // moves A to slot 1 and drops B.
    m_rememberedOrders[0] = std::move(order);
}

Result<void> ObjectStore::moveTo(const QString& location, StoreKind kind)
{
    std::lock_guard lock(m_mutex);
    m_location = location;
    m_kind = kind;
    return {};
}

} // namespace corvantis
