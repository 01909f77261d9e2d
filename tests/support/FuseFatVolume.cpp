/*
 * Builds an 8 MiB FAT image in a temporary folder, formats it with mkfs.vfat and mounts it on the
 * folder's "volume" subfolder through fusefat, with each program looked up on the path or in the
 * usual system folders. Any step that fails stops the constructor, leaving its reason in
 * m_skipReason and m_mounted false. mount runs the driver, then uses statfs to check that the
 * mount point really is a FUSE file system. remountReadOnly unmounts with fusermount and mounts
 * again with "ro". The destructor unmounts, falling back to a lazy unmount.
 */
#include "support/FuseFatVolume.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/vfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis::test {

namespace {

constexpr unsigned long kFuseMagic = 0x65735546;

QString findProgram(const QString& name)
{
    // The test environment's path may leave out the sbin folders, where mkfs.vfat usually lives.
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s, u"/bin"_s});
    return found;
}

// Runs the program to its end; empty when it succeeded, else what went wrong.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program still running after 60 seconds is killed and waited for, so that it does not
    // outlive the call.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return program + u" did not finish"_s;
    }
    // A crash counts as a failure like a nonzero exit, and the merged channels put the program's
    // error text into the reason.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + u" failed: "_s + QString::fromLocal8Bit(process.readAll()).trimmed();
    return QString();
}

} // namespace

FuseFatVolume::FuseFatVolume()
{
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        m_skipReason = u"FUSE is not available here (no usable /dev/fuse)"_s;
        return;
    }
    m_driver = findProgram(u"fusefat"_s);
    const QString formatter = findProgram(u"mkfs.vfat"_s);
    m_unmountProgram = findProgram(u"fusermount"_s);
    if (m_unmountProgram.isEmpty())
        m_unmountProgram = findProgram(u"fusermount3"_s);
    if (m_driver.isEmpty() || formatter.isEmpty() || m_unmountProgram.isEmpty()) {
        m_skipReason =
            u"fusefat, mkfs.vfat or fusermount is not installed (Debian packages fusefat, dosfstools)"_s;
        return;
    }
    // The mount point must exist before the driver runs, since root() is this subfolder.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkdir(u"volume"_s)) {
        m_skipReason = u"no temporary folder for the volume"_s;
        return;
    }
    const QString image = m_dir.path() + u"/fat.img"_s;
    QFile file(image);
    // mkfs.vfat formats an existing file, so the image gets its full size first.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(8 * 1024 * 1024)) {
        m_skipReason = u"cannot make the image file"_s;
        return;
    }
    file.close();
    if (const QString failed = run(formatter, {image}); !failed.isEmpty()) {
        m_skipReason = failed;
        return;
    }
    if (const QString failed = mount(u"rw+"_s); !failed.isEmpty()) {
        m_skipReason = failed;
        return;
    }
    m_mounted = true;
}

QString FuseFatVolume::mount(const QString& options)
{
    // The driver goes into the background once the volume is mounted.
    if (const QString failed = run(m_driver, {u"-o"_s, options, m_dir.path() + u"/fat.img"_s, root()});
        !failed.isEmpty())
        return u"the FAT image could not be mounted: "_s + failed;
    struct ::statfs volume {};
    if (::statfs(QFile::encodeName(root()).constData(), &volume) != 0 ||
        (static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFul) != kFuseMagic)
        return u"the FAT image could not be mounted"_s;
    return QString();
}

bool FuseFatVolume::remountReadOnly()
{
    if (!m_mounted)
        return false;
    if (const QString failed = run(m_unmountProgram, {u"-u"_s, root()}); !failed.isEmpty()) {
        m_skipReason = failed;
        return false;
    }
    // Cleared before remounting, so that when the new mount fails the destructor does not try to
    // unmount.
    m_mounted = false;
    if (const QString failed = mount(u"ro"_s); !failed.isEmpty()) {
        m_skipReason = failed;
        return false;
    }
    m_mounted = true;
    return true;
}

FuseFatVolume::~FuseFatVolume()
{
    // When the plain unmount fails, for example while the volume is busy, -z detaches it lazily;
    // its result is ignored.
    if (m_mounted && !run(m_unmountProgram, {u"-u"_s, root()}).isEmpty())
        (void)run(m_unmountProgram, {u"-u"_s, u"-z"_s, root()});
}

} // namespace corvantis::test
