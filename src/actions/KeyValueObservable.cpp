/*
 * Keeps observers registered per key and tells them a key's value before and after a change that a
 * subclass brackets with willChangeValueForKey and didChangeValueForKey. Both calls widen the key
 * to every key reachable through keysAffectedByKey. The first call saves the current value of each
 * observed key on a stack for that key. The second call pops that value, reads the new one and
 * calls the observers of that key. The calls must come in pairs for the same key, and nested pairs
 * match in last-in, first-out order.
 */
#include "actions/KeyValueObservable.h"

#include <algorithm>

namespace corvantis {

KeyValueObservable::~KeyValueObservable() = default;

int KeyValueObservable::addObserver(const QString& key, Observer observer)
{
    // Tokens start at 1 and only go up, so a token that has been removed is not issued again.
    const int token = m_nextToken++;
    m_observers.push_back({token, key, std::move(observer)});
    return token;
}

void KeyValueObservable::removeObserver(int token)
{
    // A token that is unknown or already removed leaves the list unchanged.
    std::erase_if(m_observers, [token](const Registration& r) { return r.token == token; });
}

QStringList KeyValueObservable::keysAffectedByKey(const QString&) const
{
    // With the default, a key affects no other key, and only the key itself is announced.
    return {};
}

bool KeyValueObservable::isObserved(const QString& key) const
{
    return std::any_of(m_observers.begin(), m_observers.end(),
                       [&](const Registration& r) { return r.key == key; });
}

void KeyValueObservable::collectAffectedKeys(const QString& key, QStringList& keys) const
{
    // This check stops cycles and duplicates. If A affects B and B affects A, announcing A gives
    // [A, B] and the recursion ends.
    if (keys.contains(key))
        return;
    keys.append(key);
    const QStringList affected = keysAffectedByKey(key);
    for (const QString& other : affected)
        collectAffectedKeys(other, keys);
}

void KeyValueObservable::willChangeValueForKey(const QString& key)
{
    if (m_observers.empty())
        return;
    QStringList keys;
    collectAffectedKeys(key, keys);
    for (const QString& k : keys) {
        // Only observed keys are read, so valueForKey does not run for derived keys that nobody
        // watches.
        if (isObserved(k))
            m_oldValues[k].append(valueForKey(k));
    }
}

void KeyValueObservable::didChangeValueForKey(const QString& key)
{
    if (m_observers.empty())
        return;
    QStringList keys;
    collectAffectedKeys(key, keys);
    for (const QString& k : keys) {
        auto pending = m_oldValues.find(k);
        // A key with no saved value is skipped, for example one that gained its first observer
        // between the two calls.
        if (pending == m_oldValues.end() || pending->isEmpty())
            continue;
        const QVariant oldValue = pending->takeLast();
        // An empty stack is removed so that the hash does not keep an entry for every key ever
        // announced.
        if (pending->isEmpty())
            m_oldValues.erase(pending);
        const QVariant newValue = valueForKey(k);
        // Observers may add or remove observers while they run.
        const std::vector<Registration> current = m_observers;
        for (const Registration& registration : current) {
            if (registration.key == k)
                registration.observer(k, oldValue, newValue);
        }
    }
}

} // namespace corvantis
