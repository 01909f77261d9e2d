/*
 * Drives NewsHuskFacade through a SmartAppDelegate to check its Help menu entries, the suppress
 * switch, version tracking, automatic and manual news display, and window replacement. Fixture
 * gives each test a temporary folder, a recording window presenter, a scripted prompter and a
 * scheduler that only queues work. TestFacade builds its stores and feed database inside that
 * folder and counts feed requests. A global environment moves the XDG folders and defaults for the
 * whole program. Tests construct a Fixture, adjust defaults or flags, and only then call start().
 */
#include "app/AppDelegate.h"
#include "app/MenuItemManager.h"
#include "app/NewsHuskFacade.h"
#include "news/AppPresenceStore.h"
#include "news/CentralDatabaseManager.h"
#include "news/FeatureSignalStore.h"
#include "news/NewsImpressionStore.h"
#include "news/NewsReachability.h"
#include "news/NewsWindowPresenter.h"
#include "platform/UserDefaults.h"
#include "support/ScriptedPrompter.h"

#include "news/tests/LoopbackFeedServer.h"
#include "news/tests/NewsTestSupport.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Keeps every test of this program away from the user's own news folder and settings.
class IsolatedHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        // SetUp runs once before the first test, so every later folder lookup through these
        // variables lands under m_dir.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(u"data"_s)));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(u"config"_s)));
        UserDefaults::installStandard(new UserDefaults(m_dir.filePath(u"config/defaults.plist"_s)));
    }

private:
    QTemporaryDir m_dir;
};
// Registering from a static initializer makes gtest run this environment before any test; gtest
// takes ownership of the object.
[[maybe_unused]] const auto* const g_isolatedHome = ::testing::AddGlobalTestEnvironment(new IsolatedHome);

class RecordingWindows : public NewsWindowPresenter {
public:
    struct Window : NewsItemWindowHandle {
        // Recording close lets a test check that opening a new window closed the previous one.
        void close() override { closed = true; }
        bool closed = false;
    };
    // Each call records its request and hands back a new window, so tests can match requests to
    // windows by index.
    std::shared_ptr<NewsItemWindowHandle> presentItems(ItemsRequest request) override
    {
        requests.append(request);
        auto window = std::make_shared<Window>();
        windows.append(window);
        return window;
    }
    void setDefaultUserAgent(std::optional<QString> agent) override { defaultUserAgent = agent; }
    // Only the excluded product name is kept; the channel is ignored.
    void showOtherProducts(std::optional<QString> excluded, NewsChannel) override { otherProducts.append(excluded); }

    QList<ItemsRequest> requests;
    QList<std::shared_ptr<Window>> windows;
    QList<std::optional<QString>> otherProducts;
    std::optional<QString> defaultUserAgent;
};

class StoreThatCannotWrite : public FileImpressionStore {
public:
    using FileImpressionStore::FileImpressionStore;
    // Refusing every write lets a test check that an automatic display is dropped when its
    // impression cannot be recorded.
    bool recordImpression(const QString&) override { return false; }
};

// A facade whose stores, database and bundle live in a temporary folder.
class TestFacade : public NewsHuskFacade {
public:
    explicit TestFacade(QString folder, bool storesOpen = true)
        : m_folder(std::move(folder))
        , m_storesOpen(storesOpen)
    {
    }
    bool makeStores() override
    {
        // Returning false here is what leaves the facade reporting its news subsystem as disabled,
        // as the Help menu test expects.
        if (!m_storesOpen)
            return false;
        if (impressionsFail)
            m_impressionStore = std::make_shared<StoreThatCannotWrite>(m_folder);
        else
            m_impressionStore = std::make_shared<FileImpressionStore>(m_folder);
        m_presenceStore = std::make_shared<FilePresenceStore>(m_folder, m_folder, [] { return QSet<QString>(); });
        m_featureSignalStore = std::make_shared<MarkerFileFeatureSignalStore>(m_folder + u"/signals"_s);
        return true;
    }
    // Counts the requests for the feed.
    class CountingDatabaseManager : public CentralDatabaseManager {
    public:
        using CentralDatabaseManager::CentralDatabaseManager;
        // Both request paths bump the shared counter before delegating, so a test can tell whether
        // any feed fetch was started.
        void refreshIfStale(std::function<void()> finished) override
        {
            ++*requests;
            CentralDatabaseManager::refreshIfStale(std::move(finished));
        }
        void fetchNow(std::function<void(std::optional<JsonNewsFeed>)> completion) override
        {
            ++*requests;
            CentralDatabaseManager::fetchNow(std::move(completion));
        }
        // The counter is shared with the facade's feedRequests, so the test can still read it
        // after the facade owns the manager.
        std::shared_ptr<int> requests;
    };
    std::shared_ptr<CentralDatabaseManager> makeDatabaseManager() override
    {
        auto manager =
            std::make_shared<CountingDatabaseManager>(m_folder + u"/db"_s, m_folder + u"/none.json"_s);
        manager->requests = feedRequests;
        return manager;
    }
    std::shared_ptr<int> feedRequests = std::make_shared<int>(0);
    QString bundleShortVersion() const override { return version; }

