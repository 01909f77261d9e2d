/*
 * Binds one named property of an object, read and written by name through QObject's property
 * system. valueChanged fires from the property's notify signal or, when it has none, after each
 * successful write. isNumber lets callers turn away values that aren't numeric.
 */
#include "toolkit/stylekit/ValueBinding.h"

#include <QMetaProperty>

namespace corvantis {

ValueBinding::ValueBinding(QObject* parent)
    : QObject(parent)
{
}

void ValueBinding::bind(QObject* observedObject, const QByteArray& keyPath)
{
    // The previous notify connection is cut first, so a rebind never keeps listening to the old
    // object.
    disconnect(m_connection);
    m_observedObject = observedObject;
    m_keyPath = keyPath;
    if (!isBound())
        return;
    const QMetaObject* meta = observedObject->metaObject();
    const int index = meta->indexOfProperty(keyPath.constData());
    // With no such property, or no notify signal, no connection is made, and setValue then emits
    // on its own.
    if (index < 0 || !meta->property(index).hasNotifySignal())
        return;
    // The slot is looked up as a QMetaMethod because connect with a QMetaMethod signal takes a
    // QMetaMethod slot.
    const int slot = metaObject()->indexOfSlot("observedValueChanged()");
    m_connection =
        connect(observedObject, meta->property(index).notifySignal(), this, metaObject()->method(slot));
}

QVariant ValueBinding::value() const
{
    return isBound() ? m_observedObject->property(m_keyPath.constData()) : QVariant();
}

bool ValueBinding::setValue(const QVariant& value)
{
    if (!isBound())
        return false;
    QVariant converted = value;
    const QVariant current = this->value();
    // A qlonglong 4 written to an int property is converted to int first; an invalid current value
    // skips conversion.
    if (current.isValid() && current.metaType() != value.metaType())
        converted.convert(current.metaType());
    const bool written = m_observedObject->setProperty(m_keyPath.constData(), converted);
    // Models without a notify signal still show the new value.
    if (written && !m_connection)
        Q_EMIT valueChanged();
    return written;
}

void ValueBinding::observedValueChanged()
{
    Q_EMIT valueChanged();
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    // Bool counts as a number; a string such as "5" does not.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace corvantis
