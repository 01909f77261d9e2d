#pragma once

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corvantis {

template <typename T> using VariableListener = std::function<void(const T&)>;

// A variable of the interface toolkit: one value of a fixed type, and listeners told of every set.
// A listener may name a context object: it is called only while the context lives and is dropped once
// the context is gone, so a listener that captured a widget never outlives it. Listeners without a
// context live as long as the variable. Nothing removes a listener otherwise.
template <typename T> class ReadOnlyVariableType {
public:
    using ValueType = T;
    using Listener = VariableListener<T>;

    virtual ~ReadOnlyVariableType() = default;

    [[nodiscard]] virtual T value() const = 0;
    // Adds the listener and calls it once at once with the current value.
    virtual void addHotListener(Listener listener, QObject* context = nullptr) = 0;
    // Adds the listener; it is first called at the next change.
    virtual void addColdListener(Listener listener, QObject* context = nullptr) = 0;
};

template <typename T> class ReadWriteVariableType : public ReadOnlyVariableType<T> {
public:
    virtual void setValue(const T& value) = 0;

    // Reads the value, lets `change` alter the copy in place and sets it back: one notification.
    template <typename F> void modify(F&& change)
    {
        T copy = this->value();
        std::forward<F>(change)(copy);
        setValue(copy);
    }
};

// The listener list every variable kind keeps. A notification pass calls a snapshot of the list taken
// when it starts, first added first; a listener added during a pass waits for the next one. When a
// listener sets the variable again, the nested pass hands the newer value to every listener and the
// outer pass stops there, so no listener ever receives an older value after a newer one.
template <typename T> class ChangeListeners {
public:
    void add(VariableListener<T> listener, QObject* context)
    {
        pruneDeadContexts();
        m_entries.push_back(std::make_shared<const Entry>(
            Entry{std::move(listener), QPointer<QObject>(context), context != nullptr}));
    }

    // Adds the listener and calls it with `current`, unless its context is already gone.
    void addHot(VariableListener<T> listener, QObject* context, const T& current)
    {
        add(std::move(listener), context);
        const std::shared_ptr<const Entry> added = m_entries.back();
        if (added->isAlive())
            added->listener(current);
    }

    void notify(const T& value)
    {
        const std::vector<std::shared_ptr<const Entry>> snapshot = m_entries;
        const quint64 pass = ++m_pass;
        bool sawDeadContext = false;
        for (const std::shared_ptr<const Entry>& entry : snapshot) {
            if (!entry->isAlive()) {
                sawDeadContext = true;
                continue;
            }
            entry->listener(value);
            if (m_pass != pass)
                break;
        }
        if (sawDeadContext)
            pruneDeadContexts();
    }

    [[nodiscard]] std::size_t size() const { return m_entries.size(); }

private:
    struct Entry {
        VariableListener<T> listener;
        QPointer<QObject> context;
        bool hasContext = false;

        [[nodiscard]] bool isAlive() const { return !hasContext || !context.isNull(); }
    };

    void pruneDeadContexts()
    {
        std::erase_if(m_entries, [](const std::shared_ptr<const Entry>& entry) { return !entry->isAlive(); });
    }

    std::vector<std::shared_ptr<const Entry>> m_entries;
    quint64 m_pass = 0;
};

} // namespace corvantis
