#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

struct statx;

namespace corvantis {

// Answers the questions the engine and the actions ask about items on disk. Linux has no resource
// forks, Finder flags, type and creator codes or package flags, so those give their neutral answers:
// sizes are the data sizes alone, an item is invisible when its name begins with ".", a package is a
// folder whose name ends in one of the package extensions, and codes are none.
// All operations are safe from any thread; the shared instance is never changed after creation.
class CVTSFileManager {
public:
    // `now` is the moment that date actions take as the current date and time.
    explicit CVTSFileManager(QDateTime now);

    // The shared instance, made at the first call; its `now` is the time of that call.
    [[nodiscard]] static CVTSFileManager& instance();

    [[nodiscard]] QDateTime now() const { return m_nowDate; }

    // The item's own attributes (a final symbolic link is not followed), or none when they cannot
    // be read. Keys: "NSFileType" ("NSFileTypeRegular", "NSFileTypeDirectory",
    // "NSFileTypeSymbolicLink", "NSFileTypeUnknown"), "NSFileSize" (qint64), "NSFileModificationDate",
    // "NSFileCreationDate" (only where the file system records it), "NSFilePosixPermissions",
    // "NSFileOwnerAccountID", "NSFileGroupOwnerAccountID", "NSFileReferenceCount",
    // "NSFileSystemNumber", "NSFileSystemFileNumber", "NSFileImmutable", "NSFileExtensionHidden".
    [[nodiscard]] std::optional<QVariantMap> attributesFor(const QString& path) const;

    [[nodiscard]] std::optional<QDateTime> fileModificationDate(const QString& path) const;
    // None where the file system records no creation (birth) time.
    [[nodiscard]] std::optional<QDateTime> fileCreationDate(const QString& path) const;
    // The creation date in local time; a missing one reads as 2001-01-01 00:00:00 UTC.
    [[nodiscard]] QDateTime fileCreationCalendarDate(const QString& path) const;
    // The dates as "%e %b %Y %H:%M:%S" texts in local time (" 7 Mar 2021 14:05:09"), or none.
    [[nodiscard]] std::optional<QString> creationDateFor(const QString& path) const;
    [[nodiscard]] std::optional<QString> modificationDateFor(const QString& path) const;
    [[nodiscard]] QString formatPreviewDate(const QDateTime& date) const;

    // The item's size in bytes (0 when it cannot be read).
    [[nodiscard]] qint64 fileLength(const QString& path) const;

    // "Locked" when the item carries the immutable attribute, else "Not Locked".
    [[nodiscard]] QString lockedFor(const QString& path) const;
    // Always "Shown": Linux keeps no extension-hidden flag.
    [[nodiscard]] QString extensionVisibleFor(const QString& path) const;
    // Set or clear the immutable attribute; false when the system refuses (it needs privileges).
    [[nodiscard]] bool lockFile(const QString& path) const;
    [[nodiscard]] bool unlockFile(const QString& path) const;
    // Always none.
    [[nodiscard]] std::optional<QString> getCreatorCode(const QString& path) const;
    [[nodiscard]] std::optional<QString> getTypeCode(const QString& path) const;

    // True unless the item exists as a directory (a link to a directory counts as one); an item that
    // does not exist counts as a file.
    [[nodiscard]] bool isFile(const QString& path) const;
    // A directory that is not a package.
    [[nodiscard]] bool isFolder(const QString& path) const;
    // A directory whose name marks it as a package; also true when the path does not exist. An item
    // that cannot be examined for another reason is logged and counts as no package.
    [[nodiscard]] bool isBundle(const QString& path) const;
    // The item exists and its name begins with ".".
    [[nodiscard]] bool isInvisible(const QString& path) const;
    // The path ends, in any case, in ".app", ".bundle", ".plugin", ".kext", ".rtfd" or ".band".
    [[nodiscard]] bool folderIsLikelyToBeABundle(const QString& path) const;

    // Sizes in bytes. Without `recurse` (or for anything but a directory) the size of the item itself,
    // 0 for a directory; with it the sum over everything below the directory, hidden items included,
    // without following links to directories.
    [[nodiscard]] quint64 sizeForPath(const QString& path, bool recurse) const;
    [[nodiscard]] quint64 physicalSizeForPath(const QString& path, bool recurse) const;
    // `fileModificationDate`, `fileCreationDate` and `sizeForPath` together, from one look at the item
    // unless it is a link or a folder whose contents are summed: for sorting many items.
    struct DatesAndSize {
        std::optional<QDateTime> modificationDate;
        std::optional<QDateTime> creationDate;
        quint64 size = 0;
    };
    [[nodiscard]] DatesAndSize datesAndSizeForPath(const QString& path, bool recurse) const;
    // statx(2) through the test seam below.
    static int statxAt(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer);
    // One item's data size (a final link is followed); 0 for a directory or an unreadable item.
    [[nodiscard]] quint64 internalLogicalSizeForPath(const QString& path) const;
    // One item's allocated size.
    [[nodiscard]] quint64 internalPhysicalSizeForPath(const QString& path) const;

    // Plain integers without grouping. A number is rounded to the nearest integer (halves to even).
    [[nodiscard]] QString convertNumberToString(std::optional<double> number) const;
    // The number a text holds (white space around it allowed), or none.
    [[nodiscard]] std::optional<double> convertStringToNumber(const QString& text) const;
    // For a six-character text such as "'TEXT'", its characters 2 to 5; none otherwise.
    [[nodiscard]] std::optional<QString> extractCodeString(const QString& text) const;
    // Reads "3 of 12" or "3/12" into firstTag = "3", secondTag = "12"; a single number into firstTag
    // only. A part that is no number is stored as "".
    void extractNOfMValuesFrom(const QString& text, const QString& firstTag, const QString& secondTag,
                               QVariantMap& addTo) const;

    // Only logged: Linux desktops have no Services menu to refresh.
    void updateServicesMenu() const;

    // Test seam: replaces the statx(2) call behind every date, size and attribute query, so tests can
    // make creation times present or absent. nullptr restores the system call.
    using StatxCall = int (*)(int dirfd, const char* path, int flags, unsigned int mask,
                              struct ::statx* buffer);
    static void setStatxCallForTesting(StatxCall call);

private:
    QDateTime m_nowDate;
};

} // namespace corvantis

Q_DECLARE_METATYPE(corvantis::CVTSFileManager*)
