/*
 * Answers file questions for the rest of the program from statx: attribute maps, dates, sizes,
 * type checks and the immutable flag. Every stat goes through callStatx, so a test can swap the
 * system call for the whole process through setStatxCallForTesting. Single sizes and dates read
 * one statx with only the fields they need; recursive sizes walk folders with an explicit stack in
 * sizeBelow. Dates come back in UTC and formatPreviewDate turns them into local text. A set of
 * string helpers converts numbers and splits counts written as "n of m" or "n/m".
 */
#include "core/CVTSFileManager.h"

#include "core/DebugLog.h"
#include "toolkit/commons/Clock.h"
#include "toolkit/commons/StringHelpers.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Process-wide replacement for ::statx, kept atomic so it can be swapped while other threads are
// stating files; a null value means the real call.
std::atomic<CVTSFileManager::StatxCall> g_statxCall{nullptr};

int callStatx(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer)
{
    if (CVTSFileManager::StatxCall call = g_statxCall.load())
        return call(dirfd, path, flags, mask, buffer);
    return ::statx(dirfd, path, flags, mask, buffer);
}

// A final symbolic link is followed unless `followLink` is false.
std::optional<struct ::statx> statPath(const QString& path, bool followLink, unsigned int mask)
{
    // An empty path fails here, before any system call.
    if (path.isEmpty())
        return std::nullopt;
    struct ::statx buffer {};
    const QByteArray encoded = QFile::encodeName(path);
    if (callStatx(AT_FDCWD, encoded.constData(), followLink ? 0 : AT_SYMLINK_NOFOLLOW, mask, &buffer) != 0)
        return std::nullopt;
    return buffer;
}

QDateTime dateFrom(const struct ::statx_timestamp& stamp)
{
    // Whole seconds become milliseconds and the nanoseconds are cut to whole milliseconds,
    // dropping the rest; for example 5 s and 1,999,999 ns give 5001 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(stamp.tv_sec) * 1000 + stamp.tv_nsec / 1000000,
                                          QTimeZone::utc());
}

std::optional<QDateTime> birthDate(const struct ::statx& info)
{
    // The file system may not report a birth time; the mask bit says whether stx_btime holds a
    // real value, so without it there is no creation date.
    if (!(info.stx_mask & STATX_BTIME))
        return std::nullopt;
    return dateFrom(info.stx_btime);
}

bool isDirectory(const struct ::statx& info)
{
    return S_ISDIR(info.stx_mode);
}

bool isImmutable(const struct ::statx& info)
{
    // Both the attribute mask and the attribute must have the bit: the mask says the file system
    // reports the flag at all, the attribute says it is set.
    return (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) && (info.stx_attributes & STATX_ATTR_IMMUTABLE);
}

quint64 logicalSize(const struct ::statx& info)
{
    return isDirectory(info) ? 0 : quint64(info.stx_size);
}
quint64 physicalSize(const struct ::statx& info)
{
    // stx_blocks counts 512-byte units whatever the file system's block size, so this is the space
    // actually allocated; folders count as 0 here, as in logicalSize.
    return isDirectory(info) ? 0 : quint64(info.stx_blocks) * 512;
}

QString fileType(mode_t mode)
{
    if (S_ISREG(mode))
        return u"NSFileTypeRegular"_s;
    if (S_ISDIR(mode))
        return u"NSFileTypeDirectory"_s;
    if (S_ISLNK(mode))
        return u"NSFileTypeSymbolicLink"_s;
    return u"NSFileTypeUnknown"_s;
}

