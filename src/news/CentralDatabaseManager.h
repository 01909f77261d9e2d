#pragma once

#include "news/JsonNewsFeed.h"
#include "news/NewsCalendar.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace corvantis {

// Why a download of the feed was rejected.
struct RemoteFetchValidationError {
    enum class Case { badStatus, invalidURL, nonHTTPResponse, missingData, decodeFailure };
    Case kind = Case::invalidURL;
    qint64 code = 0; // the HTTP status of badStatus

    [[nodiscard]] QString description() const;
    friend bool operator==(const RemoteFetchValidationError&, const RemoteFetchValidationError&) = default;
};

// A validated download: its bytes, stored unchanged, and their feed.
struct ValidatedFeed {
    QByteArray data;
    JsonNewsFeed feed;
};

// The local copy of the news database in the shared news folder: seeded from the copy shipped with the
// program, refreshed from the feed address when stale, fetched at once on request.
class CentralDatabaseManager : public std::enable_shared_from_this<CentralDatabaseManager> {
public:
    // Downloads larger than this are refused; a news feed is a few kilobytes.
    static constexpr qint64 kMaximumFeedSize = 8 * 1024 * 1024;

    // Without a folder, the shared news folder; without a bundle path, the shipped copy.
    explicit CentralDatabaseManager(const QString& directoryPath = {},
                                    const QString& bundleDatabasePath = {});
    virtual ~CentralDatabaseManager();

    [[nodiscard]] std::optional<QString> userAgent() const { return m_userAgent; }
    void setUserAgent(std::optional<QString> userAgent) { m_userAgent = std::move(userAgent); }
    [[nodiscard]] QString directoryURL() const { return m_directoryURL; }
    [[nodiscard]] QString databaseURL() const { return m_databaseURL; }
    [[nodiscard]] QString metadataURL() const { return m_metadataURL; }
    // Tests move the clock.
    void setNowSource(NowSource now) { m_now = std::move(now); }
    // How long a fetch may take in all, however steadily the data keeps trickling in: one the user asked
    // for, and one in the background. Tests shorten them.
    static constexpr std::chrono::milliseconds kFetchNowTimeLimit{10000};
    static constexpr std::chrono::milliseconds kBackgroundTimeLimit{60000};
    void setTimeLimits(std::chrono::milliseconds fetchNow, std::chrono::milliseconds background)
    {
        m_fetchNowTimeLimit = fetchNow;
        m_backgroundTimeLimit = background;
    }

    // The database to use now, from the shipped copy or the stored one.
    [[nodiscard]] virtual std::optional<JsonNewsFeed> loadDatabase();
    // Downloads in the background when the stored copy is stale and a fetch is due. `finished`, when
    // given, runs once the download (if any) has been handled.
    virtual void refreshIfStale(std::function<void()> finished = {});
    // Downloads at once; the completion runs on the main thread with the stored feed afterwards.
    virtual void fetchNow(std::function<void(std::optional<JsonNewsFeed>)> completion);
    [[nodiscard]] virtual bool isFetchDue();
    virtual void recordFetch(const QDateTime& date);
    [[nodiscard]] virtual std::optional<QNetworkRequest> makeRequest(double timeoutSeconds);

    // The feed address: NEWS_REMOTE_FEED_URL when valid, else the user default "newsRemoteFeedURL"
    // when valid, else the built-in address.
    [[nodiscard]] static std::optional<QUrl> remoteFeedURL();
    [[nodiscard]] static QString defaultRemoteFeedAddress();
    [[nodiscard]] bool isFeedStale(const JsonNewsFeed& feed) const;
    // `httpStatus` is none for a response that is not HTTP, `data` none without a body.
    [[nodiscard]] static std::variant<ValidatedFeed, RemoteFetchValidationError>
    validate(const std::optional<QByteArray>& data, std::optional<int> httpStatus);

private:
    using DownloadHandler = std::function<void(std::optional<ValidatedFeed>)>;
    void download(std::chrono::milliseconds timeLimit, DownloadHandler handler);
    [[nodiscard]] std::optional<JsonNewsFeed> readStoredFeed() const;
    // Writes a downloaded feed over the stored copy when it is newer; true when it did.
    bool replaceStoredCopy(const ValidatedFeed& downloaded);

    std::optional<QString> m_userAgent;
    QString m_directoryURL;
    QString m_databaseURL;
    QString m_metadataURL;
    QString m_bundleDatabasePath;
    NowSource m_now = systemNow;
    std::chrono::milliseconds m_fetchNowTimeLimit = kFetchNowTimeLimit;
    std::chrono::milliseconds m_backgroundTimeLimit = kBackgroundTimeLimit;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace corvantis
