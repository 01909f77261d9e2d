#pragma once

#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "toolkit/commons/KVOResponder.h"
#include "toolkit/commons/RawRepresentable.h"
#include "toolkit/commons/VariableType.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace corvantis {

namespace defaultsvariable {

// A stored value that the variable cannot read as its type: logged once per read, then the fallback.
void logValueMismatch(const QString& key, const QVariant& stored);
void logWriteFailure(const QString& key, const QString& reason);
// JSON text of any JSON value, also of a bare number, text or literal; and back (none when the text
// is not exactly one JSON value).
[[nodiscard]] QString jsonFragmentText(const QJsonValue& value);
[[nodiscard]] std::optional<QJsonValue> jsonFragmentFromText(const QString& text);

} // namespace defaultsvariable

// How a value of type T travels to and from JSON, for the JSON-stored variables. Specialise it for
// further types.
template <typename T> struct JsonCoding;

template <> struct JsonCoding<bool> {
    static QJsonValue encode(bool value) { return value; }
    static std::optional<bool> decode(const QJsonValue& json)
    {
        return json.isBool() ? std::optional<bool>(json.toBool()) : std::nullopt;
    }
};

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct JsonCoding<T> {
    static QJsonValue encode(T value) { return qint64(value); }
    static std::optional<T> decode(const QJsonValue& json)
    {
        if (!json.isDouble())
            return std::nullopt;
        const double number = json.toDouble();
        const auto whole = qint64(number);
        if (double(whole) != number)
            return std::nullopt;
        return T(whole);
    }
};

template <> struct JsonCoding<double> {
    static QJsonValue encode(double value) { return value; }
    static std::optional<double> decode(const QJsonValue& json)
    {
        return json.isDouble() ? std::optional<double>(json.toDouble()) : std::nullopt;
    }
};

template <> struct JsonCoding<QString> {
    static QJsonValue encode(const QString& value) { return value; }
    static std::optional<QString> decode(const QJsonValue& json)
    {
        return json.isString() ? std::optional<QString>(json.toString()) : std::nullopt;
    }
};

template <> struct JsonCoding<QStringList> {
    static QJsonValue encode(const QStringList& value) { return QJsonArray::fromStringList(value); }
    static std::optional<QStringList> decode(const QJsonValue& json)
    {
        if (!json.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue element : json.toArray()) {
            if (!element.isString())
                return std::nullopt;
            list.append(element.toString());
        }
        return list;
    }
};

template <> struct JsonCoding<QVariantMap> {
    static QJsonValue encode(const QVariantMap& value) { return QJsonObject::fromVariantMap(value); }
    static std::optional<QVariantMap> decode(const QJsonValue& json)
    {
        return json.isObject() ? std::optional<QVariantMap>(json.toObject().toVariantMap()) : std::nullopt;
    }
};

// The stored forms. `encode` answers an invalid QVariant when nothing can be written.
template <typename T> struct DefaultsPlainForm {
    static constexpr bool kSynchronizesOnSet = true;
    static constexpr bool kLogsMismatch = true;

    static QVariant encode(const T& value)
    {
        if constexpr (std::integral<T> && !std::same_as<T, bool>)
            return QVariant(qint64(value));
        else
            return QVariant::fromValue(value);
    }

    static std::optional<T> decode(const QVariant& stored)
    {
        if constexpr (std::same_as<T, bool>) {
            if (stored.typeId() == QMetaType::Bool)
                return stored.toBool();
            if (plist::isInteger(stored) && (stored.toLongLong() == 0 || stored.toLongLong() == 1))
                return stored.toLongLong() == 1;
            return std::nullopt;
        } else if constexpr (std::integral<T>) {
            if (plist::isInteger(stored))
                return T(stored.toLongLong());
            return std::nullopt;
        } else if constexpr (std::floating_point<T>) {
            if (plist::isNumber(stored))
                return T(stored.toDouble());
            return std::nullopt;
        } else {
            if (stored.metaType() == QMetaType::fromType<T>())
                return stored.value<T>();
            return std::nullopt;
        }
    }
};

template <RawRepresentableEnum E> struct DefaultsRawForm {
    static constexpr bool kSynchronizesOnSet = false;
    static constexpr bool kLogsMismatch = true;

    static QVariant encode(E value) { return QVariant(rawValue(value)); }
    static std::optional<E> decode(const QVariant& stored)
    {
        if (!plist::isInteger(stored))
            return std::nullopt;
        return enumFromRawValue<E>(stored.toLongLong());
    }
};

template <typename T> struct DefaultsJsonForm {
    static constexpr bool kSynchronizesOnSet = false;
    static constexpr bool kLogsMismatch = false;

    static QVariant encode(const T& value)
    {
        return QVariant(defaultsvariable::jsonFragmentText(JsonCoding<T>::encode(value)));
    }
    static std::optional<T> decode(const QVariant& stored)
    {
        if (stored.typeId() != QMetaType::QString)
            return std::nullopt;
        const std::optional<QJsonValue> json = defaultsvariable::jsonFragmentFromText(stored.toString());
        return json ? JsonCoding<T>::decode(*json) : std::nullopt;
    }
};

