/*
 * Checks an HTTPS appcast feed for a newer version and tells the user through Prompter alerts. A
 * check starts from checkForUpdates or from a single-shot timer that scheduleNext plans from the
 * last check date stored in UserDefaults plus the interval. startCheck fetches the feed through
 * getSecurely. finishCheck records the date, parses the feed, picks the newest item this system
 * supports and reports it, and after a scheduled check it plans the next one. Version order rests
 * on numericCompare and standardCompareVersion. A file list can also be stashed in the defaults
 * and taken back within 30 seconds.
 */
#include "app/SoftwareUpdater.h"

#include "news/SecureDownload.h"
#include "platform/AppInfo.h"
#include "platform/Log.h"
#include "platform/Prompter.h"
#include "platform/UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace corvantis::app {

// Keys in UserDefaults; the two stash keys hold the file list and its UTC date.
const QString SoftwareUpdater::kFeedUrlKey = u"updateFeedURL"_s;
const QString SoftwareUpdater::kCheckIntervalKey = u"updateCheckInterval"_s;
const QString SoftwareUpdater::kAutomaticChecksKey = u"automaticallyCheckForUpdates"_s;
const QString SoftwareUpdater::kLastCheckDateKey = u"lastUpdateCheckDate"_s;
const QString SoftwareUpdater::kStashedFileListKey = u"stashedFileListForRelaunch"_s;
const QString SoftwareUpdater::kStashedFileListDateKey = u"stashedFileListForRelaunchDate"_s;

