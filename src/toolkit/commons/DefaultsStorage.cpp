/*
 * Gives two implementations of the typed defaults interface. The standard storage sends each
 * register and set through its sync-store function, and each typed read through its access-store
 * function, which carries the answer as a QVariant that is converted back to the asked type.
 * `arrayForKey` and `hasValueForKey` read `UserDefaults::standard()` directly and do not use the
 * two functions. The test storage keeps everything in its own hash and answers only entries of
 * exactly the asked type.
 */
#include "toolkit/commons/DefaultsStorage.h"

#include "platform/UserDefaults.h"

namespace corvantis {

StandardUserDefaultsStorage::StandardUserDefaultsStorage(SyncStore syncStore, AccessStore accessStore)
    : m_syncStore(std::move(syncStore))
    , m_accessStore(std::move(accessStore))
{
}

StandardUserDefaultsStorage& StandardUserDefaultsStorage::standard()
{
    // A function-local static is built once, on first call, and the C++ language makes that first
    // build thread-safe; both functions run the body at once on `UserDefaults::standard()`.
    static StandardUserDefaultsStorage instance(
        [](const std::function<void(UserDefaults&)>& body) { body(UserDefaults::standard()); },
        [](const std::function<QVariant(UserDefaults&)>& body) { return body(UserDefaults::standard()); });
    return instance;
}

void StandardUserDefaultsStorage::registerValue(const QVariant& value, const QString& key) const
{
    // The body captures `key` and `value` by reference, so the sync-store function must run it
    // before returning, as the one in `standard()` does.
    m_syncStore([&](UserDefaults& store) { store.registerDefault(key, value); });
}

void StandardUserDefaultsStorage::setValue(const QVariant& value, const QString& key) const
{
    m_syncStore([&](UserDefaults& store) { store.setObject(key, value); });
}

void StandardUserDefaultsStorage::registerDefaultDouble(double value, const QString& key)
{
    // The double becomes a QVariant of type Double; the int and bool registrations below likewise
    // keep their own types.
    registerValue(value, key);
}
void StandardUserDefaultsStorage::setDouble(double value, const QString& key) { setValue(value, key); }
double StandardUserDefaultsStorage::doubleForKey(const QString& key) const
{
    return m_accessStore([&](UserDefaults& store) { return QVariant(store.doubleValue(key)); }).toDouble();
}

void StandardUserDefaultsStorage::registerDefaultInt(qint64 value, const QString& key)
{
    registerValue(value, key);
}
void StandardUserDefaultsStorage::setInt(qint64 value, const QString& key) { setValue(value, key); }
qint64 StandardUserDefaultsStorage::integerForKey(const QString& key) const
{
    return m_accessStore([&](UserDefaults& store) { return QVariant(store.integer(key)); }).toLongLong();
}

void StandardUserDefaultsStorage::registerDefaultBool(bool value, const QString& key)
{
    registerValue(value, key);
}
void StandardUserDefaultsStorage::setBool(bool value, const QString& key) { setValue(value, key); }
bool StandardUserDefaultsStorage::boolForKey(const QString& key) const
{
    return m_accessStore([&](UserDefaults& store) { return QVariant(store.boolValue(key)); }).toBool();
}

void StandardUserDefaultsStorage::registerDefaultArray(const QVariantList& value, const QString& key)
{
    registerValue(value, key);
}
std::optional<QVariantList> StandardUserDefaultsStorage::arrayForKey(const QString& key) const
{
    // A missing key, or a value of any other type, gives nullopt.
    const QVariant value = UserDefaults::standard().object(key);
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    return std::nullopt;
}
void StandardUserDefaultsStorage::setArray(const QVariantList& value, const QString& key)
{
    setValue(value, key);
}
bool StandardUserDefaultsStorage::hasValueForKey(const QString& key) const
{
    return UserDefaults::standard().hasObject(key);
}

void TestDefaultsStorage::registerDefaultDouble(double value, const QString& key)
{
    // An existing entry is kept, so a value set before registering wins: `setDouble(2, k)` then
    // `registerDefaultDouble(1, k)` leaves 2.
    if (!defaultsDictionary.contains(key))
        defaultsDictionary.insert(key, value);
}
void TestDefaultsStorage::setDouble(double value, const QString& key) { defaultsDictionary.insert(key, value); }
double TestDefaultsStorage::doubleForKey(const QString& key) const
{
    const QVariant value = defaultsDictionary.value(key);
    // The type must match exactly: a missing key gives an invalid QVariant, and an integer stored
    // under the key is not converted, so both give -1.0.
    return value.typeId() == QMetaType::Double ? value.toDouble() : -1.0;
}

void TestDefaultsStorage::registerDefaultInt(qint64 value, const QString& key)
{
    if (!defaultsDictionary.contains(key))
        defaultsDictionary.insert(key, value);
}
void TestDefaultsStorage::setInt(qint64 value, const QString& key) { defaultsDictionary.insert(key, value); }
qint64 TestDefaultsStorage::integerForKey(const QString& key) const
{
    const QVariant value = defaultsDictionary.value(key);
    // `setInt` and `registerDefaultInt` store a qint64, whose QVariant type is LongLong, so their
    // entries pass this check.
    return value.typeId() == QMetaType::LongLong ? value.toLongLong() : -1;
}

void TestDefaultsStorage::registerDefaultBool(bool value, const QString& key)
{
    if (!defaultsDictionary.contains(key))
        defaultsDictionary.insert(key, value);
}
void TestDefaultsStorage::setBool(bool value, const QString& key) { defaultsDictionary.insert(key, value); }
bool TestDefaultsStorage::boolForKey(const QString& key) const
{
    const QVariant value = defaultsDictionary.value(key);
    // A missing key, an entry of another type and a stored false all give false.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void TestDefaultsStorage::registerDefaultArray(const QVariantList& value, const QString& key)
{
    // Unlike the other registrations, this one overwrites whatever is already there.
    defaultsDictionary.insert(key, value);
}
std::optional<QVariantList> TestDefaultsStorage::arrayForKey(const QString& key) const
{
    const QVariant value = defaultsDictionary.value(key);
    // Never gives nullopt here, unlike the standard storage.
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList();
}
void TestDefaultsStorage::setArray(const QVariantList& value, const QString& key)
{
    defaultsDictionary.insert(key, value);
}
// Registered defaults count as values, because they sit in the same hash as set values.
bool TestDefaultsStorage::hasValueForKey(const QString& key) const { return defaultsDictionary.contains(key); }

} // namespace corvantis
