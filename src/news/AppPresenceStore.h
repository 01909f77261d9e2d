#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

class UserDefaults;

// Which of the maker's applications are present on this computer.
class AppPresenceStore {
public:
    virtual ~AppPresenceStore() = default;

    // Records now as the identifier's last-seen date and persists it.
    virtual void recordPresence(const QString& bundleID) = 0;
    [[nodiscard]] virtual QSet<QString> presentBundleIDs() = 0;
    [[nodiscard]] virtual std::optional<QDateTime> lastSeenDate(const QString& bundleID) = 0;
};

// Finds the maker's installed applications: desktop entries named "<bundle id>.desktop" at the top of
// the applications folders, and configuration folders named after a bundle identifier.
class ApplicationScanner {
public:
    // The system's applications folders ($XDG_DATA_DIRS), then the user's ($XDG_DATA_HOME).
    [[nodiscard]] static QStringList defaultApplicationFolders();
    [[nodiscard]] static QSet<QString> installedBundleIdentifiers(const QSet<QString>& candidates);
    [[nodiscard]] static QSet<QString> installedBundleIdentifiers(const QSet<QString>& candidates,
                                                                  const QStringList& applicationFolders,
                                                                  const QString& configFolder);
};

using ApplicationScannerFunction = std::function<QSet<QString>()>;
// Scans for every identifier of the product catalogue.
[[nodiscard]] ApplicationScannerFunction defaultApplicationScanner();

// The direct-sale store: a presence log in "presence.json" of the shared news folder, plus a scan of
// installed applications and preference files.
class FilePresenceStore : public AppPresenceStore, public std::enable_shared_from_this<FilePresenceStore> {
public:
    // Empty paths mean the shared news folder and the user's configuration folder.
    FilePresenceStore(const QString& folderPath, const QString& preferencesFolderPath,
                      ApplicationScannerFunction applicationScanner);

    [[nodiscard]] QString fileURL() const { return m_fileURL; }
    [[nodiscard]] QString preferencesDirectoryURL() const { return m_preferencesDirectoryURL; }

    void recordPresence(const QString& bundleID) override;
    QSet<QString> presentBundleIDs() override;
    std::optional<QDateTime> lastSeenDate(const QString& bundleID) override;

    // Runs the scan now, on the calling thread.
    void performDirectPresenceScan();
    // Runs the scan on a background thread; a store gone by then is not scanned. Only for stores
    // owned by a shared pointer.
    void scheduleDirectPresenceScan();

private:
    QString m_fileURL;
    QString m_preferencesDirectoryURL;
    ApplicationScannerFunction m_applicationScanner;
    QHash<QString, QDateTime> m_presenceLog;
    QMutex m_resultsMutex;
    std::optional<QSet<QString>> m_directSignalResults;
};

// The store edition's store: "news.lastSeen.<bundle id>" keys in the group's defaults suite.
class UserDefaultsPresenceStore : public AppPresenceStore {
public:
    [[nodiscard]] static std::unique_ptr<UserDefaultsPresenceStore> create(const QString& suiteName);
    explicit UserDefaultsPresenceStore(std::shared_ptr<UserDefaults> defaults);

    void recordPresence(const QString& bundleID) override;
    QSet<QString> presentBundleIDs() override;
    std::optional<QDateTime> lastSeenDate(const QString& bundleID) override;

private:
    std::shared_ptr<UserDefaults> m_defaults;
};

} // namespace corvantis
