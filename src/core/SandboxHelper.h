#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace corvantis {

// Folder grants and the program's own folders. Linux runs the program without a sandbox: a "bookmark"
// is the folder's path in UTF-8, it resolves while the folder exists, and access to it always starts.
class SandboxHelper {
public:
    // The application-support folder ($XDG_DATA_HOME/Corvantis 12), created when missing.
    [[nodiscard]] static QString getApplicationSupportFolderPath();
    [[nodiscard]] static QString pathToUsersActualHomeDirectoryRatherThanItsContainer();
    [[nodiscard]] static bool isSandboxOn() { return false; }

    // Bookmark data for an existing item given by its absolute path; none otherwise.
    [[nodiscard]] static std::optional<QByteArray> getApplicationSecurityScopedBookmark(const QString& path);
    // The path the data name; none for none, for data that are no absolute UTF-8 path, and for a
    // stale bookmark (its item no longer exists).
    [[nodiscard]] static std::optional<QString>
    resolveSecurityScopedBookmark(const std::optional<QByteArray>& data);
    // True for any resolved path, false for none.
    [[nodiscard]] static bool startUsingSecurityScopedBookmark(const std::optional<QString>& resolvedPath);
    [[nodiscard]] static bool stopUsingSecurityScopedBookmark(const std::optional<QString>& resolvedPath);

    // Keeps bookmark data in the standard user defaults; none stores nothing.
    static void archiveSecurityBookmark(const std::optional<QByteArray>& data, const QString& key);
    [[nodiscard]] static QVariant unarchiveSecurityBookmarkFromUserDefaultsKey(const QString& key);

    // The access check of the effective user: `mode` holds the bits read 4, write 2, execute 1, or is
    // 0 for existence. A hint for messages only: the answer can change before the item is used.
    [[nodiscard]] static bool isPathAccessible(const QString& path, int mode);

    // Offers nothing on Linux: an application started from a read-only image keeps running from it.
    // Writes the launch path and the end of the check to the log.
    static void dealWithLaunchFromDiskImage();
};

} // namespace corvantis
