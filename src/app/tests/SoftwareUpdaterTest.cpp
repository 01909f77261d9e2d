// The update check: both version comparators, the appcast and its best item, a check against a
// loopback server, the check interval and the file list kept across a relaunch.
#include "app/SoftwareUpdater.h"
#include "platform/UserDefaults.h"
#include "support/ScriptedPrompter.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace corvantis;
using namespace corvantis::app;
using namespace Qt::StringLiterals;

namespace {

TEST(SoftwareUpdaterVersions, FeedComparatorOrdersReleasesAfterTheirPrereleases)
{
    // compareVersion returns -1, 0 or 1. Numbers compare as numbers, so "12.0b2" < "12.0b10" and
    // "12.10" > "12.9"; "a" sorts before "b"; a prerelease sorts before its release; and fewer
    // parts sort lower, so "12" < "12.0".
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"12.0", "12.0b3", 1},  {"12.0b3", "12.0", -1},  {"12.0b3", "12.0b4", -1}, {"12.1", "12.0", 1},
        {"12.0", "12.0", 0},    {"12.0a5", "12.0b1", -1}, {"12.0b2", "12.0b10", -1}, {"12.10", "12.9", 1},
        // Three parts compare both ways round, so 12.1 users are offered 12.1.1.
        {"12.1", "12.1.1", -1}, {"12.1.1", "12.1", 1},
        // A single piece and an overlong number neither crash nor mislead.
        {"12", "12.0", -1},     {"13", "12.9", 1},        {"12.99999999999999999999", "12.1", 1},
        {"", "12.0", -1},
    };
    for (const auto& c : cases) {
        // Names the failing pair in the test output.
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(SoftwareUpdater::compareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.expected);
    }
}

TEST(SoftwareUpdaterVersions, SystemComparatorComparesPartByPart)
{
    // splitVersionString cuts a version into runs of digits, runs of letters and single dots;
    // "1..2" keeps each dot as its own piece, and an empty string gives no pieces.
    EXPECT_EQ(SoftwareUpdater::splitVersionString(u"10.15.7"_s), (QStringList{u"10"_s, u"."_s, u"15"_s, u"."_s, u"7"_s}));
    EXPECT_EQ(SoftwareUpdater::splitVersionString(u"2.0b12"_s), (QStringList{u"2"_s, u"."_s, u"0"_s, u"b"_s, u"12"_s}));
    EXPECT_EQ(SoftwareUpdater::splitVersionString(u"1..2"_s), (QStringList{u"1"_s, u"."_s, u"."_s, u"2"_s}));
    EXPECT_TRUE(SoftwareUpdater::splitVersionString(QString()).isEmpty());
    // Compared piece by piece: a missing trailing piece sorts lower ("10.15" < "10.15.0"), a
    // letter sorts below a number ("1.a" < "1.1"), and in "1.1" against "1.." the third piece, 1,
    // beats the dot.
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"10.15", "10.15.0", -1}, {"10.9", "10.10", -1}, {"1.0", "1.0b1", 1}, {"1.0", "1.0.1", -1},
        {"1.0b1", "1.0", -1},     {"2.0", "2.0", 0},     {"1.a", "1.1", -1},  {"1.1", "1..", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(SoftwareUpdater::standardCompareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.expected);
    }
}

QByteArray appcast(const QList<std::pair<QString, QString>>& versionsAndMinimums)
{
    QByteArray feed = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:u="http://example.invalid/updates"><channel><title>Corvantis</title>)";
    for (const auto& [version, minimum] : versionsAndMinimums) {
        feed += "<item><title>Corvantis " + version.toUtf8() + "</title><link>https://example.invalid/" +
                version.toUtf8() + "</link><u:version>" + version.toUtf8() + "</u:version>";
        // A null minimum leaves the element out, while an empty string writes an empty element, so
        // the tests can tell the two apart.
        if (!minimum.isNull())
            feed += "<u:minimumSystemVersion>" + minimum.toUtf8() + "</u:minimumSystemVersion>";
        feed += "</item>";
    }
    return feed + "</channel></rss>";
}

