/*
 * Tests the launch-history services over stored state. LaunchManager takes a key prefix, a list of
 * triggered items, a defaults storage and a clock. Each run executes the items whose triggers
 * match and updates the launch counter and the last launch day under that prefix.
 * FirstLaunchManager checks a stored version number and, when that number changes, wipes settings
 * while keeping counters and news dates.
 */
#include "app/FirstLaunchManager.h"
#include "app/LaunchManager.h"
#include "platform/UserDefaults.h"
#include "support/TempTree.h"
#include "toolkit/commons/Clock.h"
#include "toolkit/commons/DefaultsStorage.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace corvantis {
namespace {

// One day in seconds, used to move the test clock forward by whole days.
constexpr double kDay = 24 * 60 * 60;

// Builds a fresh list on each call, with one item per trigger kind, each of which appends its own
// name to `ran`.
struct LaunchRecorder {
    QStringList ran;
    std::vector<LaunchListItem> list()
    {
        auto note = [this](const char* name) { return [this, name] { ran << QString::fromLatin1(name); }; };
        return {
            {{LaunchTrigger::FirstLaunch{}}, note("first")},
            {{LaunchTrigger::AfterLaunches{0}}, note("launch 0")},
            {{LaunchTrigger::AfterLaunches{2}}, note("launch 2")},
            {{LaunchTrigger::AfterDays{0}}, note("day 0")},
            {{LaunchTrigger::AfterDays{3}}, note("day 3")},
            {{LaunchTrigger::UntilDefaultsKeyIsSet{u"seenNotice"_s}}, note("until")},
            {{LaunchTrigger::EveryTime{}}, note("every")},
        };
    }
};

TEST(LaunchManager, TriggersFollowTheLaunchHistory)
{
    TestDefaultsStorage defaults;
    TestDateProvider clock;
    clock.testCurrentTimeIntervalFromReferenceDate = 1000;
    LaunchRecorder recorder;
    // Each launch makes a new manager over the same stored history, as the program would.
    auto launch = [&] {
        recorder.ran.clear();
        LaunchManager manager(u"test."_s, recorder.list(), defaults, clock);
        manager.run();
        return recorder.ran;
    };

    // First run: every zero-based trigger fires, the counter becomes 1, and the launch day is
    // stored as 0.
    EXPECT_EQ(launch(), (QStringList{u"first"_s, u"launch 0"_s, u"day 0"_s, u"until"_s, u"every"_s}));
    EXPECT_EQ(defaults.integerForKey(u"test.LaunchCounter"_s), 1);
    EXPECT_EQ(defaults.integerForKey(u"test.LastExecutedLaunchDay"_s), 0);
    EXPECT_EQ(launch(), (QStringList{u"every"_s})) << "the same day again";
    // The counter stood at 2 before this third run, so "launch 2" fires.
    EXPECT_EQ(launch(), (QStringList{u"launch 2"_s, u"every"_s}));
    // Days count from the stored first launch, not from the time of this launch.
    clock.testCurrentTimeIntervalFromReferenceDate = 1000 + 3 * kDay + 5;
    EXPECT_EQ(launch(), (QStringList{u"day 3"_s, u"every"_s}));
    EXPECT_EQ(launch(), (QStringList{u"every"_s}));
}

// Items run in list order and read the counter as it is at that moment. The first item sets the
// counter to 5, so AfterLaunches{5} fires in the same run, and the value then stored is 5 + 1 = 6.
TEST(LaunchManager, AnItemThatMovesTheCounterAffectsLaterItems)
{
    TestDefaultsStorage defaults;
    TestDateProvider clock;
    QStringList ran;
    std::vector<LaunchListItem> list{
        {{LaunchTrigger::EveryTime{}}, [&] { defaults.setInt(5, u"r.LaunchCounter"_s); }},
        {{LaunchTrigger::AfterLaunches{5}}, [&] { ran << u"five"_s; }},
    };
    LaunchManager manager(u"r."_s, std::move(list), defaults, clock);
    manager.run();
    EXPECT_EQ(ran, QStringList{u"five"_s});
    EXPECT_EQ(defaults.integerForKey(u"r.LaunchCounter"_s), 6);
}

// A stored firstLaunchVersion of 80000 becomes 80001 and marks a first launch. "actions" is wiped,
// but the counters and the news first-launch date survive. The install location is written only on
// the next, ordinary launch.
TEST(FirstLaunchManager, ANewMajorVersionWipesTheSettingsButKeepsTheCounters)
{
    test::TempTree tree;
    UserDefaults defaults(tree.path(u"defaults.plist"_s));
    defaults.setObject(u"firstLaunchVersion"_s, qint64{80000});
    defaults.setObject(u"actions"_s, QVariantMap{{u"x"_s, 1}});
    defaults.setObject(u"autoIncrementCounters"_s, QVariantMap{{u"counter#1"_s, 41}});
    defaults.setObject(u"news.firstLaunchDate"_s, 12.0);

    FirstLaunchManager first(defaults, u"/opt/corvantis"_s);
    first.doIt();
    EXPECT_TRUE(first.isFirstLaunch());
    EXPECT_FALSE(defaults.persistedObject(u"actions"_s).isValid());
    EXPECT_FALSE(defaults.persistedObject(u"location"_s).isValid()) << "written before the wipe";
    EXPECT_EQ(defaults.persistedObject(u"autoIncrementCounters"_s).toMap().value(u"counter#1"_s).toInt(), 41);
    EXPECT_EQ(defaults.persistedObject(u"news.firstLaunchDate"_s).toDouble(), 12.0);
    EXPECT_EQ(defaults.integer(u"firstLaunchVersion"_s), 80001);

    FirstLaunchManager second(defaults, u"/opt/corvantis"_s);
    second.doIt();
    EXPECT_FALSE(second.isFirstLaunch());
    EXPECT_EQ(defaults.string(u"location"_s), u"/opt/corvantis"_s);
}

} // namespace
} // namespace corvantis
