#pragma once

#include "toolkit/commons/VariableType.h"

#include <functional>
#include <memory>
#include <type_traits>

namespace corvantis {

// A read-only view of any variable of the value type. Copies refer to the same variable, which the
// view keeps alive.
template <typename T> class AnyReadOnlyVariable : public ReadOnlyVariableType<T> {
public:
    using typename ReadOnlyVariableType<T>::Listener;

    template <typename V>
        requires std::is_base_of_v<ReadOnlyVariableType<T>, V>
    explicit AnyReadOnlyVariable(std::shared_ptr<V> variable)
        : m_valueGetter([variable] { return variable->value(); })
        , m_addHotListener([variable](Listener l, QObject* c) { variable->addHotListener(std::move(l), c); })
        , m_addColdListener([variable](Listener l, QObject* c) { variable->addColdListener(std::move(l), c); })
    {
    }

    [[nodiscard]] T value() const override { return m_valueGetter(); }
    void addHotListener(Listener listener, QObject* context = nullptr) override
    {
        m_addHotListener(std::move(listener), context);
    }
    void addColdListener(Listener listener, QObject* context = nullptr) override
    {
        m_addColdListener(std::move(listener), context);
    }

private:
    std::function<T()> m_valueGetter;
    std::function<void(Listener, QObject*)> m_addHotListener;
    std::function<void(Listener, QObject*)> m_addColdListener;
};

// A read-write view of any read-write variable of the value type. It has no listeners of its own:
// listeners added through it land on the wrapped variable, and a set through it notifies those.
template <typename T> class AnyReadWriteVariable : public ReadWriteVariableType<T> {
public:
    using typename ReadOnlyVariableType<T>::Listener;

    template <typename V>
        requires std::is_base_of_v<ReadWriteVariableType<T>, V>
    explicit AnyReadWriteVariable(std::shared_ptr<V> variable)
        : m_valueGetter([variable] { return variable->value(); })
        , m_valueSetter([variable](const T& value) { variable->setValue(value); })
        , m_addHotListener([variable](Listener l, QObject* c) { variable->addHotListener(std::move(l), c); })
        , m_addColdListener([variable](Listener l, QObject* c) { variable->addColdListener(std::move(l), c); })
    {
    }

    [[nodiscard]] T value() const override { return m_valueGetter(); }
    void setValue(const T& value) override { m_valueSetter(value); }
    void addHotListener(Listener listener, QObject* context = nullptr) override
    {
        m_addHotListener(std::move(listener), context);
    }
    void addColdListener(Listener listener, QObject* context = nullptr) override
    {
        m_addColdListener(std::move(listener), context);
    }

private:
    std::function<T()> m_valueGetter;
    std::function<void(const T&)> m_valueSetter;
    std::function<void(Listener, QObject*)> m_addHotListener;
    std::function<void(Listener, QObject*)> m_addColdListener;
};

} // namespace corvantis
