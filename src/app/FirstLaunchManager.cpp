/*
 * Tells the first start of this version apart from later starts. On that first start it clears the
 * stored defaults, apart from a few keys. doIt compares the stored firstLaunchVersion with
 * kFirstLaunchVersion and records the application path. On a first start it copies out the keys
 * that survive, wipes the persistent domain, writes those keys back and then stores the new
 * version.
 */
#include "app/FirstLaunchManager.h"

#include "core/DebugLog.h"
#include "platform/UserDefaults.h"

namespace corvantis {
namespace {

// Survive the wipe of a new major version: the numbering counters carry a user's batches on, and the
// news and review keys are written before the wipe runs.
bool survivesTheWipe(const QString& key)
{
    // Example: "news.lastShown" and "autoIncrementCounters" are kept, but
    // "autoIncrementCountersOld" is not, because that key is matched exactly.
    return key == u"autoIncrementCounters" || key.startsWith(u"news.") || key.startsWith(u"reviewPrompter.");
}

} // namespace

FirstLaunchManager::FirstLaunchManager(UserDefaults& defaults, QString applicationPath)
    : m_defaults(defaults)
    , m_applicationPath(std::move(applicationPath))
{
}

bool FirstLaunchManager::callOnlyOnceIsFirstLaunch() const
{
    // Any stored value other than kFirstLaunchVersion counts as a first launch, including a
    // missing one (read as 0) and a higher one.
    return m_defaults.integer(QStringLiteral("firstLaunchVersion"), 0) != kFirstLaunchVersion;
}

void FirstLaunchManager::rememberLocation()
{
    m_defaults.setObject(QStringLiteral("location"), m_applicationPath);
    (void)m_defaults.synchronize();
}

void FirstLaunchManager::doIt()
{
    DebugLog("========================");
    DebugLog("first launch: doit");
    registerDefaults();
    m_isFirstLaunch = callOnlyOnceIsFirstLaunch();
    DebugLog("isFirstLaunch: %d", m_isFirstLaunch ? 1 : 0);
    rememberLocation();
    if (!m_isFirstLaunch) {
        return;
    }
    DebugLog("apparently is the first launch");
    QVariantMap kept;
    const QVariantMap stored = m_defaults.persistentDomain();
    for (auto entry = stored.constBegin(); entry != stored.constEnd(); ++entry) {
        if (survivesTheWipe(entry.key())) {
            kept.insert(entry.key(), entry.value());
        }
    }
    // The surviving values are copied out first because this call removes every key.
    m_defaults.removePersistentDomain();
    for (auto entry = kept.constBegin(); entry != kept.constEnd(); ++entry) {
        m_defaults.setObject(entry.key(), entry.value());
    }
    (void)m_defaults.synchronize();
    registerDefaults();
    // The version is written after the wipe so that the wipe cannot erase it. The next start then
    // reads 80001 and skips the wipe.
    m_defaults.setObject(QStringLiteral("firstLaunchVersion"), kFirstLaunchVersion);
    (void)m_defaults.synchronize();
}

} // namespace corvantis
