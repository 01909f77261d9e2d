/*
 * Tests NewsItemEvaluator against an in-memory impression store, a fixed set of present apps, a
 * fixed clock and scripted random draws, so every result is deterministic. Each test builds a feed
 * and evaluates it either with a trigger (the automatic path) or with none (the manual list). It
 * then compares the ids that come back, in order. The tests cover the per-item eligibility steps,
 * which category each trigger may show, the calendar-day cooldowns, drawn rollout dates,
 * test-group variants, cancellation, priority shuffling, mutual exclusion and the effective
 * impression limits.
 */
#include "news/NewsItemEvaluator.h"

#include "NewsTestSupport.h"

#include "news/AppPresenceStore.h"
#include "news/NewsImpressionStore.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <deque>
#include <functional>

using namespace corvantis;
using corvantis::test::makeTestItem;
using Trigger = JsonNewsItem::Trigger;
using Category = JsonNewsItem::Category;

namespace {

// Plain hashes the tests seed and inspect directly. rolloutWrites counts every call to
// setRolloutDate, so a test can see whether a date was written again.
class MemoryImpressionStore : public NewsImpressionStore {
public:
    QHash<QString, qint64> counts;
    QHash<QString, QDateTime> lastShown;
    QHash<QString, QString> variants;
    std::optional<QDateTime> lastAutomatic;
    QHash<QString, QDateTime> rollouts;
    int rolloutWrites = 0;

    qint64 impressionCount(const QString& id) override { return counts.value(id); }
    // Counts up from zero and returns true while the new count is positive, as it is for every
    // count reached that way.
    bool recordImpression(const QString& id) override { return ++counts[id] > 0; }
    std::optional<QDateTime> lastImpressionDate(const QString& id) override
    {
        return lastShown.contains(id) ? std::optional(lastShown.value(id)) : std::nullopt;
    }
    std::optional<QString> variantAssignment(const QString& group) override
    {
        return variants.contains(group) ? std::optional(variants.value(group)) : std::nullopt;
    }
    void setVariantAssignment(const QString& variant, const QString& group) override
    {
        variants.insert(group, variant);
    }
    void removeVariantAssignment(const QString& group) override { variants.remove(group); }
    std::optional<QDateTime> lastAutomaticPresentationDate() override { return lastAutomatic; }
    // Assigning a date makes the optional hold a value, so this always reports success.
    bool recordAutomaticPresentation(const QDateTime& date) override { return bool(lastAutomatic = date); }
    // Seen items are never kept, so no item ever counts as seen.
    bool hasSeenItem(const QString&) override { return false; }
    void markItemSeen(const QString&) override {}
    std::optional<QDateTime> rolloutDate(const QString& id) override
    {
        return rollouts.contains(id) ? std::optional(rollouts.value(id)) : std::nullopt;
    }
    void setRolloutDate(const QDateTime& date, const QString& id) override
    {
        ++rolloutWrites;
        rollouts.insert(id, date);
    }
};

// Reports exactly the bundle ids a test puts in present. It never has a last-seen date.
class FixedPresenceStore : public AppPresenceStore {
public:
    QSet<QString> present;
    void recordPresence(const QString& id) override { present.insert(id); }
    QSet<QString> presentBundleIDs() override { return present; }
    std::optional<QDateTime> lastSeenDate(const QString&) override { return std::nullopt; }
};

// The fixture's clock: noon UTC on 2025-06-15. Date-based rows are placed around this day.
const QDateTime kNow(QDate(2025, 6, 15), QTime(12, 0), Qt::UTC);

// Answers scripted draws in order and records the counts asked for; fails the test when it runs dry.
struct ScriptedRandom {
    // Both containers sit behind shared pointers, so the copy of the lambda held by the evaluator
    // and the test's own ScriptedRandom see the same queue and log.
    std::shared_ptr<std::deque<qint64>> answers = std::make_shared<std::deque<qint64>>();
    std::shared_ptr<QList<qint64>> counts = std::make_shared<QList<qint64>>();