TEST(SoftwareUpdaterAppcast, BestItemIsTheNewestTheSystemSupports)
{
    const auto items = SoftwareUpdater::parseAppcast(
        appcast({{u"12.1"_s, QString()}, {u"12.3b1"_s, u""_s}, {u"12.2"_s, u"12.0"_s}, {u"13.0"_s, u"14.0"_s}}));
    ASSERT_TRUE(items.ok()) << items.error().describe().toStdString();
    ASSERT_EQ(items.value().size(), 4);
    // Index 2 is 12.2: items keep the feed's order, and the link is read from its element.
    EXPECT_EQ(items.value()[2].link, QUrl(u"https://example.invalid/12.2"_s));
    const auto best = SoftwareUpdater::bestValidUpdate(items.value(), u"12.0.0"_s);
    ASSERT_TRUE(best);
    // On 12.0.0 the candidates are 12.1, 12.3b1 and 12.2; the prerelease 12.3b1 is newer than 12.2
    // and wins. Its empty minimum does not hold it back.
    EXPECT_EQ(best->version, u"12.3b1"_s) << "13.0 needs a newer system";
    EXPECT_EQ(SoftwareUpdater::bestValidUpdate(items.value(), u"14.0.0"_s)->version, u"13.0"_s);

    // Everything needs a newer system: no update. A tie keeps the earlier item.
    const auto tooNew = SoftwareUpdater::parseAppcast(appcast({{u"13.0"_s, u"99"_s}, {u"13.1"_s, u"99.1"_s}}));
    // Minimums 99 and 99.1 both lie above 12.0.0, so no item qualifies.
    EXPECT_FALSE(SoftwareUpdater::bestValidUpdate(tooNew.value(), u"12.0.0"_s));
    // Brace order fills title first and version second; the remaining two members take their
    // defaults.
    QList<AppcastItem> tie{{u"first"_s, u"12.1"_s, {}, {}}, {u"second"_s, u"12.1"_s, {}, {}}};
    // Both items carry 12.1, and the one listed first is returned.
    EXPECT_EQ(SoftwareUpdater::bestValidUpdate(tie, u"1.0.0"_s)->title, u"first"_s);
}

TEST(SoftwareUpdaterAppcast, ReadsTheVersionFromTheEnclosureAndRefusesWhatIsNoFeed)
{
    const auto enclosure = SoftwareUpdater::parseAppcast(
        R"(<rss xmlns:u="x"><channel><item><enclosure url="https://e.invalid/a" u:version="12.4"/></item>)"
        R"(<item><title>no version</title></item></channel></rss>)");
    ASSERT_TRUE(enclosure.ok());
    // The item with no version anywhere is dropped rather than failing the parse.
    ASSERT_EQ(enclosure.value().size(), 1);
    EXPECT_EQ(enclosure.value()[0].version, u"12.4"_s);

    // An unfinished document, a root other than rss and text that is not XML each give an error,
    // not an empty list.
    for (const QByteArray& bad : {QByteArray("<rss><channel><item>"), QByteArray("<html><body/></html>"),
                                  QByteArray("not xml at all")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(SoftwareUpdater::parseAppcast(bad).ok());
    }
}

// Answers every request with one HTTP response and counts the requests. A response that is not
// whole (a feed that trickles in) leaves the connection open.
class LoopbackServer {
public:
    // Content-Length matches the body and the server closes after writing, so a client knows where
    // the body ends.
    explicit LoopbackServer(const QByteArray& body)
        : response("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                   QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // Drains every pending connection, since several can arrive before the signal is
            // handled.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // One buffer per connection, shared by the copies of the readyRead lambda, so a
                // request that comes in several reads is gathered in one place.
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    // Answers only once the blank line that ends the request headers has arrived.
                    if (!request->contains("\r\n\r\n"))
                        return;
                    ++requests;
                    socket->write(response);
                    // In trickle mode the connection stays open, so the client keeps waiting for
                    // bytes that never come.
                    if (!trickles)
                        socket->disconnectFromHost();
                });
                // A socket is freed only once the client has gone.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system pick a free port; url() reads it back through serverPort().
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
    }

    // Sends the client on to another address.
    void redirectTo(const QString& location)
    {
        // A 302 with an empty body. The request still counts on this server.
        response = "HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    // Sends the head and the first byte of a long feed, and then nothing for a long time.
    void trickle()
    {
        // Promises 100000 bytes and sends one, so the client waits until its own time limit.
        response = "HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: 100000\r\n\r\n<";
        trickles = true;
    }

    // The host can be spelled differently (say, "localhost") to reach the same server under
    // another name.
    [[nodiscard]] QString url(const QString& host = u"127.0.0.1"_s) const
    {
        return u"http://%1:%2/appcast.xml"_s.arg(host).arg(m_server.serverPort());
    }
    int requests = 0;
    QByteArray response;
    bool trickles = false;

private:
    QTcpServer m_server;
};

