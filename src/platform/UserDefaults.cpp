/*
 * Keeps one domain's settings in memory, backed by a property-list file that other processes may
 * also write. Reads look first in the persisted values, then in the registered defaults. Writes
 * store the value, add the key to a set of unsaved changes and restart a one-second timer whose
 * timeout saves. A save holds the file's lock, rereads the file, applies only the unsaved keys (or
 * one read-modify-write change), writes, and adopts the merged map; a folder watcher adopts the
 * same way when another process replaces the file. Typed getters convert stored values loosely and
 * log what they cannot convert.
 */
#include "platform/UserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/BuildInfo.h"
#include "platform/Folders.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace corvantis {

namespace {

QMutex g_standardMutex;
// The instance that standard() returns; the mutex guards both its lazy creation and its
// replacement by installStandard.
std::unique_ptr<UserDefaults> g_standard;

// Each stored number becomes a qint64 or a double, and a string list a plain list, whatever kind
// the caller passed.
QVariant normalised(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QStringList:
        return QVariant(value.toList());
    default:
        return value;
    }
}

// Integer kinds only; callers handle Double and Float apart.
bool isNumberKind(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The leading number of a text: optional blanks, an optional sign, digits, and for reals a fraction
// and an exponent. Absent when the text does not start with a number.
std::optional<double> leadingNumber(const QString& text)
{
    // Characters outside Latin-1 become '?', which ends the number.
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(bytes.constData(), &end);
    // end == start means no number at all ("abc", or a lone "-"); the finiteness test refuses
    // "1e999", which overflows to infinity.
    if (end == bytes.constData() || !std::isfinite(value))
        return std::nullopt;
    // strtod also takes "inf", "nan" and hexadecimal forms; only plain decimal numbers count.
    const char first = bytes.at(bytes.at(0) == '-' || bytes.at(0) == '+' ? 1 : 0);
    // After an optional sign the text must start with a digit or '.', so ".5" passes and "inf"
    // does not.
    if (!(first >= '0' && first <= '9') && first != '.')
        return std::nullopt;
    // An 'x' anywhere in the text refuses it, so "0x10" is no number even though strtod would read
    // 16.
    if (bytes.contains('x') || bytes.contains('X'))
        return std::nullopt;
    return value;
}

// Reads digits up to the first non-digit, so "42px" gives 42 and "3.9" gives 3; past the qint64
// range the result clamps to the nearest bound.
std::optional<qint64> leadingInteger(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    qsizetype i = 0;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '-' || bytes[i] == '+'))
        negative = bytes[i++] == '-';
    if (i >= bytes.size() || bytes[i] < '0' || bytes[i] > '9')
        return std::nullopt;
    qint64 value = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        const int digit = bytes[i] - '0';
        // value*10+digit exceeds the maximum exactly when value > (max-digit)/10. For
        // "9223372036854775808", at the last digit value is 922337203685477580 and (max-8)/10 is
        // 922337203685477579, so it clamps to max; with a leading '-' it gives min, which is the
        // exact value.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

void logMismatch(const QString& key, const QVariant& value, const char* wanted)
{
    logLine("User default %@ holds a %@ where a %@ was expected; using the default value", key,
            QString::fromUtf8(value.metaType().name() ? value.metaType().name() : "value"),
            QString::fromUtf8(wanted));
}

} // namespace

// Each markDirty restarts the single-shot timer, so a burst of setObject calls yields one save a
// second after the last of them; aboutToQuit saves whatever is still pending.
UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
{
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(1000);
    connect(m_flushTimer, &QTimer::timeout, this, [this] { (void)synchronize(); });
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { (void)synchronize(); });
        // A parentless instance created on another thread, such as by a first standard() call from
        // a worker, moves to the application thread so that its timer runs in the main event loop.
        if (!parent && thread() != app->thread())
            moveToThread(app->thread());
    }
    load();
}

// Queued saves finish first. Dropping the pool before the final synchronize makes that call save
// on this thread rather than queue work to a pool that is being destroyed.
UserDefaults::~UserDefaults()
{
    if (m_saver)
        m_saver->waitForDone();
    m_saver.reset();
    (void)synchronize();
}

UserDefaults& UserDefaults::standard()
{
    QMutexLocker locker(&g_standardMutex);
    if (!g_standard)
        g_standard =
            std::make_unique<UserDefaults>(pathForDomain(QString::fromUtf8(BuildInfo::bundleIdentifier)));
    // Created lazily on first use, with its file named after the bundle identifier in the
    // preferences folder.
    return *g_standard;
}