namespace {

// Network timeout of 30 s, set on each feed request in startCheck.
constexpr int kTransferTimeoutMilliseconds = 30000;
// takeStashedFileList discards a stash that is 30 s old or more, or dated in the future.
constexpr qint64 kRelaunchStashLifetimeSeconds = 30;
// A timer runs at most this long; a later check is planned again when it fires.
constexpr qint64 kLongestTimerMilliseconds = qint64(24) * 3600 * 1000;

bool isDigit(QChar c)
{
    // Only ASCII digits count; other Unicode digits compare as text.
    return c >= u'0' && c <= u'9';
}

// Digit runs compare by value, however long they are; everything else by character.
int compareDigitRuns(QStringView a, QStringView b)
{
    // Leading zeros go but one digit stays, so "007" equals "7" and "000" becomes "0". Then the
    // longer run is larger, e.g. "10" beats "9", and runs of equal length compare by character,
    // e.g. "12" before "13".
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Walks both strings together. Where both have a digit, the whole digit runs compare by value;
// otherwise characters compare by code. Example: "1.10" against "1.9" gives 1 because 10 > 9. When
// one string runs out first, the longer one is greater, so "1.2" < "1.2.1".
int numericCompare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (const int order = compareDigitRuns(a.sliced(i, endA - i), b.sliced(j, endB - j)); order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool hasPrerelease(const QString& version)
{
    // Any "a" or "b" anywhere marks a pre-release, e.g. "12.1b3".
    return version.contains(u'a') || version.contains(u'b');
}

// Only a secure address is asked; a loopback address may be plain (a local mirror, the tests).
bool isAcceptableFeedUrl(const QUrl& url)
{
    // A URL without a host fails even when its scheme is https.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == u"https" || (url.scheme() == u"http" && isLoopbackUrl(url));
}

} // namespace

// No default is registered for the feed URL, so startCheck reports a missing address until one is
// stored.
void SoftwareUpdater::registerDefaults(UserDefaults& defaults)
{
    defaults.registerDefault(kCheckIntervalKey, kDefaultCheckInterval);
    defaults.registerDefault(kAutomaticChecksKey, true);
}

SoftwareUpdater::SoftwareUpdater(UserDefaults& defaults, Prompter& prompter, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_prompter(prompter)
    , m_network(new QNetworkAccessManager(this))
    , m_timer(new QTimer(this))
    , m_systemVersion(systemVersionString())
{
    registerDefaults(m_defaults);
    // Single-shot: each firing either checks or replans, and finishCheck plans the following one.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // A long interval is waited for in pieces: check only when it is really due.
        if (QDateTime::currentDateTimeUtc() >= nextScheduledCheck())
            startCheck(false);
        else
            scheduleNext();
    });
}

SoftwareUpdater::~SoftwareUpdater() = default;

void SoftwareUpdater::checkForUpdates()
{
    startCheck(true);
}

// Non-finite, zero or negative values fall back to the default. A running timer is replanned at
// once against the new interval; a stopped one stays stopped.
void SoftwareUpdater::setUpdateCheckInterval(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        seconds = kDefaultCheckInterval;
    m_defaults.setObject(kCheckIntervalKey, seconds);
    (void)m_defaults.synchronize();
    if (m_timer->isActive())
        scheduleNext();
}

double SoftwareUpdater::updateCheckInterval() const
{
    // Also guards values stored by other means, so callers get a positive finite interval.
    const double seconds = m_defaults.doubleValue(kCheckIntervalKey, kDefaultCheckInterval);
    return std::isfinite(seconds) && seconds > 0 ? seconds : kDefaultCheckInterval;
}

void SoftwareUpdater::startScheduledChecks()
{
    scheduleNext();
}

bool SoftwareUpdater::isCheckScheduled() const
{
    return m_timer->isActive();
}

QDateTime SoftwareUpdater::nextScheduledCheck() const
{
    const QVariant last = m_defaults.object(kLastCheckDateKey);
    // Without a valid stored date, a check is due now.
    if (last.typeId() != QMetaType::QDateTime || !last.toDateTime().isValid())
        return QDateTime::currentDateTimeUtc();
    // Example: a last check at 10:00 UTC and an interval of 86400 s give 10:00 UTC the next day.
    return last.toDateTime().addMSecs(qint64(updateCheckInterval() * 1000.0));
}

void SoftwareUpdater::scheduleNext()
{
    // Stopping first means that turning automatic checks off also cancels a pending timer.
    m_timer->stop();
    if (!m_defaults.boolValue(kAutomaticChecksKey, true))
        return;
    // An overdue check clamps to 0 and fires on the next loop turn. Waits over 24 h clamp to 24 h,
    // after which the timeout handler finds the check not yet due and replans; a 7-day interval is
    // waited out in seven such pieces.
    const qint64 wait = std::clamp(QDateTime::currentDateTimeUtc().msecsTo(nextScheduledCheck()), qint64(0),
                                   kLongestTimerMilliseconds);
    m_timer->start(std::chrono::milliseconds(wait));
}

bool SoftwareUpdater::shouldShowScheduledUpdateAlert() const
{
    // Without a droplet-mode callback, scheduled alerts are shown.
    return !(m_isInDropletMode && m_isInDropletMode());
}

void SoftwareUpdater::startCheck(bool userInitiated)
{
    // Only one fetch runs at a time.
    if (m_running) {
        // The running check answers this press too.
        if (userInitiated) {
            // A press during a scheduled check makes its outcome be reported as for a user check.
            m_runningUserInitiated = true;
            AlertRequest alert;
            alert.messageText = tr("A check for updates is running.");
            alert.informativeText = tr("You will be told its outcome as soon as it ends.");
            (void)m_prompter.runAlert(alert);
        }
        return;
    }
    const QUrl url(m_defaults.string(kFeedUrlKey).value_or(QString()));
    // Rejected before any network traffic, with a separate message for an empty address.
    if (!isAcceptableFeedUrl(url)) {
        report(userInitiated, Outcome::Failed,
               url.isEmpty() ? tr("No address for update information is set.")
                             : tr("The address for update information is not a secure (HTTPS) address."),
               std::nullopt);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMilliseconds);
    m_runningUserInitiated = userInitiated;
    m_stopReason.clear();
    // m_running holds the reply while the fetch lasts and serves as the busy flag. The stop
    // callback only records a reason, which finishCheck reports in place of the reply's own error.
    m_running = getSecurely(*m_network, request, m_checkTimeLimit, [this](DownloadStop why) {
        m_stopReason =
            why == DownloadStop::refusedRedirect
                ? tr("The update information was sent on to an address that is not secure (HTTPS).")
                : tr("The update information did not arrive in time.");
    });
    QNetworkReply* reply = m_running;
    // Aborts as soon as the received bytes or the announced total exceed kMaximumFeedSize. The
    // reply is the receiver, so the connection ends with the reply.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > kMaximumFeedSize || total > kMaximumFeedSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
}

void SoftwareUpdater::finishCheck(QNetworkReply* reply)
{
    // deleteLater, because the reply is still inside its finished signal.
    reply->deleteLater();
    m_running = nullptr;
    const bool userInitiated = m_runningUserInitiated;
    // Stored for every outcome, failures included, so a failing feed is retried one interval later
    // and not at once.
    m_defaults.setObject(kLastCheckDateKey, QDateTime::currentDateTimeUtc());
    (void)m_defaults.synchronize();

    const auto finish = [&](Outcome outcome, const QString& message, const std::optional<AppcastItem>& item) {
        report(userInitiated, outcome, message, item);
        // A scheduled check replans here. A user check replans only when a schedule was already
        // pending, so a manual check does not start automatic ones.
        if (!userInitiated || m_timer->isActive())
            scheduleNext();
    };
    // A refused redirect or a missed time limit is reported with its own reason, not as the
    // generic abort error.
    if (!m_stopReason.isEmpty()) {
        finish(Outcome::Failed, m_stopReason, std::nullopt);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(Outcome::Failed, tr("The update information could not be fetched: %1").arg(reply->errorString()),
               std::nullopt);
        return;
    }
    // Reading one byte past the limit tells a feed of exactly the limit apart from a larger one.
    const QByteArray feed = reply->read(kMaximumFeedSize + 1);
    if (feed.size() > kMaximumFeedSize) {
        finish(Outcome::Failed, tr("The update information is too large."), std::nullopt);
        return;
    }
    const auto items = parseAppcast(feed);
    if (!items) {
        finish(Outcome::Failed, tr("The update information is damaged: %1").arg(items.error().message),
               std::nullopt);
        return;
    }
    const auto best = bestValidUpdate(items.value(), m_systemVersion);
    // Only a version strictly newer than the running one counts; an equal best item reports up to
    // date.
    if (best && compareVersion(best->version, applicationVersion()) > 0) {
        finish(Outcome::UpdateAvailable, best->version, best);
        return;
    }
    finish(Outcome::UpToDate, applicationVersion(), std::nullopt);
}

void SoftwareUpdater::report(bool userInitiated, Outcome outcome, const QString& message,
                             const std::optional<AppcastItem>& item)
{
    Q_EMIT checkFinished(outcome, message);
    const QString name = applicationName();
    if (outcome == Outcome::UpdateAvailable && item) {
        // A scheduled alert is suppressed in droplet mode, after checkFinished has already been
        // emitted.
        if (!userInitiated && !shouldShowScheduledUpdateAlert())
            return;
        AlertRequest alert;
        alert.messageText = tr("A new version of %1 is available!").arg(name);
        alert.informativeText =
            tr("%1 %2 is now available (you have %3). Your package manager installs it.")
                .arg(name, item->version, applicationVersion());
        // Only an https link gets a release-page button; without one, the alert's buttons are left
        // as they are.
        const bool hasPage = item->link.isValid() && item->link.scheme() == u"https";
        if (hasPage)
            alert.buttons = {tr("Open Release Page"), tr("Later")};
        // When hasPage is true, button 0 is "Open Release Page". The link is opened only when an
        // opener is set.
        if (m_prompter.runAlert(alert) == 0 && hasPage && m_openUrl)
            m_openUrl(item->link);
        return;
    }
    // A scheduled check tells only of a new version.
    if (!userInitiated)
        return;
    AlertRequest alert;
    if (outcome == Outcome::UpToDate) {
        alert.messageText = tr("You're up to date!");
        alert.informativeText = tr("%1 %2 is currently the newest version available.").arg(name, message);
    } else {
        alert.style = AlertRequest::Style::Warning;
        alert.messageText = tr("Update Error!");
        alert.informativeText = message;
    }
    (void)m_prompter.runAlert(alert);
}

void SoftwareUpdater::stashFileListForRelaunch(const QStringList& paths, const QDateTime& now)
{
    // Stored as a QVariantList of strings with a UTC date, then synchronised at once.
    m_defaults.setObject(kStashedFileListKey, QVariantList(paths.cbegin(), paths.cend()));
    m_defaults.setObject(kStashedFileListDateKey, now.toUTC());
    (void)m_defaults.synchronize();
}

QStringList SoftwareUpdater::takeStashedFileList(UserDefaults& defaults, const QDateTime& now)
{
    const QVariant date = defaults.object(kStashedFileListDateKey);
    const std::optional<QVariantList> stashed = defaults.array(kStashedFileListKey);
    // Both keys are removed before any check, so a stash is taken at most once, even when it is
    // stale or malformed.
    defaults.removeObject(kStashedFileListKey);
    defaults.removeObject(kStashedFileListDateKey);
    if (date.typeId() != QMetaType::QDateTime || !stashed)
        return {};
    // Example: stashed at 12:00:00 and read at 12:00:29 gives an age of 29, so the list is kept.
    // Read at 12:00:30, it is dropped, as is a negative age from a clock set back.
    const qint64 age = date.toDateTime().secsTo(now);
    if (age < 0 || age >= kRelaunchStashLifetimeSeconds)
        return {};
    QStringList paths;
    for (const QVariant& path : *stashed) {
        // Entries that are not strings are skipped.
        if (path.typeId() == QMetaType::QString)
            paths.append(path.toString());
    }
    return paths;
}

// Splitting on ".", "_", "a" and "b" exposes major and minor, e.g. "12.1b3" gives 12, 1, 3. These
// first two pieces compare by value, and two-piece versions stop there. Beyond that, a release
// beats a pre-release, two pre-releases compare their whole strings with numericCompare, and two
// releases go to standardCompareVersion.
int SoftwareUpdater::compareVersion(const QString& a, const QString& b)
{
    static const QRegularExpression separators(u"[._ab]"_s);
    const QStringList piecesA = a.split(separators);
    const QStringList piecesB = b.split(separators);
    // A missing piece counts as 0, so a feed version such as "12" compares.
    const auto piece = [](const QStringList& pieces, qsizetype index) {
        return index < pieces.size() ? pieces[index] : u"0"_s;
    };
    for (qsizetype index = 0; index < 2; ++index) {
        if (const int order = numericCompare(piece(piecesA, index), piece(piecesB, index)); order != 0)
            return order;
    }
    // Example: "12.1" against "12.1b2" has equal first pieces, but the second has three, so the
    // pre-release rule below ranks 12.1 newer.
    if (piecesA.size() == 2 && piecesB.size() == 2)
        return 0;
    const bool prereleaseA = hasPrerelease(a);
    const bool prereleaseB = hasPrerelease(b);
    // Two releases of three or more parts (12.1 and 12.1.1) compare part by part, so the order holds
    // both ways round.
    if (!prereleaseA && !prereleaseB)
        return standardCompareVersion(a, b);
    if (!prereleaseA)
        return 1;
    if (!prereleaseB)
        return -1;
    return numericCompare(a, b);
}

VersionPartKind SoftwareUpdater::typeOfCharacter(QChar c)
{
    if (isDigit(c))
        return VersionPartKind::Number;
    if (c == u'.')
        return VersionPartKind::Period;
    return VersionPartKind::Text;
}

QStringList SoftwareUpdater::splitVersionString(const QString& version)
{
    QStringList parts;
    if (version.isEmpty())
        return parts;
    // A new part starts whenever the kind changes and after every period, so each period stands
    // alone. Example: "1.10b2" gives "1", ".", "10", "b", "2", and "1..2" gives "1", ".", ".",
    // "2".
    QString current = version.front();
    VersionPartKind previous = typeOfCharacter(version.front());
    for (qsizetype i = 1; i < version.size(); ++i) {
        const VersionPartKind kind = typeOfCharacter(version[i]);
        if (previous == VersionPartKind::Period || kind != previous) {
            parts.append(current);
            current.clear();
        }
        current += version[i];
        previous = kind;
    }
    parts.append(current);
    return parts;
}

int SoftwareUpdater::standardCompareVersion(const QString& a, const QString& b)
{
    const QStringList partsA = splitVersionString(a);
    const QStringList partsB = splitVersionString(b);
    const qsizetype shared = std::min(partsA.size(), partsB.size());
    for (qsizetype i = 0; i < shared; ++i) {
        // front() is valid because splitVersionString never produces an empty part.
        const VersionPartKind kindA = typeOfCharacter(partsA[i].front());
        const VersionPartKind kindB = typeOfCharacter(partsB[i].front());
        // When kinds differ at the same place, a number beats a period and either one beats text,
        // e.g. "1.0" > "1a".
        if (kindA != kindB) {
            if (kindB == VersionPartKind::Text)
                return 1;
            if (kindA == VersionPartKind::Text)
                return -1;
            return kindA == VersionPartKind::Number ? 1 : -1;
        }
        // Text parts compare by code; periods are equal to each other.
        if (kindA == VersionPartKind::Text) {
            if (const int order = partsA[i].compare(partsB[i]); order != 0)
                return order < 0 ? -1 : 1;
        } else if (kindA == VersionPartKind::Number) {
            if (const int order = compareDigitRuns(partsA[i], partsB[i]); order != 0)
                return order;
        }
    }
    // When one list runs out, an extra text part makes the longer one older, so "1.0" > "1.0b".
    // Any other extra part makes it newer, so "1.0.1" > "1.0".
    if (partsA.size() == partsB.size())
        return 0;
    if (partsA.size() > partsB.size())
        return typeOfCharacter(partsA[shared].front()) == VersionPartKind::Text ? -1 : 1;
    return typeOfCharacter(partsB[shared].front()) == VersionPartKind::Text ? 1 : -1;
}

Result<QList<AppcastItem>> SoftwareUpdater::parseAppcast(const QByteArray& feed)
{
    // Reads the stream once. Elements match by local name, so any namespace prefix on version,
    // minimumSystemVersion, title or link is accepted.
    QXmlStreamReader reader(feed);
    QList<AppcastItem> items;
    bool sawChannel = false;
    std::optional<AppcastItem> item;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringView name = reader.name();
            if (name == u"channel") {
                sawChannel = true;
            } else if (name == u"item") {
                // A new item start replaces an unfinished one.
                item = AppcastItem{};
            } else if (item && name == u"enclosure") {
                // The version may also sit on the enclosure, under any prefix.
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    // Enclosure attributes fill a field only while it is empty; a version or
                    // minimumSystemVersion element read later overwrites either one.
                    if (attribute.name() == u"version" && item->version.isEmpty())
                        item->version = attribute.value().trimmed().toString();
                    else if (attribute.name() == u"minimumSystemVersion" && item->minimumSystemVersion.isEmpty())
                        item->minimumSystemVersion = attribute.value().trimmed().toString();
                }
            } else if (item && name == u"version") {
                item->version = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == u"minimumSystemVersion") {
                item->minimumSystemVersion = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == u"title") {
                item->title = reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
            } else if (item && name == u"link") {
                item->link = QUrl(reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
            }
        } else if (reader.isEndElement() && reader.name() == u"item" && item) {
            // An item without a version cannot be compared: it is left out.
            if (!item->version.isEmpty())
                items.append(*item);
            item.reset();
        }
    }
    // A malformed document fails as a whole, even after some items were read.
    if (reader.hasError())
        return fail(ErrorCode::Other, reader.errorString());
    // Well-formed XML without a channel element is rejected.
    if (!sawChannel)
        return fail(ErrorCode::Other, u"it is no feed of updates"_s);
    return items;
}

