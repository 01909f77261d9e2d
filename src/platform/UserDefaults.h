#pragma once

#include "platform/Result.h"

#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace corvantis {

// A user-defaults domain: registered defaults in memory, persisted values in an XML property list
// written behind (about a second after a change, at quit, and on `synchronize`). Reads and writes are
// safe from any thread. Every change of a key is announced to that key's observers on the main
// thread: at once when the main thread wrote, queued otherwise.
//
// Several processes share the file (the window, commands, droplet runs). A save changes on disk only
// the keys this process changed: under an advisory lock it reads the file again, puts its own changes
// in and replaces the file whole. What the others saved meanwhile is taken over and announced.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // Opens the domain stored in `filePath`. A file that is not a readable property list dictionary
    // is moved aside, logged, and the domain starts empty.
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The application's own domain. Created on first use from the preferences folder unless
    // `installStandard` put one in place at start-up.
    [[nodiscard]] static UserDefaults& standard();
    // Takes ownership; replaces (and flushes) the previous standard domain. Tests use it to start fresh.
    static void installStandard(UserDefaults* defaults);
    [[nodiscard]] static QString pathForDomain(const QString& domain);

    [[nodiscard]] QString filePath() const { return m_filePath; }

    void registerDefaults(const QVariantMap& defaults);
    void registerDefault(const QString& key, const QVariant& value);

    // The persisted value, else the registered default, else an invalid QVariant.
    [[nodiscard]] QVariant object(const QString& key) const;
    [[nodiscard]] bool hasObject(const QString& key) const { return object(key).isValid(); }
    [[nodiscard]] QVariant persistedObject(const QString& key) const;
    [[nodiscard]] QVariantMap persistentDomain() const;

    // An invalid value removes the key. Integers are kept as 64-bit integers.
    void setObject(const QString& key, const QVariant& value);
    void removeObject(const QString& key) { setObject(key, QVariant()); }
    void removePersistentDomain();

    // Typed reads. Integers, reals and Booleans convert into one another; a numeric text reads as its
    // leading number ("YES"/"NO" and "true"/"false" as Booleans); anything else reads as absent (and
    // is logged), which gives `fallback`.
    [[nodiscard]] bool boolValue(const QString& key, bool fallback = false) const;
    [[nodiscard]] qint64 integer(const QString& key, qint64 fallback = 0) const;
    [[nodiscard]] double doubleValue(const QString& key, double fallback = 0.0) const;
    [[nodiscard]] std::optional<QString> string(const QString& key) const;
    [[nodiscard]] std::optional<QVariantList> array(const QString& key) const;
    [[nodiscard]] std::optional<QVariantMap> dictionary(const QString& key) const;

    [[nodiscard]] static std::optional<bool> toBool(const QVariant& value);
    [[nodiscard]] static std::optional<qint64> toInteger(const QVariant& value);
    [[nodiscard]] static std::optional<double> toDouble(const QVariant& value);

    // Calls `listener` with the new value (invalid when removed) whenever exactly `key` changes, on
    // the main thread, for as long as `context` lives.
    QMetaObject::Connection observe(const QString& key, QObject* context,
                                    std::function<void(const QVariant&)> listener);

    // Writes pending changes now.
    Result<void> synchronize();
    // Reads the file again when another process has saved it since; the keys this process changed
    // and has not saved yet keep their values.
    void refresh();
    // Takes over the saves of other processes as they happen, not only at the next save or refresh: a
    // window whose preview numbers from the counters never lags behind a command run. Main thread.
    void followOtherProcesses();
    // Changes one key from its current value on disk, under the file's lock, and saves at once, so
    // that processes advancing the same value never lose one another's steps. `change` gets the
    // value (invalid when absent) and answers the new one (invalid removes the key). When the save
    // fails, the key keeps its value. Where the lock cannot be had at all (no lock service, a folder
    // in the lock file's place), nothing is changed and the update fails. `TryOnce`: where the lock
    // is not free at once, or this process is saving, nothing happens and no failure is recorded.
    // `Returned`: a failure is only answered (the caller tells it), not recorded nor signalled.
    enum class LockWait { Bounded, TryOnce };
    enum class Failure { Told, Returned };
    Result<void> update(const QString& key, const std::function<QVariant(const QVariant&)>& change,
                        LockWait wait = LockWait::Bounded, Failure failure = Failure::Told);
    // From now on the saves asked for on this object's thread (the window's main thread) are made on
    // a worker thread of their own, so that a lock another process holds never stalls that thread.
    // They then answer at once; a failure is told through `saveFailed`. An `update` asked for there
    // runs its `change` later, on that worker: it must own what it reads, and its caller learns nothing
    // from it.
    void saveOffOwnThread();
    // Why the last save failed; none once a save succeeds again.
    [[nodiscard]] std::optional<Error> lastSaveError() const;

Q_SIGNALS:
    void valueChanged(const QString& key, const QVariant& value);
    // A save failed where the one before had succeeded: the old file is kept, the changes stay
    // pending and go with the next save. `reason` says why (the file is `filePath`); `lockHeld`: another
    // process kept the file locked. While anything listens, the failure is left to it to tell.
    void saveFailed(const QString& reason, bool lockHeld);

private:
    struct DiskStamp {
        qint64 inode = -1;
        qint64 size = -1;
        qint64 modified = -1;
        bool operator==(const DiskStamp&) const = default;
    };

    void load();
    void markDirty();
    [[nodiscard]] DiskStamp stampOnDisk() const;
    Result<void> save(const QString* key, const std::function<QVariant(const QVariant&)>* change,
                      LockWait wait = LockWait::Bounded, Failure failure = Failure::Told);
    // Records and tells a failed save; answers `error`.
    Error failedSave(const Error& error);
    // Whether a save asked for now goes to the worker thread.
    [[nodiscard]] bool savesElsewhere() const;
    // Takes over the values on disk for every key without a pending change of this process.
    void adopt(const QVariantMap& onDisk);

    QString m_filePath;
    mutable QReadWriteLock m_lock;
    // Held from taking a snapshot until it is on disk, so saves land in the order they were taken.
    QMutex m_writeMutex;
    QVariantMap m_registered;
    QVariantMap m_values;
    // Keys set or removed since the last save.
    QSet<QString> m_changed;
    DiskStamp m_stamp;
    std::optional<Error> m_saveError;
    QTimer* m_flushTimer = nullptr;
    std::unique_ptr<QThreadPool> m_saver; // one thread; set by `saveOffOwnThread`
    QFileSystemWatcher* m_watcher = nullptr;
};

} // namespace corvantis
