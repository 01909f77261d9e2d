/*
 * Tracks which of the company's applications appear on this computer, through two stores behind
 * one interface. The file store keeps a map of identifier to last-seen time. It loads that map
 * from a JSON file once, in the constructor, and rewrites the whole file on each recordPresence.
 * Separately, a scan run on the calling thread or on a pool thread fills a mutex-guarded result
 * set, which presentBundleIDs merges in once it exists. The defaults store keeps one prefixed key
 * per identifier in a defaults suite and derives presence from those keys. ApplicationScanner
 * supplies the scan by matching file and folder names against candidate identifiers.
 */
#include "news/AppPresenceStore.h"

#include "news/CompanyProduct.h"
#include "news/NewsFolders.h"
#include "news/NewsImpressionStore.h"
#include "news/NewsStateFile.h"

#include "core/StartupInstrumentation.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThreadPool>

#include <cmath>

namespace corvantis {

namespace {

// presentBundleIDs strips exactly this prefix's length, so the key "news.lastSeen.X" yields "X".
const QString kLastSeenPrefix = QStringLiteral("news.lastSeen.");

QStringList visibleEntries(const QString& folder, QDir::Filters filters)
{
    // Hidden entries are skipped; a folder that cannot be listed gives nothing.
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot);
}

} // namespace

// MARK: scanner

QStringList ApplicationScanner::defaultApplicationFolders()
{
    QStringList folders;
    // A colon-separated list; when it is unset or empty, the two usual system data folders are
    // used instead.
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    // Empty segments are dropped and relative ones ignored, so "/opt/share:rel:/usr/share" gives
    // "/opt/share/applications" and "/usr/share/applications".
    for (const QString& dir : dataDirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            folders.append(dir + u"/applications");
    }
    folders.append(userDataRoot() + u"/applications");
    return folders;
}

QSet<QString> ApplicationScanner::installedBundleIdentifiers(const QSet<QString>& candidates)
{
    return installedBundleIdentifiers(candidates, defaultApplicationFolders(), userConfigRoot());
}

QSet<QString> ApplicationScanner::installedBundleIdentifiers(const QSet<QString>& candidates,
                                                             const QStringList& applicationFolders,
                                                             const QString& configFolder)
{
    QSet<QString> found;
    for (const QString& folder : applicationFolders) {
        // Only files directly in each folder are examined; subfolders are not descended into.
        for (const QString& name : visibleEntries(folder, QDir::Files)) {
            if (!name.endsWith(u".desktop"))
                continue;
            // chopped(8) removes the 8-character ".desktop" suffix, so "org.x.App.desktop" gives
            // "org.x.App". Matches found in several folders collapse into one entry in the set.
            const QString bundleID = name.chopped(8);
            if (candidates.contains(bundleID))
                found.insert(bundleID);
        }
    }
    // A folder in the configuration root named exactly after a candidate also counts as installed,
    // whether or not it has a desktop entry.
    for (const QString& name : visibleEntries(configFolder, QDir::Dirs)) {
        if (candidates.contains(name))
            found.insert(name);
    }
    return found;
}

ApplicationScannerFunction defaultApplicationScanner()
{
    // The scan runs each time the returned function is called, not when it is created.
    return [] { return ApplicationScanner::installedBundleIdentifiers(allCompanyBundleIDs()); };
}

// MARK: file store

FilePresenceStore::FilePresenceStore(const QString& folderPath, const QString& preferencesFolderPath,
                                     ApplicationScannerFunction applicationScanner)
    : m_applicationScanner(std::move(applicationScanner))
{
    const QString folder = folderPath.isEmpty() ? defaultNewsFolderPath() : folderPath;
    m_fileURL = folder + u"/presence.json";
    m_preferencesDirectoryURL = preferencesFolderPath.isEmpty() ? userConfigRoot() : preferencesFolderPath;
    (void)makeFolder(folder);

    Result<QJsonValue> loaded = readJsonStateFile(m_fileURL);
    if (!loaded.ok()) {
        // A missing file is the normal first run. Any other read failure is logged and the file is
        // passed to setUnreadableStateFileAside. In both cases the log starts empty.
        if (loaded.error().code != ErrorCode::NotFound) {
            logLine("{Kelvary} AppPresenceStore: failed to load %@: %@", m_fileURL, loaded.error().message);
            setUnreadableStateFileAside(m_fileURL);
        }
        return;
    }
    const QJsonObject object = loaded.value().toObject();
    QHash<QString, QDateTime> log;
    // Loading is all-or-nothing. The first value that is not a finite number stops the loop,
    // leaving log smaller than object, and the size check below rejects the file. For example,
    // {"a": 1.7e9, "b": "x"} yields one entry against two keys.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it->isDouble() || !std::isfinite(it->toDouble()))
            break;
        log.insert(it.key(), dateFromJsonNumber(it->toDouble()));
    }
    // toObject turns a top-level array into an empty object, so only the isObject test rejects it.
    // An empty {} passes and gives an empty log.
    if (!loaded.value().isObject() || log.size() != object.size()) {
        logLine("{Kelvary} AppPresenceStore: failed to load %@: %@", m_fileURL,
                QStringLiteral("The data couldn't be read because it isn't in the correct format."));
        setUnreadableStateFileAside(m_fileURL);
        return;
    }
    m_presenceLog = std::move(log);
}