// An absent value is stored as the JSON literal null.
template <typename U> struct DefaultsNillableJsonForm {
    static constexpr bool kSynchronizesOnSet = false;
    static constexpr bool kLogsMismatch = false;

    static QVariant encode(const std::optional<U>& value)
    {
        return QVariant(defaultsvariable::jsonFragmentText(value ? JsonCoding<U>::encode(*value)
                                                                 : QJsonValue(QJsonValue::Null)));
    }
    static std::optional<std::optional<U>> decode(const QVariant& stored)
    {
        if (stored.typeId() != QMetaType::QString)
            return std::nullopt;
        const std::optional<QJsonValue> json = defaultsvariable::jsonFragmentFromText(stored.toString());
        if (!json)
            return std::nullopt;
        if (json->isNull())
            return std::optional<U>();
        if (std::optional<U> value = JsonCoding<U>::decode(*json))
            return std::optional<U>(std::move(*value));
        return std::nullopt;
    }
};

// A variable whose value lives in the standard user defaults under `storageKey`. Creating it
// registers the initial value as the key's registered default. A set writes the store and notifies
// nobody itself: every change of the key, this variable's own sets included, comes back as one
// notification through the store's per-key change signal, on the main thread. A stored value that
// the variable cannot read as its type reads as the fallback (the initial value) and is logged.
// Make and use it on the main thread, where the store delivers its change signal.
template <typename T, typename Form = DefaultsPlainForm<T>>
class UserDefaultsVariable : public ReadWriteVariableType<T> {
public:
    using typename ReadOnlyVariableType<T>::Listener;
    // Turns the stored object into a value; replaces the stored form's reading when given.
    using Converter = std::function<T(const QVariant&)>;

    UserDefaultsVariable(QString storageKey, T initialValue, Converter converter = {})
        : m_storageKey(std::move(storageKey))
        , m_converter(std::move(converter))
        , m_fallback(initialValue)
    {
        registerDefault(initialValue);
        m_responder = std::make_unique<KVOResponder>(
            m_storageKey, UserDefaults::standard(), false,
            [this](const QVariant&, const QString&) { notifyChangeListeners(value()); });
    }
    UserDefaultsVariable(const UserDefaultsVariable&) = delete;
    UserDefaultsVariable& operator=(const UserDefaultsVariable&) = delete;

    [[nodiscard]] const QString& storageKey() const { return m_storageKey; }

    [[nodiscard]] T value() const override
    {
        const QVariant stored = UserDefaults::standard().object(m_storageKey);
        if (stored.isValid()) {
            if (m_converter)
                return m_converter(stored);
            if (std::optional<T> decoded = Form::decode(stored))
                return std::move(*decoded);
            if constexpr (Form::kLogsMismatch)
                defaultsvariable::logValueMismatch(m_storageKey, stored);
        }
        return m_fallback;
    }

    void setValue(const T& value) override
    {
        const QVariant stored = Form::encode(value);
        if (!stored.isValid())
            return;
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(m_storageKey, stored);
        if constexpr (Form::kSynchronizesOnSet) {
            if (const Result<void> written = defaults.synchronize(); !written)
                defaultsvariable::logWriteFailure(m_storageKey, written.error().describe());
        }
    }

    UserDefaultsVariable& registerDefault(const T& value)
    {
        const QVariant stored = Form::encode(value);
        if (stored.isValid())
            UserDefaults::standard().registerDefault(m_storageKey, stored);
        return *this;
    }

    void notifyChangeListeners(const T& value) { m_changeListeners.notify(value); }

    void addHotListener(Listener listener, QObject* context = nullptr) override
    {
        m_changeListeners.addHot(std::move(listener), context, value());
    }
    void addColdListener(Listener listener, QObject* context = nullptr) override
    {
        m_changeListeners.add(std::move(listener), context);
    }

protected:
    [[nodiscard]] const T& fallback() const { return m_fallback; }
    void setFallback(T value) { m_fallback = std::move(value); }

private:
    QString m_storageKey;
    Converter m_converter;
    T m_fallback;
    ChangeListeners<T> m_changeListeners;
    std::unique_ptr<KVOResponder> m_responder;
};

// Stores the raw value of an enumeration case; a stored raw value that names no case reads as the
// initial value.
template <RawRepresentableEnum E>
class RawRepresentableUserDefaultsVariable : public UserDefaultsVariable<E, DefaultsRawForm<E>> {
public:
    RawRepresentableUserDefaultsVariable(QString storageKey, E initialValue)
        : UserDefaultsVariable<E, DefaultsRawForm<E>>(std::move(storageKey), initialValue)
    {
    }
};

// Stores the JSON text of the value; no text, or text that does not decode, reads as `nilValue`.
template <typename T> class CodableUserDefaultsVariable : public UserDefaultsVariable<T, DefaultsJsonForm<T>> {
public:
    CodableUserDefaultsVariable(QString storageKey, T initialValue, T nilValue)
        : UserDefaultsVariable<T, DefaultsJsonForm<T>>(std::move(storageKey), std::move(initialValue))
    {
        this->setFallback(std::move(nilValue));
    }

    [[nodiscard]] T nilValue() const { return this->fallback(); }
    void setNilValue(T value) { this->setFallback(std::move(value)); }
};

// Stores the JSON text of a value that may be absent (absent as null); no text, or text that does not
// decode, reads as absent.
template <typename U>
class NillableCodableUserDefaultsVariable
    : public UserDefaultsVariable<std::optional<U>, DefaultsNillableJsonForm<U>> {
public:
    NillableCodableUserDefaultsVariable(QString storageKey, std::optional<U> initialValue)
        : UserDefaultsVariable<std::optional<U>, DefaultsNillableJsonForm<U>>(std::move(storageKey),
                                                                              std::move(initialValue))
    {
        this->setFallback(std::nullopt);
    }
};

} // namespace corvantis
