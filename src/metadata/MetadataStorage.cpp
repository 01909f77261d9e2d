/*
 * Keeps an in-memory cache of metadata values for each file path. Each value carries a key, a
 * MetadataSource and one of four types: string, bool, date or 64-bit integer. A read-write lock
 * guards the path map, the item counter and the preference ranks. A separate pool with its own
 * mutex interns paths, keys and string values so that equal texts share one QString. A store
 * replaces the entry with the same source, key and type, or appends a new one. Reads take the
 * first entry with the right source, key and type, and the preferred-string read chooses between
 * sources by the ranks that setPreferredSourceOrder derives.
 */
#include "metadata/MetadataStorage.h"

#include "toolkit/commons/Clock.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

namespace corvantis {

WrappedMetaDataValue WrappedMetaDataValue::string(QString value)
{
    // Each factory sets the kind and only the matching member; the other members keep their
    // defaults.
    WrappedMetaDataValue wrapped;
    wrapped.m_kind = Kind::StringValue;
    wrapped.m_string = std::move(value);
    return wrapped;
}

WrappedMetaDataValue WrappedMetaDataValue::date(QDateTime value)
{
    WrappedMetaDataValue wrapped;
    wrapped.m_kind = Kind::DateValue;
    wrapped.m_date = std::move(value);
    return wrapped;
}

WrappedMetaDataValue WrappedMetaDataValue::boolean(bool value)
{
    WrappedMetaDataValue wrapped;
    wrapped.m_kind = Kind::BoolValue;
    wrapped.m_bool = value;
    return wrapped;
}

WrappedMetaDataValue WrappedMetaDataValue::integer(qint64 value)
{
    WrappedMetaDataValue wrapped;
    wrapped.m_kind = Kind::NSInteger;
    wrapped.m_integer = value;
    return wrapped;
}

// Returns the pooled copy when an equal text is already there, so equal strings stored under
// different paths share one buffer. Otherwise the given text becomes the pooled one.
QString MetadataStorage::StringPool::intern(const QString& text)
{
    QMutexLocker locker(&m_lock);
    const auto found = m_pool.constFind(text);
    if (found != m_pool.cend())
        return *found;
    m_pool.insert(text);
    return text;
}

void MetadataStorage::StringPool::removeAll()
{
    QMutexLocker locker(&m_lock);
    m_pool = {};
}

qsizetype MetadataStorage::StringPool::count() const
{
    QMutexLocker locker(&m_lock);
    return m_pool.size();
}

MetadataStorage::MetadataStorage()
{
    using S = MetadataSource;
    // The default order. reserved0, reserved2 and bookkeeping are absent, so they get rank -1 and
    // the preferred read never picks them. xmp sits between riff and quickTime, and spotlight
    // comes last.
    setPreferredSourceOrder(
        {S::composite, S::exifToolGeneric, S::exif,  S::iptc,     S::jfif, S::jpeg,      S::jpeg2000, S::png,
         S::raf,       S::panasonicRaw,    S::dng,   S::riff,     S::xmp,  S::quickTime, S::h264,     S::mpeg,
         S::matroska,  S::makerNotes,      S::pdf,   S::id3,      S::aiff, S::vorbis,    S::flac,     S::ogg,
         S::gif,       S::photoshop,       S::other, S::spotlight});
}

MetadataStorage& MetadataStorage::shared()
{
    static MetadataStorage instance;
    return instance;
}

qint64 MetadataStorage::itemCounter() const
{
    QReadLocker locker(&m_lock);
    return m_itemCounter;
}

QList<MetadataSource> MetadataStorage::preferredSourceOrder() const
{
    QReadLocker locker(&m_lock);
    return m_preferredSourceOrder;
}

void MetadataStorage::setPreferredSourceOrder(const QList<MetadataSource>& order)
{
    QWriteLocker locker(&m_lock);
    m_preferredSourceOrder = order;
    // Every source starts unranked at -1. Walking from the end makes the earliest position win
    // when a source is listed twice: [exif, iptc, exif] ranks exif 0 and iptc 1.
    m_preferredRank.fill(-1);
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        const int raw = rawValue(order[i]);
        // A raw value outside the enum's range, which a cast could produce, is skipped rather than
        // used as an index past the array.
        if (raw >= 0 && raw < kMetadataSourceCount)
            m_preferredRank[static_cast<std::size_t>(raw)] = static_cast<int>(i);
    }
}

