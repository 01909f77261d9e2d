#include "core/VolumeNameRules.h"

#include <QFile>
#include <QList>
#include <QMutex>

#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

constexpr unsigned long kFatMagic = 0x4d44;
constexpr unsigned long kExFatMagic = 0x2011BAB0;
constexpr unsigned long kFuseMagic = 0x65735546;

// In display form: a "/" of a display name is a ":" on disk.
constexpr char16_t kFatRefused[] = u"/:\\*?\"<>|";

QMutex g_forcedMutex;
std::optional<QString> g_forcedType;

std::optional<QString> forcedType()
{
    QMutexLocker locker(&g_forcedMutex);
    return g_forcedType;
}

QByteArray readMountInfo()
{
    // /proc files report no size: read until the end.
    QFile file(u"/proc/self/mountinfo"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

QString VolumeNameRules::refusedCharactersIn(const QString& displayName) const
{
    QString found;
    if (!limitsNames())
        return found;
    for (const QChar c : displayName) {
        for (const char16_t refused : std::u16string_view(kFatRefused)) {
            if (c == QChar(refused) && !found.contains(c))
                found.append(c);
        }
    }
    return found;
}

bool VolumeNameRules::isFatType(const QString& type)
{
    if (type == u"vfat" || type == u"msdos" || type == u"exfat" || type == u"umsdos")
        return true;
    // FUSE drivers carry their name after the dot: fuse.fusefat, fuse.exfat, fuseblk.exfat-fuse.
    if (type.startsWith(u"fuse.") || type.startsWith(u"fuseblk.")) {
        const QString driver = type.mid(type.indexOf(u'.') + 1).toLower();
        return driver.contains(u"fat");
    }
    return false;
}

QString VolumeNameRules::typeInMountInfo(const QByteArray& mountInfo, dev_t device)
{
    const QByteArray wanted = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray& line : mountInfo.split('\n')) {
        // id parent major:minor root mountpoint options [optional fields] - type source superoptions
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 3 || fields[2] != wanted)
            continue;
        const qsizetype separator = fields.indexOf("-");
        if (separator > 0 && separator + 1 < fields.size())
            return QString::fromUtf8(fields[separator + 1]);
    }
    return {};
}

VolumeNameRules VolumeNameRules::forOpenFolder(int folderFd)
{
    if (std::optional<QString> forced = forcedType())
        return VolumeNameRules{isFatType(*forced) ? *forced : QString()};
    struct statfs volume {};
    if (::fstatfs(folderFd, &volume) != 0)
        return {};
    const unsigned long type = static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFul;
    if (type == kFatMagic)
        return VolumeNameRules{u"vfat"_s};
    if (type == kExFatMagic)
        return VolumeNameRules{u"exfat"_s};
    if (type != kFuseMagic)
        return {};
    // Only the mount table tells which driver serves a FUSE volume.
    struct ::stat folder {};
    if (::fstat(folderFd, &folder) != 0)
        return {};
    const QString mounted = typeInMountInfo(readMountInfo(), folder.st_dev);
    return VolumeNameRules{isFatType(mounted) ? mounted : QString()};
}

VolumeNameRules VolumeNameRules::forFolder(const QString& folderPath)
{
    if (std::optional<QString> forced = forcedType())
        return VolumeNameRules{isFatType(*forced) ? *forced : QString()};
    const int fd = ::open(QFile::encodeName(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    VolumeNameRules rules = forOpenFolder(fd);
    ::close(fd);
    return rules;
}

void VolumeNameRules::setForcedTypeForTesting(std::optional<QString> type)
{
    QMutexLocker locker(&g_forcedMutex);
    g_forcedType = std::move(type);
}

} // namespace corvantis