    QString version = u"12.0"_s;
    bool impressionsFail = false;

private:
    QString m_folder;
    bool m_storesOpen;
};

class TestAppDelegate : public SmartAppDelegate {
    friend class SmartAppDelegate;

public:
    // These flags are read through virtual calls, so a test can flip them after the delegate is
    // created and the facade sees the change.
    bool isSilentDroplet() const override { return silent; }
    bool isDropletRun() const override { return droplet; }
    bool silent = false;
    bool droplet = false;

protected:
    void setUp() override
    {
        // Declares the product name and the three triggers it takes part in; the
        // finishedProcessing trigger is the one the cross-sell items below match.
        setAppDescription(AppDescription{u"Corvantis 12"_s, true,
                                         {NewsTrigger::launch, NewsTrigger::postUpdate, NewsTrigger::finishedProcessing}});
    }
};

// A cross-sell item fires only on finished_processing, so it is a candidate after a batch but not
// at launch or after an update.
QJsonObject crossSellItem(const QString& id)
{
    QJsonObject item = test::minimalItemJson(id);
    item[u"category"_s] = u"cross_sell"_s;
    QJsonObject display = item[u"display"_s].toObject();
    display[u"triggers"_s] = QJsonArray{u"finished_processing"_s};
    item[u"display"_s] = display;
    return item;
}

struct Fixture {
    Fixture(bool storesOpen = true)
    {
        // Clearing the defaults drops the first launch date, version and suppression left by
        // earlier tests. That is why tests set those defaults after building the Fixture and
        // before start().
        UserDefaults::standard().removePersistentDomain();
        delegate = SmartAppDelegate::create<TestAppDelegate>();
        facade = std::make_shared<TestFacade>(dir.path(), storesOpen);
        facade->setWindowPresenter(windows);
        facade->setPrompter(prompter);
        // Work is queued and never run, and cancelling does nothing, so delayed steps cannot fire
        // by themselves during a test.
        facade->setScheduler([this](int, std::function<void()> work) -> CancelScheduled {
            scheduled.push_back(std::move(work));
            return [] {};
        });
    }
    void start()
    {
        facade->finishInitialization(*delegate);
        // Reachability is set only after initialization has created the facade's reachability
        // object.
        facade->reachability().setInternetAvailable(online);
    }
    std::optional<JsonNewsFeed> feed(const QJsonArray& items)
    {
        return decodeNewsFeed(test::feedBytes(items, u"2026-01-01"_s));
    }

    QTemporaryDir dir;
    std::unique_ptr<TestAppDelegate> delegate;
    std::shared_ptr<TestFacade> facade;
    std::shared_ptr<RecordingWindows> windows = std::make_shared<RecordingWindows>();
    std::shared_ptr<test::ScriptedPrompter> prompter = std::make_shared<test::ScriptedPrompter>();
    std::vector<std::function<void()>> scheduled;
    bool online = true;
};

QStringList huskMenuTitles(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions())
        result.append(action->isSeparator() ? u"-"_s : action->text());
    return result;
}

