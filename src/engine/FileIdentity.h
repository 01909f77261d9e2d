#pragma once

#include <QHashFunctions>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace corvantis {

// The device and inode of an item on disk: what tells that a path still names the item that was
// read, whatever happened to its name or its folder since. An unknown identity (inode 0) is not
// checked.
//
// A file deleted and made again is often given the inode number just freed (ext4 does so at once),
// so the identity also keeps when the item came to be: its birth time, or its inode generation where
// the volume keeps no birth time. Two identities are equal when they name the same inode; `matches`
// also tells a later item with that inode from the one that was read.
struct FileIdentity {
    enum class Birth : unsigned char {
        Unknown,    // not checked
        Time,       // `birth` is the birth time in nanoseconds since 1970
        Generation, // `birth` is the inode generation
    };

    dev_t device = 0;
    ino_t inode = 0;
    Birth birthKind = Birth::Unknown;
    qint64 birth = 0;

    [[nodiscard]] bool isKnown() const { return inode != 0; }
    // The device and inode alone: what a plain `stat` tells.
    [[nodiscard]] bool matches(const struct ::stat& status) const
    {
        return !isKnown() || (status.st_dev == device && status.st_ino == inode);
    }
    // The item now, as `ofEntry` looked at it: the same inode, and born when the one read was born
    // wherever both births are known the same way.
    [[nodiscard]] bool matches(const FileIdentity& now) const
    {
        if (!isKnown())
            return true;
        if (now.device != device || now.inode != inode)
            return false;
        return birthKind == Birth::Unknown || now.birthKind != birthKind || now.birth == birth;
    }
    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.device == b.device && a.inode == b.inode;
    }

    [[nodiscard]] static FileIdentity of(const struct ::stat& status)
    {
        return {status.st_dev, status.st_ino};
    }
    // From a look with `statx` at the entry `name` of the folder `dirfd` (or at the path `name`
    // with AT_FDCWD), a link not followed: the birth time when the look gave one; otherwise, for a
    // file or folder on a volume that keeps them, the inode generation.
    [[nodiscard]] static FileIdentity ofEntry(int dirfd, const char* name, const struct ::statx& info);
    // Looks at the entry itself; unknown when it cannot be examined.
    [[nodiscard]] static FileIdentity ofEntry(int dirfd, const char* name);

    // The stored form, "device:inode", followed by ":b" and the birth time or ":g" and the
    // generation when known; "" for an unknown identity.
    [[nodiscard]] QString toText() const;
    [[nodiscard]] static FileIdentity fromText(const QString& text);
};

inline size_t qHash(const FileIdentity& identity, size_t seed = 0)
{
    return qHashMulti(seed, quint64(identity.device), quint64(identity.inode));
}

} // namespace corvantis
