/*
 * Identifies a file system entry by device and inode, plus a birth value when one can be had, and
 * turns that identity into text and back. The birth is the creation time from `statx` when the
 * file system reports it; otherwise, for regular files and folders, it is the inode generation
 * read through an ioctl. Volumes that answer that they do not support the generation ioctl are
 * remembered for the life of the process, so they are not opened again. `toText` and `fromText`
 * share one format: "device:inode", optionally followed by ":b" or ":g" and the birth.
 */
#include "engine/FileIdentity.h"

#include <cerrno>
#include <mutex>
#include <unordered_set>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace corvantis {

namespace {

// Volumes that answered that they keep no inode generation: asked once each.
std::mutex g_withoutGenerationMutex;
// Devices are only added and never removed; the mutex guards every lookup and insert.
std::unordered_set<dev_t> g_withoutGeneration;

bool keepsGenerations(dev_t device)
{
    std::lock_guard lock(g_withoutGenerationMutex);
    return !g_withoutGeneration.contains(device);
}

void noteNoGenerations(dev_t device)
{
    std::lock_guard lock(g_withoutGenerationMutex);
    g_withoutGeneration.insert(device);
}

} // namespace

FileIdentity FileIdentity::ofEntry(int dirfd, const char* name, const struct ::statx& info)
{
    FileIdentity identity{makedev(info.stx_dev_major, info.stx_dev_minor), ino_t(info.stx_ino)};
    if (info.stx_mask & STATX_BTIME) {
        identity.birthKind = Birth::Time;
        // The birth time is kept in nanoseconds: 2 s and 5 ns give 2000000005.
        identity.birth = qint64(info.stx_btime.tv_sec) * 1000000000 + qint64(info.stx_btime.tv_nsec);
        return identity;
    }
    // Only files and folders are opened: opening a device or a pipe could do something.
    const mode_t type = info.stx_mode & S_IFMT;
    if ((type != S_IFREG && type != S_IFDIR) || !keepsGenerations(identity.device))
        return identity;
    // `O_NOFOLLOW` keeps a symbolic link from being followed, and `O_NONBLOCK` keeps the open from
    // waiting.
    const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return identity;
    int generation = 0;
    struct ::stat opened {};
    if (::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
        // Only while the name still leads to the item looked at.
        if (::fstat(fd, &opened) == 0 && identity.matches(opened)) {
            identity.birthKind = Birth::Generation;
            // The generation goes through `unsigned` so that it is never negative: -1 is stored as
            // 4294967295.
            identity.birth = qint64(unsigned(generation));
        }
    } else if (errno == ENOTTY || errno == EOPNOTSUPP || errno == ENOSYS) {
        noteNoGenerations(identity.device);
    }
    ::close(fd);
    return identity;
}

FileIdentity FileIdentity::ofEntry(int dirfd, const char* name)
{
    struct ::statx info {};
    // A failed `statx` gives a default identity.
    if (::statx(dirfd, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
        return {};
    return ofEntry(dirfd, name, info);
}

QString FileIdentity::toText() const
{
    if (!isKnown())
        return QString();
    // Written out by hand: every item read gets one.
    char16_t text[80];
    char16_t* const end = text + sizeof text / sizeof *text;
    char16_t* first = end;
    const auto prepend = [&first](unsigned long long number) {
        do {
            *--first = char16_t(u'0' + number % 10);
            number /= 10;
        } while (number != 0);
    };
    if (birthKind != Birth::Unknown) {
        const bool negative = birth < 0;
        // A negative birth is negated in unsigned arithmetic, so even the smallest `qint64` turns
        // into its magnitude without overflow.
        prepend(negative ? 0ull - static_cast<unsigned long long>(birth)
                         : static_cast<unsigned long long>(birth));
        if (negative)
            *--first = u'-';
        *--first = birthKind == Birth::Time ? u'b' : u'g';
        *--first = u':';
    }
    // The text is built from the end of the buffer backwards. Device 2049, inode 12 and generation
    // 7 give "2049:12:g7".
    prepend(static_cast<unsigned long long>(inode));
    *--first = u':';
    prepend(static_cast<unsigned long long>(device));
    return QString(reinterpret_cast<const QChar*>(first), end - first);
}

FileIdentity FileIdentity::fromText(const QString& text)
{
    const qsizetype colon = text.indexOf(u':');
    // A colon at index 0 or no colon at all means there is no device, so the identity is unknown.
    if (colon <= 0)
        return {};
    const qsizetype second = text.indexOf(u':', colon + 1);
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = text.left(colon).toULongLong(&deviceOk);
    const quint64 inode = QStringView(text)
                              .sliced(colon + 1, (second < 0 ? text.size() : second) - colon - 1)
                              .toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk)
        return {};
    FileIdentity identity{dev_t(device), ino_t(inode)};
    // A birth that cannot be read is not checked: the device and inode still are.
    if (second > 0 && second + 2 <= text.size()) {
        const QChar kind = text[second + 1];
        bool birthOk = false;
        const qint64 birth = QStringView(text).sliced(second + 2).toLongLong(&birthOk);
        if (birthOk && (kind == u'b' || kind == u'g')) {
            identity.birthKind = kind == u'b' ? Birth::Time : Birth::Generation;
            identity.birth = birth;
        }
    }
    return identity;
}

} // namespace corvantis