TEST(NewsHuskFacade, TheHelpMenuOffersNewsTheSwitchAndOtherProductsOrOnlyOtherProductsWhenDisabled)
{
    // With open false, makeStores fails and the news subsystem is disabled.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "enabled" : "disabled");
        Fixture f(open);
        f.start();
        EXPECT_EQ(f.facade->isNewsSubsystemDisabled(), !open);
        QMenuBar bar;
        QMenu* help = bar.addMenu(u"Help"_s);
        help->addAction(u"Corvantis 12 Help"_s);
        f.delegate->setMainMenu(&bar);
        f.delegate->applicationWillFinishLaunching({u"applicationWillFinishLaunching"_s});
        if (open) {
            EXPECT_EQ(huskMenuTitles(help), (QStringList{u"Corvantis 12 Help"_s, u"-"_s, u"News"_s,
                                                 u"Suppress Automatic News Display"_s, u"Other Products"_s}));
        } else {
            EXPECT_EQ(huskMenuTitles(help), (QStringList{u"Corvantis 12 Help"_s, u"-"_s, u"Other Products"_s}));
            f.facade->notifyFinishedProcessing();
            EXPECT_TRUE(f.windows->requests.isEmpty());
        }
        f.facade->otherProductsMenuItem()->trigger();
        EXPECT_EQ(f.windows->otherProducts.size(), 1);
        // The running product is left out.
        EXPECT_EQ(f.windows->otherProducts.last().value_or(QString()), open ? u"Corvantis"_s : QString());
    }
}

TEST(NewsHuskFacade, TheSwitchFollowsTheSettingAndASilentRun)
{
    Fixture f;
    f.start();
    EXPECT_FALSE(f.facade->isAutomaticNewsSuppressed());
    f.facade->toggleSuppressAutomaticNews();
    // The switch is stored as a setting.
    EXPECT_TRUE(UserDefaults::standard().boolValue(u"doNotAutomaticallyFetchOrShowNews"_s));
    f.facade->toggleSuppressAutomaticNews();
    f.delegate->silent = true;
    // A silent droplet run counts as suppressed whatever the setting says.
    EXPECT_TRUE(f.facade->isAutomaticNewsSuppressed());
    f.facade->toggleSuppressAutomaticNews();
    // Toggling flips the effective state: the switch shows as suppressed during a silent run, so
    // toggling writes false.
    EXPECT_EQ(UserDefaults::standard().object(u"doNotAutomaticallyFetchOrShowNews"_s), QVariant(false));
}

TEST(NewsHuskFacade, VersionTrackingKnowsFirstLaunchesAndUpdates)
{
    Fixture first;
    first.start();
    EXPECT_TRUE(first.facade->isFirstLaunchEver());
    EXPECT_FALSE(first.facade->isPostUpdate());
    // The first launch records the running version, 12.0.
    EXPECT_EQ(UserDefaults::standard().string(u"news.lastKnownVersion"_s), u"12.0"_s);

    // The next launches run on the same defaults.
    auto next = std::make_shared<TestFacade>(first.dir.path());
    next->version = u"12.1"_s;
    next->finishInitialization(*first.delegate);
    EXPECT_FALSE(next->isFirstLaunchEver());
    EXPECT_TRUE(next->isPostUpdate());
    EXPECT_FALSE(next->isRecentFreshInstall());

    auto same = std::make_shared<TestFacade>(first.dir.path());
    same->version = u"12.1"_s;
    same->finishInitialization(*first.delegate);
    // 12.1 was recorded by the previous launch, so running 12.1 again is not an update.
    EXPECT_FALSE(same->isPostUpdate());

    // News added by an update: a first launch date but no version yet.
    UserDefaults::standard().removeObject(u"news.lastKnownVersion"_s);
    auto added = std::make_shared<TestFacade>(first.dir.path());
    added->finishInitialization(*first.delegate);
    EXPECT_FALSE(added->isPostUpdate());
}