void UserDefaults::installStandard(UserDefaults* defaults)
{
    std::unique_ptr<UserDefaults> previous;
    {
        QMutexLocker locker(&g_standardMutex);
        previous = std::move(g_standard);
        // Takes ownership of defaults. The previous instance is destroyed when `previous` leaves
        // scope, after the mutex is released, so its final save runs outside the lock.
        g_standard.reset(defaults);
    }
}

QString UserDefaults::pathForDomain(const QString& domain)
{
    return folderPath(StandardFolder::Preferences) + u'/' + domain + u".plist";
}

void UserDefaults::load()
{
    // A write killed half-way leaves its temporary file. Only a holder of the lock writes, so while we
    // hold it every such file is a leftover, never a save in progress.
    if (auto lock = FileLock::acquire(m_filePath, FileLock::Wait::DontWait))
        removeLeftoverTemporaryFiles(m_filePath);
    m_stamp = stampOnDisk();
    // The empty stamp, which stampOnDisk also returns when stat fails, means no file: the domain
    // starts empty.
    if (m_stamp.inode < 0)
        return;
    auto loaded = plist::readFile(m_filePath);
    // A file that parses but is not a dictionary, such as a top-level array, is handled like an
    // unreadable one.
    if (loaded && loaded.value().typeId() == QMetaType::QVariantMap) {
        m_values = loaded.value().toMap();
        return;
    }
    // The damaged file is kept under a name suffixed with the UTC time to the second, and the next
    // save writes a fresh file; a failed rename is not reported.
    const QString aside =
        m_filePath + u".corrupt-" + QDateTime::currentDateTimeUtc().toString(u"yyyyMMddHHmmss");
    QFile::rename(m_filePath, aside);
    // With the stamp cleared, refresh treats whatever appears at the path next as new.
    m_stamp = {};
    logLine("User defaults file %@ is not a readable property list (%@); moved it to %@ and starting empty",
            m_filePath, loaded ? QStringLiteral("not a dictionary") : loaded.error().message, aside);
}

UserDefaults::DiskStamp UserDefaults::stampOnDisk() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_filePath).constData(), &info) != 0)
        return {};
    // Inode, size and modification time in nanoseconds (1.5 s gives 1500000000) identify one
    // version of the file; a save that renames a new file into place changes the inode even when
    // the size and time match.
    return {qint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// Registered values are never saved; later registrations replace earlier ones key by key.
void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QWriteLocker locker(&m_lock);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), normalised(it.value()));
}

void UserDefaults::registerDefault(const QString& key, const QVariant& value)
{
    QWriteLocker locker(&m_lock);
    m_registered.insert(key, normalised(value));
}

QVariant UserDefaults::object(const QString& key) const
{
    QReadLocker locker(&m_lock);
    if (auto it = m_values.constFind(key); it != m_values.constEnd())
        return *it;
    return m_registered.value(key);
}

// Only the file-backed value, ignoring registered defaults; invalid when the key was never
// persisted.
QVariant UserDefaults::persistedObject(const QString& key) const
{
    QReadLocker locker(&m_lock);
    return m_values.value(key);
}

QVariantMap UserDefaults::persistentDomain() const
{
    QReadLocker locker(&m_lock);
    return m_values;
}

// An invalid value removes the key, so its registered default shows again. The emitted value is
// what object() now returns. The key is marked changed even if the value is equal, and the signal
// is emitted after the lock is released so that listeners may read.
void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    const QVariant stored = normalised(value);
    QVariant effective;
    {
        QWriteLocker locker(&m_lock);
        if (stored.isValid())
            m_values.insert(key, stored);
        else
            m_values.remove(key);
        m_changed.insert(key);
        effective = stored.isValid() ? stored : m_registered.value(key);
    }
    markDirty();
    Q_EMIT valueChanged(key, effective);
}

// Every removed key is marked changed, so the save deletes it from disk rather than merging it
// back; each signal carries the registered default or an invalid value.
void UserDefaults::removePersistentDomain()
{
    QStringList keys;
    {
        QWriteLocker locker(&m_lock);
        keys = m_values.keys();
        m_values.clear();
        for (const QString& key : std::as_const(keys))
            m_changed.insert(key);
    }
    markDirty();
    for (const QString& key : std::as_const(keys))
        Q_EMIT valueChanged(key, object(key));
}