class SoftwareUpdaterCheck : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Runs a check and waits for its outcome; `whileRunning` runs once the check has started.
    std::pair<SoftwareUpdater::Outcome, QString> check(SoftwareUpdater& updater,
                                                       const std::function<void()>& whileRunning = {})
    {
        // "no answer" serves as a sentinel meaning checkFinished has not arrived yet.
        std::pair<SoftwareUpdater::Outcome, QString> outcome{SoftwareUpdater::Outcome::Failed, u"no answer"_s};
        QEventLoop loop;
        QObject::connect(&updater, &SoftwareUpdater::checkFinished, &loop,
                         [&](SoftwareUpdater::Outcome result, const QString& message) {
                             outcome = {result, message};
                             loop.quit();
                         });
        updater.checkForUpdates();
        if (whileRunning)
            whileRunning();
        // When checkFinished fires during checkForUpdates or whileRunning (an address refused
        // before any request goes out), loop.quit() ran before the loop started and would be lost.
        // exec() would then never return, so it is skipped.
        if (outcome.second == u"no answer")
            loop.exec();
        return outcome;
    }

    QTemporaryDir dir;
    test::ScriptedPrompter prompter;
};

TEST_F(SoftwareUpdaterCheck, CheckForUpdatesReportsANewerVersionWithItsPage)
{
    // 12.0 is at or below the running version; 99.1 needs only system 1.0, so it is the update
    // offered.
    LoopbackServer server(appcast({{u"12.0"_s, QString()}, {u"99.1"_s, u"1.0"_s}}));
    UserDefaults defaults(dir.filePath(u"defaults.plist"_s));
    defaults.setObject(SoftwareUpdater::kFeedUrlKey, server.url());
    SoftwareUpdater updater(defaults, prompter);
    QList<QUrl> opened;
    updater.setUrlOpener([&](const QUrl& url) { opened.append(url); });

    const auto [outcome, version] = check(updater);
    EXPECT_EQ(outcome, SoftwareUpdater::Outcome::UpdateAvailable);
    EXPECT_EQ(version, u"99.1"_s);
    // A single request: the check does not fetch the feed again to open the page.
    EXPECT_EQ(server.requests, 1);
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_TRUE(prompter.alerts[0].informativeText.contains(u"99.1"_s));
    // The opener is handed the chosen item's link, not the feed address.
    EXPECT_EQ(opened, QList<QUrl>{QUrl(u"https://example.invalid/99.1"_s)});
    // A completed check stores its date, which the scheduled checks count from.
    EXPECT_TRUE(defaults.object(SoftwareUpdater::kLastCheckDateKey).toDateTime().isValid());
}

TEST_F(SoftwareUpdaterCheck, TellsWhenUpToDateAndRefusesAnInsecureAddress)
{
    LoopbackServer server(appcast({{u"11.0"_s, QString()}}));
    UserDefaults defaults(dir.filePath(u"defaults.plist"_s));
    defaults.setObject(SoftwareUpdater::kFeedUrlKey, server.url());
    SoftwareUpdater updater(defaults, prompter);
    // The feed's only item, 11.0, is not newer, so the outcome is UpToDate, with one alert saying
    // so.
    EXPECT_EQ(check(updater).first, SoftwareUpdater::Outcome::UpToDate);
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].messageText, u"You're up to date!"_s);

    // A plain address off this machine is never asked.
    defaults.setObject(SoftwareUpdater::kFeedUrlKey, u"http://example.invalid/appcast.xml"_s);
    // A plain http address that is not loopback ends the check as Failed, with a warning alert.
    EXPECT_EQ(check(updater).first, SoftwareUpdater::Outcome::Failed);
    ASSERT_EQ(prompter.alerts.size(), 2);
    EXPECT_EQ(prompter.alerts[1].style, AlertRequest::Style::Warning);
    // Still one request: only the first check reached the loopback server.
    EXPECT_EQ(server.requests, 1);
}

