/*
 * Tests the manager that keeps a stored copy of the news feed. It covers where the remote feed
 * address comes from, how a downloaded answer is judged, which of the shipped and stored copies
 * gets loaded, when a copy is stale and a fetch is due, and how downloads replace, refuse or leave
 * the stored copy. Each test builds a DatabaseFixture over a fresh temporary tree. Network tests
 * point the feed address at a LoopbackFeedServer through the environment, for as long as a
 * FeedAddress lives. Time tests fix the calendar zone to UTC and the clock through setNowSource,
 * then clear the zone override so later tests see the default.
 */
#include "news/CentralDatabaseManager.h"

#include "LoopbackFeedServer.h"
#include "NewsTestSupport.h"

#include "platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

using namespace corvantis;
using corvantis::test::LogCapture;
using corvantis::test::LoopbackFeedServer;
using corvantis::test::TempTree;

namespace {

// Passes `date` both to the single item and as the feed's database date. With nullptr the database
// date argument is a null QString.
QByteArray feedDated(const char* date)
{
    return test::feedBytes({test::minimalItemJson(QString::fromUtf8(date))},
                           date ? QString::fromUtf8(date) : QString());
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// expected empty value, as in the loader rows whose stored copy is empty.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the feed address at a server for as long as it lives.
class FeedAddress {
public:
    // The destructor unsets the variable instead of restoring an earlier value, so a test must use
    // one FeedAddress at a time.
    explicit FeedAddress(const QByteArray& value) { qputenv("NEWS_REMOTE_FEED_URL", value); }
    ~FeedAddress() { qunsetenv("NEWS_REMOTE_FEED_URL"); }
};

// Holds a temporary tree with a `news` directory for the manager's files and an optional shipped
// copy. `tree` is mutable so the const helpers can write files into it.
struct DatabaseFixture {
    mutable TempTree tree;
    std::shared_ptr<CentralDatabaseManager> manager;

    explicit DatabaseFixture(const QByteArray& bundled = {})
    {
        // With no bundled bytes the manager gets a path that is never created, so it sees no
        // shipped copy.
        const QString bundle =
            bundled.isEmpty() ? tree.path(QStringLiteral("missing.json"))
                              : tree.fileWithContents(QStringLiteral("bundle/news-database.json"), bundled);
        manager = std::make_shared<CentralDatabaseManager>(tree.path(QStringLiteral("news")), bundle);
    }

    void store(const QByteArray& bytes) const
    {
        // Writes the stored copy that loadDatabase reads and that databaseURL() names when the
        // tests read it back.
        tree.fileWithContents(QStringLiteral("news/news-database.json"), bytes);
    }

    std::optional<JsonNewsFeed> fetchNow() const
    {
        // Runs a nested event loop until the manager's callback hands back the feed, so the
        // asynchronous fetch reads like a plain call.
        QEventLoop loop;
        std::optional<JsonNewsFeed> result;
        manager->fetchNow([&](std::optional<JsonNewsFeed> feed) {
            result = std::move(feed);
            loop.quit();
        });
        loop.exec();
        return result;
    }

    void refreshIfStale() const
    {
        QEventLoop loop;
        // The callback may run before exec() is reached. A quit() issued before exec() does not
        // end the later loop, so without `done` the test would wait forever.
        bool done = false;
        manager->refreshIfStale([&] {
            done = true;
            loop.quit();
        });
        if (!done)
            loop.exec();
    }
};

QDateTime at(const char* iso)
{
    // The tests pass timestamps ending in Z, so every value is a UTC time.
    return QDateTime::fromString(QString::fromUtf8(iso), Qt::ISODate);
}

} // namespace

// Checks the order of sources for the feed address: a usable environment value, then the stored
// setting, then the built-in address. Also checks the headers and limits on the request built for
// it.
TEST(CentralDatabaseManagerTest, FeedAddressOverrideRules)
{
    const QUrl fallback(CentralDatabaseManager::defaultRemoteFeedAddress());
    struct Row {
        const char* environment; // nullptr: unset
        const char* expected;    // nullptr: the built-in address
    };
    // An environment value is trimmed and its scheme lowercased. Only http or https with a host is
    // accepted; anything else falls back exactly as if the variable were unset.
    const Row rows[] = {
        {nullptr, nullptr},
        {"  http://127.0.0.1:8080/feed.json\n", "http://127.0.0.1:8080/feed.json"},
        {"HTTPS://news.example.invalid/x.json", "https://news.example.invalid/x.json"},
        {"ftp://127.0.0.1/feed.json", nullptr},
        {"http:///no-host.json", nullptr},
        {"   ", nullptr},
        {"not a url", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.environment ? row.environment : "(unset)");
        if (row.environment)
            qputenv("NEWS_REMOTE_FEED_URL", row.environment);
        else
            qunsetenv("NEWS_REMOTE_FEED_URL");
        EXPECT_EQ(CentralDatabaseManager::remoteFeedURL(),
                  row.expected ? QUrl(QString::fromUtf8(row.expected)) : fallback);
    }
    // A setting stands between an unusable environment value and the built-in address.
    qputenv("NEWS_REMOTE_FEED_URL", "ftp://x/y");
    UserDefaults::standard().setObject(QStringLiteral("newsRemoteFeedURL"),
                                       QStringLiteral("https://mirror.example.invalid/n.json"));
    EXPECT_EQ(CentralDatabaseManager::remoteFeedURL(),
              QUrl(QStringLiteral("https://mirror.example.invalid/n.json")));
    // The setting is removed again so that later tests fall back to the built-in address.
    UserDefaults::standard().removeObject(QStringLiteral("newsRemoteFeedURL"));
    qunsetenv("NEWS_REMOTE_FEED_URL");

    DatabaseFixture fixture;
    fixture.manager->setUserAgent(QStringLiteral("AppNews/1/x"));
    // makeRequest takes its limit in seconds, so 10 becomes a transfer timeout of 10000 ms. The
    // request also always goes to the network rather than the cache.
    const auto request = fixture.manager->makeRequest(10);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->rawHeader("User-Agent"), QByteArray("AppNews/1/x"));
    EXPECT_EQ(request->attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(),
              int(QNetworkRequest::AlwaysNetwork));
    EXPECT_EQ(request->transferTimeout(), 10000);
    // Clearing the agent drops the header entirely instead of sending an empty one.
    fixture.manager->setUserAgent(std::nullopt);
    EXPECT_FALSE(fixture.manager->makeRequest(10)->hasRawHeader("User-Agent"));
}

