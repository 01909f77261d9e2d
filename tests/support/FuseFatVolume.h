#pragma once

#include <QString>
#include <QTemporaryDir>

namespace corvantis::test {

// A small FAT volume in an image file, mounted through FUSE (fusefat) in a temporary folder: a
// case-insensitive volume whose driver gives each spelling of a name an inode number of its own, and
// drops a file renamed to a name it refuses. Where FUSE, the driver or the formatter is missing, or
// the mount is refused, nothing is mounted and `skipReason` says why; a test then skips:
//
//     FuseFatVolume fat;
//     if (!fat.isMounted())
//         GTEST_SKIP() << fat.skipReason();
//
// The volume is unmounted and the image removed when the object goes away.
class FuseFatVolume {
public:
    FuseFatVolume();
    ~FuseFatVolume();
    FuseFatVolume(const FuseFatVolume&) = delete;
    FuseFatVolume& operator=(const FuseFatVolume&) = delete;

    [[nodiscard]] bool isMounted() const { return m_mounted; }
    [[nodiscard]] const QString& skipReason() const { return m_skipReason; }
    // The mount point: the volume's root folder.
    [[nodiscard]] QString root() const { return m_dir.path() + u"/volume"; }
    [[nodiscard]] QString path(const QString& relative) const { return root() + u'/' + relative; }
    // Mounts the volume again, read-only (what was written stays); false, with `skipReason` set, when
    // that fails.
    [[nodiscard]] bool remountReadOnly();

private:
    // Mounts the image with the driver's options; empty when it worked, else why not.
    [[nodiscard]] QString mount(const QString& options);

    QTemporaryDir m_dir;
    QString m_driver;
    QString m_unmountProgram;
    QString m_skipReason;
    bool m_mounted = false;
};

} // namespace corvantis::test
