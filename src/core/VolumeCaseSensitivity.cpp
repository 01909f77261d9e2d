#include "core/VolumeCaseSensitivity.h"

#include <QFile>

#include <atomic>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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
    bool insensitive = false;
    struct statfs volume {};
    if (::fstatfs(fd, &volume) == 0) {
        const unsigned long type = static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFul;
        for (const unsigned long known : kCaseInsensitiveTypes) {
            if (type == known)
                insensitive = true;
        }
    }
    // ext4 and f2fs (and newer tmpfs) fold case per folder when it carries the casefold attribute.
    int flags = 0;
    if (!insensitive && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL))
        insensitive = true;
    ::close(fd);
    return insensitive;
}

bool VolumeCaseSensitivity::isCaseInsensitive(const QString& folderPath)
{
    if (const int forced = g_forcedAnswer.load(); forced != 0)
        return forced == 2;
    {
        QMutexLocker locker(&m_mutex);
        const auto known = m_answerByFolder.constFind(folderPath);
        if (known != m_answerByFolder.cend())
            return *known;
    }
    const bool answer = probeFolderIsCaseInsensitive(folderPath);
    QMutexLocker locker(&m_mutex);
    m_answerByFolder.insert(folderPath, answer);
    return answer;
}

void VolumeCaseSensitivity::setForcedAnswerForTesting(std::optional<bool> caseInsensitive)
{
    g_forcedAnswer.store(caseInsensitive ? (*caseInsensitive ? 2 : 1) : 0);
}

} // namespace corvantis
