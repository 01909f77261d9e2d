/*
 * Keeps three maps under one mutex: stored bookmark data by path as loaded from the user default,
 * resolved grants keyed by their resolved path, and paths whose access has been started. Look-ups
 * walk a path's prefixes from "/" downward, checking resolved grants before resolving stored data
 * on demand. `obtainAccessToPath` returns early when access is already started, otherwise starts
 * it from a bookmark, and only failing both asks the host on the main thread, outside the lock.
 * `storeAccessToPath` makes a bookmark only when no prefix has a usable one and writes it to the
 * defaults after releasing the lock.
 */
#include "core/FileSystemAccessManager.h"

#include "core/SandboxHelper.h"
#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// This spelling is the key the grants are saved under; renaming it would leave saved grants
// unread.
const QString kStoredGrantsKey = u"permamentAccessDataByPath"_s;

// Used whenever no host is set; its dialog does nothing, so the caller returns without access.
FileSystemAccessHost g_decliningHost;

} // namespace

void FileSystemAccessHost::presentBookmarkingRequestDialogForPath(const QString&) {}

FileSystemAccessManager::FileSystemAccessManager(UserDefaults& defaults)
    : m_defaults(defaults)
{
    loadBookmarkData();
}

FileSystemAccessManager& FileSystemAccessManager::sharedInstance()
{
    // A function-local static: built on the first call, reading the standard defaults once at that
    // moment.
    static FileSystemAccessManager shared(UserDefaults::standard());
    return shared;
}

void FileSystemAccessManager::setHost(FileSystemAccessHost* host)
{
    QMutexLocker locker(&m_mutex);
    m_host = host;
}

QStringList FileSystemAccessManager::prefixWalk(const QString& path)
{
    QStringList prefixes{u"/"_s};
    QString current;
    // Empty components are skipped, so "//a///b/" gives "/", "/a", "/a/b", and a relative "a"
    // gives "/", "/a".
    for (const QStringView component : QStringView(path).split(u'/', Qt::SkipEmptyParts)) {
        current += u'/' + component.toString();
        prefixes.append(current);
    }
    return prefixes;
}

void FileSystemAccessManager::loadBookmarkData()
{
    const QVariantMap stored = m_defaults.dictionary(kStoredGrantsKey).value_or(QVariantMap());
    QHash<QString, QByteArray> dataByPath;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // Only byte-array values are kept; any other stored value is dropped without a log.
        if (it.value().metaType().id() == QMetaType::QByteArray)
            dataByPath.insert(it.key(), it.value().toByteArray());
    }
    QMutexLocker locker(&m_mutex);
    // The hash is built before locking, so the lock is held only for the swap.
    m_dataByPath = std::move(dataByPath);
}

bool FileSystemAccessManager::obtainedLocked(const QString& path) const
{
    const QStringList prefixes = prefixWalk(path);
    for (const QString& prefix : prefixes) {
        // Only whole components match: a grant at "/a" covers "/a/b", but "/ab" walks "/", "/ab"
        // and misses it.
        if (m_accessObtainedByPath.contains(prefix))
            return true;
    }
    return false;
}

bool FileSystemAccessManager::wasAccessAlreadyObtainedForPath(const QString& path) const
{
    QMutexLocker locker(&m_mutex);
    return obtainedLocked(path);
}

std::optional<QString> FileSystemAccessManager::bookmarkForPathLocked(const QString& path)
{
    const QStringList prefixes = prefixWalk(path);
    for (const QString& prefix : prefixes) {
        const auto resolved = m_bookmarksByPath.constFind(prefix);
        if (resolved != m_bookmarksByPath.cend())
            return *resolved;
        const auto data = m_dataByPath.constFind(prefix);
        if (data == m_dataByPath.cend())
            continue;
        // A stale grant is passed over; one deeper down may still cover the path.
        if (const std::optional<QString> url = SandboxHelper::resolveSecurityScopedBookmark(*data)) {
            // Cached under its resolved path, which may differ from the stored key, so later
            // look-ups hit it only where a prefix equals that path.
            m_bookmarksByPath.insert(*url, *url);
            return url;
        }
    }
    return std::nullopt;
}

std::optional<QString> FileSystemAccessManager::getAppropirateSecurityURLBookmarkForPath(const QString& path)
{
    QMutexLocker locker(&m_mutex);
    return bookmarkForPathLocked(path);
}

void FileSystemAccessManager::addAccessLocked(const QString&, const QByteArray& bookmark)
{
    // The grant is recorded under what the bookmark resolves to; one that does not resolve adds
    // nothing.
    if (const std::optional<QString> url = SandboxHelper::resolveSecurityScopedBookmark(bookmark))
        m_bookmarksByPath.insert(*url, *url);
}

void FileSystemAccessManager::internalAddAccessToPath(const QString& path, const QByteArray& bookmark)
{
    QMutexLocker locker(&m_mutex);
    addAccessLocked(path, bookmark);
}

void FileSystemAccessManager::writeBookmarkToPreferencesFileForData(const QByteArray& data,
                                                                    const QString& path)
{
    QVariantMap stored = m_defaults.dictionary(kStoredGrantsKey).value_or(QVariantMap());
    stored.insert(path, data);
    m_defaults.setObject(kStoredGrantsKey, stored);
}

void FileSystemAccessManager::obtainAccessToPath(const QString& path)
{
    FileSystemAccessHost* host = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        if (obtainedLocked(path))
            return;
        const std::optional<QString> url = bookmarkForPathLocked(path);
        if (url && SandboxHelper::startUsingSecurityScopedBookmark(url)) {
            // The resolved path, not the requested one, is marked obtained, so every path below it
            // then passes `obtainedLocked`.
            m_accessObtainedByPath.insert(*url, true);
            return;
        }
        // Read under the lock, since `setHost` may change it from another thread.
        host = m_host ? m_host : &g_decliningHost;
    }
    // Not under the lock: the host grants through this manager while the caller waits.
    performOnMainThreadAndWait([host, &path] { host->presentBookmarkingRequestDialogForPath(path); });
}

void FileSystemAccessManager::storeAccessToPath(const QString& path)
{
    if (path.isEmpty()) {
        logLine("storeAccessToPath path is nil");
        return;
    }
    std::optional<QByteArray> newBookmark;
    {
        QMutexLocker locker(&m_mutex);
        // A new bookmark is made only when no prefix already has a usable grant; in both cases the
        // path is marked obtained.
        if (!bookmarkForPathLocked(path)) {
            newBookmark = SandboxHelper::getApplicationSecurityScopedBookmark(path);
            if (newBookmark)
                addAccessLocked(path, *newBookmark);
        }
        m_accessObtainedByPath.insert(path, true);
    }
    // Only a newly made bookmark is written, and the defaults are written outside the lock.
    if (newBookmark)
        writeBookmarkToPreferencesFileForData(*newBookmark, path);
}

void FileSystemAccessManager::revokeAllSecurityBookmarks()
{
    {
        QMutexLocker locker(&m_mutex);
        m_accessObtainedByPath.clear();
        m_bookmarksByPath.clear();
        m_dataByPath.clear();
    }
    // The stored default is emptied and flushed as well, so the next `loadBookmarkData` does not
    // bring the grants back; a failed write is only logged.
    m_defaults.setObject(kStoredGrantsKey, QVariantMap());
    if (const Result<void> written = m_defaults.synchronize(); !written)
        logLine("could not write the revoked folder grants: %@", written.error().describe());
}

} // namespace corvantis
