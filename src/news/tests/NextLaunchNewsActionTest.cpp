/*
 * Tests for NextLaunchNewsActionController and the action parsing it uses. A pending action stored
 * in user defaults under kAction is read, then run or refused, and an outcome record is written
 * under kResult. Fixture builds a controller around a temporary defaults file, a list of manual
 * items, a lookup that knows only the id known, a display callback that records its calls, and an
 * optional refresh handler that holds its completion until the test fires it. The outcome table
 * covers the synchronous statuses, a separate test covers the asynchronous refresh, including
 * completion after the controller is destroyed, and the last test uses the program-wide defaults.
 */
#include "news/NextLaunchNewsAction.h"

#include "NewsTestSupport.h"

#include "platform/UserDefaults.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace corvantis;
using corvantis::test::makeTestItem;

namespace {

// These are the defaults keys the controller reads and writes; the tests inspect them directly
// rather than going through the store.
const QString kAction = QStringLiteral("news.nextLaunchAction");
const QString kResult = QStringLiteral("news.lastLaunchActionResult");

struct Fixture {
    test::TempTree tree;
    // Each fixture writes to its own temporary plist, so no two rows share a pending action.
    std::shared_ptr<UserDefaults> defaults =
        std::make_shared<UserDefaults>(tree.path(QStringLiteral("defaults.plist")));
    QList<JsonNewsItem> manualItems;
    QStringList displayed; // "<id>/<specific>"
    int refreshes = 0;
    std::function<void(bool)> pendingRefresh;

    NextLaunchNewsActionController controller(NewsChannel channel = NewsChannel::direct,
                                              bool withRefresh = true)
    {
        // The handler stays empty when withRefresh is false, and the controller then reports
        // refresh as unavailable in this build.
        NextLaunchNewsActionController::RefreshHandler refresh;
        if (withRefresh) {
            // Counts the calls and keeps the completion, so the test decides when the download
            // ends and whether it succeeds.
            refresh = [this](std::function<void(bool)> done) {
                ++refreshes;
                pendingRefresh = std::move(done);
            };
        }
        return NextLaunchNewsActionController(
            channel, std::make_shared<NextLaunchNewsActionStore>(defaults), [this] { return manualItems; },
            [](const QString& id) -> std::optional<JsonNewsItem> {
                if (id == u"known")
                    return makeTestItem(id);
                return std::nullopt;
            },
            [this](const JsonNewsItem& item, bool specific) {
                // Records the id followed by 1 when a specific item was requested, or 0 when the
                // first eligible item was shown.
                displayed.append(item.id + u'/' + (specific ? u'1' : u'0'));
            },
            std::move(refresh));
    }

    // Runs one pending action and returns shouldSkipAutomaticNews, or nothing if the completion
    // has not run yet; it also checks that the completion runs at most once.
    std::optional<bool> handle(NextLaunchNewsActionController& c, bool suppressed = false)
    {
        std::optional<bool> skip;
        int calls = 0;
        c.handlePendingAction(suppressed, [&](NextLaunchNewsActionHandlingResult result) {
            ++calls;
            skip = result.shouldSkipAutomaticNews;
        });
        EXPECT_LE(calls, 1);
        return skip;
    }

    QVariantMap result() const { return defaults->object(kResult).toMap(); }
};

// Builds an action dictionary and adds itemID and version only when they are given, so rows can
// leave them out or give them the wrong type.
QVariantMap action(const char* kind, const QVariant& itemID = {}, const QVariant& version = {})
{
    QVariantMap map{{QStringLiteral("kind"), QString::fromUtf8(kind)}};
    if (itemID.isValid())
        map.insert(QStringLiteral("itemID"), itemID);
    if (version.isValid())
        map.insert(QStringLiteral("version"), version);
    return map;
}

} // namespace

