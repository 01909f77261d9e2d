#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

namespace corvantis {

// Whether the names inside a folder compare case-insensitively. Most Linux folders are
// case-sensitive: there "a.txt" and "A.txt" are two names that never conflict. Case-insensitive are
// folders on FAT, exFAT, NTFS (ntfs3) and SMB/CIFS volumes, and ext4/f2fs folders that carry the
// casefold attribute. Where the type of the volume does not tell (FUSE, NFS, ZFS and the like), the
// folder is asked by looking a name up in the other case, once per volume for the whole process.
// Where the answer is true, names are compared through `caseFolded`.
//
// One instance serves one run: it asks each folder once and remembers the answer. Safe to share
// between threads.
class VolumeCaseSensitivity {
public:
    VolumeCaseSensitivity() = default;

    // A folder that cannot be examined counts as case-sensitive.
    [[nodiscard]] bool isCaseInsensitive(const QString& folderPath);
    // The same for a folder the caller holds open, asked through its descriptor.
    [[nodiscard]] bool isCaseInsensitive(const QString& folderPath, int folderFd);

    // Asks the system, without the cache.
    [[nodiscard]] static bool probeFolderIsCaseInsensitive(const QString& folderPath);

    // Test seam: every volume is probed as if its type did not tell, and earlier probes are forgotten.
    static void setProbeEveryTypeForTesting(bool probe);

    // Test seam: every instance answers `caseInsensitive` for every folder while it is set; none
    // restores the real answers.
    static void setForcedAnswerForTesting(std::optional<bool> caseInsensitive);

private:
    // The probe of a folder open as `fd`.
    [[nodiscard]] static bool probeOpenFolder(int fd);
    // The remembered answer for the folder, or the probe's, remembered.
    [[nodiscard]] bool answerFor(const QString& folderPath, const std::function<bool()>& probe);

    QMutex m_mutex;
    QHash<QString, bool> m_answerByFolder;
};

} // namespace corvantis
