/*
 * Reads a whole file into memory only when it is a regular file, checking it before opening and
 * again on the opened descriptor, so that a swap between the two checks is still caught. An
 * optional owner adds further checks on the opened file: its owner, that group or others may read
 * it, its link count, and where it really lies. The read then loops in fixed chunks until end of
 * file, enforcing the size limit as the bytes arrive and not only from the size reported earlier.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Closes the descriptor on every return path of readRegularFile; copying is deleted so it is
// closed exactly once, and a negative value from a failed open is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

// Maps the errno left by stat or open to an error code; ENOTDIR, where a part of the path is a
// file, counts as nothing at the path.
Error openError(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return fail(ErrorCode::NotFound, u"No file at the path"_s, path);
    case EACCES:
    case EPERM:
        return fail(ErrorCode::PermissionDenied, u"The file may not be read"_s, path);
    default:
        return fail(ErrorCode::Io, u"The file could not be opened"_s, path);
    }
}

Error notRegular(const QString& path)
{
    return fail(ErrorCode::Unsupported, u"Not a regular file (a folder, device or pipe is never read)"_s,
                path);
}

} // namespace

// The path is cleaned first, so "/var//log/" becomes "/var/log" and "/home/../etc/x" becomes
// "/etc/x"; matching a folder plus '/' keeps "/etcetera" out. A relative or empty path never
// matches.
bool isInSystemFolder(const QString& path)
{
    static const QStringList kFolders{u"/etc"_s, u"/var"_s, u"/proc"_s, u"/sys"_s, u"/dev"_s, u"/run"_s};
    const QString clean = QDir::cleanPath(path);
    return std::any_of(kFolders.cbegin(), kFolders.cend(), [&](const QString& folder) {
        return clean == folder || clean.startsWith(folder + u'/');
    });
}

Result<QByteArray> readRegularFile(const QString& path, qint64 maximumSize, std::optional<unsigned> owner)
{
    if (path.isEmpty())
        return fail(ErrorCode::NotFound, u"No file at the path"_s, path);
    const QByteArray encoded = QFile::encodeName(path);
    // Opening a device can itself have effects: look first, and check again what was opened.
    struct stat status {};
    // Refusing a non-regular file here means a device or FIFO is never opened at all.
    if (::stat(encoded.constData(), &status) != 0)
        return openError(errno, path);
    if (!S_ISREG(status.st_mode))
        return notRegular(path);
    // O_NONBLOCK keeps open from waiting for a writer if a FIFO was swapped in; O_NOCTTY keeps a
    // terminal from becoming the controlling one; O_CLOEXEC keeps the descriptor out of child
    // processes.
    const FileDescriptor file(::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return openError(errno, path);

    if (::fstat(file.get(), &status) != 0)
        return fail(ErrorCode::Io, u"The file could not be examined"_s, path);
    if (!S_ISREG(status.st_mode))
        return notRegular(path);
    if (status.st_size > maximumSize)
        return fail(ErrorCode::TooLarge, u"The file is too large"_s, path);
    if (owner) {
        if (status.st_uid != *owner)
            return fail(ErrorCode::PermissionDenied, u"The file belongs to another user"_s, path);
        // Refuses a file whose mode has neither the group nor the other read bit: 0600 is refused,
        // 0644 and 0640 pass.
        if ((status.st_mode & (S_IRGRP | S_IROTH)) == 0)
            return fail(ErrorCode::PermissionDenied, u"The file is private: only its owner may read it"_s,
                        path);
        if (status.st_nlink != 1)
            return fail(ErrorCode::PermissionDenied, u"The file has more than one name (a hard link)"_s, path);
        // Where the opened file really is, whatever links led there.
        const QString opened = QFile::symLinkTarget(u"/proc/self/fd/"_s + QString::number(file.get()));
        // Checking both the given path and the resolved target refuses a link in the home folder
        // that points into /etc; an empty target matches no folder.
        if (isInSystemFolder(path) || isInSystemFolder(opened))
            return fail(ErrorCode::PermissionDenied, u"The file lies in a folder of the system"_s, path);
    }

    // The file may grow while it is read: never read more than one buffer past the limit.
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    // The reported size is only a hint: the loop reads until read returns 0, so a file that
    // reports 0 bytes but has content is still read in full.
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(ErrorCode::Io, u"The file could not be read"_s, path);
        }
        if (count == 0)
            break;
        bytes.append(buffer, qsizetype(count));
        // The check follows each append, so at most maximumSize plus one 65536-byte chunk is ever
        // held; with a limit of 100, the first full chunk already fails.
        if (bytes.size() > maximumSize)
            return fail(ErrorCode::TooLarge, u"The file is too large"_s, path);
    }
    return bytes;
}

} // namespace corvantis