TEST(NextLaunchNewsActionTest, ReadingAnAction)
{
    struct Row {
        const char* name;
        QVariantMap dictionary;
        std::optional<NextLaunchNewsAction> expected;
    };
    using K = NextLaunchNewsActionKind;
    // The kind must match exactly, and itemID is trimmed and must be non-empty text. A numeric
    // version of 2 rejects the action, while a text version is ignored. Kinds other than showItem
    // still keep an itemID.
    const Row rows[] = {
        {"first eligible", action("showFirstEligible"),
         NextLaunchNewsAction{1, K::showFirstEligible, std::nullopt}},
        {"item trimmed", action("showItem", QStringLiteral(" a\n")),
         NextLaunchNewsAction{1, K::showItem, QStringLiteral("a")}},
        {"version 1", action("refreshDatabase", {}, 1),
         NextLaunchNewsAction{1, K::refreshDatabase, std::nullopt}},
        {"version 2", action("refreshDatabase", {}, 2), std::nullopt},
        {"version as text is ignored", action("refreshDatabase", {}, QStringLiteral("2")),
         NextLaunchNewsAction{1, K::refreshDatabase, std::nullopt}},
        {"kind capitalised", action("ShowItem", QStringLiteral("a")), std::nullopt},
        {"no kind", QVariantMap{{QStringLiteral("itemID"), QStringLiteral("a")}}, std::nullopt},
        {"item only blanks", action("showItem", QStringLiteral("   ")), std::nullopt},
        {"item not text", action("showItem", 5), std::nullopt},
        {"item kept by other kinds", action("showFirstEligible", QStringLiteral("x")),
         NextLaunchNewsAction{1, K::showFirstEligible, QStringLiteral("x")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NextLaunchNewsAction::fromDictionary(row.dictionary), row.expected);
    }
}

TEST(NextLaunchNewsActionTest, OutcomeTable)
{
    // removed means the pending action is cleared, skip is the expected shouldSkipAutomaticNews,
    // and displayed is the single expected display record, or nullptr when nothing is shown.
    struct Row {
        const char* name;
        QVariant pending;
        NewsChannel channel;
        bool suppressed;
        bool manualItems;
        const char* status; // nullptr: no outcome written
        const char* message;
        bool removed;
        bool skip;
        const char* displayed;
    };
    // Invalid and suppressed actions do not skip automatic news, and the rest do; only a
    // suppressed action stays stored.
    const Row rows[] = {
        {"nothing pending", QVariant(), NewsChannel::direct, false, true, nullptr, nullptr, false, false,
         nullptr},
        {"not a dictionary", QStringLiteral("showItem"), NewsChannel::direct, false, true, "invalid",
         "pending next-launch action was malformed and has been cleared", true, false, nullptr},
        {"malformed", action("showitem"), NewsChannel::direct, false, true, "invalid",
         "pending next-launch action was malformed and has been cleared", true, false, nullptr},
        {"suppressed", action("showFirstEligible"), NewsChannel::direct, true, true, "suppressed",
         "pending next-launch action was not executed because doNotAutomaticallyFetchOrShowNews is enabled",
         false, false, nullptr},
        {"first eligible", action("showFirstEligible"), NewsChannel::direct, false, true, "executed",
         "displayed next-launch news item first", true, true, "first/0"},
        {"no eligible item", action("showFirstEligible"), NewsChannel::direct, false, false,
         "no_eligible_item", "no eligible news item was available for next-launch display", true, true,
         nullptr},
        {"requested item", action("showItem", QStringLiteral(" known ")), NewsChannel::mas, false, true,
         "executed", "displayed requested next-launch item known", true, true, "known/1"},
        {"unknown item", action("showItem", QStringLiteral("cancelled")), NewsChannel::direct, false, true,
         "item_not_found", "requested next-launch item could not be resolved in the active feed", true, true,
         nullptr},
        {"refresh in the store edition", action("refreshDatabase"), NewsChannel::mas, false, true,
         "unsupported_channel",
         "database refresh next-launch actions are supported only in direct-sale builds", true, true,
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture fixture;
        // Rows get two manual items unless they test the empty case, and first eligible must pick
        // the first of them.
        if (row.manualItems)
            fixture.manualItems = {makeTestItem(QStringLiteral("first")),
                                   makeTestItem(QStringLiteral("second"))};
        if (row.pending.isValid())
            fixture.defaults->setObject(kAction, row.pending);
        auto controller = fixture.controller(row.channel);
        EXPECT_EQ(fixture.handle(controller, row.suppressed), row.skip);
        // No row may start a refresh, not even the refresh action on the store channel.
        EXPECT_EQ(fixture.refreshes, 0);
        EXPECT_EQ(fixture.displayed,
                  row.displayed ? QStringList{QString::fromUtf8(row.displayed)} : QStringList());
        // The action remains stored only when one was pending and the row does not clear it.
        EXPECT_EQ(fixture.defaults->hasObject(kAction), row.pending.isValid() && !row.removed);
        if (!row.status) {
            EXPECT_FALSE(fixture.defaults->hasObject(kResult));
            continue;
        }
        const QVariantMap result = fixture.result();
        EXPECT_EQ(result.value(QStringLiteral("status")).toString(), QString::fromUtf8(row.status));
        EXPECT_EQ(result.value(QStringLiteral("message")).toString(), QString::fromUtf8(row.message));
        // handledAt must be a UTC timestamp to the second, ending in Z.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                        .match(result.value(QStringLiteral("handledAt")).toString())
                        .hasMatch());
        const bool malformed = QString::fromUtf8(row.status) == u"invalid";
        // The outcome holds status, message and handledAt, plus kind whenever the action could be
        // read.
        EXPECT_EQ(result.keys().size(), malformed ? 3 : 4) << "a malformed action has no kind";
        if (!malformed) {
            EXPECT_EQ(result.value(QStringLiteral("kind")).toString(),
                      row.pending.toMap().value(QStringLiteral("kind")).toString());
        }
    }
}

TEST(NextLaunchNewsActionTest, RefreshCompletesWhenTheDownloadHasFinished)
{
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success);
        Fixture fixture;
        fixture.defaults->setObject(kAction, action("refreshDatabase"));
        std::optional<bool> skip;
        {
            auto controller = fixture.controller();
            controller.handlePendingAction(
                false, [&](NextLaunchNewsActionHandlingResult r) { skip = r.shouldSkipAutomaticNews; });
        }
        // Handling waits on the download, so there is no result yet and the action is still
        // stored.
        EXPECT_FALSE(skip) << "not before the download answers";
        EXPECT_TRUE(fixture.defaults->hasObject(kAction));
        ASSERT_EQ(fixture.refreshes, 1);
        fixture.pendingRefresh(success); // after the controller is gone
        // The completion still runs after the controller is gone: it skips automatic news, clears
        // the action and writes executed or fetch_failed.
        EXPECT_EQ(skip, true);
        EXPECT_FALSE(fixture.defaults->hasObject(kAction));
        EXPECT_EQ(fixture.result().value(QStringLiteral("status")).toString(),
                  success ? u"executed" : u"fetch_failed");
        EXPECT_EQ(fixture.result().value(QStringLiteral("message")).toString(),
                  success ? u"refreshed the news database from the website"
                          : u"failed to refresh the news database from the website");
    }
    Fixture fixture;
    fixture.defaults->setObject(kAction, action("refreshDatabase"));
    // Without a refresh handler, the action finishes at once with a skip and a message specific to
    // the build.
    auto controller = fixture.controller(NewsChannel::direct, false);
    EXPECT_EQ(fixture.handle(controller), true);
    EXPECT_EQ(fixture.result().value(QStringLiteral("message")).toString(),
              QStringLiteral("database refresh next-launch action could not be executed in this build"));

    // A suppressed action stays and runs at the first launch that is not suppressed.
    Fixture later;
    later.defaults->setObject(kAction, action("showItem", QStringLiteral("known")));
    // The same controller handles the action twice: the suppressed call keeps it, and the next
    // call shows the item as a specific request.
    auto first = later.controller();
    EXPECT_EQ(later.handle(first, true), false);
    EXPECT_EQ(later.handle(first, false), true);
    EXPECT_EQ(later.displayed, QStringList{QStringLiteral("known/1")});
}

TEST(NextLaunchNewsActionTest, TheStoreUsesTheProgramsDefaultsUnlessGivenOthers)
{
    // Writes to the program-wide defaults, because this store is built without defaults of its
    // own.
    UserDefaults::standard().setObject(kAction, action("showItem", QStringLiteral("known")));
    QStringList displayed;
    NextLaunchNewsActionController controller(
        NewsChannel::direct, std::make_shared<NextLaunchNewsActionStore>(),
        [] { return QList<JsonNewsItem>(); },
        [](const QString& id) { return std::optional(makeTestItem(id)); },
        [&](const JsonNewsItem& item, bool) { displayed.append(item.id); }, {});
    controller.handlePendingAction(false, [](NextLaunchNewsActionHandlingResult) {});
    EXPECT_EQ(displayed, QStringList{QStringLiteral("known")});
    EXPECT_FALSE(UserDefaults::standard().hasObject(kAction));
    EXPECT_EQ(UserDefaults::standard().object(kResult).toMap().value(QStringLiteral("status")).toString(),
              QStringLiteral("executed"));
    // Removes the result so the shared defaults keep nothing from this test; the controller has
    // already cleared the action.
    UserDefaults::standard().removeObject(kResult);
}
