#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>

namespace corvantis {

// Every file the program writes for itself goes through here: the bytes go to a temporary file
// beside the target ("<name>.XXXXXX"), every write, the flush to disk and the close are checked, and
// only a complete file takes the target's name. On any failure the temporary file is removed and the
// old file stays as it was. Without `mode`, a replaced file keeps its mode and a new one gets 0666
// less the umask. A symbolic link at `path` is written through, so the link stays.
[[nodiscard]] Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes,
                                               std::optional<mode_t> mode = std::nullopt);

// Whether `fileName` is a temporary name that writing `targetName` uses.
[[nodiscard]] bool isTemporaryFileNameOf(const QString& fileName, const QString& targetName);
// Removes the temporary files that writes of `path` left behind (a killed or crashed write). Only
// safe while no other writer of `path` can be at work: hold its `FileLock`. Answers how many went.
int removeLeftoverTemporaryFiles(const QString& path);

// An advisory lock that the processes writing one file share: taken on "<path>.lock" beside it (the
// file itself is replaced by every write, so it cannot carry the lock). Released on destruction.
class FileLock {
public:
    // `Bounded` waits at most `boundedWaitMilliseconds` for another holder (a stopped or stalled
    // process must not hang this one).
    enum class Wait { Block, DontWait, Bounded };
    // Fails when the lock file cannot be made, or (`ErrorCode::TimedOut`) when another holder keeps
    // it: at once with `DontWait`, once the bound has passed with `Bounded`.
    [[nodiscard]] static Result<FileLock> acquire(const QString& path, Wait wait = Wait::Block);
    // About ten seconds; the environment variable CORVANTIS_LOCK_WAIT_MS sets another bound (tests
    // use a short one).
    [[nodiscard]] static int boundedWaitMilliseconds();

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd = -1;
};

// Tests put a failing write in place (a full volume: -1 with errno ENOSPC) to see that nothing is
// lost. Null restores the system's write.
using WriteFunction = ssize_t (*)(int fd, const void* buffer, size_t count);
void setWriteFunctionForTesting(WriteFunction function);
// Likewise for taking a `FileLock` (a home over NFS without its lock service: -1 with errno ENOLCK).
using LockFunction = int (*)(int fd, int operation);
void setLockFunctionForTesting(LockFunction function);

} // namespace corvantis
