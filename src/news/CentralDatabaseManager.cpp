/*
 * Keeps the news database file current from three sources: the copy shipped with the program, the
 * stored copy and a download. loadDatabase seeds the stored copy from the shipped one when the
 * shipped one is newer. refreshIfStale downloads only when the stored copy is old and no fetch was
 * made recently; fetchNow downloads at once and hands the result to the main thread. Both use
 * download, which validates the reply and records the fetch time, and replaceStoredCopy, which
 * writes only a newer edition. Callbacks capture shared_from_this, so a shared_ptr must own the
 * manager.
 */
#include "news/CentralDatabaseManager.h"

#include "news/NewsFolders.h"
#include "news/NewsStateFile.h"
#include "news/SecureDownload.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace corvantis {

namespace {

// A fetch that fails on its way (no network, a host name that does not resolve, a slow line) is routine
// on a machine offline: its lines go to the debug log (QT_LOGGING_RULES="corvantis.news.fetch.debug=true"),
// not to the terminal of every start.
Q_LOGGING_CATEGORY(lcFeedFetch, "corvantis.news.fetch", QtInfoMsg)

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    // An empty path, or a file that cannot be opened, gives no bytes; callers treat this like
    // having no feed.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void writeBytesAtomically(const QString& path, const QByteArray& bytes)
{
    // A failed write leaves the old copy; the next launch tries again.
    if (auto written = writeFileAtomically(path, bytes); !written)
        logLine("{Kelvary} could not save %@: %@", path, written.error().message);
}

std::optional<QUrl> validFeedURL(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

void runOnMainThread(std::function<void()> work)
{
    // A queued call on the application object runs the work later in that object's thread, even
    // when it is posted from that same thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

} // namespace

QString RemoteFetchValidationError::description() const
{
    switch (kind) {
    case Case::badStatus:
        // For example, status 404 gives "remote fetch returned HTTP 404".
        return u"remote fetch returned HTTP " + QString::number(code);
    case Case::invalidURL:
        return QStringLiteral("remote feed URL is invalid");
    case Case::nonHTTPResponse:
        return QStringLiteral("remote fetch returned a non-http response");
    case Case::missingData:
        return QStringLiteral("remote fetch returned no data");
    case Case::decodeFailure:
        return QStringLiteral("failed to decode remote feed");
    }
    return {};
}

CentralDatabaseManager::CentralDatabaseManager(const QString& directoryPath,
                                               const QString& bundleDatabasePath)
    : m_directoryURL(directoryPath.isEmpty() ? defaultNewsFolderPath() : directoryPath)
    , m_databaseURL(m_directoryURL + u"/news-database.json")
    , m_metadataURL(m_directoryURL + u"/news-fetch-metadata.json")
    , m_bundleDatabasePath(bundleDatabasePath.isEmpty() ? resourcePath(QStringLiteral("news-database.json"))
                                                        : bundleDatabasePath)
{
    (void)makeFolder(m_directoryURL);
}

CentralDatabaseManager::~CentralDatabaseManager()
{
    // The last reference may be the one a finished reply's handler holds while that reply is being
    // deleted; deleting the network manager (the reply's parent) here would delete the reply twice.
    if (m_network)
        m_network.release()->deleteLater();
}

QString CentralDatabaseManager::defaultRemoteFeedAddress()
{
    return QStringLiteral("https://www.quorvel.net/News/news-database.json");
}

std::optional<QUrl> CentralDatabaseManager::remoteFeedURL()
{
    // A variable that is set but invalid falls through to the setting rather than failing.
    if (qEnvironmentVariableIsSet("NEWS_REMOTE_FEED_URL")) {
        if (auto url = validFeedURL(qEnvironmentVariable("NEWS_REMOTE_FEED_URL")))
            return url;
    }
    if (const auto setting = UserDefaults::standard().string(QStringLiteral("newsRemoteFeedURL"))) {
        if (auto url = validFeedURL(*setting))
            return url;
    }
    // The built-in address is validated too, so the result is none only when every source is
    // invalid.
    return validFeedURL(defaultRemoteFeedAddress());
}

std::optional<QNetworkRequest> CentralDatabaseManager::makeRequest(double timeoutSeconds)
{
    const auto url = remoteFeedURL();
    if (!url)
        return std::nullopt;
    QNetworkRequest request(*url);
    // Every fetch goes to the network and its response is not cached, so an old cached feed cannot
    // stand in for a fresh one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Seconds become whole milliseconds, so 10.0 gives 10000. This timeout only limits silence
    // between bytes; download enforces the overall limit.
    request.setTransferTimeout(int(timeoutSeconds * 1000));
    if (m_userAgent)
        request.setRawHeader("User-Agent", m_userAgent->toUtf8());
    return request;
}

std::optional<JsonNewsFeed> CentralDatabaseManager::readStoredFeed() const
{
    const auto bytes = readBytes(m_databaseURL);
    return bytes ? decodeNewsFeed(*bytes) : std::nullopt;
}

std::optional<JsonNewsFeed> CentralDatabaseManager::loadDatabase()
{
    const auto bundleBytes = readBytes(m_bundleDatabasePath);
    const auto bundled = bundleBytes ? decodeNewsFeed(*bundleBytes) : std::nullopt;
    const auto stored = readStoredFeed();
    // If the shipped copy is missing or cannot be decoded, the stored copy is used as it is.
    if (!bundled)
        return stored;
    // The shipped copy wins when nothing is stored, or when it has a date and the stored one has
    // none or an earlier one. With equal dates, or a dateless shipped copy, the stored copy stays.
    const bool bundleIsNewer =
        !stored ||
        (bundled->databaseDate && (!stored->databaseDate || *stored->databaseDate < *bundled->databaseDate));
    if (!bundleIsNewer)
        return stored;
    // The shipped bytes are written unchanged over the stored file, so later reads and
    // replaceStoredCopy compare against them.
    writeBytesAtomically(m_databaseURL, *bundleBytes);
    return bundled;
}

bool CentralDatabaseManager::isFeedStale(const JsonNewsFeed& feed) const
{
    // A feed without a date always counts as stale.
    if (!feed.databaseDate)
        return true;
    const auto days = calendarDaysBetween(feed.databaseDate->date, m_now());
    // A feed is stale from 15 calendar days on, or when the day count cannot be computed. For
    // example, a feed dated the 1st is stale when checked on the 16th.
    return !days || *days >= 15;
}

bool CentralDatabaseManager::isFetchDue()
{
    const Result<QJsonValue> record = readJsonStateFile(m_metadataURL);
    // A missing or unreadable metadata file means a fetch is due.
    if (!record.ok())
        return true;
    const QJsonValue text = record.value().toObject().value(QStringLiteral("last_fetch_date"));
    const QDateTime lastFetch = QDateTime::fromString(text.toString(), Qt::ISODate);
    // A missing, non-string or unparseable date also makes a fetch due.
    if (!text.isString() || !lastFetch.isValid())
        return true;
    const auto days = calendarDaysBetween(lastFetch, m_now());
    // A fetch is due once 7 calendar days have passed since the last recorded one.
    return !days || *days >= 7;
}

void CentralDatabaseManager::recordFetch(const QDateTime& date)
{
    // The time is stored as ISO 8601 in UTC so that isFetchDue can parse it back. A failed write
    // is ignored and leaves the older record in place.
    const QString text = date.toUTC().toString(Qt::ISODate);
    (void)writeJsonStateFile(m_metadataURL, QJsonObject{{QStringLiteral("last_fetch_date"), text}});
}

std::variant<ValidatedFeed, RemoteFetchValidationError>
CentralDatabaseManager::validate(const std::optional<QByteArray>& data, std::optional<int> httpStatus)
{
    using Case = RemoteFetchValidationError::Case;
    // The checks run in this order, so a non-HTTP response is reported before its body is looked
    // at. Any status other than 200, including 204 or 304, is refused.
    if (!httpStatus)
        return RemoteFetchValidationError{Case::nonHTTPResponse};
    if (*httpStatus != 200)
        return RemoteFetchValidationError{Case::badStatus, *httpStatus};
    if (!data)
        return RemoteFetchValidationError{Case::missingData};
    auto feed = decodeNewsFeed(*data);
    if (!feed)
        return RemoteFetchValidationError{Case::decodeFailure};
    // The raw bytes are kept alongside the decoded feed, so the stored file is written exactly as
    // it was downloaded.
    return ValidatedFeed{*data, std::move(*feed)};
}

bool CentralDatabaseManager::replaceStoredCopy(const ValidatedFeed& downloaded)
{
    // A download never creates the stored copy, and only a newer edition replaces it.
    const auto stored = readStoredFeed();
    if (!stored || !downloaded.feed.databaseDate)
        return false;
    // A stored copy without a date is replaced by any dated download; a download with a date equal
    // to the stored one is not stored.
    if (stored->databaseDate && !(*stored->databaseDate < *downloaded.feed.databaseDate))
        return false;
    writeBytesAtomically(m_databaseURL, downloaded.data);
    return true;
}

void CentralDatabaseManager::download(std::chrono::milliseconds timeLimit, DownloadHandler handler)
{
    // The limit in milliseconds becomes seconds for the request, so 60000 ms gives 60 s.
    const auto request = makeRequest(double(timeLimit.count()) / 1000);
    if (!request) {
        logLine("{Kelvary} CentralDatabaseManager: %@",
                RemoteFetchValidationError{RemoteFetchValidationError::Case::invalidURL}.description());
        handler(std::nullopt);
        return;
    }
    // The network manager is created on first use and reused for later downloads.
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    // The limit is on the whole download, not only on silence: a server that trickles a byte now and
    // then cannot hold the fetch for minutes. Redirects go to https only.
    auto stop = std::make_shared<DownloadStop>(DownloadStop::none);
    // getSecurely reports through the callback why it stopped the transfer, and the finished
    // handler reads that shared value.
    QNetworkReply* reply =
        getSecurely(*m_network, *request, timeLimit, [stop](DownloadStop why) { *stop = why; });
    auto tooLarge = std::make_shared<bool>(false);
    // Bytes are counted as they arrive, so an oversized body is aborted early even when the server
    // sends no size. The flag makes the abort run only once and tells the finished handler why the
    // download stopped.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, tooLarge](qint64 received, qint64) {
                         if (received > kMaximumFeedSize && !*tooLarge) {
                             *tooLarge = true;
                             reply->abort();
                         }
                     });
    // The reply holds this manager until the download has been handled.
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [self = shared_from_this(), reply, tooLarge, stop, handler = std::move(handler)] {
            // deleteLater is used rather than delete because the reply is still emitting finished.
            reply->deleteLater();
            if (*stop == DownloadStop::refusedRedirect) {
                logLine("{Kelvary} CentralDatabaseManager: fetch failed: %@",
                        QStringLiteral("redirected to an address that is not https"));
                handler(std::nullopt);
                return;
            }
            // Any other reason set by getSecurely is logged as running over the time limit, at
            // debug level only.
            if (*stop != DownloadStop::none) {
                traceLine(lcFeedFetch(), "{Kelvary} CentralDatabaseManager: fetch failed: %@",
                          QStringLiteral("the download took too long"));
                handler(std::nullopt);
                return;
            }
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // An aborted oversized download is logged as a decode failure.
            if (*tooLarge) {
                logLine("{Kelvary} CentralDatabaseManager: %@",
                        RemoteFetchValidationError{RemoteFetchValidationError::Case::decodeFailure}
                            .description());
                handler(std::nullopt);
                return;
            }
            // An HTTP status, even an error status, is a response to validate; anything else failed in
            // transport.
            if (!status.isValid() && reply->error() != QNetworkReply::NoError) {
                traceLine(lcFeedFetch(), "{Kelvary} CentralDatabaseManager: fetch failed: %@",
                          reply->errorString());
                handler(std::nullopt);
                return;
            }
            auto validated =
                validate(reply->readAll(), status.isValid() ? std::optional(status.toInt()) : std::nullopt);
            if (auto* error = std::get_if<RemoteFetchValidationError>(&validated)) {
                logLine("{Kelvary} CentralDatabaseManager: %@", error->description());
                handler(std::nullopt);
                return;
            }
            // The fetch time is recorded only for a validated feed. A failed fetch therefore
            // leaves the next isFetchDue check unchanged, while a feed that turns out not to be
            // newer still counts as fetched.
            self->recordFetch(self->m_now());
            handler(std::move(std::get<ValidatedFeed>(validated)));
        });
}

