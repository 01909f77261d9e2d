#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace corvantis {

// Change notification by key for the objects the main window binds to (the steps and the step list).
// A change is announced in two halves, so an observer receives the value before and after it; keys
// that derive from another key are announced with it. Objects nobody observes pay one emptiness check.
// Main thread only, like the objects that use it.
class KeyValueObservable {
public:
    using Observer =
        std::function<void(const QString& key, const QVariant& oldValue, const QVariant& newValue)>;

    KeyValueObservable() = default;
    KeyValueObservable(const KeyValueObservable&) = delete;
    KeyValueObservable& operator=(const KeyValueObservable&) = delete;
    virtual ~KeyValueObservable();

    // Not const: derived values (descriptions) refresh typed parameter caches on the way.
    [[nodiscard]] virtual QVariant valueForKey(const QString& key) = 0;

    // Returns a token for `removeObserver`.
    int addObserver(const QString& key, Observer observer);
    void removeObserver(int token);
    [[nodiscard]] bool hasObservers() const { return !m_observers.empty(); }

protected:
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);

    // Keys whose value follows from `key` and are announced with it.
    [[nodiscard]] virtual QStringList keysAffectedByKey(const QString& key) const;

private:
    struct Registration {
        int token;
        QString key;
        Observer observer;
    };

    [[nodiscard]] bool isObserved(const QString& key) const;
    void collectAffectedKeys(const QString& key, QStringList& keys) const;

    std::vector<Registration> m_observers;
    QHash<QString, QList<QVariant>> m_oldValues;
    int m_nextToken = 1;
};

} // namespace corvantis
