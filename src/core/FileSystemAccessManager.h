#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

class UserDefaults;

// The part of the application shell that asks the user for a folder grant. The default declines
// without asking; the shell installs one that shows its panel.
class FileSystemAccessHost {
public:
    virtual ~FileSystemAccessHost() = default;
    // Runs on the main thread while the caller waits. A host that lets the user choose folders calls
    // `storeAccessToPath` for each and then `obtainAccessToPath` for `path` again.
    virtual void presentBookmarkingRequestDialogForPath(const QString& path);
};

// Keeps the folders the user granted, stored as bookmarks in the user default
// "permamentAccessDataByPath" (path -> bookmark data). A grant on a folder covers everything below
// it; look-ups walk from the root down, so a grant nearer the root wins. Safe from any thread.
class FileSystemAccessManager {
public:
    // Reads the stored grants from `defaults`.
    explicit FileSystemAccessManager(UserDefaults& defaults);

    // The shared manager on the standard user defaults, made at the first call.
    [[nodiscard]] static FileSystemAccessManager& sharedInstance();

    // Not owned; nullptr restores the declining default.
    void setHost(FileSystemAccessHost* host);

    // Starts access through a stored grant, or asks the host when none covers the path.
    void obtainAccessToPath(const QString& path);
    // Records a grant; the path must not be empty.
    void storeAccessToPath(const QString& path);
    void revokeAllSecurityBookmarks();
    [[nodiscard]] bool wasAccessAlreadyObtainedForPath(const QString& path) const;
    // The resolved grant of the first prefix of the path that has a usable one.
    [[nodiscard]] std::optional<QString> getAppropirateSecurityURLBookmarkForPath(const QString& path);
    void writeBookmarkToPreferencesFileForData(const QByteArray& data, const QString& path);
    void loadBookmarkData();
    void internalAddAccessToPath(const QString& path, const QByteArray& bookmark);

    // "/", then each further component appended: /a/b gives "/", "/a", "/a/b".
    [[nodiscard]] static QStringList prefixWalk(const QString& path);

private:
    [[nodiscard]] std::optional<QString> bookmarkForPathLocked(const QString& path);
    void addAccessLocked(const QString& path, const QByteArray& bookmark);
    [[nodiscard]] bool obtainedLocked(const QString& path) const;

    UserDefaults& m_defaults;
    FileSystemAccessHost* m_host = nullptr;
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_dataByPath;
    QHash<QString, QString> m_bookmarksByPath;
    QHash<QString, bool> m_accessObtainedByPath;
};

} // namespace corvantis
