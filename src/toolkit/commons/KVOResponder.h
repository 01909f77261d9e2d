#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace corvantis {

class UserDefaults;

// Watches one key of a user-defaults store and calls a function on every change of exactly that key
// (a dotted key is one key), on the main thread. The watch ends with the responder; give it a parent
// (a panel row) to end it with that.
class KVOResponder : public QObject {
    Q_OBJECT

public:
    using ReactingFunc = std::function<void(const QVariant& newValue, const QString& keyPath)>;

    // With `fireImmediately`, calls `reactingFunc` once with the key's current value before returning.
    KVOResponder(QString keyPath, UserDefaults& observedObject, bool fireImmediately, ReactingFunc reactingFunc,
                 QObject* parent = nullptr);
    ~KVOResponder() override;

    [[nodiscard]] const QString& keyPath() const { return m_keyPath; }

private:
    QString m_keyPath;
    ReactingFunc m_reactingFunc;
};

} // namespace corvantis