    NewsItemEvaluator::RandomSource source() const
    {
        return [answers = answers, counts = counts](qint64 count) -> qint64 {
            counts->append(count);
            if (answers->empty()) {
                ADD_FAILURE() << "unexpected draw with count " << count;
                return 0;
            }
            const qint64 answer = answers->front();
            answers->pop_front();
            // Each scripted answer must fall in [0, count), the range the evaluator asks for.
            EXPECT_LT(answer, count);
            return answer;
        };
    }
};

// Owns the stores and the evaluator for one scenario. The app context gives version 12.3, system
// 14.5.0, the chosen channel (direct by default), the own signal set {own} and the shared set
// {shared}.
struct EvaluatorFixture {
    std::shared_ptr<MemoryImpressionStore> impressions = std::make_shared<MemoryImpressionStore>();
    std::shared_ptr<FixedPresenceStore> presence = std::make_shared<FixedPresenceStore>();
    ScriptedRandom random;
    NewsItemEvaluator evaluator;

    explicit EvaluatorFixture(NewsChannel channel = NewsChannel::direct)
        : evaluator(*JsonAppContext::make(QStringLiteral("net.quorvel.cvts12"), QStringLiteral("12.3"),
                                          {14, 5, 0}, channel, {QStringLiteral("own")},
                                          {QStringLiteral("shared")}),
                    impressions, presence)
    {
        // Replaces the real clock and randomness. Without this, dates and shuffles would vary from
        // run to run.
        evaluator.setNowSource([] { return kNow; });
        evaluator.setRandomSource(random.source());
    }

    // A trigger of nullopt asks for the manual list. internet says whether a network is available.
    // ignoring makes the evaluator skip the not-installed conditions. The result keeps the
    // evaluator's order.
    QStringList ids(const JsonNewsFeed& feed, std::optional<Trigger> trigger, bool internet = true,
                    bool ignoring = false)
    {
        QStringList result;
        for (const JsonNewsItem& item : evaluator.evaluate(feed, trigger, internet, ignoring))
            result.append(item.id);
        return result;
    }
};

JsonNewsFeed feedOf(QList<JsonNewsItem> items)
{
    JsonNewsFeed feed;
    feed.items = std::move(items);
    return feed;
}

// Dereferences the parse result without checking, so every text passed here must be a valid date.
JsonDateOnly day(const char* text)
{
    return *JsonDateOnly::parse(QString::fromUtf8(text));
}

} // namespace