// Adds up the one-item sizes of everything below `root`. Links are measured by their targets, as a
// single item is, but never descended into, so a link cannot make the walk loop.
quint64 sizeBelow(const QString& root, quint64 (*measure)(const struct ::statx&))
{
    // Asks only for type, size and blocks, the fields the walk and both measures read.
    constexpr unsigned int kMask = STATX_TYPE | STATX_SIZE | STATX_BLOCKS;
    quint64 total = 0;
    // An explicit stack of byte-encoded folder paths replaces recursion, so deep trees cannot
    // overflow the call stack.
    std::vector<QByteArray> pending{QFile::encodeName(root)};
    while (!pending.empty()) {
        const QByteArray folder = std::move(pending.back());
        pending.pop_back();
        DIR* directory = ::opendir(folder.constData());
        // A folder that cannot be opened is skipped silently and adds nothing to the total.
        if (!directory)
            continue;
        // Entries are stated relative to this folder's descriptor, so each name needs no full
        // path.
        const int folderFd = ::dirfd(directory);
        while (const struct dirent* entry = ::readdir(directory)) {
            const char* name = entry->d_name;
            if ((name[0] == '.' && name[1] == '\0') || (name[0] == '.' && name[1] == '.' && name[2] == '\0'))
                continue;
            struct ::statx info {};
            // Stated without following links first, so a link to a folder is never pushed onto the
            // stack.
            if (callStatx(folderFd, name, AT_SYMLINK_NOFOLLOW, kMask, &info) != 0)
                continue;
            if (S_ISDIR(info.stx_mode)) {
                pending.push_back(folder + '/' + name);
            } else if (S_ISLNK(info.stx_mode)) {
                // A second stat that follows the link measures its target; a broken link adds
                // nothing, and a link to a folder adds 0 because both measures give 0 for folders.
                if (callStatx(folderFd, name, 0, kMask, &info) == 0)
                    total += measure(info);
            } else {
                total += measure(info);
            }
        }
        ::closedir(directory);
    }
    return total;
}

