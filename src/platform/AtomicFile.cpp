/*
 * Writes files through a temporary sibling that is renamed over the target only after every write,
 * the fsync and the close have succeeded. It also takes flock locks on a "<path>.lock" file,
 * waiting without limit, not at all, or until a deadline. Failing system calls become Error values
 * through writeError, which names the full, read-only and permission cases. Two atomics hold test
 * hooks that stand in for write and flock. removeLeftoverTemporaryFiles recognises leftovers by
 * the name pattern that temporaryName produces.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// These are test hooks for write and flock, where null means the system call. Each function that
// uses a hook loads it once at its start.
std::atomic<WriteFunction> g_writeFunction{nullptr};
std::atomic<LockFunction> g_lockFunction{nullptr};

constexpr int kTemporarySuffixLength = 6;

// Maps an errno to a message and a code; only EACCES and EPERM give PermissionDenied. EDQUOT with
// "Cannot write the file" reads "Cannot write the file: the volume is full", with code Io.
Error writeError(int error, const QString& what, const QString& path)
{
    const QString reason = error == ENOSPC || error == EDQUOT  ? u"the volume is full"_s
                           : error == EROFS                    ? u"the volume is read-only"_s
                           : error == EACCES || error == EPERM ? u"permission denied"_s
                                                               : QString::fromLocal8Bit(std::strerror(error));
    return fail(error == EACCES || error == EPERM ? ErrorCode::PermissionDenied : ErrorCode::Io,
                what + u": "_s + reason, path);
}

// The byte limit on one name, which temporary names are kept within.
constexpr qsizetype kMaximumNameBytes = 255;

// "<name>.XXXXXX"; a name too long for that is shortened, on a character boundary, so that a file with
// the longest name a folder allows can still be replaced.
QString temporaryName(const QString& fileName)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString stem = fileName;
    // Drops characters until the stem, the dot and the six-character suffix fit in 255 UTF-8
    // bytes, so the stem keeps at most 248. A low surrogate goes together with its high one, so no
    // half pair is left. A 260-byte ASCII name keeps its first 248 characters.
    while (!stem.isEmpty() && stem.toUtf8().size() > kMaximumNameBytes - 1 - kTemporarySuffixLength)
        stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
    QString name = stem + u'.';
    for (int i = 0; i < kTemporarySuffixLength; ++i)
        name += QChar::fromLatin1(kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet - 1))]);
    return name;
}

// Loops until every byte is written, moving past partial writes and retrying EINTR. A return of 0
// is taken as ENOSPC, so a write that makes no progress ends the loop instead of spinning. `error`
// is set only on failure.
bool writeAll(int fd, const QByteArray& bytes, int* error)
{
    const WriteFunction hook = g_writeFunction.load();
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = hook ? hook(fd, data, size_t(left)) : ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *error = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The file a write lands in: a link's target, so that the link stays a link.
QString writeTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        // An empty target falls back to the link's own absolute path.
        if (!target.isEmpty())
            return target;
    }
    return info.absoluteFilePath();
}

} // namespace

void setWriteFunctionForTesting(WriteFunction function)
{
    g_writeFunction.store(function);
}

void setLockFunctionForTesting(LockFunction function)
{
    g_lockFunction.store(function);
}

Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes, std::optional<mode_t> mode)
{
    // A link is written through by resolving its target first. The temporary file goes in the
    // target's folder, so the final rename stays within one file system.
    const QString target = writeTarget(path);
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    const QByteArray encodedTarget = QFile::encodeName(target);

    int fd = -1;
    QByteArray temporary;
    // O_EXCL fails on a name that already exists, so a leftover or another writer's temporary file
    // is never reused. Only EEXIST tries another random name, up to 100 times; any other failure
    // ends the write at once. O_NOFOLLOW refuses a link at the temporary name.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(QDir(folder).filePath(temporaryName(targetInfo.fileName())));
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST)
            return writeError(errno, u"Cannot write the file"_s, target);
    }
    if (fd < 0)
        return fail(ErrorCode::Io, u"Cannot write the file: no free temporary name"_s, target);

    // Every failure after creation ends here. The descriptor is closed if still open and the
    // temporary file is unlinked, so the target is left untouched.
    auto abandon = [&](int error, const QString& what) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return writeError(error, what, target);
    };

    struct stat old {};
    // A replaced file's permission bits carry over, including setuid, setgid and sticky, so a 0640
    // file stays 0640. A new file without `mode` skips fchmod and keeps the 0666 less umask that
    // open gave it.
    const bool replacing = ::stat(encodedTarget.constData(), &old) == 0;
    if (mode || replacing) {
        if (::fchmod(fd, mode ? *mode : (old.st_mode & 07777)) != 0)
            return abandon(errno, u"Cannot set the file's mode"_s);
    }
    // Each step from here on is checked: write, fsync (where EINVAL or ENOTSUP only mean the file
    // cannot be synced, and pass), close and rename.
    int error = 0;
    if (!writeAll(fd, bytes, &error))
        return abandon(error, u"Cannot write the file"_s);
    // A full volume or an I/O error may show only here, when the data reaches the disk.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return abandon(errno, u"Cannot write the file"_s);
    const int closed = ::close(fd);
    // Cleared before the check so that abandon does not close the descriptor a second time. An
    // EINTR from close is not treated as a failure.
    fd = -1;
    if (closed != 0 && errno != EINTR)
        return abandon(errno, u"Cannot write the file"_s);
    // Our own file, replaced on purpose: the new contents take its place in one step.
    if (::rename(temporary.constData(), encodedTarget.constData()) != 0)
        return abandon(errno, u"Cannot replace the file"_s);
    return {};
}

bool isTemporaryFileNameOf(const QString& fileName, const QString& targetName)
{
    // Matches what temporaryName makes for an unshortened name: the target name, a dot, then six
    // ASCII letters or digits. "notes.txt.a1B2c3" matches "notes.txt"; "notes.txt.a1B2c" is one
    // character short and does not.
    if (fileName.size() != targetName.size() + 1 + kTemporarySuffixLength ||
        !fileName.startsWith(targetName) || fileName.at(targetName.size()) != u'.')
        return false;
    for (qsizetype i = targetName.size() + 1; i < fileName.size(); ++i) {
        const char16_t c = fileName.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

int removeLeftoverTemporaryFiles(const QString& path)
{
    const QFileInfo info(path);
    const QString targetName = info.fileName();
    const QDir folder = info.absoluteDir();
    int removed = 0;
    // Links are left out of the listing, and each candidate is checked again with lstat. Only a
    // regular file owned by the effective user is removed, and the count holds only successful
    // unlinks.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isTemporaryFileNameOf(name, targetName))
            continue;
        struct stat entry {};
        const QByteArray encoded = QFile::encodeName(folder.filePath(name));
        if (::lstat(encoded.constData(), &entry) == 0 && S_ISREG(entry.st_mode) &&
            entry.st_uid == ::geteuid() && ::unlink(encoded.constData()) == 0)
            ++removed;
    }
    return removed;
}

int FileLock::boundedWaitMilliseconds()
{
    bool ok = false;
    const int set = qEnvironmentVariableIntValue("CORVANTIS_LOCK_WAIT_MS", &ok);
    // An unset, non-numeric or negative value gives 10000 ms. A value of 0 is accepted and makes a
    // bounded wait try only once.
    return ok && set >= 0 ? set : 10000;
}

Result<FileLock> FileLock::acquire(const QString& path, Wait wait)
{
    const QByteArray lockPath = QFile::encodeName(QFileInfo(path).absoluteFilePath() + u".lock"_s);
    // The lock file is created with mode 0600 and is never removed here; O_NOFOLLOW refuses a link
    // at that name.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return writeError(errno, u"Cannot lock the file"_s, path);
    // flock has no timeout of its own: a bounded wait asks again at growing intervals.
    const int bound = wait == Wait::Bounded ? boundedWaitMilliseconds() : 0;
    const QDeadlineTimer deadline(bound);
    int pause = 2;
    int locked = 0;
    int error = 0;
    const LockFunction lockFunction = g_lockFunction.load();
    for (;;) {
        // Only Block waits inside flock; DontWait and Bounded ask without waiting.
        const int operation = LOCK_EX | (wait == Wait::Block ? 0 : LOCK_NB);
        locked = lockFunction ? lockFunction(fd, operation) : ::flock(fd, operation);
        // errno is saved at once, before the sleep or the close below can change it.
        error = errno;
        if (locked == 0)
            break;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || wait != Wait::Bounded || deadline.hasExpired())
            break;
        // Pauses go 2, 4, 8 ms and so on, doubling up to 100, each clamped to the time left and
        // kept at least 1 ms. With the 10000 ms default that comes to roughly a hundred tries.
        QThread::msleep(ulong(std::clamp<qint64>(deadline.remainingTime(), 1, pause)));
        pause = std::min(pause * 2, 100);
    }
    if (locked != 0) {
        ::close(fd);
        // A bound of 10000 ms reads "10 seconds". DontWait gets the plain message, and any other
        // errno, such as ENOLCK, becomes an ordinary lock error.
        if (error == EWOULDBLOCK && wait == Wait::Bounded)
            return fail(ErrorCode::TimedOut,
                        u"another process kept the file locked for "_s + QString::number(bound / 1000.0) +
                            u" seconds"_s,
                        path);
        if (error == EWOULDBLOCK)
            return fail(ErrorCode::TimedOut, u"Another process is writing the file"_s, path);
        return writeError(error, u"Cannot lock the file"_s, path);
    }
    return FileLock(fd);
}

// The moved-from lock keeps -1, so only one object ever closes the descriptor.
FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    // Closing the descriptor held so far releases its lock before the other's is taken over.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

FileLock::~FileLock()
{
    // Closing the descriptor releases the lock.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace corvantis