// Each row changes one thing on a default test item and states whether the result must be eligible
// for the launch trigger and for the manual list. Each row runs both ways, each with a fresh
// fixture. A row that is false/true shows a limit that applies only to automatic showing.
TEST(NewsItemEvaluatorTest, EachEligibilityStep)
{
    struct Row {
        const char* name;
        std::function<void(JsonNewsItem&, EvaluatorFixture&)> change;
        bool automatic; // eligible for the launch trigger
        bool manual;    // eligible without a trigger
    };
    // Worked boundaries: the system is 14.5.0, so a minimum of 14.5.1 excludes the item and 14.5
    // admits it. The app is 12.3, so a minimum of 12.4a1 excludes it and a maximum of 12.3b9
    // excludes it too, the beta ranking below the release. The upgrade rows use limits of two
    // impressions and 365 days: a second showing after 364 days fails, after 365 days passes, and
    // a third never comes.
    const Row rows[] = {
        {"plain", [](JsonNewsItem&, EvaluatorFixture&) {}, true, true},
        {"needs network", [](JsonNewsItem& i, EvaluatorFixture&) { i.requiresInternetConnection = true; }, true, true},
        {"other channel", [](JsonNewsItem& i, EvaluatorFixture&) { i.channel = {NewsChannel::mas}; }, false, false},
        {"no channel", [](JsonNewsItem& i, EvaluatorFixture&) { i.channel.clear(); }, false, false},
        {"system too old",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.minMacOS = JsonMacOSVersionString(14, 5, 1); }, false,
         false},
        {"system at minimum",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.minMacOS = JsonMacOSVersionString(14, 5); }, true,
         true},
        {"system too new",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.maxMacOS = JsonMacOSVersionString(14, 4, 9); }, false,
         false},
        {"app too old",
         [](JsonNewsItem& i, EvaluatorFixture&) {
             i.conditions.version.min = JsonAppVersion::parse(QStringLiteral("12.4a1"));
         },
         false, false},
        {"app at maximum",
         [](JsonNewsItem& i, EvaluatorFixture&) {
             i.conditions.version.max = JsonAppVersion::parse(QStringLiteral("12.03"));
         },
         true, true},
        {"app beyond beta max",
         [](JsonNewsItem& i, EvaluatorFixture&) {
             i.conditions.version.max = JsonAppVersion::parse(QStringLiteral("12.3b9"));
         },
         false, false},
        {"current app matches",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.products.currentApp = {QStringLiteral("cvts:12")}; },
         true, true},
        {"current app differs",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.products.currentApp = {QStringLiteral("cvts:11")}; },
         false, false},
        {"not current app",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.products.notCurrentApp = {QStringLiteral("cvts")}; },
         false, false},
        {"not installed but present",
         [](JsonNewsItem& i, EvaluatorFixture& f) {
             i.conditions.products.notInstalled = {QStringLiteral("tavin")};
             f.presence->present = {QStringLiteral("net.quorvel.tavin7")};
         },
         false, false},
        {"any installed absent",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.products.anyInstalled = {QStringLiteral("tavin")}; },
         false, false},
        {"any installed present",
         [](JsonNewsItem& i, EvaluatorFixture& f) {
             i.conditions.products.anyInstalled = {QStringLiteral("tavin"), QStringLiteral("brennic")};
             f.presence->present = {QStringLiteral("net.quorvel.brennic1")};
         },
         true, true},
        {"signal any missing",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.featureSignalsAny = {QStringLiteral("other")}; }, false,
         false},
        {"signal any present",
         [](JsonNewsItem& i, EvaluatorFixture&) {
             i.conditions.featureSignalsAny = {QStringLiteral("x"), QStringLiteral("own")};
         },
         true, true},
        {"signal all",
         [](JsonNewsItem& i, EvaluatorFixture&) {
             i.conditions.featureSignalsAll = {QStringLiteral("own"), QStringLiteral("x")};
         },
         false, false},
        {"signal none",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.featureSignalsNone = {QStringLiteral("own")}; }, false,
         false},
        {"shared signal tested against shared set",
         [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.sharedFeatureSignalsAny = {QStringLiteral("own")}; },
         false, false},
        {"shared signal none",
         [](JsonNewsItem& i, EvaluatorFixture&) {
             i.conditions.sharedFeatureSignalsNone = {QStringLiteral("shared")};
         },
         false, false},
        {"not before tomorrow", [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.notBefore = day("2025-06-16"); },
         false, false},
        {"expired", [](JsonNewsItem& i, EvaluatorFixture&) { i.conditions.expires = day("2025-06-15"); }, false,
         false},
        {"not before and expires now",
         [](JsonNewsItem& i, EvaluatorFixture& f) {
             i.conditions.notBefore = day("2025-06-15");
             i.conditions.expires = day("2025-06-15");
             // Moves the clock to midnight. With notBefore and expires both on the 15th, midnight
             // is admitted, while the noon clock in the "expired" row is already past that expiry.
             f.evaluator.setNowSource([] { return QDateTime(QDate(2025, 6, 15), QTime(0, 0), Qt::UTC); });
         },
         true, true},
        {"no triggers", [](JsonNewsItem& i, EvaluatorFixture&) { i.display.triggers.clear(); }, false, true},
        {"max impressions 0", [](JsonNewsItem& i, EvaluatorFixture&) { i.display.maxImpressions = 0; }, false, true},
        {"news shown once already",
         [](JsonNewsItem& i, EvaluatorFixture& f) {
             i.display.maxImpressions = 5;
             f.impressions->counts.insert(i.id, 1);
         },
         false, true},
        {"upgrade second impression within a year",
         [](JsonNewsItem& i, EvaluatorFixture& f) {
             i.category = Category::upgrade;
             i.display.maxImpressions = 5;
             i.display.minDaysBetweenImpressions = 30;
             f.impressions->counts.insert(i.id, 1);
             f.impressions->lastShown.insert(i.id, kNow.addDays(-364));
         },
         false, true},
        {"upgrade second impression after a year",
         [](JsonNewsItem& i, EvaluatorFixture& f) {
             i.category = Category::upgrade;
             i.display.maxImpressions = 5;
             f.impressions->counts.insert(i.id, 1);
             f.impressions->lastShown.insert(i.id, kNow.addDays(-365));
         },
         true, true},
        {"upgrade third impression",
         [](JsonNewsItem& i, EvaluatorFixture& f) {
             i.category = Category::upgrade;
             i.display.maxImpressions = 5;
             f.impressions->counts.insert(i.id, 2);
         },
         false, true},
        {"partner shown",
         [](JsonNewsItem& i, EvaluatorFixture& f) {
             i.conditions.mutuallyExclusiveWith = {QStringLiteral("partner")};
             f.impressions->counts.insert(QStringLiteral("partner"), 1);
         },
         false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool automatic : {true, false}) {
            EvaluatorFixture fixture;
            JsonNewsItem item = makeTestItem(QStringLiteral("item"));
            row.change(item, fixture);
            const QStringList result =
                fixture.ids(feedOf({item}), automatic ? std::optional(Trigger::launch) : std::nullopt);
            EXPECT_EQ(!result.isEmpty(), automatic ? row.automatic : row.manual)
                << (automatic ? "automatic" : "manual");
        }
    }
    // Without a network, an item that needs one is missing from both lists.
    for (const std::optional<Trigger> trigger : {std::optional(Trigger::launch), std::optional<Trigger>()}) {
        EvaluatorFixture fixture;
        JsonNewsItem item = makeTestItem(QStringLiteral("item"));
        item.requiresInternetConnection = true;
        EXPECT_TRUE(fixture.ids(feedOf({item}), trigger, false).isEmpty());
    }
    // Ignoring the not-installed conditions lets the manual list offer such items anyway.
    EvaluatorFixture fixture;
    JsonNewsItem item = makeTestItem(QStringLiteral("item"));
    item.conditions.products.notInstalled = {QStringLiteral("tavin")};
    fixture.presence->present = {QStringLiteral("net.quorvel.tavin7")};
    EXPECT_EQ(fixture.ids(feedOf({item}), std::nullopt, true, true), QStringList{QStringLiteral("item")});
}