// Changes the immutable attribute of a regular file or folder; other kinds are never opened, since
// opening a device can have effects of its own.
bool setImmutable(const QString& path, bool immutable)
{
    // Stated without following a final link, so a link itself is never altered and is turned away
    // by the type test.
    const std::optional<struct ::statx> info = statPath(path, false, STATX_TYPE);
    if (!info || !(S_ISREG(info->stx_mode) || S_ISDIR(info->stx_mode)))
        return false;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = false;
    // Reads the current flags and changes only the immutable bit, so other inode flags stay as
    // they were; it fails if either ioctl is refused.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace

CVTSFileManager::CVTSFileManager(QDateTime now)
    : m_nowDate(std::move(now))
{
}

CVTSFileManager& CVTSFileManager::instance()
{
    // Built once, on first use, with the time of that first call as its fixed "now".
    static CVTSFileManager shared(Clock::nowAsDate());
    return shared;
}

void CVTSFileManager::setStatxCallForTesting(StatxCall call)
{
    g_statxCall.store(call);
}

std::optional<QVariantMap> CVTSFileManager::attributesFor(const QString& path) const
{
    // The attributes describe the entry itself: a final link is not followed.
    const std::optional<struct ::statx> info = statPath(path, false, STATX_BASIC_STATS | STATX_BTIME);
    if (!info)
        return std::nullopt;
    QVariantMap attributes{
        {u"NSFileType"_s, fileType(info->stx_mode)},
        {u"NSFileSize"_s, qint64(info->stx_size)},
        {u"NSFileModificationDate"_s, dateFrom(info->stx_mtime)},
        {u"NSFilePosixPermissions"_s, qint64(info->stx_mode & 07777)},
        {u"NSFileOwnerAccountID"_s, qint64(info->stx_uid)},
        {u"NSFileGroupOwnerAccountID"_s, qint64(info->stx_gid)},
        {u"NSFileReferenceCount"_s, qint64(info->stx_nlink)},
        {u"NSFileSystemNumber"_s, qint64(makedev(info->stx_dev_major, info->stx_dev_minor))},
        {u"NSFileSystemFileNumber"_s, qint64(info->stx_ino)},
        {u"NSFileImmutable"_s, isImmutable(*info)},
        {u"NSFileExtensionHidden"_s, false},
    };
    // The creation date is present only when the file system reports a birth time.
    if (const std::optional<QDateTime> created = birthDate(*info))
        attributes.insert(u"NSFileCreationDate"_s, *created);
    return attributes;
}

std::optional<QDateTime> CVTSFileManager::fileModificationDate(const QString& path) const
{
    const std::optional<struct ::statx> info = statPath(path, false, STATX_MTIME);
    // The stat can succeed without a modification time in its mask; that counts as no date.
    if (!info || !(info->stx_mask & STATX_MTIME))
        return std::nullopt;
    return dateFrom(info->stx_mtime);
}

std::optional<QDateTime> CVTSFileManager::fileCreationDate(const QString& path) const
{
    const std::optional<struct ::statx> info = statPath(path, false, STATX_BTIME);
    if (!info)
        return std::nullopt;
    return birthDate(*info);
}

QDateTime CVTSFileManager::fileCreationCalendarDate(const QString& path) const
{
    const std::optional<QDateTime> created = fileCreationDate(path);
    // Without a known creation date a fixed reference date stands in, so the result is never
    // empty; it is then given in local time.
    const QDateTime date = created ? *created : QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date.toLocalTime();
}

QString CVTSFileManager::formatPreviewDate(const QDateTime& date) const
{
    const QDateTime local = date.toLocalTime();
    const QLocale english = QLocale::c();
    // The day is padded to two places with a space, the month is the C locale's short name so it
    // is the same in every locale, the year is padded to four digits with zeros, and the time is
    // 24-hour.
    return QString::number(local.date().day()).rightJustified(2, u' ') + u' ' +
           english.monthName(local.date().month(), QLocale::ShortFormat) + u' ' +
           QString::number(local.date().year()).rightJustified(4, u'0') + u' ' +
           local.time().toString(u"HH:mm:ss"_s);
}

std::optional<QString> CVTSFileManager::creationDateFor(const QString& path) const
{
    const std::optional<QDateTime> date = fileCreationDate(path);
    if (!date)
        return std::nullopt;
    return formatPreviewDate(*date);
}

std::optional<QString> CVTSFileManager::modificationDateFor(const QString& path) const
{
    const std::optional<QDateTime> date = fileModificationDate(path);
    if (!date)
        return std::nullopt;
    return formatPreviewDate(*date);
}

qint64 CVTSFileManager::fileLength(const QString& path) const
{
    const std::optional<struct ::statx> info = statPath(path, false, STATX_SIZE);
    // A path that cannot be stated has length 0, the same as an empty file.
    return info ? qint64(info->stx_size) : 0;
}

QString CVTSFileManager::lockedFor(const QString& path) const
{
    const std::optional<struct ::statx> info = statPath(path, false, STATX_TYPE);
    return info && isImmutable(*info) ? u"Locked"_s : u"Not Locked"_s;
}

QString CVTSFileManager::extensionVisibleFor(const QString&) const
{
    return u"Shown"_s;
}

bool CVTSFileManager::lockFile(const QString& path) const
{
    return setImmutable(path, true);
}

bool CVTSFileManager::unlockFile(const QString& path) const
{
    return setImmutable(path, false);
}

std::optional<QString> CVTSFileManager::getCreatorCode(const QString&) const
{
    return std::nullopt;
}

std::optional<QString> CVTSFileManager::getTypeCode(const QString&) const
{
    return std::nullopt;
}

bool CVTSFileManager::isFile(const QString& path) const
{
    const std::optional<struct ::statx> info = statPath(path, true, STATX_TYPE);
    // The final link is followed, so a link to a folder is not a file.
    return !info || !isDirectory(*info);
}

bool CVTSFileManager::isFolder(const QString& path) const
{
    // A folder is something that is not a file and not a package.
    return !isFile(path) && !isBundle(path);
}

bool CVTSFileManager::isBundle(const QString& path) const
{
    struct ::statx info {};
    const QByteArray encoded = QFile::encodeName(path);
    if (path.isEmpty() || callStatx(AT_FDCWD, encoded.constData(), 0, STATX_TYPE, &info) != 0) {
        const int error = path.isEmpty() ? ENOENT : errno;
        if (error == ENOENT || error == ENOTDIR)
            return true;
        DebugLog("cannot examine %@ (error %d); taken as no package", path, error);
        return false;
    }
    // Only folders can be packages, and only when their name ends in a known package suffix.
    return isDirectory(info) && folderIsLikelyToBeABundle(path);
}

bool CVTSFileManager::isInvisible(const QString& path) const
{
    // A path that cannot be stated is never invisible, whatever its name; otherwise a leading dot
    // in the last component decides.
    if (!statPath(path, false, STATX_TYPE))
        return false;
    return lastPathComponent(path).startsWith(u'.');
}

bool CVTSFileManager::folderIsLikelyToBeABundle(const QString& path) const
{
    static const QStringList kPackageEndings{u".app"_s,  u".bundle"_s, u".plugin"_s,
                                             u".kext"_s, u".rtfd"_s,   u".band"_s};
    // Lower-casing makes the suffix test case-insensitive, so "Tool.APP" counts as a package.
    const QString lowered = path.toLower();
    for (const QString& ending : kPackageEndings) {
        if (lowered.endsWith(ending))
            return true;
    }
    return false;
}

quint64 CVTSFileManager::internalLogicalSizeForPath(const QString& path) const
{
    const std::optional<struct ::statx> info = statPath(path, true, STATX_TYPE | STATX_SIZE);
    return info ? logicalSize(*info) : 0;
}

quint64 CVTSFileManager::internalPhysicalSizeForPath(const QString& path) const
{
    const std::optional<struct ::statx> info = statPath(path, true, STATX_TYPE | STATX_BLOCKS);
    return info ? physicalSize(*info) : 0;
}

quint64 CVTSFileManager::sizeForPath(const QString& path, bool recurse) const
{
    // A file or a single item is measured alone; anything else is walked below, adding the logical
    // sizes of what it holds.
    if (recurse && !isFile(path))
        return sizeBelow(path, logicalSize);
    return internalLogicalSizeForPath(path);
}

CVTSFileManager::DatesAndSize CVTSFileManager::datesAndSizeForPath(const QString& path, bool recurse) const
{
    const std::optional<struct ::statx> info =
        statPath(path, false, STATX_TYPE | STATX_MTIME | STATX_BTIME | STATX_SIZE);
    // One statx serves the plain case; a failed stat, a link, or a folder measured recursively
    // falls back to the separate queries, which handle each of those on their own.
    if (!info || S_ISLNK(info->stx_mode) || (recurse && isDirectory(*info)))
        return {fileModificationDate(path), fileCreationDate(path), sizeForPath(path, recurse)};
    DatesAndSize values;
    if (info->stx_mask & STATX_MTIME)
        values.modificationDate = dateFrom(info->stx_mtime);
    values.creationDate = birthDate(*info);
    // A folder measured without recursion reports 0, since logicalSize gives 0 for folders.
    values.size = logicalSize(*info);
    return values;
}

int CVTSFileManager::statxAt(int dirfd, const char* path, int flags, unsigned int mask, struct ::statx* buffer)
{
    return callStatx(dirfd, path, flags, mask, buffer);
}

quint64 CVTSFileManager::physicalSizeForPath(const QString& path, bool recurse) const
{
    if (recurse && !isFile(path))
        return sizeBelow(path, physicalSize);
    return internalPhysicalSizeForPath(path);
}

QString CVTSFileManager::convertNumberToString(std::optional<double> number) const
{
    if (!number || !std::isfinite(*number))
        return u""_s;
    // The default rounding mode rounds halves to even.
    const double rounded = std::nearbyint(*number);
    // Below about 9.2e18 the value fits in a qint64 and prints without a decimal point; above it
    // the double prints with no fraction digits. For example 2.5 rounds to "2" and 3.5 to "4".
    if (std::fabs(rounded) < 9.2e18)
        return QString::number(qint64(rounded));
    return QString::number(rounded, 'f', 0);
}

std::optional<double> CVTSFileManager::convertStringToNumber(const QString& text) const
{
    // Only plain decimals pass: an optional sign, then digits with an optional fraction, or a bare
    // fraction. "+3", "3." and ".5" pass; "1e5", "inf", "nan" and empty text do not.
    static const QRegularExpression kPlainNumber(u"^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"_s);
    // Whitespace around the number is removed before the pattern is tested.
    const QString trimmed = text.trimmed();
    if (!kPlainNumber.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QString> CVTSFileManager::extractCodeString(const QString& text) const
{
    if (text.size() != 6)
        return std::nullopt;
    // Exactly six characters in, the middle four out: the first and last are dropped, as for a
    // four-character code with one delimiter on each side.
    return text.mid(1, 4);
}

void CVTSFileManager::extractNOfMValuesFrom(const QString& text, const QString& firstTag,
                                            const QString& secondTag, QVariantMap& addTo) const
{
    // " of " is tried before "/"; the first separator that splits the text wins. For example "3 of
    // 12" stores "3" and "12", and "1/2/3" stores "1" and "2".
    for (const QString& separator : {u" of "_s, u"/"_s}) {
        const QStringList parts = text.split(separator);
        if (parts.size() >= 2) {
            addTo.insert(firstTag, convertNumberToString(convertStringToNumber(parts.at(0))));
            addTo.insert(secondTag, convertNumberToString(convertStringToNumber(parts.at(1))));
            return;
        }
    }
    // With neither separator, the whole text is converted into the first tag and the second tag is
    // left untouched; text that is no number is stored as an empty string.
    addTo.insert(firstTag, convertNumberToString(convertStringToNumber(text)));
}

void CVTSFileManager::updateServicesMenu() const
{
    DebugLog("updating services menu..");
}

} // namespace corvantis
