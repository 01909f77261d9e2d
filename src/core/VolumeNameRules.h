#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

namespace corvantis {

// What a folder's volume refuses in file names beyond what every Linux file system refuses. FAT
// volumes (vfat, msdos, exFAT, and the FUSE drivers of FAT images) refuse " * / : < > ? \ | in names;
// some FUSE drivers lose a file that is renamed to such a name instead of refusing it, so these names
// must be refused before any call.
struct VolumeNameRules {
    // The characters a volume's character set can store in names.
    enum class CharacterSet { Any, Latin1, Ascii };

    // The volume's type as the mount table gives it ("vfat", "fuse.fusefat"); empty where the type
    // puts no limit of its own on names.
    QString volumeType;
    // fusefat stores only ASCII names; vfat what its "iocharset" holds ("utf8": any).
    CharacterSet characterSet = CharacterSet::Any;

    [[nodiscard]] bool limitsNames() const { return !volumeType.isEmpty(); }
    // Whether the volume's driver refuses to rename a folder the way a rename must (fusefat: a folder
    // cannot take the place of the empty stand-in that claims its new name, and the no-replace flag is
    // unknown to it), so that no folder on it can be renamed.
    [[nodiscard]] bool refusesFolderRenames() const { return volumeType == u"fuse.fusefat"; }
    // The characters of a display name ("/" stands for ":" on disk) that the volume refuses, each
    // once, in the order they first appear.
    [[nodiscard]] QString refusedCharactersIn(const QString& displayName) const;
    // The characters of a name that the volume's character set cannot store, each once (a character
    // beyond U+FFFF is one entry), in the order they first appear.
    [[nodiscard]] QStringList unstorableCharactersIn(const QString& name) const;

    // The rules of the volume holding the folder; none known when it cannot be examined.
    [[nodiscard]] static VolumeNameRules forFolder(const QString& folderPath);
    [[nodiscard]] static VolumeNameRules forOpenFolder(int folderFd);

    // Whether a mount-table type is one of the FAT family.
    [[nodiscard]] static bool isFatType(const QString& type);
    // The type of the mount whose device is `device` in a mount table (/proc/self/mountinfo);
    // empty when it is not listed. With `superOptions`, also its volume's options ("rw,...,utf8").
    [[nodiscard]] static QString typeInMountInfo(const QByteArray& mountInfo, dev_t device,
                                                 QString* superOptions = nullptr);
    // The character set of a FAT volume of this type mounted with these options.
    [[nodiscard]] static CharacterSet characterSetOf(const QString& type, const QString& superOptions);

    // Test seam: every folder is on a volume of this type while it is set; none restores the truth.
    static void setForcedTypeForTesting(std::optional<QString> type);
};

} // namespace corvantis