TEST(NewsHuskFacade, AFinishedBatchOpensACrossSellItemOnceTheUserHasHadTheProgramAWhile)
{
    Fixture f;
    // Backdating the first launch by 30 days keeps the run from counting as a fresh install.
    UserDefaults::standard().setObject(u"news.firstLaunchDate"_s, QDateTime::currentDateTime().addDays(-30));
    f.start();
    f.facade->setNewsFeed(f.feed({crossSellItem(u"other-app"_s), test::minimalItemJson(u"plain-news"_s)}));

    f.facade->notifyFinishedProcessing();
    ASSERT_EQ(f.windows->requests.size(), 1);
    const NewsWindowPresenter::ItemsRequest& request = f.windows->requests[0];
    // Only the cross-sell item was set to fire on finished_processing, so it is the item put
    // first.
    EXPECT_EQ(request.items.first().id, u"other-app"_s);
    // Automatic windows wait for the page to load before they appear.
    EXPECT_TRUE(request.presentsAfterSuccessfulLoad);
    ASSERT_TRUE(request.userAgent.has_value());
    // The user agent carries the trigger name, here finished_processing.
    EXPECT_TRUE(request.userAgent->contains(u"finished_processing"_s)) << request.userAgent->toStdString();
    // The impression is counted when the request is made, before the user sees anything.
    EXPECT_EQ(f.facade->impressionStore()->impressionCount(u"other-app"_s), 1);

    // Consent stores the automatic presentation date; viewing marks the item seen.
    const QDateTime beforeConsent = QDateTime::currentDateTime().addSecs(-1);
    // Consenting to the presentation is what records the automatic presentation date.
    EXPECT_TRUE(request.shouldPresent(request.items.first()));
    EXPECT_GE(f.facade->impressionStore()->lastAutomaticPresentationDate().value_or(QDateTime()), beforeConsent);
    request.onItemViewed(request.items.first());
    EXPECT_TRUE(f.facade->impressionStore()->hasSeenItem(u"other-app"_s));

    // A failed automatic window is forgotten.
    request.onPresentationFailure(request.items.first(), u"http status 404"_s);
    EXPECT_FALSE(f.facade->currentNewsWindow());
}

// A droplet renaming its files asks the network for nothing: no feed is fetched at its launch, and
// its finished batch opens no news page.
TEST(NewsHuskFacade, ADropletRunFetchesAndShowsNothing)
{
    for (const bool droplet : {false, true}) {
        SCOPED_TRACE(droplet ? "droplet run" : "window run");
        Fixture f;
        UserDefaults::standard().setObject(u"news.firstLaunchDate"_s, QDateTime::currentDateTime().addDays(-30));
        f.delegate->droplet = droplet;
        f.start();
        f.delegate->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        // A window run fetches the feed once at launch; a droplet run fetches nothing.
        EXPECT_EQ(*f.facade->feedRequests, droplet ? 0 : 1);
        f.facade->setNewsFeed(f.feed({crossSellItem(u"other-app"_s)}));
        f.facade->notifyFinishedProcessing();
        EXPECT_EQ(f.windows->requests.size(), droplet ? 0 : 1);
    }
}

TEST(NewsHuskFacade, NothingAutomaticOpensWhenSuppressedFreshOrTheImpressionCannotBeStored)
{
    const QJsonArray items{crossSellItem(u"other-app"_s)};
    {
        Fixture fresh; // first launch ever: just installed
        fresh.start();
        fresh.facade->setNewsFeed(fresh.feed(items));
        // A fresh install is checked by calling the evaluation directly, which still opens
        // nothing.
        fresh.facade->evaluateAndPresentAutomaticNews(NewsTrigger::finishedProcessing);
        EXPECT_TRUE(fresh.windows->requests.isEmpty());
    }
    {
        Fixture suppressed;
        UserDefaults::standard().setObject(u"news.firstLaunchDate"_s, QDateTime::currentDateTime().addDays(-30));
        UserDefaults::standard().setObject(u"doNotAutomaticallyFetchOrShowNews"_s, true);
        suppressed.start();
        suppressed.facade->setNewsFeed(suppressed.feed(items));
        suppressed.facade->notifyFinishedProcessing();
        EXPECT_TRUE(suppressed.windows->requests.isEmpty());
    }
    {
        Fixture unwritable;
        UserDefaults::standard().setObject(u"news.firstLaunchDate"_s, QDateTime::currentDateTime().addDays(-30));
        unwritable.facade->impressionsFail = true;
        unwritable.start();
        unwritable.facade->setNewsFeed(unwritable.feed(items));
        unwritable.facade->notifyFinishedProcessing();
        EXPECT_TRUE(unwritable.windows->requests.isEmpty());
        // When the impression cannot be stored, no automatic presentation date is written either.
        EXPECT_FALSE(unwritable.facade->impressionStore()->lastAutomaticPresentationDate());
    }
}

