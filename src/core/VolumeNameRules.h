#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace corvantis {

// What a folder's volume refuses in file names beyond what every Linux file system refuses. FAT
// volumes (vfat, msdos, exFAT, and the FUSE drivers of FAT images) refuse " * / : < > ? \ | in names;
// some FUSE drivers lose a file that is renamed to such a name instead of refusing it, so these names
// must be refused before any call.
struct VolumeNameRules {
    // The volume's type as the mount table gives it ("vfat", "fuse.fusefat"); empty where the type
    // puts no limit of its own on names.
    QString volumeType;

    [[nodiscard]] bool limitsNames() const { return !volumeType.isEmpty(); }
    // The characters of a display name ("/" stands for ":" on disk) that the volume refuses, each
    // once, in the order they first appear.
    [[nodiscard]] QString refusedCharactersIn(const QString& displayName) const;

    // The rules of the volume holding the folder; none known when it cannot be examined.
    [[nodiscard]] static VolumeNameRules forFolder(const QString& folderPath);
    [[nodiscard]] static VolumeNameRules forOpenFolder(int folderFd);

    // Whether a mount-table type is one of the FAT family.
    [[nodiscard]] static bool isFatType(const QString& type);
    // The type of the mount whose device is `device` in a mount table (/proc/self/mountinfo);
    // empty when it is not listed.
    [[nodiscard]] static QString typeInMountInfo(const QByteArray& mountInfo, dev_t device);

    // Test seam: every folder is on a volume of this type while it is set; none restores the truth.
    static void setForcedTypeForTesting(std::optional<QString> type);
};

} // namespace corvantis