TEST_F(SoftwareUpdaterCheck, ASlowFeedEndsAtTheTimeLimitAndASecondPressSaysACheckIsRunning)
{
    LoopbackServer server(QByteArray{});
    server.trickle();
    UserDefaults defaults(dir.filePath(u"defaults.plist"_s));
    defaults.setObject(SoftwareUpdater::kFeedUrlKey, server.url());
    SoftwareUpdater updater(defaults, prompter);
    // 300 ms keeps the test short; the trickling server never sends the rest of the feed.
    updater.setCheckTimeLimit(std::chrono::milliseconds(300));

    const auto [outcome, message] = check(updater, [&] {
        ASSERT_TRUE(updater.isCheckRunning());
        // A second press while a check runs only shows an alert; it neither starts a request nor
        // ends the check.
        updater.checkForUpdates();
        ASSERT_EQ(prompter.alerts.size(), 1);
        EXPECT_EQ(prompter.alerts[0].messageText, u"A check for updates is running."_s);
    });
    EXPECT_EQ(outcome, SoftwareUpdater::Outcome::Failed);
    EXPECT_EQ(message, u"The update information did not arrive in time."_s);
    // The time limit ends the check, so isCheckRunning turns false again.
    EXPECT_FALSE(updater.isCheckRunning());
    // The second press sent nothing, so the server saw only the first request.
    EXPECT_EQ(server.requests, 1);
    ASSERT_EQ(prompter.alerts.size(), 2);
    EXPECT_EQ(prompter.alerts[1].messageText, u"Update Error!"_s);
    // The error alert shows the same message that checkFinished carries.
    EXPECT_EQ(prompter.alerts[1].informativeText, message);
}

TEST_F(SoftwareUpdaterCheck, RedirectsGoOnlyToSecureAddressesOrTheSameLoopbackHost)
{
    LoopbackServer feed(appcast({{u"11.0"_s, QString()}}));
    LoopbackServer mirror(QByteArray{});
    UserDefaults defaults(dir.filePath(u"defaults.plist"_s));
    defaults.setObject(SoftwareUpdater::kFeedUrlKey, mirror.url());
    SoftwareUpdater updater(defaults, prompter);

    // The same loopback host on another port is followed.
    mirror.redirectTo(feed.url());
    EXPECT_EQ(check(updater).first, SoftwareUpdater::Outcome::UpToDate);
    EXPECT_EQ(feed.requests, 1);

    // A plain address elsewhere, or another spelling of this machine, is not.
    for (const QString& target : {u"http://example.invalid/appcast.xml"_s, feed.url(u"localhost"_s)}) {
        SCOPED_TRACE(target.toStdString());
        mirror.redirectTo(target);
        const auto [outcome, message] = check(updater);
        EXPECT_EQ(outcome, SoftwareUpdater::Outcome::Failed);
        EXPECT_EQ(message, u"The update information was sent on to an address that is not secure (HTTPS)."_s);
    }
    EXPECT_EQ(feed.requests, 1);
    // The mirror answered all three checks; the feed answered only the first, since both refused
    // redirects stop before reaching it.
    EXPECT_EQ(mirror.requests, 3);
}