TEST(NewsItemEvaluatorTest, OnlyCrossSellAfterABatch)
{
    // The item only lists finishedProcessing. At that trigger only cross-sell is shown, and at
    // launch the item is not shown in any category.
    for (const Category category : {Category::news, Category::crossSell, Category::upgrade}) {
        EvaluatorFixture fixture;
        JsonNewsItem item = makeTestItem(QStringLiteral("item"));
        item.category = category;
        item.display.triggers = {Trigger::finishedProcessing};
        EXPECT_EQ(fixture.ids(feedOf({item}), Trigger::finishedProcessing).size(),
                  category == Category::crossSell ? 1 : 0)
            << rawValue(category).toStdString();
        EXPECT_TRUE(fixture.ids(feedOf({item}), Trigger::launch).isEmpty());
    }
}

// Checks the automatic cooldowns in Berlin calendar days: 14 days from first launch and 180 days
// from the last automatic presentation. The manual list is never held back.
TEST(NewsItemEvaluatorTest, CooldownCountsCalendarDaysAcrossDaylightSaving)
{
    setCalendarTimeZoneOverride(QStringLiteral("Europe/Berlin"));
    // Clocks go back in Berlin on 2025-10-26: the 14th day after the 13th of October is 25 hours long.
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime firstLaunch(QDate(2025, 10, 13), QTime(9, 0), berlin);
    struct Row {
        const char* name;
        std::optional<QDateTime> firstLaunch;
        std::optional<QDateTime> lastAutomatic;
        QDateTime now;
        bool cooldown;
    };
    // Worked example: first launch is 13 October at 09:00. 27 October at 08:59 is still inside the
    // 14 days and 09:00 is outside. Adding 14 × 86400 seconds lands at 08:00 on the 27th because
    // of the 25-hour day, so it is still inside. From 1 March, 27 August is 179 days later and 28
    // August is 180.
    const Row rows[] = {
        {"no dates", std::nullopt, std::nullopt, firstLaunch, false},
        {"13 days after first launch", firstLaunch, std::nullopt,
         QDateTime(QDate(2025, 10, 27), QTime(8, 59), berlin), true},
        {"14 days after first launch", firstLaunch, std::nullopt,
         QDateTime(QDate(2025, 10, 27), QTime(9, 0), berlin), false},
        {"14 days of seconds is not 14 calendar days", firstLaunch, std::nullopt,
         firstLaunch.addSecs(14 * 86400), true},
        {"179 days after the last presentation", std::nullopt,
         QDateTime(QDate(2025, 3, 1), QTime(9, 0), berlin),
         QDateTime(QDate(2025, 8, 27), QTime(9, 0), berlin), true},
        {"180 days after the last presentation", std::nullopt,
         QDateTime(QDate(2025, 3, 1), QTime(9, 0), berlin),
         QDateTime(QDate(2025, 8, 28), QTime(9, 0), berlin), false},
        {"first launch long ago, presented lately", firstLaunch.addDays(-400), firstLaunch.addDays(-5),
         firstLaunch, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EvaluatorFixture fixture;
        fixture.evaluator.setFirstLaunchDate(row.firstLaunch);
        fixture.impressions->lastAutomatic = row.lastAutomatic;
        // The cooldown is checked directly and then through evaluate with the same moment as the
        // clock.
        EXPECT_EQ(fixture.evaluator.isInAutomaticCooldown(row.now), row.cooldown);
        fixture.evaluator.setNowSource([now = row.now] { return now; });
        JsonNewsItem item = makeTestItem(QStringLiteral("item"));
        EXPECT_EQ(fixture.ids(feedOf({item}), Trigger::launch).isEmpty(), row.cooldown);
        EXPECT_EQ(fixture.ids(feedOf({item}), std::nullopt).size(), 1) << "the manual list has no cooldown";
    }
    // Clears the override so later tests calculate in their own zone.
    setCalendarTimeZoneOverride(QString());
}

// An item with rolloutDays and a base date gets a start day drawn once from base + 0 through base
// + days. It is stored, and held back until that day arrives.
TEST(NewsItemEvaluatorTest, RolloutDateIsDrawnOnceFromTheBaseDate)
{
    setCalendarTimeZoneOverride(QStringLiteral("UTC"));
    EvaluatorFixture fixture;
    JsonNewsItem item = makeTestItem(QStringLiteral("staged"));
    item.display.rolloutDays = 10;
    JsonNewsFeed feed = feedOf({item});
    feed.databaseDate = day("2025-06-10");

    fixture.random.answers->push_back(3);
    EXPECT_EQ(fixture.ids(feed, Trigger::launch), QStringList{QStringLiteral("staged")});
    // Ten rollout days give 11 possible offsets. The scripted 3 makes 2025-06-10 become
    // 2025-06-13, which is before the clock's 15th, so the item is shown.
    EXPECT_EQ(*fixture.random.counts, QList<qint64>{11});
    EXPECT_EQ(fixture.impressions->rollouts.value(QStringLiteral("staged")), day("2025-06-13").date);
    // The manual list neither draws nor writes the date a second time.
    EXPECT_TRUE(fixture.ids(feed, std::nullopt).size() == 1 && fixture.impressions->rolloutWrites == 1)
        << "manual: no draw";

    // A later draw keeps the item back; the stored date is not drawn again.
    EvaluatorFixture later;
    later.random.answers->push_back(10);
    // The base moves to 2025-06-09. A draw of 10 gives 2025-06-19, after the clock, so the item
    // waits. The second evaluation reuses the stored date, leaving one draw in all.
    item.conditions.notBefore = day("2025-06-09"); // the item's own date wins over the database date
    feed.items = {item};
    EXPECT_TRUE(later.ids(feed, Trigger::launch).isEmpty());
    EXPECT_EQ(later.impressions->rollouts.value(QStringLiteral("staged")), day("2025-06-19").date);
    EXPECT_TRUE(later.ids(feed, Trigger::launch).isEmpty());
    EXPECT_EQ(later.random.counts->size(), 1);

    // No base date or no days: no delay and no draw.
    for (const std::optional<qint64> days : {std::optional<qint64>(0), std::optional<qint64>(10)}) {
        EvaluatorFixture plain;
        JsonNewsItem undated = makeTestItem(QStringLiteral("u"));
        undated.display.rolloutDays = days;
        JsonNewsFeed undatedFeed = feedOf({undated});
        if (days == 0)
            undatedFeed.databaseDate = day("2025-06-10");
        EXPECT_EQ(plain.ids(undatedFeed, Trigger::launch).size(), 1);
        EXPECT_TRUE(plain.random.counts->isEmpty());
    }
    // A count that cannot be formed keeps the item back instead of overflowing.
    EvaluatorFixture extreme;
    // days + 1 cannot be formed at the largest qint64, so the evaluator keeps the item back
    // instead of drawing.
    item.display.rolloutDays = std::numeric_limits<qint64>::max();
    feed.items = {item};
    EXPECT_TRUE(extreme.ids(feed, Trigger::launch).isEmpty());
    setCalendarTimeZoneOverride(QString());
}

TEST(NewsItemEvaluatorTest, TestGroupVariantsAreDrawnKeptAndForgotten)
{
    JsonTestGroup group;
    group.id = QStringLiteral("group");
    group.display.maxImpressions = 1;
    group.display.triggers = {Trigger::launch};
    // Builds a variant whose title equals its id, so the chosen variant is visible in the returned
    // item's title.
    const auto variant = [](const char* id, QList<NewsChannel> channels) {
        return JsonTestGroup::Variant{
            QString::fromUtf8(id), QString::fromUtf8(id), {}, {}, std::move(channels)};
    };
    group.variants = {variant("v-mas", {NewsChannel::mas}), variant("v1", {NewsChannel::direct}),
                      variant("v2", {NewsChannel::direct, NewsChannel::mas})};
    JsonNewsFeed feed;
    feed.testGroups = {group};

    EvaluatorFixture fixture;
    // The fixture channel is direct, so only v1 and v2 qualify, in that order, and the count is 2.
    // The answer 1 picks v2. The returned item takes the group's id and the variant's title.
    fixture.random.answers->push_back(1);
    const auto items = fixture.evaluator.evaluate(feed, std::nullopt, true, false);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front().id, QStringLiteral("group"));
    EXPECT_EQ(items.front().title, QStringLiteral("v2"));
    EXPECT_EQ(*fixture.random.counts, QList<qint64>{2}) << "drawn among the variants of this channel";
    EXPECT_EQ(fixture.impressions->variants.value(QStringLiteral("group")), QStringLiteral("v2"));
    // No answer is queued, so a second draw here would fail the test. The stored assignment is
    // reused.
    EXPECT_EQ(fixture.evaluator.evaluate(feed, std::nullopt, true, false).front().title, QStringLiteral("v2"))
        << "kept";

    // Cancelled: forgotten and drawn again.
    feed.cancelledItems = {QStringLiteral("v2")};
    // With v2 cancelled, its assignment is dropped and a new draw among the remaining variants
    // picks v1.
    fixture.random.answers->push_back(0);
    EXPECT_EQ(fixture.evaluator.evaluate(feed, std::nullopt, true, false).front().title,
              QStringLiteral("v1"));
    EXPECT_EQ(fixture.impressions->variants.value(QStringLiteral("group")), QStringLiteral("v1"));

    // Gone from the database without being cancelled: the group offers nothing.
    JsonNewsFeed without = feed;
    without.cancelledItems.clear();
    // Removes v1, the remembered variant, without cancelling it. The group then offers nothing and
    // does not draw again.
    without.testGroups.front().variants.removeAt(1);
    EXPECT_TRUE(fixture.ids(without, std::nullopt).isEmpty());

    // Every variant cancelled: the group is dropped, whatever was remembered.
    feed.cancelledItems = {QStringLiteral("v-mas"), QStringLiteral("v1"), QStringLiteral("v2")};
    EXPECT_TRUE(fixture.ids(feed, std::nullopt).isEmpty());
    // The group is dropped, yet the remembered assignment is left as it was.
    EXPECT_EQ(fixture.impressions->variants.value(QStringLiteral("group")), QStringLiteral("v1"));
}

