/*
 * Unit tests drive NewsItemPresentation through a recording fake window and a scheduler that the
 * test advances by hand. They check when an automatic item's window appears, when it gives up and
 * what reason it reports, how toolbar navigation follows the item list, which link clicks leave
 * for the browser, which item addresses resolve and how the content size is bounded. Each Harness
 * builds a fresh presentation, wires in the fake surface, the scheduler and four callbacks, and
 * then calls start, so every test begins from the state that start leaves. A last group checks
 * that store links get campaign parameters and that other links pass through unchanged.
 */
#include "news/AppStoreCampaignTracking.h"
#include "news/NewsItemPresentation.h"

#include "NewsTestSupport.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Records what the logic asks of the window.
class FakeSurface : public NewsItemSurface {
public:
    void setTitle(const QString& t) override { title = t; }
    // Keeps every requested address in order, and each new load clears the unavailable flag, so
    // tests see only the state of the latest page.
    void loadPage(const QUrl& url, int) override
    {
        loaded.append(url);
        unavailable = false;
    }
    void showUnavailablePage() override { unavailable = true; }
    void stopLoading() override { ++stops; }
    void presentWindow() override { visible = true; }
    // Closing both hides the window and sets closed, which stays true afterwards; tests check
    // closed to tell a window that gave up from one that was never shown.
    void closeWindow() override
    {
        visible = false;
        closed = true;
    }
    void setNavigationEnabled(bool b, bool f) override
    {
        back = b;
        forward = f;
    }
    void openExternally(const QUrl& url) override { opened.append(url); }

    QString title;
    QList<QUrl> loaded;
    QList<QUrl> opened;
    int stops = 0;
    bool visible = false;
    bool closed = false;
    bool unavailable = false;
    // These stay empty until setNavigationEnabled is first called, so a test can tell a toolbar
    // that was never configured from one with both buttons off.
    std::optional<bool> back;
    std::optional<bool> forward;
};

// A clock the test advances by hand.
struct FakeScheduler {
    // Keeps only the latest request: each call overwrites delay and work, and the returned cancel
    // function empties pending, which tests read as the time-out having been cancelled.
    MainThreadScheduler scheduler()
    {
        return [this](int ms, std::function<void()> work) -> CancelScheduled {
            delay = ms;
            pending = std::move(work);
            return [this] { pending = {}; };
        };
    }
    void fire()
    {
        // The work is moved out and pending is cleared before the work runs, so work that
        // schedules again or cancels finds an empty slot rather than itself.
        auto work = std::move(pending);
        pending = {};
        if (work)
            work();
    }
    int delay = 0;
    std::function<void()> pending;
};

struct Harness {
    // Always starts at the first item on the direct channel; automatic selects the auto-display
    // behaviour that the tests below compare with manual windows.
    explicit Harness(QList<JsonNewsItem> items, bool automatic)
        : presentation(std::make_shared<NewsItemPresentation>(items, 0, NewsChannel::direct, automatic))
    {
        // The surface, scheduler and callbacks must all be set before start, because start can
        // already load, show, report a view or fail; a manual item is visible and viewed right
        // after construction.
        presentation->setSurface(&surface);
        presentation->setScheduler(clock.scheduler());
        presentation->setOnItemViewed([this](const JsonNewsItem& item) { viewed.append(item.id); });
        // Counts each consent query and answers with consent, which a test may flip before the
        // page finishes loading.
        presentation->setShouldPresent([this](const JsonNewsItem&) {
            ++consentAsked;
            return consent;
        });
        // Records failures as the item id, a colon and the reason, which is the form the expected
        // strings below use.
        presentation->setOnPresentationFailure([this](const JsonNewsItem& item, const QString& reason) {
            failures.append(item.id + u": "_s + reason);
        });
        presentation->start();
    }

    FakeSurface surface;
    FakeScheduler clock;
    std::shared_ptr<NewsItemPresentation> presentation;
    QStringList viewed;
    QStringList failures;
    bool consent = true;
    int consentAsked = 0;
};

TEST(NewsItemPresentation, AnAutomaticWindowAppearsOnlyAfterItsPageLoadedAndTheOwnerAgreed)
{
    Harness h({test::makeTestItem(u"a"_s)}, true);
    EXPECT_FALSE(h.surface.visible);
    EXPECT_TRUE(h.presentation->isAwaitingFirstLoad());
    // Starting an automatic item loads its page and schedules a 20000 ms time-out, without showing
    // the window.
    EXPECT_EQ(h.clock.delay, 20000);
    EXPECT_TRUE(h.viewed.isEmpty());
    ASSERT_EQ(h.surface.loaded.size(), 1);

    // A 200 response is accepted, but the window still waits for the finished load before it
    // shows.
    EXPECT_TRUE(h.presentation->mainFrameResponse(200));
    h.presentation->pageDidFinishLoading();
    EXPECT_TRUE(h.surface.visible);
    EXPECT_EQ(h.viewed, QStringList{u"a"_s});
    EXPECT_FALSE(h.clock.pending) << "the time-out is cancelled";
    // Later loads ask nothing more.
    h.presentation->pageDidFinishLoading();
    // Consent was asked exactly once, on the first finished load.
    EXPECT_EQ(h.consentAsked, 1);
    EXPECT_TRUE(h.failures.isEmpty());
}