TEST_F(SoftwareUpdaterCheck, ADueCheckRunsByItselfAndADropletShowsNoAlertOfIt)
{
    LoopbackServer server(appcast({{u"99.1"_s, QString()}}));
    UserDefaults defaults(dir.filePath(u"defaults.plist"_s));
    defaults.setObject(SoftwareUpdater::kFeedUrlKey, server.url());
    // Two days back, more than the default one-day interval, so a check is due at once.
    defaults.setObject(SoftwareUpdater::kLastCheckDateKey, QDateTime::currentDateTimeUtc().addDays(-2));
    SoftwareUpdater updater(defaults, prompter);
    EXPECT_TRUE(updater.shouldShowScheduledUpdateAlert());
    updater.setDropletModeQuery([] { return true; });
    // A query that reports droplet mode turns off the scheduled alert.
    EXPECT_FALSE(updater.shouldShowScheduledUpdateAlert());

    SoftwareUpdater::Outcome outcome = SoftwareUpdater::Outcome::Failed;
    QEventLoop loop;
    // The slot takes only the outcome; the message argument is dropped.
    QObject::connect(&updater, &SoftwareUpdater::checkFinished, &loop, [&](SoftwareUpdater::Outcome result) {
        outcome = result;
        loop.quit();
    });
    // Being overdue, the check starts right away rather than waiting a whole interval.
    updater.startScheduledChecks();
    loop.exec();
    EXPECT_EQ(outcome, SoftwareUpdater::Outcome::UpdateAvailable);
    // The update is found, yet no alert appears, because droplet mode suppresses it.
    EXPECT_TRUE(prompter.alerts.isEmpty());
    // The next check falls due one interval after this one.
    EXPECT_TRUE(updater.isCheckScheduled());
    // 86000 s is a little under a day (86400 s), which leaves room for the time the check took.
    EXPECT_GT(updater.nextScheduledCheck(), QDateTime::currentDateTimeUtc().addSecs(86000));
}

TEST_F(SoftwareUpdaterCheck, TheCheckIntervalOutlivesARestart)
{
    const QString file = dir.filePath(u"defaults.plist"_s);
    // Whole seconds: that is what the defaults file keeps of a date.
    const QDateTime lastCheck = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 600, Qt::UTC);
    {
        UserDefaults defaults(file);
        SoftwareUpdater updater(defaults, prompter);
        // 86400 seconds, one day, is the default.
        EXPECT_EQ(updater.updateCheckInterval(), 86400.0);
        updater.setUpdateCheckInterval(3600);
        defaults.setObject(SoftwareUpdater::kLastCheckDateKey, lastCheck);
        ASSERT_TRUE(defaults.synchronize().ok());
    }
    UserDefaults defaults(file);
    SoftwareUpdater updater(defaults, prompter);
    EXPECT_EQ(updater.updateCheckInterval(), 3600.0);
    // 600 s have passed since the last check, so with 3600 s the next falls 3000 s from now; the
    // match is to the whole second.
    EXPECT_EQ(updater.nextScheduledCheck().toSecsSinceEpoch(), lastCheck.addSecs(3600).toSecsSinceEpoch());
    updater.startScheduledChecks();
    EXPECT_TRUE(updater.isCheckScheduled());
    // Nonsense keeps the default.
    updater.setUpdateCheckInterval(-5);
    // The value does not stay at the earlier 3600: a negative interval brings back the 86400
    // default.
    EXPECT_EQ(updater.updateCheckInterval(), 86400.0);
}

TEST_F(SoftwareUpdaterCheck, TheFileListIsKeptForARelaunchOnly)
{
    UserDefaults defaults(dir.filePath(u"defaults.plist"_s));
    SoftwareUpdater updater(defaults, prompter);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // An empty list is still stored, together with its date.
    updater.stashFileListForRelaunch({}, now);
    EXPECT_EQ(defaults.object(SoftwareUpdater::kStashedFileListKey).toList(), QVariantList{});
    EXPECT_TRUE(defaults.object(SoftwareUpdater::kStashedFileListDateKey).toDateTime().isValid());

    updater.stashFileListForRelaunch({u"/a"_s, u"/b"_s}, now);
    // Read back 29 s later, the list comes back and both keys are removed, so a list is handed out
    // once only.
    EXPECT_EQ(SoftwareUpdater::takeStashedFileList(defaults, now.addSecs(29)), (QStringList{u"/a"_s, u"/b"_s}));
    EXPECT_FALSE(defaults.hasObject(SoftwareUpdater::kStashedFileListKey));
    EXPECT_FALSE(defaults.hasObject(SoftwareUpdater::kStashedFileListDateKey));

    updater.stashFileListForRelaunch({u"/a"_s}, now);
    // At 30 s the list counts as too old: it comes back empty, and it is removed as well.
    EXPECT_TRUE(SoftwareUpdater::takeStashedFileList(defaults, now.addSecs(30)).isEmpty());
    EXPECT_FALSE(defaults.hasObject(SoftwareUpdater::kStashedFileListKey));
}

} // namespace