// A QTimer is started only from its own thread, so other threads queue the start. Without an
// application object nothing is scheduled, and changes wait for an explicit synchronize or the
// destructor.
void UserDefaults::markDirty()
{
    if (QThread::currentThread() == thread() && QCoreApplication::instance())
        m_flushTimer->start();
    else if (QCoreApplication::instance())
        QMetaObject::invokeMethod(m_flushTimer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

// One thread with no expiry runs the saves one at a time in order; a second call changes nothing.
void UserDefaults::saveOffOwnThread()
{
    if (m_saver)
        return;
    m_saver = std::make_unique<QThreadPool>();
    m_saver->setMaxThreadCount(1); // saves land in the order they were asked for
    m_saver->setExpiryTimeout(-1);
}

// Only calls made on the object's own thread are handed to the pool; calls from other threads save
// directly on the calling thread.
bool UserDefaults::savesElsewhere() const
{
    return m_saver && QThread::currentThread() == thread();
}

Result<void> UserDefaults::synchronize()
{
    if (savesElsewhere()) {
        // A queued save reports success at once; its failure shows only through lastSaveError and
        // saveFailed.
        m_saver->start([this] { (void)save(nullptr, nullptr); });
        return {};
    }
    return save(nullptr, nullptr);
}

Result<void> UserDefaults::update(const QString& key, const std::function<QVariant(const QVariant&)>& change,
                                  LockWait wait, Failure failure)
{
    if (savesElsewhere()) {
        // key and change are captured by copy, because the work runs after this call has returned.
        m_saver->start([this, key, change, wait, failure] { (void)save(&key, &change, wait, failure); });
        return {};
    }
    return save(&key, &change, wait, failure);
}

std::optional<Error> UserDefaults::lastSaveError() const
{
    QReadLocker locker(&m_lock);
    return m_saveError;
}

Result<void> UserDefaults::save(const QString* key, const std::function<QVariant(const QVariant&)>* change,
                                LockWait wait, Failure failure)
{
    // One that may not wait does not wait for this process's own save either (it may be waiting for
    // the file's lock).
    std::unique_lock<QMutex> writing(m_writeMutex, std::defer_lock);
    // Only Bounded waits for another save in this process; any other wait only tries, and fails
    // with TimedOut if a save is already under way.
    if (wait == LockWait::Bounded)
        writing.lock();
    else if (!writing.try_lock())
        return fail(ErrorCode::TimedOut, QStringLiteral("another save of the settings is under way"),
                    m_filePath);
    QVariantMap pending;
    QSet<QString> removed;
    {
        QWriteLocker locker(&m_lock);
        // With nothing changed and no update, nothing is written, and neither the lock nor the
        // file is touched.
        if (m_changed.isEmpty() && !key)
            return {};
        // A changed key still in m_values is written, and one that is gone is deleted on disk.
        // Clearing m_changed now lets changes made during the write get a save of their own.
        for (const QString& changed : std::as_const(m_changed)) {
            if (auto it = m_values.constFind(changed); it != m_values.constEnd())
                pending.insert(changed, *it);
            else
                removed.insert(changed);
        }
        m_changed.clear();
    }
    // A plain save without the lock (a folder that cannot hold the lock file, a home over NFS without
    // its lock service) goes ahead: it changes only this process's keys, and its own failure, if any,
    // is what the user must hear about. A change made from the value on disk (a counter taking its
    // numbers) is made only under the lock: without it two processes would take the same value. A
    // lock another process keeps past the bound (a stopped or stalled process) fails the save.
    const auto keepPending = [&] {
        QWriteLocker locker(&m_lock);
        for (auto it = pending.cbegin(); it != pending.cend(); ++it)
            m_changed.insert(it.key());
        for (const QString& gone : std::as_const(removed))
            m_changed.insert(gone);
    };
    // A folder that cannot be made gives its own reason (a read-only volume, no home), not a missing
    // lock file.
    if (const Result<void> folder = makeFolder(QFileInfo(m_filePath).absolutePath()); !folder) {
        // The keys return to m_changed for the next try; their values are reread from m_values
        // then, so a value set meanwhile wins.
        keepPending();
        // TryOnce and Returned hand the error to the caller without recording it in m_saveError or
        // emitting saveFailed.
        if (wait == LockWait::TryOnce || failure == Failure::Returned)
            return folder.error();
        return failedSave(folder.error());
    }
    const auto lock = FileLock::acquire(m_filePath, wait == LockWait::TryOnce ? FileLock::Wait::DontWait
                                                                              : FileLock::Wait::Bounded);
    if (!lock && (lock.error().code == ErrorCode::TimedOut || key)) {
        keepPending();
        if (wait == LockWait::TryOnce || failure == Failure::Returned)
            return lock.error();
        return failedSave(lock.error());
    }
    QVariantMap merged;
    // A file deleted meanwhile gives an empty start: keys that were only loaded here are not
    // written back, and adopt then drops them here too.
    if (QFileInfo::exists(m_filePath)) {
        auto onDisk = plist::readFile(m_filePath);
        if (onDisk && onDisk.value().typeId() == QMetaType::QVariantMap)
            merged = onDisk.value().toMap();
        else
            merged = persistentDomain(); // damaged since we read it: our own view replaces it
    }
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        merged.insert(it.key(), it.value());
    for (const QString& gone : std::as_const(removed))
        merged.remove(gone);
    if (key) {
        // change receives an invalid value when the key is absent on disk; returning an invalid
        // value deletes the key. The result is normalised as in setObject.
        const QVariant next = normalised((*change)(merged.value(*key)));
        if (next.isValid())
            merged.insert(*key, next);
        else
            merged.remove(*key);
    }

    Result<void> written = plist::writeFile(m_filePath, merged);
    if (!written) {
        keepPending();
        if (failure == Failure::Returned)
            return written.error();
        return failedSave(written.error());
    }
    {
        QWriteLocker locker(&m_lock);
        // Recording the stamp of our own write makes refresh ignore the folder event that this
        // save triggers.
        m_stamp = stampOnDisk();
        m_saveError.reset();
    }
    // Keys written by other processes appear here; keys changed during the save stay untouched.
    adopt(merged);
    return {};
}

Error UserDefaults::failedSave(const Error& error)
{
    bool firstFailure = false;
    {
        QWriteLocker locker(&m_lock);
        firstFailure = !m_saveError.has_value();
        // A later successful save clears the error, so the next failure is reported again.
        m_saveError = error;
    }
    // Every later try (the flush timer, the quit) fails alike: the first is told, once. A program that
    // listens tells it in its own way (an alert, the run's last line); else the log does.
    if (firstFailure) {
        // Without a home the folders have told it once already.
        if (!isSignalConnected(QMetaMethod::fromSignal(&UserDefaults::saveFailed)) &&
            !isBelowMissingHome(m_filePath))
            logLine("Could not save user defaults to %@: %@", m_filePath, error.message);
        // The second argument is true when another process kept the lock too long.
        Q_EMIT saveFailed(error.message, error.code == ErrorCode::TimedOut);
    }
    return error;
}

void UserDefaults::followOtherProcesses()
{
    if (m_watcher)
        return;
    // The folder, not the file: every save puts a new file in place.
    m_watcher = new QFileSystemWatcher(this);
    // Any change in the folder, including other domains' files, calls refresh; the stamp
    // comparison turns those into no-ops.
    m_watcher->addPath(QFileInfo(m_filePath).absolutePath());
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { refresh(); });
}

void UserDefaults::refresh()
{
    // A save under way reads the file anyway; nobody waits for it (it may be waiting for the file's
    // lock, which another process may keep for long: a preview must not).
    std::unique_lock<QMutex> writing(m_writeMutex, std::try_to_lock);
    if (!writing.owns_lock())
        return;
    const DiskStamp stamp = stampOnDisk();
    {
        QReadLocker locker(&m_lock);
        // An unchanged stamp means nothing new; a missing file keeps the in-memory view until the
        // next save writes it.
        if (stamp == m_stamp || stamp.inode < 0)
            return;
    }
    auto onDisk = plist::readFile(m_filePath);
    if (!onDisk || onDisk.value().typeId() != QMetaType::QVariantMap)
        return; // replaced by something unreadable: the next save puts our view back
    {
        QWriteLocker locker(&m_lock);
        // The stamp is stored before adopting, so a folder event from the same version is ignored.
        m_stamp = stamp;
    }
    adopt(onDisk.value().toMap());
}

// Walks the union of the keys on disk and here. Keys with unsaved local changes are skipped, so
// local edits win. A key missing on disk is dropped and emitted with its registered default, and
// keys whose values are equal emit nothing.
void UserDefaults::adopt(const QVariantMap& onDisk)
{
    QList<std::pair<QString, QVariant>> changes;
    {
        QWriteLocker locker(&m_lock);
        QSet<QString> keys(onDisk.keyBegin(), onDisk.keyEnd());
        for (auto it = m_values.keyBegin(); it != m_values.keyEnd(); ++it)
            keys.insert(*it);
        for (const QString& key : std::as_const(keys)) {
            if (m_changed.contains(key))
                continue;
            const auto there = onDisk.constFind(key);
            const auto here = m_values.constFind(key);
            if (there == onDisk.constEnd()) {
                m_values.remove(key);
                changes.append({key, m_registered.value(key)});
            } else if (here == m_values.constEnd() || *here != *there) {
                m_values.insert(key, *there);
                changes.append({key, *there});
            }
        }
    }
    for (const auto& [key, value] : std::as_const(changes))
        Q_EMIT valueChanged(key, value);
}

// Strings: "YES" and " true " give true, "no" gives false, "0.0" gives false and "2abc" gives true
// through leadingNumber; other kinds give no answer.
std::optional<bool> UserDefaults::toBool(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool();
    if (isNumberKind(type))
        return value.toLongLong() != 0;
    if (type == QMetaType::Double || type == QMetaType::Float)
        return value.toDouble() != 0.0;
    if (type == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(u"yes", Qt::CaseInsensitive) == 0 || text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"no", Qt::CaseInsensitive) == 0 || text.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
        if (auto number = leadingNumber(text))
            return *number != 0.0;
    }
    return std::nullopt;
}