TEST(NewsHuskFacade, TheNewsCommandShowsFetchedItemsOrTheRightAlert)
{
    test::LoopbackFeedServer server;
    // The feed URL is set before the Fixture is built, so the facade fetches from the loopback
    // server; it is unset at the end.
    qputenv("NEWS_REMOTE_FEED_URL", server.url().toString().toUtf8());
    Fixture f;
    f.start();
    // An older stored copy, replaced by the download.
    QDir().mkpath(f.dir.filePath(u"db"_s));
    QFile stored(f.dir.filePath(u"db/news-database.json"_s));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    // The stored copy is dated 2025-01-01 and holds no items; the 2026-01-01 download must replace
    // it.
    stored.write(test::feedBytes({}, u"2025-01-01"_s));
    stored.close();
    server.body = test::feedBytes({test::minimalItemJson(u"first"_s), test::minimalItemJson(u"second"_s),
                                   crossSellItem(u"not-in-the-list"_s)},
                                  u"2026-01-01"_s);

    // The download finishes asynchronously, so the event loop runs until a window request or an
    // alert appears; if neither ever arrives, this loop never ends.
    auto choose = [&f] {
        QEventLoop loop;
        const qsizetype before = f.windows->requests.size() + f.prompter->alerts.size();
        f.facade->showNewsManually();
        while (f.windows->requests.size() + f.prompter->alerts.size() == before)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    };
    choose();
    ASSERT_EQ(f.windows->requests.size(), 1);
    QStringList ids;
    for (const JsonNewsItem& item : f.windows->requests[0].items)
        ids.append(item.id);
    ids.sort();
    // The cross-sell item is left out of the manual list, leaving only the two plain items.
    EXPECT_EQ(ids, (QStringList{u"first"_s, u"second"_s}));
    // Manual windows appear at once rather than waiting for the load.
    EXPECT_FALSE(f.windows->requests[0].presentsAfterSuccessfulLoad);
    const JsonNewsItem viewed = f.windows->requests[0].items[0];
    f.windows->requests[0].onItemViewed(viewed);
    // A manual view both counts an impression and marks the item seen.
    EXPECT_EQ(f.facade->impressionStore()->impressionCount(viewed.id), 1);
    EXPECT_TRUE(f.facade->impressionStore()->hasSeenItem(viewed.id));

    // Server down and no feed: the alert tells offline from empty.
    server.status = 500;
    // With the server failing and no cached feed, the alert depends on reachability: offline gives
    // No Internet Connection, online gives No News.
    f.facade->setNewsFeed(std::nullopt);
    for (const bool online : {false, true}) {
        f.facade->reachability().setInternetAvailable(online);
        choose();
        ASSERT_FALSE(f.prompter->alerts.isEmpty());
        EXPECT_EQ(f.prompter->alerts.last().messageText, online ? u"No News"_s : u"No Internet Connection"_s);
    }
    qunsetenv("NEWS_REMOTE_FEED_URL");
}

TEST(NewsHuskFacade, OpeningAWindowClosesThePreviousOne)
{
    Fixture f;
    f.start();
    f.facade->showNewsItems({test::makeTestItem(u"a"_s)}, NewsPagePresentationSource::manual);
    // The second call closes the first window and becomes the facade's current window.
    f.facade->showNewsItem(test::makeTestItem(u"b"_s), NewsPagePresentationSource::nextLaunchShowItem, false);
    ASSERT_EQ(f.windows->windows.size(), 2);
    EXPECT_TRUE(f.windows->windows[0]->closed);
    EXPECT_FALSE(f.windows->windows[1]->closed);
    EXPECT_EQ(f.facade->currentNewsWindow(), f.windows->windows[1]);
    // A next-launch display counts no impression.
    f.windows->requests[1].onItemViewed(f.windows->requests[1].items[0]);
    EXPECT_EQ(f.facade->impressionStore()->impressionCount(u"b"_s), 0);
    EXPECT_TRUE(f.facade->impressionStore()->hasSeenItem(u"b"_s));
}

} // namespace
} // namespace corvantis