// Only an HTTP 200 answer whose bytes decode as a feed is accepted. Every other status, including
// 204 and 304, is refused, and the error keeps the status.
TEST(CentralDatabaseManagerTest, ValidationRejectsAllButDecodableOkAnswers)
{
    using Case = RemoteFetchValidationError::Case;
    struct Row {
        std::optional<QByteArray> data;
        std::optional<int> status;
        std::optional<RemoteFetchValidationError> error;
        const char* description;
    };
    const QByteArray good = feedDated("2025-03-01");
    // An absent body (nullopt) is missingData, while an empty body is decodeFailure. A well-formed
    // document with an unsupported spec_version also counts as a decode failure.
    const Row rows[] = {
        {good, std::nullopt, RemoteFetchValidationError{Case::nonHTTPResponse},
         "remote fetch returned a non-http response"},
        {good, 204, RemoteFetchValidationError{Case::badStatus, 204}, "remote fetch returned HTTP 204"},
        {good, 304, RemoteFetchValidationError{Case::badStatus, 304}, "remote fetch returned HTTP 304"},
        {good, 404, RemoteFetchValidationError{Case::badStatus, 404}, "remote fetch returned HTTP 404"},
        {std::nullopt, 200, RemoteFetchValidationError{Case::missingData}, "remote fetch returned no data"},
        {QByteArray(), 200, RemoteFetchValidationError{Case::decodeFailure}, "failed to decode remote feed"},
        {QByteArray("{\"spec_version\": 2, \"items\": []}"), 200,
         RemoteFetchValidationError{Case::decodeFailure}, nullptr},
        {good, 200, std::nullopt, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status.value_or(-1));
        const auto result = CentralDatabaseManager::validate(row.data, row.status);
        if (!row.error) {
            ASSERT_TRUE(std::holds_alternative<ValidatedFeed>(result));
            // On success the validated feed holds the original bytes, not a re-encoded copy.
            EXPECT_EQ(std::get<ValidatedFeed>(result).data, good);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<RemoteFetchValidationError>(result));
        EXPECT_EQ(std::get<RemoteFetchValidationError>(result), *row.error);
        if (row.description) {
            EXPECT_EQ(std::get<RemoteFetchValidationError>(result).description(),
                      QString::fromUtf8(row.description));
        }
    }
    EXPECT_EQ(RemoteFetchValidationError{Case::invalidURL}.description(),
              QStringLiteral("remote feed URL is invalid"));
}