void MetadataStorage::clear()
{
    {
        // The map and counter are reset under the write lock, and the pool is emptied after that
        // lock is released. The pool has its own mutex, so the two locks are never held together.
        QWriteLocker locker(&m_lock);
        m_metadataForPath = {};
        m_itemCounter = 0;
    }
    // Without this the pool would keep every text of every list the session ever read.
    m_stringPool.removeAll();
}

bool MetadataStorage::hasValuesWithFullPath(const QString& fullPath) const
{
    QReadLocker locker(&m_lock);
    return m_metadataForPath.contains(fullPath);
}

void MetadataStorage::removeAllValuesWithFullPath(const QString& fullPath)
{
    {
        QWriteLocker locker(&m_lock);
        m_metadataForPath.remove(fullPath);
    }
    // This empties the pool for every path, not only for this one. Texts already stored stay
    // usable, since each entry holds its own QString, and later stores start a new pool.
    m_stringPool.removeAll();
}

template <typename T>
void MetadataStorage::store(const QString& fullPath, MetadataSource source, const QString& key, const T& value)
{
    // Path and key are interned before the write lock is taken, which keeps the pool's mutex out
    // of the locked section.
    const QString pooledPath = m_stringPool.intern(fullPath);
    const QString pooledKey = m_stringPool.intern(key);
    QWriteLocker locker(&m_lock);
    std::vector<PathMetadataValue>& values = m_metadataForPath[pooledPath].values;
    bool replaced = false;
    for (PathMetadataValue& entry : values) {
        // A match needs the same source, key and stored type. Storing a bool under a key that
        // holds a string for the same source adds a second entry instead of replacing the string,
        // and each typed read then finds its own entry.
        if (entry.source == source && std::holds_alternative<T>(entry.value) && entry.key == pooledKey) {
            entry.value = value;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        values.push_back(PathMetadataValue{pooledKey, source, value});
    // The counter grows with every store, replacements included, even when the number of entries
    // stays the same. Only clear resets it.
    ++m_itemCounter;
}

// The caller must hold m_lock. The returned pointer points into the map and is valid only while
// that lock is held. Entries are walked in insertion order, and entries with the same source and
// key but another type are passed over.
template <typename T>
const T* MetadataStorage::unqueuedValue(const QString& fullPath, const QString& key, MetadataSource source) const
{
    const auto container = m_metadataForPath.constFind(fullPath);
    if (container == m_metadataForPath.cend())
        return nullptr;
    for (const PathMetadataValue& entry : container->values) {
        if (entry.source == source && entry.key == key) {
            if (const T* value = std::get_if<T>(&entry.value))
                return value;
        }
    }
    return nullptr;
}

void MetadataStorage::storeWithFullPathString(const QString& fullPath, MetadataSource source,
                                              const QString& key, const QString& string)
{
    // String values are interned as well, so a value repeated across files shares storage.
    store<QString>(fullPath, source, key, m_stringPool.intern(string));
}

void MetadataStorage::storeWithFullPathBoolValue(const QString& fullPath, MetadataSource source,
                                                 const QString& key, bool boolValue)
{
    store<bool>(fullPath, source, key, boolValue);
}

void MetadataStorage::storeWithFullPathDate(const QString& fullPath, MetadataSource source,
                                            const QString& key, const QDateTime& date)
{
    store<QDateTime>(fullPath, source, key, date);
}

void MetadataStorage::storeWithFullPathValue(const QString& fullPath, MetadataSource source,
                                             const QString& key, qint64 value)
{
    store<qint64>(fullPath, source, key, value);
}

QStringList MetadataStorage::getKeysForAllAvailableStringValuesWithFullPath(const QString& fullPath,
                                                                            MetadataSource source) const
{
    QReadLocker locker(&m_lock);
    QStringList keys;
    const auto container = m_metadataForPath.constFind(fullPath);
    if (container == m_metadataForPath.cend())
        return keys;
    for (const PathMetadataValue& entry : container->values) {
        // Only the keys of string entries are returned, in insertion order; bool, date and integer
        // entries under this source are left out.
        if (entry.source == source && std::holds_alternative<QString>(entry.value))
            keys.append(entry.key);
    }
    return keys;
}

double MetadataStorage::getTimeIntervalValueWithFullPath(const QString& fullPath, const QString& key,
                                                         MetadataSource source) const
{
    QReadLocker locker(&m_lock);
    const QDateTime* date = unqueuedValue<QDateTime>(fullPath, key, source);
    // A missing or invalid date gives kDistantPastTimeInterval. Otherwise the milliseconds since
    // the Unix epoch become seconds minus kReferenceDateUnixOffset, counting from the reference
    // date and keeping fractions of a second.
    if (!date || !date->isValid())
        return kDistantPastTimeInterval;
    return static_cast<double>(date->toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset;
}

bool MetadataStorage::boolValueExistsAndIsTrueWithFullPath(const QString& fullPath, const QString& key,
                                                           MetadataSource source) const
{
    QReadLocker locker(&m_lock);
    // False both when nothing is stored and when false is stored; a string "true" under the same
    // key does not count.
    const bool* value = unqueuedValue<bool>(fullPath, key, source);
    return value && *value;
}

std::optional<QString> MetadataStorage::getStringValueWithFullPath(const QString& fullPath,
                                                                   const QString& key,
                                                                   MetadataSource source) const
{
    QReadLocker locker(&m_lock);
    if (const QString* value = unqueuedValue<QString>(fullPath, key, source))
        return *value;
    return std::nullopt;
}

qint64 MetadataStorage::getOstrelIntegerValueWithFullPath(const QString& fullPath, const QString& key,
                                                          MetadataSource source) const
{
    // -1 stands for a missing value, so a stored -1 reads the same as none;
    // getIntegerValueWithFullPath tells the two apart.
    return getIntegerValueWithFullPath(fullPath, key, source).value_or(-1);
}

std::optional<qint64> MetadataStorage::getIntegerValueWithFullPath(const QString& fullPath,
                                                                   const QString& key,
                                                                   MetadataSource source) const
{
    QReadLocker locker(&m_lock);
    if (const qint64* value = unqueuedValue<qint64>(fullPath, key, source))
        return *value;
    return std::nullopt;
}

WrappedMetaDataValue MetadataStorage::getWrappedValueWithFullPath(const QString& fullPath, const QString& key,
                                                                  MetadataSource source) const
{
    QReadLocker locker(&m_lock);
    // The types are tried in the order string, bool, date, integer, so when one key holds several
    // types for this source, the first in that order wins. Nothing found gives a
    // default-constructed value.
    if (const QString* text = unqueuedValue<QString>(fullPath, key, source))
        return WrappedMetaDataValue::string(*text);
    if (const bool* flag = unqueuedValue<bool>(fullPath, key, source))
        return WrappedMetaDataValue::boolean(*flag);
    if (const QDateTime* date = unqueuedValue<QDateTime>(fullPath, key, source))
        return WrappedMetaDataValue::date(*date);
    if (const qint64* number = unqueuedValue<qint64>(fullPath, key, source))
        return WrappedMetaDataValue::integer(*number);
    return {};
}

std::optional<QString> MetadataStorage::getPreferredStringValueWithFullPath(const QString& fullPath,
                                                                            const QString& key) const
{
    QReadLocker locker(&m_lock);
    const auto container = m_metadataForPath.constFind(fullPath);
    if (container == m_metadataForPath.cend())
        return std::nullopt;
    const QString* best = nullptr;
    // The start value is above any real rank, so the first ranked entry always wins, and a lower
    // rank beats a higher one.
    int bestRank = kMetadataSourceCount + 1;
    for (const PathMetadataValue& entry : container->values) {
        const QString* text = std::get_if<QString>(&entry.value);
        if (!text || entry.key != key)
            continue;
        const int raw = rawValue(entry.source);
        const int rank =
            raw >= 0 && raw < kMetadataSourceCount ? m_preferredRank[static_cast<std::size_t>(raw)] : -1;
        // Unranked sources at -1 are never chosen. With the default order a composite value beats
        // an exif one, and a value stored only under bookkeeping gives none.
        if (rank >= 0 && rank < bestRank) {
            bestRank = rank;
            best = text;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

QStringList MetadataStorage::getAllCurrentStringValuesForKey(const QString& key, MetadataSource source) const
{
    QReadLocker locker(&m_lock);
    QStringList result;
    for (const PathMetadataContainer& container : m_metadataForPath) {
        for (const PathMetadataValue& entry : container.values) {
            const QString* text = std::get_if<QString>(&entry.value);
            if (text && entry.source == source && entry.key == key) {
                result.append(*text);
                // Each path contributes at most one value, the first matching entry. The order of
                // the result follows the map's iteration order.
                break;
            }
        }
    }
    return result;
}

} // namespace corvantis
