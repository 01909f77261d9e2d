#pragma once

#include "metadata/MetadataSource.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace corvantis {

// The time interval of the distant-past date, answered for a missing date.
inline constexpr double kDistantPastTimeInterval = -63114076800.0;

// The answer of the kind-agnostic read.
class WrappedMetaDataValue {
public:
    enum class Kind { None, StringValue, DateValue, BoolValue, NSInteger };

    WrappedMetaDataValue() = default;
    static WrappedMetaDataValue string(QString value);
    static WrappedMetaDataValue date(QDateTime value);
    static WrappedMetaDataValue boolean(bool value);
    static WrappedMetaDataValue integer(qint64 value);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isNone() const { return m_kind == Kind::None; }
    [[nodiscard]] const QString& stringValue() const { return m_string; }
    [[nodiscard]] const QDateTime& dateValue() const { return m_date; }
    [[nodiscard]] bool boolValue() const { return m_bool; }
    [[nodiscard]] qint64 integerValue() const { return m_integer; }

private:
    Kind m_kind = Kind::None;
    QString m_string;
    QDateTime m_date;
    bool m_bool = false;
    qint64 m_integer = 0;
};

// The process-wide cache of per-file metadata: values filed under full path, key and source, in four
// independent kinds (text, date, Boolean, integer). Nothing is written to disk.
//
// Safe from any thread. Stores take the write lock and are visible to every read that starts after
// they return; reads share the lock and never wait for one another.
class MetadataStorage {
public:
    // Shares repeated texts (paths, keys, values) so that equal texts are stored once.
    class StringPool {
    public:
        [[nodiscard]] QString intern(const QString& text);
        void removeAll();
        [[nodiscard]] qsizetype count() const;

    private:
        mutable QMutex m_lock;
        QSet<QString> m_pool;
    };

    // Every value of one path in one short list: a file has a few dozen values at most, so a list
    // read from the front costs less than maps per kind, and a path holds one allocation.
    struct PathMetadataValue {
        QString key;
        MetadataSource source;
        std::variant<QString, QDateTime, bool, qint64> value;
    };
    struct PathMetadataContainer {
        std::vector<PathMetadataValue> values;
    };

    MetadataStorage();
    MetadataStorage(const MetadataStorage&) = delete;
    MetadataStorage& operator=(const MetadataStorage&) = delete;

    [[nodiscard]] static MetadataStorage& shared();

    // Stores since the last `clear`.
    [[nodiscard]] qint64 itemCounter() const;
    // The sources the preferred read walks, in order: composite, generic, exif, ... other, spotlight.
    [[nodiscard]] QList<MetadataSource> preferredSourceOrder() const;
    void setPreferredSourceOrder(const QList<MetadataSource>& order);

    // Forgets every value and empties the string pool.
    void clear();
    void removeAllValuesWithFullPath(const QString& fullPath);
    // Whether anything is stored for the path.
    [[nodiscard]] bool hasValuesWithFullPath(const QString& fullPath) const;

    void storeWithFullPathString(const QString& fullPath, MetadataSource source, const QString& key,
                                 const QString& string);
    void storeWithFullPathBoolValue(const QString& fullPath, MetadataSource source, const QString& key,
                                    bool boolValue);
    void storeWithFullPathDate(const QString& fullPath, MetadataSource source, const QString& key,
                               const QDateTime& date);
    void storeWithFullPathValue(const QString& fullPath, MetadataSource source, const QString& key,
                                qint64 value);

    // Every key of the path that holds a text in `source`, in no particular order.
    [[nodiscard]] QStringList getKeysForAllAvailableStringValuesWithFullPath(const QString& fullPath,
                                                                             MetadataSource source) const;
    // Seconds since 2001-01-01 00:00:00 UTC; `kDistantPastTimeInterval` when no date is stored.
    [[nodiscard]] double getTimeIntervalValueWithFullPath(const QString& fullPath, const QString& key,
                                                          MetadataSource source) const;
    // False when absent or stored false.
    [[nodiscard]] bool boolValueExistsAndIsTrueWithFullPath(const QString& fullPath, const QString& key,
                                                            MetadataSource source) const;
    [[nodiscard]] std::optional<QString>
    getStringValueWithFullPath(const QString& fullPath, const QString& key, MetadataSource source) const;
    // -1 when absent.
    [[nodiscard]] qint64 getOstrelIntegerValueWithFullPath(const QString& fullPath, const QString& key,
                                                           MetadataSource source) const;
    [[nodiscard]] std::optional<qint64>
    getIntegerValueWithFullPath(const QString& fullPath, const QString& key, MetadataSource source) const;
    // Tries text, Boolean, date, integer, in that order.
    [[nodiscard]] WrappedMetaDataValue
    getWrappedValueWithFullPath(const QString& fullPath, const QString& key, MetadataSource source) const;
    // The text of the first source in `preferredSourceOrder` that holds one.
    [[nodiscard]] std::optional<QString> getPreferredStringValueWithFullPath(const QString& fullPath,
                                                                             const QString& key) const;
    // The text under key and source of every path that has one, in no particular order.
    [[nodiscard]] QStringList getAllCurrentStringValuesForKey(const QString& key,
                                                              MetadataSource source) const;

    [[nodiscard]] qsizetype pooledStringCount() const { return m_stringPool.count(); }

private:
    template <typename T>
    void store(const QString& fullPath, MetadataSource source, const QString& key, const T& value);
    // Callers hold the lock.
    template <typename T>
    [[nodiscard]] const T* unqueuedValue(const QString& fullPath, const QString& key, MetadataSource source) const;

    StringPool m_stringPool;
    mutable QReadWriteLock m_lock;
    QHash<QString, PathMetadataContainer> m_metadataForPath;
    qint64 m_itemCounter = 0;
    QList<MetadataSource> m_preferredSourceOrder;
    // Position of each source in the preferred order; -1 when the preferred read skips it.
    std::array<int, kMetadataSourceCount> m_preferredRank{};
};

} // namespace corvantis
