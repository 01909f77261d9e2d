/*
 * Answers whether a path lies on a read-only volume by probing the path, or else its nearest
 * ancestor that can be probed, for the volume's id and read-only flag. The volume at "/" is probed
 * once by resetCache into two atomics, and a path whose volume has that id always counts as
 * writable. A probe set for testing replaces the system probe in both places, so resetCache must
 * run after it is set.
 */
#include "core/VolumeChecker.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace corvantis {

namespace {

// Opened without following a final link, so a link is judged by the volume it lies on.
std::optional<VolumeChecker::VolumeInfo> systemProbe(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct ::statx status {};
    struct statvfs volume {};
    const bool ok =
        ::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &status) == 0 && ::fstatvfs(fd, &volume) == 0;
    ::close(fd);
    // The descriptor is closed before the result is checked, so a failed statx or fstatvfs never
    // leaks it.
    if (!ok)
        return std::nullopt;
    // Without a mount id the device number is used, major in the upper 32 bits and minor below:
    // device 8:1 gives 0x800000001.
    const quint64 id = (status.stx_mask & STATX_MNT_ID)
                           ? status.stx_mnt_id
                           : (quint64(status.stx_dev_major) << 32 | status.stx_dev_minor);
    return VolumeChecker::VolumeInfo{id, (volume.f_flag & ST_RDONLY) != 0};
}

QByteArray parentOf(const QByteArray& path)
{
    // A name with no slash has "." as its parent, "/a" has "/", and "a/b" has "a".
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArray(".");
    if (slash == 0)
        return QByteArray("/");
    return path.left(slash);
}

} // namespace

VolumeChecker::VolumeChecker()
{
    resetCache();
}

VolumeChecker& VolumeChecker::sharedInstance()
{
    static VolumeChecker shared;
    return shared;
}

std::optional<VolumeChecker::VolumeInfo> VolumeChecker::probe(const QByteArray& path) const
{
    return m_probe ? m_probe(path) : systemProbe(path);
}

void VolumeChecker::setVolumeProbeForTesting(VolumeProbe probe)
{
    m_probe = std::move(probe);
}

void VolumeChecker::resetCache()
{
    const std::optional<VolumeInfo> startup = probe(QByteArray("/"));
    // When "/" cannot be probed, 0 is stored and the known flag stays false, so a probed volume id
    // of 0 is not taken for the start-up volume.
    m_startupVolume.store(startup ? startup->volume : 0);
    m_startupVolumeKnown.store(startup.has_value());
}

bool VolumeChecker::isPathOnReadOnlyVolume(const QString& path) const
{
    if (path.isEmpty())
        return false;
    QByteArray current = QFile::encodeName(path);
    // "/mnt/card//" becomes "/mnt/card", while a lone "/" is kept.
    while (current.size() > 1 && current.endsWith('/'))
        current.chop(1);
    for (;;) {
        if (const std::optional<VolumeInfo> volume = probe(current)) {
            if (m_startupVolumeKnown.load() && volume->volume == m_startupVolume.load())
                return false;
            return volume->readOnly;
        }
        // The walk ends at the top of an absolute or relative path.
        if (current == "/" || current == ".")
            return false;
        current = parentOf(current);
    }
}

} // namespace corvantis
