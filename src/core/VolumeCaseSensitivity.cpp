#include "core/VolumeCaseSensitivity.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QRandomGenerator>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace corvantis {

namespace {

// 0: no forced answer, 1: forced case-sensitive, 2: forced case-insensitive.
std::atomic<int> g_forcedAnswer{0};

// File-system types whose names compare case-insensitively (statfs f_type).
constexpr unsigned long kCaseInsensitiveTypes[] = {
    0x4d44,     // FAT (vfat, msdos)
    0x2011BAB0, // exFAT
    0x7366746e, // NTFS (ntfs3)
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2/3
    0x517B,     // SMB
};

// File-system types whose names compare case-sensitively, apart from folders carrying the casefold
// attribute. Any other type (FUSE, NFS, ZFS, 9p, ...) depends on what is behind it and is probed.
constexpr unsigned long kCaseSensitiveTypes[] = {
    0xEF53,     // ext2, ext3, ext4
    0x58465342, // XFS
    0x9123683E, // Btrfs
    0x01021994, // tmpfs
    0xF2F52010, // F2FS
    0x794C7630, // overlayfs
    0x858458F6, // ramfs
    0x73717368, // SquashFS
};

std::atomic<bool> g_probeEveryType{false};

// The answers of the probes, one per volume: its device and mount, for the device number of a FUSE
// volume is handed to the next one once it is unmounted.
QMutex g_probedMutex;
QHash<QPair<quint64, quint64>, bool> g_probedVolumes;

QByteArray withCaseSwapped(const QByteArray& name)
{
    QByteArray swapped = name;
    for (char& c : swapped) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return swapped;
}

// Whether the folder finds something under `variant`, which no entry of it has as its name: then the
// folder found another entry by a name that differs only in case. The identities are not compared:
// some drivers (FUSE FAT) give each spelling of one name an inode number of its own.
bool foundUnderUnlistedName(int fd, const QByteArray& variant)
{
    struct ::stat other {};
    return ::fstatat(fd, variant.constData(), &other, AT_SYMLINK_NOFOLLOW) == 0;
}

// Asks the folder itself: looks an entry up under its name with the case of its letters swapped,
// where the whole listing shows no entry with that spelling. Where no entry serves, a file of its own
// is made for a moment. A folder that allows neither counts as case-sensitive.
bool probeByNames(int fd)
{
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd >= 0) {
        if (DIR* dir = ::fdopendir(listFd)) {
            // Only a whole listing tells that no entry has the other spelling.
            QSet<QByteArray> names;
            errno = 0;
            while (const struct ::dirent* entry = ::readdir(dir))
                names.insert(QByteArray(entry->d_name));
            const bool complete = errno == 0;
            ::closedir(dir);
            for (const QByteArray& name : std::as_const(names)) {
                const QByteArray variant = withCaseSwapped(name);
                if (!complete || variant == name || names.contains(variant))
                    continue;
                return foundUnderUnlistedName(fd, variant);
            }
        } else {
            ::close(listFd);
        }
    }
    QByteArray probe = ".corvantis-case-probe-";
    for (int i = 0; i < 12; ++i)
        probe += char('a' + QRandomGenerator::global()->bounded(26));
    const int file = ::openat(fd, probe.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    ::close(file);
    const bool insensitive = foundUnderUnlistedName(fd, withCaseSwapped(probe));
    (void)::unlinkat(fd, probe.constData(), 0);
    return insensitive;
}

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

} // namespace

bool VolumeCaseSensitivity::probeFolderIsCaseInsensitive(const QString& folderPath)
{
    if (folderPath.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool insensitive = probeOpenFolder(fd);
    ::close(fd);
    return insensitive;
}

bool VolumeCaseSensitivity::probeOpenFolder(int fd)
{
    bool insensitive = false;
    bool typeTells = false;
    struct statfs volume {};
    if (::fstatfs(fd, &volume) == 0 && !g_probeEveryType.load()) {
        const unsigned long type = static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFul;
        for (const unsigned long known : kCaseInsensitiveTypes) {
            if (type == known)
                insensitive = typeTells = true;
        }
        for (const unsigned long known : kCaseSensitiveTypes) {
            if (type == known)
                typeTells = true;
        }
    }
    // ext4 and f2fs (and newer tmpfs) fold case per folder when it carries the casefold attribute.
    int flags = 0;
    if (!insensitive && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL))
        insensitive = typeTells = true;
    struct ::statx folder {};
    if (!typeTells && ::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &folder) == 0) {
        const QPair<quint64, quint64> volumeKey(quint64(makedev(folder.stx_dev_major, folder.stx_dev_minor)),
                                                (folder.stx_mask & STATX_MNT_ID) ? quint64(folder.stx_mnt_id)
                                                                                 : 0);
        QMutexLocker locker(&g_probedMutex);
        const auto known = g_probedVolumes.constFind(volumeKey);
        if (known != g_probedVolumes.cend()) {
            insensitive = *known;
        } else {
            insensitive = probeByNames(fd);
            g_probedVolumes.insert(volumeKey, insensitive);
        }
    }
    return insensitive;
}

bool VolumeCaseSensitivity::isCaseInsensitive(const QString& folderPath)
{
    return answerFor(folderPath, [&] { return probeFolderIsCaseInsensitive(folderPath); });
}

bool VolumeCaseSensitivity::isCaseInsensitive(const QString& folderPath, int folderFd)
{
    return answerFor(folderPath, [&] { return !folderPath.isEmpty() && probeOpenFolder(folderFd); });
}

bool VolumeCaseSensitivity::answerFor(const QString& folderPath, const std::function<bool()>& probe)
{
    if (const int forced = g_forcedAnswer.load(); forced != 0)
        return forced == 2;
    {
        QMutexLocker locker(&m_mutex);
        const auto known = m_answerByFolder.constFind(folderPath);
        if (known != m_answerByFolder.cend())
            return *known;
    }
    const bool answer = probe();
    QMutexLocker locker(&m_mutex);
    m_answerByFolder.insert(folderPath, answer);
    return answer;
}

void VolumeCaseSensitivity::setProbeEveryTypeForTesting(bool probe)
{
    g_probeEveryType.store(probe);
    QMutexLocker locker(&g_probedMutex);
    g_probedVolumes.clear();
}

void VolumeCaseSensitivity::setForcedAnswerForTesting(std::optional<bool> caseInsensitive)
{
    g_forcedAnswer.store(caseInsensitive ? (*caseInsensitive ? 2 : 1) : 0);
}

} // namespace corvantis