TEST(NewsItemEvaluatorTest, CancelledItemsAreNeverOffered)
{
    EvaluatorFixture fixture;
    JsonNewsFeed feed = feedOf({makeTestItem(QStringLiteral("a")), makeTestItem(QStringLiteral("b"))});
    feed.cancelledItems = {QStringLiteral("a")};
    EXPECT_EQ(fixture.ids(feed, std::nullopt), QStringList{QStringLiteral("b")});
}

// Items are grouped by effective priority, and each group of equal priority is shuffled by draws.
TEST(NewsItemEvaluatorTest, PriorityGroupsAreShuffledWithinAndCrossSellGoesLastWhenAutomatic)
{
    EvaluatorFixture fixture;
    JsonNewsItem low = makeTestItem(QStringLiteral("low"));
    low.display.priority = 5;
    JsonNewsItem high1 = makeTestItem(QStringLiteral("high1"));
    high1.display.priority = 10;
    JsonNewsItem high2 = makeTestItem(QStringLiteral("high2"));
    high2.display.priority = 3;
    // The adjustment for the current app raises high2 from 3 to 10, tying it with high1. The pair
    // needs one draw over 2, and low stands alone with no draw.
    high2.display.priorityAdjustments = {{QStringLiteral("cvts:12"), 7}};
    const JsonNewsFeed feed = feedOf({low, high1, high2});

    for (const auto& [draw, expected] :
         {std::pair{qint64(0),
                    QStringList{QStringLiteral("high2"), QStringLiteral("high1"), QStringLiteral("low")}},
          std::pair{qint64(1),
                    QStringList{QStringLiteral("high1"), QStringLiteral("high2"), QStringLiteral("low")}}}) {
        fixture.random.counts->clear();
        fixture.random.answers->push_back(draw);
        EXPECT_EQ(fixture.ids(feed, std::nullopt), expected);
        EXPECT_EQ(*fixture.random.counts, QList<qint64>{2}) << "one draw for the pair, none for the single";
    }

    JsonNewsItem crossSell = makeTestItem(QStringLiteral("cross"));
    crossSell.category = Category::crossSell;
    crossSell.display.priority = 10;
    JsonNewsItem news = makeTestItem(QStringLiteral("news"));
    news.display.priority = 1;
    // Automatic answers put cross-sell last, even ahead of a lower priority. The manual list keeps
    // plain priority order.
    EXPECT_EQ(fixture.ids(feedOf({crossSell, news}), Trigger::launch),
              (QStringList{QStringLiteral("news"), QStringLiteral("cross")}));
    EXPECT_EQ(fixture.ids(feedOf({crossSell, news}), std::nullopt),
              (QStringList{QStringLiteral("cross"), QStringLiteral("news")}));
}

