/*
 * Reads and writes a record's column values through its context. A name is first mapped to a
 * column index, and an unknown name is logged. `storedAt` turns a placeholder into a loaded record
 * through the context, then fills a single column from the store's table on first read. Typed
 * getters convert the kept `StoredValue`, with fallbacks for a missing or differently typed value.
 * Every write passes through `setStoredAt`, which swaps an emptied value for the column default
 * and reports the changed column to the context.
 */
#include "store/ManagedObject.h"

#include "store/ObjectStore.h"
#include "store/StoreContext.h"
#include "store/StoreTables.h"
#include "platform/Log.h"

#include <shared_mutex>

using namespace Qt::StringLiterals;

namespace corvantis {

ManagedObject::ManagedObject(Entity entity, qint64 id, StoreContext* context)
    : m_entity(entity)
    , m_description(&EntityDescription::of(entity))
    , m_id(id)
    , m_context(context)
{
}

ManagedObject::~ManagedObject() = default;

bool ManagedObject::hasChanges() const
{
    return m_context && m_context->hasPendingChanges(*this);
}

int ManagedObject::checkedIndex(const QString& key) const
{
    const int index = entityDescription().attributeIndex(key);
    if (index < 0)
        logLine("the entity %@ has no attribute %@", entityName(), key);
    return index;
}

QVariant ManagedObject::value(const QString& key)
{
    // This key has no column on a node. It is answered from the other direction: the first record
    // whose `cannotBeRenamedBefore` column refers to this node, given as that record's id.
    if (key == QStringView(kMustBeRenamedBeforeKey) && entityDescription().table() == StoreTable::Node) {
        const std::shared_ptr<ManagedObject> other =
            m_context ? m_context->firstReferrer(*this, NodeAttr::cannotBeRenamedBefore) : nullptr;
        return other ? QVariant(other->objectId()) : QVariant();
    }
    const int index = checkedIndex(key);
    return index < 0 ? QVariant() : valueAt(index);
}

void ManagedObject::setValue(const QString& key, const QVariant& value)
{
    const int index = checkedIndex(key);
    if (index >= 0)
        setValueAt(index, value);
}

const StoredValue* ManagedObject::storedAt(int index)
{
    // A placeholder is loaded through the context before any read. Without a context the object
    // keeps no values, and every read answers none.
    if (!m_values && m_context)
        m_context->fulfillFault(*this);
    if (!m_values || index < 0 || size_t(index) >= m_values->size())
        return nullptr;
    // Only this column is read from the store, under the store's shared lock, so columns that are
    // never asked for stay unread.
    if (!m_values->isLoaded(size_t(index)) && m_context) {
        // Only the value read: the others left in the store may never be asked for.
        std::shared_lock lock(m_context->m_store->lock());
        const TableData& data = m_context->m_store->table(entityDescription().table());
        const int row = data.rowOf(m_id);
        // When the store has no row for this id, the column is filled with the value the object
        // already keeps.
        m_values->fill(size_t(index), row >= 0 ? data.valueAt(row, index) : (*m_values)[size_t(index)]);
    }
    return &(*m_values)[size_t(index)];
}

QVariant ManagedObject::valueAt(int index)
{
    const StoredValue* value = storedAt(index);
    if (!value)
        return {};
    // The value is converted to a `QVariant` by the column's declared type, so the same
    // `StoredValue` can read differently in different columns.
    return variantOf(*value, entityDescription().tableDescription().attribute(index).type);
}

void ManagedObject::setValueAt(int index, const QVariant& value)
{
    // An index outside this entity's attributes is ignored without a log line, unlike an unknown
    // name.
    if (!entityDescription().hasAttributeAt(index))
        return;
    setStoredAt(index, storedValue(value, entityDescription().tableDescription().attribute(index)));
}

void ManagedObject::setStoredAt(int index, StoredValue value)
{
    // Writes to a detached or deleted object are dropped.
    if (!m_context || m_deleted || !entityDescription().hasAttributeAt(index))
        return;
    if (!m_values)
        m_context->fulfillFault(*this);
    if (!m_values)
        return;
    // An emptied value takes the column default, so clearing a Boolean stores its default rather
    // than nothing.
    if (std::holds_alternative<std::monostate>(value))
        value = entityDescription().tableDescription().attribute(index).defaultValue;
    // When `set` answers false, the context is not told of any change.
    if (!m_values->set(size_t(index), std::move(value)))
        return;
    m_context->noteChanged(*this, index);
}

QString ManagedObject::stringAt(int index)
{
    const StoredValue* value = storedAt(index);
    const QString* text = value ? std::get_if<QString>(value) : nullptr;
    return text ? *text : QString();
}

const QString& ManagedObject::stringRefAt(int index)
{
    // A static empty text lets the method return a reference even when the column holds no text.
    static const QString none;
    const StoredValue* value = storedAt(index);
    const QString* text = value ? std::get_if<QString>(value) : nullptr;
    return text ? *text : none;
}

qint64 ManagedObject::integerAt(int index)
{
    const StoredValue* value = storedAt(index);
    // A double is truncated toward zero: 2.9 reads as 2 and -2.9 as -2. Any other kind, or no
    // value, reads as 0.
    if (const qint64* integer = value ? std::get_if<qint64>(value) : nullptr)
        return *integer;
    if (const double* real = value ? std::get_if<double>(value) : nullptr)
        return qint64(*real);
    return 0;
}

std::optional<double> ManagedObject::doubleAt(int index)
{
    const StoredValue* value = storedAt(index);
    if (const double* real = value ? std::get_if<double>(value) : nullptr)
        return *real;
    // Unlike `integerAt`, a missing value or one of another kind gives none here, not 0.
    if (const qint64* integer = value ? std::get_if<qint64>(value) : nullptr)
        return double(*integer);
    return std::nullopt;
}

QByteArray ManagedObject::dataAt(int index)
{
    const StoredValue* value = storedAt(index);
    const QByteArray* data = value ? std::get_if<QByteArray>(value) : nullptr;
    return data ? *data : QByteArray();
}

void ManagedObject::setStringAt(int index, const QString& text)
{
    // A null text becomes an empty value and so the column default. An empty text that is not null
    // is stored as text.
    setStoredAt(index, text.isNull() ? StoredValue() : StoredValue(text));
}

void ManagedObject::setDataAt(int index, const QByteArray& data)
{
    setStoredAt(index, data.isNull() ? StoredValue() : StoredValue(data));
}

std::shared_ptr<ManagedObject> ManagedObject::relatedAt(int index)
{
    const StoredValue* value = storedAt(index);
    // The to-one column holds the related id. It is looked up in this object's own table, and a
    // non-integer value gives none.
    const qint64* id = value ? std::get_if<qint64>(value) : nullptr;
    if (!id || !m_context)
        return nullptr;
    return m_context->existingObject(entityDescription().table(), *id);
}

void ManagedObject::setRelatedAt(int index, const ManagedObject* object)
{
    // With no object the value is emptied, and `setStoredAt` then writes the column default.
    setStoredAt(index, object ? StoredValue(object->objectId()) : StoredValue());
}

QString ManagedObject::description()
{
    // This loads the record and every one of its columns. For example, it gives "Node 12: name =
    // a.jpg; parent = nil;".
    QString text = entityName() + u' ' + QString::number(m_id) + u':';
    const EntityDescription& entity = entityDescription();
    const TableDescription& table = entity.tableDescription();
    for (int i = 0; i < table.attributeCount(); ++i) {
        // Columns of the shared table that this entity lacks are skipped.
        if (!entity.hasAttributeAt(i))
            continue;
        const QVariant value = valueAt(i);
        text += u' ' + table.attribute(i).name + u" = " +
                (value.isValid() ? log::toLogText(value) : u"nil"_s) + u';';
    }
    return text;
}

} // namespace corvantis
