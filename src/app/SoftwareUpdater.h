#pragma once

#include "platform/Result.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace corvantis {
class Prompter;
class UserDefaults;
} // namespace corvantis

namespace corvantis::app {

// One update of the appcast feed.
struct AppcastItem {
    QString title;
    QString version;
    QString minimumSystemVersion;
    QUrl link; // the release page
};

// The kinds of version parts.
enum class VersionPartKind { Number = 0, Text = 1, Period = 2 };

// Tells of newer versions. The appcast (an RSS feed of versions with their minimum system versions)
// is fetched over HTTPS from the address in the user default "updateFeedURL"; a newer version is
// reported with a link to its page. The package manager installs updates, so nothing is downloaded
// or run here. The owner also keeps the file list across a relaunch.
class SoftwareUpdater : public QObject {
    Q_OBJECT
public:
    static const QString kFeedUrlKey;                // "updateFeedURL"
    static const QString kCheckIntervalKey;          // "updateCheckInterval", seconds
    static const QString kAutomaticChecksKey;        // "automaticallyCheckForUpdates"
    static const QString kLastCheckDateKey;          // "lastUpdateCheckDate"
    static const QString kStashedFileListKey;        // "stashedFileListForRelaunch"
    static const QString kStashedFileListDateKey;    // "stashedFileListForRelaunchDate"
    static constexpr double kDefaultCheckInterval = 86400.0;
    // A feed larger than this is no feed of ours.
    static constexpr qint64 kMaximumFeedSize = 4 * 1024 * 1024;
    // A check that has not ended by then is given up, however slowly its feed still arrives.
    static constexpr std::chrono::milliseconds kCheckTimeLimit{60000};

    enum class Outcome { UpToDate, UpdateAvailable, Failed };

    // Registers the defaults of the update check.
    static void registerDefaults(UserDefaults& defaults);

    SoftwareUpdater(UserDefaults& defaults, Prompter& prompter, QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    // Whether the application runs as a droplet (no alert after a scheduled check then), and how a
    // release page is opened.
    void setDropletModeQuery(std::function<bool()> isInDropletMode) { m_isInDropletMode = std::move(isInDropletMode); }
    void setUrlOpener(std::function<void(const QUrl&)> openUrl) { m_openUrl = std::move(openUrl); }
    // What the running system's version counts as (tests); by default the operating system's.
    void setSystemVersionString(const QString& version) { m_systemVersion = version; }
    // How long a whole check may take (tests shorten it).
    void setCheckTimeLimit(std::chrono::milliseconds limit) { m_checkTimeLimit = limit; }
    [[nodiscard]] bool isCheckRunning() const { return m_running != nullptr; }

    // "Check for Updates...": fetches the feed and tells the outcome, whatever it is; while a check
    // runs, says so and tells that check's outcome when it ends.
    void checkForUpdates();
    // The interval of the scheduled checks, in seconds; kept in the user defaults.
    void setUpdateCheckInterval(double seconds);
    [[nodiscard]] double updateCheckInterval() const;
    // Starts the scheduled checks: the next one falls due one interval after the last.
    void startScheduledChecks();
    [[nodiscard]] bool isCheckScheduled() const;
    [[nodiscard]] QDateTime nextScheduledCheck() const;

    // Answers to the update road.
    [[nodiscard]] bool shouldShowScheduledUpdateAlert() const;
    // Keeps the file list for the relaunch after an update.
    void stashFileListForRelaunch(const QStringList& paths, const QDateTime& now = QDateTime::currentDateTimeUtc());
    // The file list stashed less than 30 seconds before `now`; both entries are removed in any case.
    [[nodiscard]] static QStringList takeStashedFileList(UserDefaults& defaults,
                                                         const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The comparator of the feed's versions: made for major.minor with an optional "a" or "b" and a
    // number; a release is newer than its alphas and betas. -1 when `a` is older, 0, 1 when newer.
    [[nodiscard]] static int compareVersion(const QString& a, const QString& b);
    // The comparator of system versions, part by part.
    [[nodiscard]] static int standardCompareVersion(const QString& a, const QString& b);
    [[nodiscard]] static VersionPartKind typeOfCharacter(QChar c);
    [[nodiscard]] static QStringList splitVersionString(const QString& version);

    [[nodiscard]] static Result<QList<AppcastItem>> parseAppcast(const QByteArray& feed);
    [[nodiscard]] static bool hostSupportsItem(const AppcastItem& item, const QString& systemVersion);
    // The newest item the system supports; ties keep the earlier item.
    [[nodiscard]] static std::optional<AppcastItem> bestValidUpdate(const QList<AppcastItem>& items,
                                                                    const QString& systemVersion);

    struct OperatingSystemVersion {
        qint64 major = 0;
        qint64 minor = 0;
        qint64 patch = 0;
    };
    // From the system's product version; all 0 when it cannot be read.
    [[nodiscard]] static OperatingSystemVersion operatingSystemVersion();
    [[nodiscard]] static bool isOperatingSystemAtLeastVersion(qint64 major, qint64 minor, qint64 patch);
    [[nodiscard]] static QString systemVersionString();

Q_SIGNALS:
    // After every check; `item` is the newer version when there is one.
    void checkFinished(corvantis::app::SoftwareUpdater::Outcome outcome, const QString& message);

private:
    void startCheck(bool userInitiated);
    void finishCheck(QNetworkReply* reply);
    void report(bool userInitiated, Outcome outcome, const QString& message, const std::optional<AppcastItem>& item);
    void scheduleNext();

    UserDefaults& m_defaults;
    Prompter& m_prompter;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_timer = nullptr;
    QNetworkReply* m_running = nullptr;
    bool m_runningUserInitiated = false;
    QString m_stopReason; // why the running check was ended early
    std::chrono::milliseconds m_checkTimeLimit = kCheckTimeLimit;
    std::function<bool()> m_isInDropletMode;
    std::function<void(const QUrl&)> m_openUrl;
    QString m_systemVersion;
};

} // namespace corvantis::app