// loadDatabase picks the copy with the later database date. When the shipped copy wins, it is
// written over the stored one; `storedReplaced` says which bytes the stored file holds afterwards.
TEST(CentralDatabaseManagerTest, LoadChoosesBetweenTheShippedAndTheStoredCopy)
{
    struct Row {
        const char* name;
        QByteArray bundled;  // empty: none
        QByteArray stored;   // empty: none
        QByteArray expected; // empty: no feed
        bool storedReplaced;
    };
    const QByteArray undated = test::feedBytes({test::minimalItemJson(QStringLiteral("undated"))});
    // In these rows an undated or unreadable copy loses to a dated one. On equal dates the stored
    // copy is kept, which the trailing space makes visible. With neither copy nothing loads and no
    // file is written.
    const Row rows[] = {
        {"neither", {}, {}, {}, false},
        {"stored only", {}, feedDated("2025-01-01"), feedDated("2025-01-01"), false},
        {"bundle only", feedDated("2025-01-01"), {}, feedDated("2025-01-01"), true},
        {"undated bundle", undated, feedDated("2025-01-01"), feedDated("2025-01-01"), false},
        {"undated stored", feedDated("2025-01-01"), undated, feedDated("2025-01-01"), true},
        {"bundle later", feedDated("2025-02-01"), feedDated("2025-01-01"), feedDated("2025-02-01"), true},
        {"equal dates", feedDated("2025-01-01"), feedDated("2025-01-01") + " ", feedDated("2025-01-01") + " ",
         false},
        {"bundle older", feedDated("2024-12-01"), feedDated("2025-01-01"), feedDated("2025-01-01"), false},
        {"corrupt stored", feedDated("2024-12-01"), "{", feedDated("2024-12-01"), true},
        {"corrupt bundle", "{", feedDated("2025-01-01"), feedDated("2025-01-01"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a new fixture, so every case starts from its own empty tree.
        DatabaseFixture fixture(row.bundled);
        if (!row.stored.isEmpty())
            fixture.store(row.stored);
        const auto feed = fixture.manager->loadDatabase();
        EXPECT_EQ(feed, row.expected.isEmpty() ? std::nullopt : decodeNewsFeed(row.expected));
        EXPECT_EQ(fileBytes(fixture.manager->databaseURL()), row.storedReplaced ? row.bundled : row.stored);
    }
}

// With the zone fixed to UTC, a feed dated 2025-03-01 is still fresh at 2025-03-15T23:59:59 and
// stale from 2025-03-16T00:00:00. That is fifteen whole days after midnight of its date. A feed
// with no date is stale at once.
TEST(CentralDatabaseManagerTest, StaleAndDueAtDayBoundaries)
{
    setCalendarTimeZoneOverride(QStringLiteral("UTC"));
    DatabaseFixture fixture;
    const JsonNewsFeed feed = *decodeNewsFeed(feedDated("2025-03-01"));
    struct Row {
        const char* now;
        bool stale;
    };
    for (const Row& row : {Row{"2025-03-15T23:59:59Z", false}, Row{"2025-03-16T00:00:00Z", true}}) {
        fixture.manager->setNowSource([&] { return at(row.now); });
        EXPECT_EQ(fixture.manager->isFeedStale(feed), row.stale) << row.now;
    }
    EXPECT_TRUE(fixture.manager->isFeedStale(*decodeNewsFeed(test::feedBytes({}))));

    // With no metadata file yet, a fetch is due.
    EXPECT_TRUE(fixture.manager->isFetchDue()) << "no record";
    // The record drops fractions of a second: 09:30:00.700 is written as 09:30:00. A fetch becomes
    // due again exactly seven days after that whole second.
    fixture.manager->recordFetch(at("2025-03-01T09:30:00.700Z"));
    const QJsonObject record = QJsonDocument::fromJson(fileBytes(fixture.manager->metadataURL())).object();
    EXPECT_EQ(record,
              (QJsonObject{{QStringLiteral("last_fetch_date"), QStringLiteral("2025-03-01T09:30:00Z")}}));
    for (const auto& [now, due] :
         {std::pair{"2025-03-08T09:29:59Z", false}, std::pair{"2025-03-08T09:30:00Z", true}}) {
        fixture.manager->setNowSource([now = now] { return at(now); });
        EXPECT_EQ(fixture.manager->isFetchDue(), due) << now;
    }
    // A record whose date fails to parse counts as no record, so a fetch is due.
    fixture.tree.fileWithContents(QStringLiteral("news/news-fetch-metadata.json"),
                                  R"({"last_fetch_date": "2025-03-0"})");
    EXPECT_TRUE(fixture.manager->isFetchDue()) << "broken date";
    setCalendarTimeZoneOverride(QString());
}

// Every valid download is recorded as a fetch. The stored copy is replaced only when the
// download's date is strictly later than the stored 2025-01-01. Equal, older or undated downloads
// leave the file unchanged byte for byte. The returned feed is whatever is stored afterwards.
TEST(CentralDatabaseManagerTest, FetchNowReplacesOnlyWithANewerDownload)
{
    LoopbackFeedServer server;
    const FeedAddress address(server.url().toString().toUtf8());
    struct Row {
        const char* name;
        QByteArray downloaded;
        bool replaced;
    };
    const Row rows[] = {{"newer", feedDated("2025-02-01"), true},
                        {"equal", feedDated("2025-01-01") + "\n", false},
                        {"older", feedDated("2024-12-01"), false},
                        {"undated", test::feedBytes({}), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DatabaseFixture fixture;
        fixture.store(feedDated("2025-01-01"));
        fixture.manager->setUserAgent(QStringLiteral("AppNews/1/net.quorvel.cvts12/12.00/12.0"));
        server.body = row.downloaded;
        // The server is shared across rows, so requests are counted from its size before each
        // fetch.
        const qsizetype before = server.requestHeads.size();
        const auto feed = fixture.fetchNow();
        // Each fetch makes exactly one request, carrying the agent set on the manager.
        ASSERT_EQ(server.requestHeads.size(), before + 1);
        EXPECT_EQ(server.header(before, "User-Agent"), QByteArray("AppNews/1/net.quorvel.cvts12/12.00/12.0"));
        EXPECT_EQ(fileBytes(fixture.manager->databaseURL()),
                  row.replaced ? row.downloaded : feedDated("2025-01-01"));
        EXPECT_EQ(feed, decodeNewsFeed(fileBytes(fixture.manager->databaseURL())));
        EXPECT_FALSE(fixture.manager->isFetchDue()) << "every valid download is recorded";
    }
}

TEST(CentralDatabaseManagerTest, RejectedDownloadsChangeNothing)
{
    LoopbackFeedServer server;
    const FeedAddress address(server.url().toString().toUtf8());
    struct Row {
        int status;
        QByteArray body;
        const char* logged;
    };
    // Every refusal returns no feed, logs its reason, writes no fetch record and keeps the stored
    // copy. The last body exceeds kMaximumFeedSize by the length of the feed itself, yet it is
    // logged as a decode failure.
    const Row rows[] = {{204, {}, "remote fetch returned HTTP 204"},
                        {304, {}, "remote fetch returned HTTP 304"},
                        {404, "missing", "remote fetch returned HTTP 404"},
                        {200, "{ not json", "failed to decode remote feed"},
                        // A newer feed padded past the size limit is refused before it is read.
                        {200,
                         feedDated("2025-02-01") + QByteArray(CentralDatabaseManager::kMaximumFeedSize, ' '),
                         "failed to decode remote feed"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        DatabaseFixture fixture;
        fixture.store(feedDated("2025-01-01"));
        server.status = row.status;
        server.body = row.body;
        LogCapture log;
        EXPECT_FALSE(fixture.fetchNow());
        EXPECT_TRUE(log.contains(QStringLiteral("{Kelvary} CentralDatabaseManager: ") +
                                 QString::fromUtf8(row.logged)));
        EXPECT_FALSE(QFile::exists(fixture.manager->metadataURL()));
        EXPECT_EQ(fileBytes(fixture.manager->databaseURL()), feedDated("2025-01-01"));
    }
}

// A download with no stored copy to compare against returns nothing and creates no file. An
// unreachable server is logged as a failed fetch.
TEST(CentralDatabaseManagerTest, DownloadNeverCreatesTheStoredCopyAndTransportErrorsAreLogged)
{
    LoopbackFeedServer server;
    server.body = feedDated("2025-02-01");
    {
        const FeedAddress address(server.url().toString().toUtf8());
        DatabaseFixture fixture;
        EXPECT_FALSE(fixture.fetchNow()) << "the stored copy is missing";
        EXPECT_FALSE(QFile::exists(fixture.manager->databaseURL()));
    }
    // A port nobody listens on: the server's own port after it stopped.
    QUrl closed;
    {
        LoopbackFeedServer gone;
        closed = gone.url();
    }
    const FeedAddress address(closed.toString().toUtf8());
    DatabaseFixture fixture;
    fixture.store(feedDated("2025-01-01"));
    {
        LogCapture log;
        EXPECT_FALSE(fixture.fetchNow());
        EXPECT_TRUE(log.contains(QStringLiteral("{Kelvary} CentralDatabaseManager: fetch failed: ")));
    }
    // Offline is routine: the failure goes to the debug log, not to the terminal the program runs in.
    QTemporaryFile terminal;
    ASSERT_TRUE(terminal.open());
    // stderr is flushed before and after the swap, so buffered text lands on the descriptor that
    // was current when it was written. The dup keeps the real stream so it can be put back.
    std::fflush(stderr);
    const int standardError = ::dup(STDERR_FILENO);
    ::dup2(terminal.handle(), STDERR_FILENO);
    EXPECT_FALSE(fixture.fetchNow());
    std::fflush(stderr);
    ::dup2(standardError, STDERR_FILENO);
    ::close(standardError);
    // Reading the temporary file from its start shows everything that went to standard error
    // during the fetch.
    terminal.seek(0);
    EXPECT_FALSE(terminal.readAll().contains("fetch failed")) << "printed on standard error";
}

// A mirror answers 302 with each row's target. The feed server at the address url() gives is
// followed. The same server named with the host localhost is refused because the host differs.
// Plain http to another host is refused. A refused redirect never reaches the feed server.
TEST(CentralDatabaseManagerTest, RedirectsGoOnlyToSecureAddressesOrTheSameLoopbackHost)
{
    LoopbackFeedServer feed;
    feed.body = feedDated("2025-02-01");
    LoopbackFeedServer mirror;
    mirror.status = 302;
    const FeedAddress address(mirror.url().toString().toUtf8());
    struct Row {
        QUrl target;
        bool followed;
    };
    const Row rows[] = {
        {feed.url(), true},
        {feed.url(QStringLiteral("/News/news-database.json"), QStringLiteral("localhost")), false},
        {QUrl(QStringLiteral("http://example.invalid/news.json")), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target.toString().toStdString());
        DatabaseFixture fixture;
        fixture.store(feedDated("2025-01-01"));
        mirror.location = row.target.toEncoded();
        const qsizetype before = feed.requestHeads.size();
        LogCapture log;
        EXPECT_EQ(fixture.fetchNow().has_value(), row.followed);
        EXPECT_EQ(feed.requestHeads.size(), before + (row.followed ? 1 : 0));
        EXPECT_EQ(log.contains(QStringLiteral("{Kelvary} CentralDatabaseManager: fetch failed: redirected to "
                                              "an address that is not https")),
                  !row.followed);
    }
}

// A background refresh fetches only when the stored feed is stale and a week has passed since the
// last recorded fetch. A successful one logs the new date and records the fetch.
TEST(CentralDatabaseManagerTest, BackgroundRefreshOnlyWhenStaleAndDue)
{
    setCalendarTimeZoneOverride(QStringLiteral("UTC"));
    LoopbackFeedServer server;
    server.body = feedDated("2025-03-20");
    const FeedAddress address(server.url().toString().toUtf8());
    DatabaseFixture fixture;
    fixture.store(feedDated("2025-03-01"));

    fixture.manager->setNowSource([] { return at("2025-03-15T12:00:00Z"); });
    fixture.refreshIfStale();
    EXPECT_TRUE(server.requestHeads.isEmpty()) << "14 days old is not stale";

    // Traced: with a fetch on 03-10, now 03-16 is six whole days, so not due. At 03-17 it is
    // seven, and the stored 03-01 feed is sixteen days old, so the refresh runs.
    fixture.manager->recordFetch(at("2025-03-10T12:00:00Z"));
    fixture.manager->setNowSource([] { return at("2025-03-16T12:00:00Z"); });
    fixture.refreshIfStale();
    EXPECT_TRUE(server.requestHeads.isEmpty()) << "stale, but the last fetch is 6 days ago";

    fixture.manager->setNowSource([] { return at("2025-03-17T12:00:00Z"); });
    LogCapture log;
    fixture.refreshIfStale();
    EXPECT_EQ(server.requestHeads.size(), 1);
    EXPECT_EQ(fileBytes(fixture.manager->databaseURL()), feedDated("2025-03-20"));
    EXPECT_TRUE(log.contains(
        QStringLiteral("{Kelvary} CentralDatabaseManager: updated central from remote (date: 2025-03-20)")));
    EXPECT_FALSE(fixture.manager->isFetchDue());
    setCalendarTimeZoneOverride(QString());
}

// A server that sends a byte every few milliseconds never falls silent, so only a limit on the whole
// fetch ends it: the one the user asked for and the background one each end at their own limit.
TEST(CentralDatabaseManagerTest, ATricklingServerEndsAtTheWholeFetchLimit)
{
    using namespace std::chrono_literals;
    setCalendarTimeZoneOverride(QStringLiteral("UTC"));
    LoopbackFeedServer server;
    // At one byte per 10 ms, the 400 padding spaces alone take over four seconds. A 200 ms limit
    // therefore stops the body well before its end.
    server.body = feedDated("2025-03-20") + QByteArray(400, ' ');
    server.trickleIntervalMs = 10;
    const FeedAddress address(server.url().toString().toUtf8());
    struct Row {
        bool now;
        std::chrono::milliseconds fetchNowLimit;
        std::chrono::milliseconds backgroundLimit;
    };
    // The other limit is long enough for the whole body to arrive: used by mistake, the fetch succeeds.
    for (const Row& row : {Row{true, 200ms, 60s}, Row{false, 60s, 200ms}}) {
        SCOPED_TRACE(row.now ? "asked for" : "background");
        DatabaseFixture fixture;
        fixture.store(feedDated("2025-03-01"));
        fixture.manager->setTimeLimits(row.fetchNowLimit, row.backgroundLimit);
        fixture.manager->setNowSource([] { return at("2025-03-17T12:00:00Z"); });
        // Both rows share the server, so its byte count is reset before each one.
        server.bodyBytesSent = 0;
        LogCapture log;
        if (row.now)
            EXPECT_FALSE(fixture.fetchNow());
        else
            fixture.refreshIfStale();
        EXPECT_GT(server.bodyBytesSent, 0) << "the server kept sending";
        EXPECT_LT(server.bodyBytesSent, server.body.size());
        EXPECT_TRUE(log.contains(
            QStringLiteral("{Kelvary} CentralDatabaseManager: fetch failed: the download took too long")));
        // A download cut off by the limit leaves the stored 03-01 copy untouched.
        EXPECT_EQ(fileBytes(fixture.manager->databaseURL()), feedDated("2025-03-01"));
    }
    setCalendarTimeZoneOverride(QString());
}