void FilePresenceStore::recordPresence(const QString& bundleID)
{
    // An existing entry is overwritten, so each identifier keeps only its latest time.
    m_presenceLog.insert(bundleID, QDateTime::currentDateTimeUtc());
    QJsonObject object;
    for (auto it = m_presenceLog.begin(); it != m_presenceLog.end(); ++it)
        object.insert(it.key(), jsonDateNumber(it.value()));
    // The whole log is serialised on every call. A failed write leaves memory updated but the file
    // stale, and is only logged.
    const Result<void> saved = writeJsonStateFile(m_fileURL, object);
    if (!saved.ok())
        logLine("{Kelvary} AppPresenceStore: failed to save %@: %@", m_fileURL, saved.error().message);
}

QSet<QString> FilePresenceStore::presentBundleIDs()
{
    QSet<QString> present(m_presenceLog.keyBegin(), m_presenceLog.keyEnd());
    QMutexLocker locker(&m_resultsMutex);
    // Until a scan has finished, the optional is empty and only logged identifiers count.
    if (m_directSignalResults)
        present.unite(*m_directSignalResults);
    return present;
}

std::optional<QDateTime> FilePresenceStore::lastSeenDate(const QString& bundleID)
{
    // Only the log has dates, so an identifier found only by the scan has no last-seen date.
    const auto it = m_presenceLog.constFind(bundleID);
    if (it == m_presenceLog.constEnd())
        return std::nullopt;
    return *it;
}

void FilePresenceStore::performDirectPresenceScan()
{
    const QString step = QStringLiteral("FilePresenceStore.performDirectPresenceScan");
    const double start = StartupInstrumentation::begin(step);
    // Without a scanner function, the scan starts from an empty set.
    QSet<QString> found = m_applicationScanner ? m_applicationScanner() : QSet<QString>();
    const QStringList names = visibleEntries(m_preferencesDirectoryURL, QDir::AllEntries);
    const QSet<QString> nameSet(names.begin(), names.end());
    // A preferences entry named "<id>.plist" for a catalogue identifier also counts; for example,
    // "com.x.App.plist" counts for "com.x.App".
    for (const QString& bundleID : allCompanyBundleIDs()) {
        if (nameSet.contains(bundleID + u".plist"))
            found.insert(bundleID);
    }
    {
        // A new scan replaces any earlier result rather than merging with it, so readers under the
        // mutex see either the old set or the new one.
        QMutexLocker locker(&m_resultsMutex);
        m_directSignalResults = std::move(found);
    }
    StartupInstrumentation::end(step, start);
}

void FilePresenceStore::scheduleDirectPresenceScan()
{
    // The weak reference keeps the pool task from extending the store's life. If no shared_ptr
    // owns the store, the reference is empty and the task does nothing.
    std::weak_ptr<FilePresenceStore> weak = weak_from_this();
    QThreadPool::globalInstance()->start([weak] {
        if (auto store = weak.lock())
            store->performDirectPresenceScan();
    });
}

// MARK: defaults store

std::unique_ptr<UserDefaultsPresenceStore> UserDefaultsPresenceStore::create(const QString& suiteName)
{
    auto defaults = openDefaultsSuite(suiteName);
    // A suite that cannot be opened gives null rather than a store.
    if (!defaults)
        return nullptr;
    return std::make_unique<UserDefaultsPresenceStore>(std::move(defaults));
}

UserDefaultsPresenceStore::UserDefaultsPresenceStore(std::shared_ptr<UserDefaults> defaults)
    : m_defaults(std::move(defaults))
{
}

void UserDefaultsPresenceStore::recordPresence(const QString& bundleID)
{
    // The time is stored as a date value, so that lastSeenDate's type check accepts it.
    m_defaults->setObject(kLastSeenPrefix + bundleID, QDateTime::currentDateTimeUtc());
}

QSet<QString> UserDefaultsPresenceStore::presentBundleIDs()
{
    QSet<QString> present;
    // Only the suite's own persistent keys are scanned, so each identifier with a recorded date
    // counts as present.
    const QVariantMap domain = m_defaults->persistentDomain();
    for (auto it = domain.begin(); it != domain.end(); ++it) {
        if (it.key().startsWith(kLastSeenPrefix))
            present.insert(it.key().mid(kLastSeenPrefix.size()));
    }
    return present;
}

std::optional<QDateTime> UserDefaultsPresenceStore::lastSeenDate(const QString& bundleID)
{
    const QVariant value = m_defaults->object(kLastSeenPrefix + bundleID);
    // No value, or a value of any other type, reads as no date.
    if (value.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return value.toDateTime();
}

} // namespace corvantis