std::optional<qint64> UserDefaults::toInteger(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    // Values above the qint64 maximum clamp: 2^64-1 becomes the qint64 maximum.
    if (type == QMetaType::ULongLong)
        return qint64(
            std::min<qulonglong>(value.toULongLong(), qulonglong(std::numeric_limits<qint64>::max())));
    if (isNumberKind(type))
        return value.toLongLong();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        // 9.2233720368547758e18 is the double 2^63, one past the qint64 maximum, so anything at or
        // beyond it clamps. Inside the range the cast truncates toward zero: 2.9 gives 2 and -2.9
        // gives -2.
        if (number >= 9.2233720368547758e18)
            return std::numeric_limits<qint64>::max();
        if (number <= -9.2233720368547758e18)
            return std::numeric_limits<qint64>::min();
        return qint64(number);
    }
    if (type == QMetaType::QString)
        return leadingInteger(value.toString());
    return std::nullopt;
}

std::optional<double> UserDefaults::toDouble(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumberKind(type) || type == QMetaType::Double || type == QMetaType::Float)
        return value.toDouble();
    if (type == QMetaType::QString)
        return leadingNumber(value.toString());
    return std::nullopt;
}

// A key that is neither persisted nor registered quietly gives the fallback; a value of the wrong
// kind is logged and also gives the fallback. integer and doubleValue work alike.
bool UserDefaults::boolValue(const QString& key, bool fallback) const
{
    const QVariant value = object(key);
    if (!value.isValid())
        return fallback;
    if (auto converted = toBool(value))
        return *converted;
    logMismatch(key, value, "Boolean");
    return fallback;
}

