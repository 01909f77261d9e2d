/*
 * Makes a folder unwritable in two stages and undoes them in the destructor. The first stage is
 * mode 0555. Only if access() still grants writing, the immutable attribute is added through an
 * open descriptor. The fields record which stage took effect.
 */
#include "support/UnwritableFolder.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::test {

UnwritableFolder::UnwritableFolder(QString path)
    : m_path(std::move(path))
{
    const QByteArray encoded = QFile::encodeName(m_path);
    if (::chmod(encoded.constData(), 0555) != 0)
        return;
    // A non-root user usually stops here, with mode 0555 alone.
    if (::access(encoded.constData(), W_OK) != 0) {
        m_unwritable = true;
        return;
    }
    m_fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) != 0)
        return;
    // The original flags are kept so the destructor restores exactly them.
    m_flags = flags;
    flags |= FS_IMMUTABLE_FL;
    m_immutable = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
    m_unwritable = m_immutable && ::access(encoded.constData(), W_OK) != 0;
}

UnwritableFolder::~UnwritableFolder()
{
    if (m_immutable)
        (void)::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
    if (m_fd >= 0)
        ::close(m_fd);
    (void)::chmod(QFile::encodeName(m_path).constData(), 0755);
}

} // namespace corvantis::test