TEST(NewsItemEvaluatorTest, MutuallyExclusiveItemsInTheAutomaticAnswer)
{
    JsonNewsItem a = makeTestItem(QStringLiteral("a"));
    a.display.priority = 2;
    a.conditions.mutuallyExclusiveWith = {QStringLiteral("b")};
    JsonNewsItem b = makeTestItem(QStringLiteral("b"));
    b.display.priority = 1;
    b.conditions.mutuallyExclusiveWith = {QStringLiteral("a")};
    EvaluatorFixture fixture;
    // With both counts at zero, the automatic answer keeps only a, the higher-priority item, even
    // though b comes first in the feed. The manual list keeps both.
    EXPECT_EQ(fixture.ids(feedOf({b, a}), Trigger::launch), QStringList{QStringLiteral("a")});
    EXPECT_EQ(fixture.ids(feedOf({b, a}), std::nullopt),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Of two exclusive items the less shown one survives.
    fixture.impressions->counts.insert(QStringLiteral("a"), 3);
    // Once a has 3 impressions, the less-shown b survives.
    EXPECT_EQ(fixture.evaluator.removingMutuallyExclusive({a, b}).size(), 1);
    EXPECT_EQ(fixture.evaluator.removingMutuallyExclusive({a, b}).front().id, QStringLiteral("b"));
}

TEST(NewsItemEvaluatorTest, EffectiveLimits)
{
    using Limits = NewsItemEvaluator::EffectiveLimits;
    JsonNewsItem::Display display;
    display.maxImpressions = 5;
    display.minDaysBetweenImpressions = 30;
    // News is capped at one impression whatever maxImpressions says. Upgrade gets two impressions
    // and at least 365 days between them. Cross-sell keeps its own values, here 0 and 400.
    EXPECT_EQ(NewsItemEvaluator::effectiveLimits(Category::news, display), (Limits{1, 30}));
    EXPECT_EQ(NewsItemEvaluator::effectiveLimits(Category::upgrade, display), (Limits{2, 365}));
    display.minDaysBetweenImpressions = 400;
    display.maxImpressions = 0;
    EXPECT_EQ(NewsItemEvaluator::effectiveLimits(Category::crossSell, display), (Limits{0, 400}));
}

// An item that fails an earlier step, such as channel, expiry or trigger, or that is evaluated for
// the manual list, must never cause a rollout draw or write.
TEST(NewsItemEvaluatorTest, LaterStepsHaveNoEffectWhenAnEarlierOneFails)
{
    setCalendarTimeZoneOverride(QStringLiteral("UTC"));
    struct Row {
        const char* name;
        std::function<void(JsonNewsItem&)> change;
        std::optional<Trigger> trigger;
    };
    const Row rows[] = {
        {"other channel", [](JsonNewsItem& i) { i.channel = {NewsChannel::mas}; }, Trigger::launch},
        {"expired", [](JsonNewsItem& i) { i.conditions.expires = day("2025-01-01"); }, Trigger::launch},
        {"other trigger", [](JsonNewsItem&) {}, Trigger::postUpdate},
        {"manual list", [](JsonNewsItem&) {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EvaluatorFixture fixture; // no draws are scripted: any draw fails the test
        JsonNewsItem item = makeTestItem(QStringLiteral("staged"));
        item.display.rolloutDays = 10;
        row.change(item);
        JsonNewsFeed feed = feedOf({item});
        feed.databaseDate = day("2025-06-01");
        (void)fixture.ids(feed, row.trigger);
        EXPECT_EQ(fixture.impressions->rolloutWrites, 0);
        // No answers are queued, so any draw would also have added a test failure.
        EXPECT_TRUE(fixture.random.counts->isEmpty());
    }
    setCalendarTimeZoneOverride(QString());
}
