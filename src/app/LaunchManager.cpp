/*
 * Keeps a launch history in user defaults and, in run, calls each item of the launch list whose
 * trigger holds. The history has three values: a launch counter, the last day on which run ran,
 * and the time of the first launch. The constructor registers the first two and stores the third
 * once. run computes today's day number, fires matching items in list order, and only then
 * advances the counter and records the day. So every trigger in one run sees the history as it was
 * before this launch.
 */
#include "app/LaunchManager.h"

#include "toolkit/commons/Clock.h"
#include "toolkit/commons/DefaultsStorage.h"

#include <cmath>

namespace corvantis {
namespace {

// Lets std::visit take one lambda per trigger kind as a single callable.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Deduction guide, so Overloaded{...} needs no template arguments.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

constexpr double kSecondsPerDay = 60.0 * 60.0 * 24.0;

} // namespace

LaunchManager::LaunchManager(QString defaultsKeyRoot, std::vector<LaunchListItem> launchList,
                             DefaultsStorageAPI& defaults, const DateProviderAPI& dateProvider)
    : m_defaultsKeyRoot(std::move(defaultsKeyRoot))
    , m_launchList(std::move(launchList))
    , m_defaults(defaults)
    , m_dateProvider(dateProvider)
{
    // Only registered, not stored: until the first run the counter reads 0, so isFirstLaunch
    // holds.
    m_defaults.registerDefaultInt(0, key("LaunchCounter"));
    // -1 matches no day number, so an AfterDays trigger for day 0 can fire on the very first run.
    m_defaults.registerDefaultInt(-1, key("LastExecutedLaunchDay"));
    // The time of the first launch is stored, not only registered: a registered default would be the
    // time of this launch at every launch, so no day trigger past day 0 could ever fire.
    if (!m_defaults.hasValueForKey(key("FirstLaunch"))) {
        m_defaults.setDouble(m_dateProvider.currentTimeIntervalFromReferenceDate(), key("FirstLaunch"));
    }
}

QString LaunchManager::key(const char* word) const
{
    return m_defaultsKeyRoot + QString::fromLatin1(word);
}

bool LaunchManager::isFirstLaunch() const
{
    // True until run has finished once, since run increments the counter at its end.
    return m_defaults.integerForKey(key("LaunchCounter")) == 0;
}

double LaunchManager::timeSinceFirstLaunch() const
{
    // The difference between two readings of the same clock. It is negative if the clock was set
    // back before the stored first launch.
    return m_dateProvider.currentTimeIntervalFromReferenceDate() -
           m_defaults.doubleForKey(key("FirstLaunch"));
}

void LaunchManager::run()
{
    // Whole days since the first launch, rounded down. Example: 90000 seconds is 1.04 days, so day
    // 1. floor rather than a cast puts a set-back clock on a negative day; a cast would have
    // rounded it to day 0.
    const auto day = static_cast<qint64>(std::floor(timeSinceFirstLaunch() / kSecondsPerDay));
    const qint64 lastDay = m_defaults.integerForKey(key("LastExecutedLaunchDay"));
    for (const LaunchListItem& item : m_launchList) {
        // Fires on that day number only, and once. After the first run that day, lastDay equals
        // day. A day without any launch skips the trigger for good.
        const bool holds = std::visit(
            Overloaded{
                [&](const LaunchTrigger::AfterDays& after) { return after.days == day && lastDay != day; },
                [&](const LaunchTrigger::AfterLaunches& after) {
                    // Compares the count before this launch's increment. Example: launches 0 fires
                    // on the first launch, and launches 1 on the second.
                    return m_defaults.integerForKey(key("LaunchCounter")) == after.launches;
                },
                [&](const LaunchTrigger::UntilDefaultsKeyIsSet& until) {
                    // Fires once ever: the key is written on firing, and only its presence is
                    // tested later.
                    if (m_defaults.hasValueForKey(until.key)) {
                        return false;
                    }
                    m_defaults.setBool(true, until.key);
                    return true;
                },
                [&](const LaunchTrigger::FirstLaunch&) { return isFirstLaunch(); },
                [&](const LaunchTrigger::EveryTime&) { return true; },
            },
            item.trigger.condition);
        if (holds && item.function) {
            item.function();
        }
    }
    // Updated after all items, so every item in this run saw the same count and day.
    m_defaults.setInt(m_defaults.integerForKey(key("LaunchCounter")) + 1, key("LaunchCounter"));
    m_defaults.setInt(day, key("LastExecutedLaunchDay"));
}

} // namespace corvantis