bool SoftwareUpdater::hostSupportsItem(const AppcastItem& item, const QString& systemVersion)
{
    // An item with no minimum suits every system.
    if (item.minimumSystemVersion.isEmpty())
        return true;
    // Supported unless the minimum is newer than the system. Example: minimum "24.04" against
    // "24.4.0" splits to equal "24", ".", "4" and then an extra "." on the system side, so the
    // minimum is older and the item qualifies.
    return standardCompareVersion(item.minimumSystemVersion, systemVersion) != 1;
}

std::optional<AppcastItem> SoftwareUpdater::bestValidUpdate(const QList<AppcastItem>& items,
                                                             const QString& systemVersion)
{
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : items) {
        logLine("version %@ minimum %@", item.version, item.minimumSystemVersion);
        if (!hostSupportsItem(item, systemVersion))
            continue;
        // Keeps the newest supported item; of equal versions, the first in the feed stays.
        if (!best || compareVersion(item.version, best->version) > 0)
            best = item;
    }
    return best;
}

SoftwareUpdater::OperatingSystemVersion SoftwareUpdater::operatingSystemVersion()
{
    // The distribution's version ("12" on Debian 12, "24.04" on Ubuntu); missing parts are 0.
    static const QRegularExpression leadingNumbers(u"^(\\d{1,9})(?:\\.(\\d{1,9}))?(?:\\.(\\d{1,9}))?"_s);
    // Takes only the leading dotted numbers, up to nine digits each; a missing group captures
    // nothing, which converts to 0, so "24.04" gives 24, 4, 0.
    const QRegularExpressionMatch match = leadingNumbers.match(QSysInfo::productVersion());
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toLongLong(), match.captured(2).toLongLong(), match.captured(3).toLongLong()};
}

bool SoftwareUpdater::isOperatingSystemAtLeastVersion(qint64 major, qint64 minor, qint64 patch)
{
    const OperatingSystemVersion running = operatingSystemVersion();
    // Compares major, then minor, then patch. Running 24.4.0 is at least 22.10.5 because 24 > 22.
    if (running.major != major)
        return running.major > major;
    if (running.minor != minor)
        return running.minor > minor;
    return running.patch >= patch;
}

QString SoftwareUpdater::systemVersionString()
{
    const OperatingSystemVersion running = operatingSystemVersion();
    // Example: "24.04" becomes "24.4.0". bestValidUpdate compares item minimums against this
    // string.
    return u"%1.%2.%3"_s.arg(running.major).arg(running.minor).arg(running.patch);
}

} // namespace corvantis::app