void CentralDatabaseManager::refreshIfStale(std::function<void()> finished)
{
    const auto stored = readStoredFeed();
    // No stored copy means nothing to refresh, because loadDatabase creates that copy. A fresh
    // copy, or a fetch within 7 days, also means no download. In all these cases finished runs
    // synchronously.
    if (!stored || !isFeedStale(*stored) || !isFetchDue()) {
        if (finished)
            finished();
        return;
    }
    download(m_backgroundTimeLimit, [self = shared_from_this(), finished = std::move(finished)](
                                        std::optional<ValidatedFeed> downloaded) {
        // A download that is older than the stored copy, or dated the same, is dropped without
        // logging.
        if (downloaded && self->replaceStoredCopy(*downloaded)) {
            logLine("{Kelvary} CentralDatabaseManager: updated central from remote (date: %@)",
                    downloaded->feed.databaseDate->description());
        }
        if (finished)
            finished();
    });
}

void CentralDatabaseManager::fetchNow(std::function<void(std::optional<JsonNewsFeed>)> completion)
{
    // The request is built here only to check the address; download builds its own.
    if (!makeRequest(double(m_fetchNowTimeLimit.count()) / 1000)) {
        logLine("{Kelvary} CentralDatabaseManager: %@",
                RemoteFetchValidationError{RemoteFetchValidationError::Case::invalidURL}.description());
        // With no usable address, the completion still receives a feed from loadDatabase,
        // delivered on the main thread like the success path.
        runOnMainThread([completion = std::move(completion), feed = loadDatabase()] { completion(feed); });
        return;
    }
    download(m_fetchNowTimeLimit, [self = shared_from_this(), completion = std::move(completion)](
                                      std::optional<ValidatedFeed> downloaded) {
        std::optional<JsonNewsFeed> feed;
        if (downloaded) {
            // The completion gets whatever is stored after the attempt, not the download itself,
            // so a download that is not newer yields the existing stored feed. A failed download
            // yields none rather than the stored feed.
            self->replaceStoredCopy(*downloaded);
            feed = self->readStoredFeed();
        }
        runOnMainThread([completion, feed = std::move(feed)] { completion(feed); });
    });
}

} // namespace corvantis
