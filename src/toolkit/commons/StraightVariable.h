#pragma once

#include "toolkit/commons/RawRepresentable.h"
#include "toolkit/commons/VariableType.h"

#include <QString>

#include <memory>
#include <utility>

namespace corvantis {

// The plain in-memory variable. Every set notifies every listener, also when the value did not
// change. Variables are reference objects: make them with std::make_shared, so that wrappers and
// derived variables can share them. Used on one thread (the main thread for the interface's actions).
template <typename T>
class StraightVariable : public ReadWriteVariableType<T>, public std::enable_shared_from_this<StraightVariable<T>> {
public:
    using typename ReadOnlyVariableType<T>::Listener;

    explicit StraightVariable(T initialValue) : m_privateValue(std::move(initialValue)) {}
    StraightVariable(const StraightVariable&) = delete;
    StraightVariable& operator=(const StraightVariable&) = delete;

    [[nodiscard]] T value() const override { return privateValue(); }

    void setValue(const T& value) override
    {
        setPrivateValue(T(value));
        notifyChangeListeners(privateValue());
    }

    // The stored value itself: writing it this way notifies nobody.
    [[nodiscard]] virtual const T& privateValue() const { return m_privateValue; }
    virtual void setPrivateValue(T value) { m_privateValue = std::move(value); }

    void notifyChangeListeners(const T& value) { m_changeListeners.notify(value); }

    void addHotListener(Listener listener, QObject* context = nullptr) override
    {
        m_changeListeners.addHot(std::move(listener), context, value());
    }
    void addColdListener(Listener listener, QObject* context = nullptr) override
    {
        m_changeListeners.add(std::move(listener), context);
    }

    [[nodiscard]] std::size_t listenerCount() const { return m_changeListeners.size(); }

private:
    ChangeListeners<T> m_changeListeners;
    T m_privateValue;
};

// The variable that stands behind a parameter property: the property reads and writes `wrappedValue`,
// and its projection (the variable itself) is what a panel binds to.
template <typename T> class StraightReadWriteVariable : public StraightVariable<T> {
public:
    using StraightVariable<T>::StraightVariable;

    [[nodiscard]] T wrappedValue() const { return this->value(); }
    void setWrappedValue(const T& value) { this->setValue(value); }

    [[nodiscard]] std::shared_ptr<StraightReadWriteVariable> projectedValue()
    {
        return std::static_pointer_cast<StraightReadWriteVariable>(this->shared_from_this());
    }
};

// A new parameter variable.
template <typename T> [[nodiscard]] std::shared_ptr<StraightReadWriteVariable<T>> makeVariable(T initialValue)
{
    return std::make_shared<StraightReadWriteVariable<T>>(std::move(initialValue));
}

// A parameter variable with a key that nothing reads; kept for the places that name one.
template <typename T> class CVTSReadWriteVariable : public StraightReadWriteVariable<T> {
public:
    CVTSReadWriteVariable(T initialValue, QString storageKey)
        : StraightReadWriteVariable<T>(std::move(initialValue))
        , m_storageKey(std::move(storageKey))
    {
    }

    [[nodiscard]] QString storageKey() const { return m_storageKey; }
    void setStorageKey(const QString& key) { m_storageKey = key; }

private:
    QString m_storageKey;
};

// A variable of an enumeration with raw values, with access by raw value. Setting the raw value
// notifies nobody; a raw value that names no case leaves the value as it was.
template <RawRepresentableEnum E> class RawRepresentableStraightVariable : public StraightVariable<E> {
public:
    using StraightVariable<E>::StraightVariable;

    [[nodiscard]] qint64 rawValue() const { return corvantis::rawValue(this->privateValue()); }

    void setRawValue(qint64 raw)
    {
        if (const std::optional<E> value = enumFromRawValue<E>(raw))
            this->setPrivateValue(*value);
    }
};

} // namespace corvantis
