/*
 * Holds one stored record of an entity, known by its id and its store context, with attribute
 * values kept in a vector indexed like the entity's table. The vector stays empty until a read or
 * write asks the context to fulfil the fault and fill it. Keys resolve to indexes through the
 * entity description. Writes convert a value to its stored form, skip unchanged values, set a
 * dirty bit and tell the context.
 */
#include "engine/ManagedObject.h"

#include "engine/StoreContext.h"
#include "platform/Log.h"

using namespace Qt::StringLiterals;

namespace corvantis {

ManagedObject::ManagedObject(Entity entity, qint64 id, StoreContext* context)
    : m_entity(entity)
    , m_id(id)
    , m_context(context)
{
}

ManagedObject::~ManagedObject() = default;

int ManagedObject::checkedIndex(const QString& key) const
{
    // An unknown key is logged and gives a negative index, which value and setValue treat as
    // nothing to read or write.
    const int index = entityDescription().attributeIndex(key);
    if (index < 0)
        logLine("the entity %@ has no attribute %@", entityName(), key);
    return index;
}

QVariant ManagedObject::value(const QString& key)
{
    // This key is not stored. For a node it is worked out as the id of the first object whose
    // cannotBeRenamedBefore refers to this one, or as nothing.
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

QVariant ManagedObject::valueAt(int index)
{
    // An empty vector means the values are not yet loaded; without a context it stays empty and
    // every read is invalid.
    if (m_values.empty() && m_context)
        m_context->fulfillFault(*this);
    if (index < 0 || size_t(index) >= m_values.size())
        return {};
    return m_values[size_t(index)];
}

void ManagedObject::setValueAt(int index, const QVariant& value)
{
    if (!m_context || m_deleted || !entityDescription().hasAttributeAt(index))
        return;
    if (m_values.empty())
        m_context->fulfillFault(*this);
    // A vector that is still empty means loading failed, so the write is dropped.
    if (m_values.empty())
        return;
    const AttributeDescription& attribute = entityDescription().tableDescription().attribute(index);
    QVariant stored = storedForm(value, attribute);
    QVariant& slot = m_values[size_t(index)];
    // An unchanged value marks nothing dirty and does not notify the context.
    if (slot.isValid() == stored.isValid() && slot == stored)
        return;
    slot = std::move(stored);
    // There is one bit per attribute index: index 3 sets 0x8.
    m_dirty |= quint64(1) << index;
    m_context->noteChanged(*this);
}

std::optional<double> ManagedObject::doubleAt(int index)
{
    const QVariant value = valueAt(index);
    if (!value.isValid())
        return std::nullopt;
    return value.toDouble();
}

std::shared_ptr<ManagedObject> ManagedObject::relatedAt(int index)
{
    const QVariant id = valueAt(index);
    if (!id.isValid() || !m_context)
        return nullptr;
    return m_context->existingObject(entityDescription().table(), id.toLongLong());
}

void ManagedObject::setRelatedAt(int index, const ManagedObject* object)
{
    setValueAt(index, object ? QVariant(object->objectId()) : QVariant());
}

QString ManagedObject::description()
{
    // Gives text such as "Node 42: name = x; parent = nil;".
    QString text = entityName() + u' ' + QString::number(m_id) + u':';
    const EntityDescription& entity = entityDescription();
    const TableDescription& table = entity.tableDescription();
    for (int i = 0; i < table.attributeCount(); ++i) {
        if (!entity.hasAttributeAt(i))
            continue;
        const QVariant value = valueAt(i);
        text += u' ' + table.attribute(i).name + u" = " +
                (value.isValid() ? log::toLogText(value) : u"nil"_s) + u';';
    }
    return text;
}

} // namespace corvantis
