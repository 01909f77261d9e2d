/*
 * Starts the watch in the constructor by registering a callback with the store that has this
 * responder as its context. With `fireImmediately`, it also calls the function once with the key's
 * current value.
 */
#include "toolkit/commons/KVOResponder.h"

#include "platform/UserDefaults.h"

namespace corvantis {

KVOResponder::KVOResponder(QString keyPath, UserDefaults& observedObject, bool fireImmediately,
                           ReactingFunc reactingFunc, QObject* parent)
    : QObject(parent)
    , m_keyPath(std::move(keyPath))
    , m_reactingFunc(std::move(reactingFunc))
{
    observedObject.observe(m_keyPath, this, [this](const QVariant& value) {
        if (m_reactingFunc)
            m_reactingFunc(value, m_keyPath);
    });
    // An empty function is never called, here or from the store's callback.
    if (fireImmediately && m_reactingFunc)
        m_reactingFunc(observedObject.object(m_keyPath), m_keyPath);
}

KVOResponder::~KVOResponder() = default;

} // namespace corvantis
