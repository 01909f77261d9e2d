#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace corvantis {

// A control's "value" binding: one property of a model object, read and written by name, with a signal
// when the model announces a change of it (through the property's notify signal, where it has one).
class ValueBinding : public QObject {
    Q_OBJECT

public:
    explicit ValueBinding(QObject* parent = nullptr);

    // Binds to `keyPath` of `observedObject`; a null object or empty key path unbinds.
    void bind(QObject* observedObject, const QByteArray& keyPath);

    [[nodiscard]] QObject* observedObject() const { return m_observedObject; }
    [[nodiscard]] const QByteArray& keyPath() const { return m_keyPath; }
    [[nodiscard]] bool isBound() const { return m_observedObject && !m_keyPath.isEmpty(); }

    // The bound value; invalid when unbound.
    [[nodiscard]] QVariant value() const;
    // Stores a value, converted to the property's type where it can be; false when unbound or refused.
    bool setValue(const QVariant& value);

Q_SIGNALS:
    void valueChanged();

private Q_SLOTS:
    void observedValueChanged();

private:
    QPointer<QObject> m_observedObject;
    QByteArray m_keyPath;
    QMetaObject::Connection m_connection;
};

// Whether a bound value is a number (not text that happens to read as one).
[[nodiscard]] bool isNumber(const QVariant& value);

} // namespace corvantis