qint64 UserDefaults::integer(const QString& key, qint64 fallback) const
{
    const QVariant value = object(key);
    if (!value.isValid())
        return fallback;
    if (auto converted = toInteger(value))
        return *converted;
    logMismatch(key, value, "integer");
    return fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const
{
    const QVariant value = object(key);
    if (!value.isValid())
        return fallback;
    if (auto converted = toDouble(value))
        return *converted;
    logMismatch(key, value, "real number");
    return fallback;
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const QVariant value = object(key);
    if (!value.isValid())
        return std::nullopt;
    const int type = value.typeId();
    if (type == QMetaType::QString)
        return value.toString();
    // Numbers become text: 42 gives "42". A Bool is not converted and is logged.
    if (isNumberKind(type) || type == QMetaType::Double)
        return value.toString();
    logMismatch(key, value, "string");
    return std::nullopt;
}

std::optional<QVariantList> UserDefaults::array(const QString& key) const
{
    const QVariant value = object(key);
    // Both list kinds are accepted and returned as a plain list; an absent key is not logged.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    if (value.isValid())
        logMismatch(key, value, "array");
    return std::nullopt;
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.isValid())
        logMismatch(key, value, "dictionary");
    return std::nullopt;
}

QMetaObject::Connection UserDefaults::observe(const QString& key, QObject* context,
                                              std::function<void(const QVariant&)> listener)
{
    // The listener runs only for its own key. The connection ends when context is destroyed, or
    // when this object is, if no context is given.
    return connect(this, &UserDefaults::valueChanged, context ? context : this,
                   [key, listener = std::move(listener)](const QString& changedKey, const QVariant& value) {
                       if (changedKey == key)
                           listener(value);
                   });
}

} // namespace corvantis
