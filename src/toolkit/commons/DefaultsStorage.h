/*
 * Declares a typed interface for registering defaults, setting values and reading values as
 * double, qint64, bool and arrays, plus a presence check. Besides the interface, it declares two
 * implementations. The standard one holds two injected functions that lend out a `UserDefaults`
 * store, one for writes and one for reads. The test one keeps a public hash that tests can fill
 * and inspect directly.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace corvantis {

// A forward declaration is enough, because this header names the store only in function
// signatures.
class UserDefaults;

// A small typed interface over a user-defaults store.
class DefaultsStorageAPI {
public:
    virtual ~DefaultsStorageAPI() = default;

    // A registered default is the value a key gives until one is set. In the test storage,
    // registering does not overwrite an existing entry.
    virtual void registerDefaultDouble(double value, const QString& key) = 0;
    virtual void setDouble(double value, const QString& key) = 0;
    [[nodiscard]] virtual double doubleForKey(const QString& key) const = 0;
    virtual void registerDefaultInt(qint64 value, const QString& key) = 0;
    virtual void setInt(qint64 value, const QString& key) = 0;
    [[nodiscard]] virtual qint64 integerForKey(const QString& key) const = 0;
    virtual void registerDefaultBool(bool value, const QString& key) = 0;
    virtual void setBool(bool value, const QString& key) = 0;
    [[nodiscard]] virtual bool boolForKey(const QString& key) const = 0;
    virtual void registerDefaultArray(const QVariantList& value, const QString& key) = 0;
    // An optional lets a caller tell "no array" apart from an empty array, though only the
    // standard storage ever gives nullopt.
    [[nodiscard]] virtual std::optional<QVariantList> arrayForKey(const QString& key) const = 0;
    virtual void setArray(const QVariantList& value, const QString& key) = 0;
    // In the test storage this is true for registered defaults as well as for set values.
    [[nodiscard]] virtual bool hasValueForKey(const QString& key) const = 0;
};

// The application's standard user defaults behind the typed interface. `syncStore` runs a body that
// changes the store, `accessStore` one that reads it.
class StandardUserDefaultsStorage final : public DefaultsStorageAPI {
public:
    using SyncStore = std::function<void(const std::function<void(UserDefaults&)>&)>;
    using AccessStore = std::function<QVariant(const std::function<QVariant(UserDefaults&)>&)>;

    // Both functions are kept and used for every later register, set and typed read. They must run
    // the body they are given before returning, because the bodies capture their arguments by
    // reference.
    StandardUserDefaultsStorage(SyncStore syncStore, AccessStore accessStore);

    // The shared instance over `UserDefaults::standard()`.
    [[nodiscard]] static StandardUserDefaultsStorage& standard();

    void registerDefaultDouble(double value, const QString& key) override;
    void setDouble(double value, const QString& key) override;
    [[nodiscard]] double doubleForKey(const QString& key) const override;
    void registerDefaultInt(qint64 value, const QString& key) override;
    void setInt(qint64 value, const QString& key) override;
    [[nodiscard]] qint64 integerForKey(const QString& key) const override;
    void registerDefaultBool(bool value, const QString& key) override;
    void setBool(bool value, const QString& key) override;
    [[nodiscard]] bool boolForKey(const QString& key) const override;
    void registerDefaultArray(const QVariantList& value, const QString& key) override;
    [[nodiscard]] std::optional<QVariantList> arrayForKey(const QString& key) const override;
    void setArray(const QVariantList& value, const QString& key) override;
    [[nodiscard]] bool hasValueForKey(const QString& key) const override;

private:
    // Private helpers shared by the typed register and set methods, which only widen their
    // argument to a QVariant and pass it on.
    void registerValue(const QVariant& value, const QString& key) const;
    void setValue(const QVariant& value, const QString& key) const;

    SyncStore m_syncStore;
    AccessStore m_accessStore;
};

// An in-memory stand-in for tests. Its answers for missing or mistyped entries differ from the
// standard storage on purpose (-1, -1.0, false, an empty array), and registering an array replaces it.
class TestDefaultsStorage : public DefaultsStorageAPI {
public:
    // Public, so that tests can seed entries or check what was written without going through the
    // interface.
    QHash<QString, QVariant> defaultsDictionary;

    void registerDefaultDouble(double value, const QString& key) override;
    void setDouble(double value, const QString& key) override;
    [[nodiscard]] double doubleForKey(const QString& key) const override;
    void registerDefaultInt(qint64 value, const QString& key) override;
    void setInt(qint64 value, const QString& key) override;
    [[nodiscard]] qint64 integerForKey(const QString& key) const override;
    void registerDefaultBool(bool value, const QString& key) override;
    void setBool(bool value, const QString& key) override;
    [[nodiscard]] bool boolForKey(const QString& key) const override;
    void registerDefaultArray(const QVariantList& value, const QString& key) override;
    [[nodiscard]] std::optional<QVariantList> arrayForKey(const QString& key) const override;
    void setArray(const QVariantList& value, const QString& key) override;
    [[nodiscard]] bool hasValueForKey(const QString& key) const override;
};

} // namespace corvantis