TEST(NewsItemPresentation, AnAutomaticWindowGivesUpClosedAndReportsWhy)
{
    struct Case {
        const char* name;
        std::function<void(Harness&)> act;
        QString reason;
    };
    // Each case is one way an automatic item ends without being shown, and the harness prefixes
    // the expected reason with the item id.
    const QList<Case> cases{
        {"time-out", [](Harness& h) { h.clock.fire(); }, u"a: timed out after 20 seconds"_s},
        {"error status", [](Harness& h) { EXPECT_FALSE(h.presentation->mainFrameResponse(404)); },
         u"a: http status 404"_s},
        {"load error", [](Harness& h) { h.presentation->pageDidFail(u"Host not found"_s, false); },
         u"a: Host not found"_s},
        {"refused",
         [](Harness& h) {
             // Refusing consent at the finished load counts as a failure, just like the network
             // cases.
             h.consent = false;
             h.presentation->pageDidFinishLoading();
         },
         u"a: presentation declined, the automatic display could not be recorded"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh harness, so one case's closed window or cleared timer cannot
        // carry over into the next.
        Harness h({test::makeTestItem(u"a"_s)}, true);
        c.act(h);
        EXPECT_EQ(h.failures, QStringList{c.reason});
        EXPECT_TRUE(h.surface.closed);
        EXPECT_FALSE(h.surface.visible);
        EXPECT_TRUE(h.viewed.isEmpty());
        EXPECT_FALSE(h.presentation->isAwaitingFirstLoad());
        // Every way of giving up also clears the pending time-out.
        EXPECT_FALSE(h.clock.pending);
    }
}

TEST(NewsItemPresentation, CancelledLoadsAreNoFailureAndManualWindowsNeverClose)
{
    Harness automatic({test::makeTestItem(u"a"_s)}, true);
    // The second argument marks the failure as a cancellation, which neither reports a failure nor
    // ends the wait for the first load.
    automatic.presentation->pageDidFail(u"interrupted"_s, true);
    EXPECT_TRUE(automatic.failures.isEmpty());
    EXPECT_TRUE(automatic.presentation->isAwaitingFirstLoad());

    // A manual item is shown and counted as viewed straight from start, before any load has
    // answered.
    Harness manual({test::makeTestItem(u"a"_s)}, false);
    EXPECT_TRUE(manual.surface.visible);
    EXPECT_EQ(manual.viewed, QStringList{u"a"_s});
    // A manual window accepts an error status, so the server's own error page shows.
    EXPECT_TRUE(manual.presentation->mainFrameResponse(404)) << "the server's page shows";
    manual.presentation->pageDidFail(u"Host not found"_s, false);
    EXPECT_FALSE(manual.surface.closed);
    EXPECT_TRUE(manual.failures.isEmpty());
    // Consent is never asked for manual items.
    EXPECT_EQ(manual.consentAsked, 0);
}

TEST(NewsItemPresentation, ToolbarFollowsTheItemOnShow)
{
    Harness single({test::makeTestItem(u"a"_s)}, false);
    // With a single item there is no navigation, and setNavigationEnabled is never called.
    EXPECT_FALSE(single.presentation->hasNavigation());
    EXPECT_FALSE(single.surface.back.has_value());

    Harness h({test::makeTestItem(u"a"_s), test::makeTestItem(u"b"_s), test::makeTestItem(u"c"_s)}, false);
    // At the first of three items, back is off and forward is on.
    EXPECT_EQ(h.surface.back, false);
    EXPECT_EQ(h.surface.forward, true);
    h.presentation->navigateBack(); // nothing before the first
    h.presentation->navigateForward();
    h.presentation->navigateForward();
    h.presentation->navigateForward(); // nothing after the last
    EXPECT_EQ(h.surface.back, true);
    EXPECT_EQ(h.surface.forward, false);
    EXPECT_EQ(h.surface.title, u"c"_s);
    // Each item shown is reported as viewed once, in the order a, b, c; the extra calls at either
    // end add nothing.
    EXPECT_EQ(h.viewed, (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(h.surface.loaded.last(), QUrl(u"https://example.invalid/c"_s));
}

TEST(NewsItemPresentation, LinkClicksOpenTheTaggedAddressInTheBrowserAndTheWindowStays)
{
    Harness h({test::makeTestItem(u"spring-sale"_s)}, false);
    // A navigation to the item's own page that is not a click stays in the window.
    EXPECT_TRUE(h.presentation->decideNavigation(QUrl(u"https://example.invalid/spring-sale"_s), false));
    // A clicked store link is refused in the window and opened externally instead, with the
    // campaign parameters appended after its existing query and the item id used as the ct value.
    EXPECT_FALSE(h.presentation->decideNavigation(QUrl(u"https://apps.apple.com/app/id1?l=en"_s), true));
    ASSERT_EQ(h.surface.opened.size(), 1);
    EXPECT_EQ(h.surface.opened[0].query(), u"l=en&pt=583907&ct=spring-sale&mt=12"_s);

    // Nothing but web addresses leaves the page.
    for (const QString& link : {u"file:///etc/passwd"_s, u"javascript:alert(1)"_s, u"x-custom://run"_s})
        EXPECT_FALSE(h.presentation->decideNavigation(QUrl(link), true)) << link.toStdString();
    // The refused schemes are not opened externally either, and nothing new is loaded.
    EXPECT_EQ(h.surface.opened.size(), 1);
    EXPECT_EQ(h.surface.loaded.size(), 1);
}

TEST(NewsItemPresentation, OnlyWebPagesAndPlainBundleFilesResolve)
{
    auto item = [](const QString& url) {
        JsonNewsItem i = test::makeTestItem(u"x"_s);
        i.url = url;
        return i;
    };
    EXPECT_TRUE(NewsItemPresentation::resolveURL(item(u"https://example.org/n"_s), NewsChannel::direct));
    // Plain http resolves for a loopback address but not for an ordinary host, as the next line
    // shows.
    EXPECT_TRUE(NewsItemPresentation::resolveURL(item(u"http://127.0.0.1:8080/n"_s), NewsChannel::direct));
    for (const QString& url : {u"http://example.org/n"_s, u"file:///etc/passwd"_s, u"data:text/html,x"_s, u"not a url"_s})
        EXPECT_FALSE(NewsItemPresentation::resolveURL(item(url), NewsChannel::direct)) << url.toStdString();
    // On the mas channel the url names a file in the bundle; a parent-relative path, a missing
    // file and an empty url do not resolve.
    for (const QString& url : {u"../secret.html"_s, u"missing-page.html"_s, u""_s})
        EXPECT_FALSE(NewsItemPresentation::resolveURL(item(url), NewsChannel::mas)) << url.toStdString();

    // An unresolvable automatic item fails at once.
    JsonNewsItem bad = item(u"file:///etc/passwd"_s);
    Harness h({bad}, true);
    // Resolution fails before any load is requested.
    EXPECT_EQ(h.failures, QStringList{u"x: cannot resolve URL"_s});
    EXPECT_TRUE(h.surface.loaded.isEmpty());
}

TEST(NewsItemPresentation, ContentSizeDefaultsAndStaysWithinTheScreen)
{
    JsonNewsItem item = test::makeTestItem(u"x"_s);
    // With no minimums set, the size is 560 by 480.
    EXPECT_EQ(NewsItemPresentation::contentSize(item), QSize(560, 480));
    item.display.minWidth = 700;
    item.display.minHeight = 500;
    // Larger minimums raise the size to match them.
    EXPECT_EQ(NewsItemPresentation::contentSize(item), QSize(700, 500));
    item.display.minWidth = -5;
    item.display.minHeight = std::numeric_limits<qint64>::max();
    // On a 1280 by 800 screen, the huge height is held to 800 and the negative width comes out as
    // 320 rather than the 560 default.
    EXPECT_EQ(NewsItemPresentation::contentSize(item, QSize(1280, 800)), QSize(320, 800));
}

TEST(AppStoreCampaignTracking, TagsStoreLinksOnly)
{
    struct Case {
        QString url;
        QString token;
        QString expected;
    };
    // Only store hosts are tagged: an existing pt is kept and another is appended, an empty token
    // still writes ct=, a 50-character token is cut to 40, and a non-web scheme passes through
    // unchanged.
    const QList<Case> cases{
        {u"https://example.org/buy?x=1"_s, u"t"_s, u"https://example.org/buy?x=1"_s},
        {u"https://apps.apple.com/app/id1"_s, u"t"_s, u"https://apps.apple.com/app/id1?pt=583907&ct=t&mt=12"_s},
        {u"https://eu.apps.apple.com/app?pt=1"_s, u""_s, u"https://eu.apps.apple.com/app?pt=1&pt=583907&ct=&mt=12"_s},
        {u"https://apps.apple.com/a"_s, QString(50, u'k'),
         u"https://apps.apple.com/a?pt=583907&ct="_s + QString(40, u'k') + u"&mt=12"_s},
        {u"mailto:someone"_s, u"t"_s, u"mailto:someone"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppStoreCampaignTracking::campaignURL(QUrl(c.url), c.token).toString(), c.expected)
            << c.url.toStdString();
}

} // namespace
} // namespace corvantis
