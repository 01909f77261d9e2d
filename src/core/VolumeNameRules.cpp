/*
 * Works out which name characters a folder's volume refuses or cannot store. fstatfs's file-system
 * magic identifies exFAT directly; FAT and FUSE volumes go on to the mount table, where the line
 * for the folder's device gives the mount type and superblock options. The type decides whether
 * names are limited, and for vfat the options decide the character set. A type forced for tests,
 * read under a mutex, skips all probing in both forFolder and forOpenFolder. The resulting rules
 * then judge names through refusedCharactersIn and unstorableCharactersIn.
 */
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

// Guards g_forcedType so a test setting it and a folder lookup reading it never overlap.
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
    // A volume with an empty type refuses nothing here, so the result stays empty.
    if (!limitsNames())
        return found;
    for (const QChar c : displayName) {
        // Every character is compared with each refused one, and the contains check keeps each
        // match once: "a:b:c" yields ":".
        for (const char16_t refused : std::u16string_view(kFatRefused)) {
            if (c == QChar(refused) && !found.contains(c))
                found.append(c);
        }
    }
    return found;
}

QStringList VolumeNameRules::unstorableCharactersIn(const QString& name) const
{
    QStringList found;
    if (characterSet == CharacterSet::Any)
        return found;
    // Under Ascii "é" (U+00E9) is unstorable because it is above 0x7E; under Latin1 it is stored
    // because it is within 0xFF.
    const char32_t highest = characterSet == CharacterSet::Ascii ? 0x7E : 0xFF;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A high surrogate followed by a low one is read as one code point and reported as its
        // two-unit string, with i skipping the second unit; a lone surrogate is judged by its own
        // value.
        const bool pair = name[i].isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        const char32_t point = pair ? QChar::surrogateToUcs4(name[i], name[i + 1]) : name[i].unicode();
        const QString character = name.mid(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
        // Control characters are told by a check of their own.
        if (point > highest && point != 0x7F && !found.contains(character))
            found.append(character);
    }
    return found;
}

VolumeNameRules::CharacterSet VolumeNameRules::characterSetOf(const QString& type, const QString& superOptions)
{
    // The FUSE driver of FAT images refuses every name byte beyond ASCII.
    if (type == u"fuse.fusefat")
        return CharacterSet::Ascii;
    // Only vfat's options choose a character set; msdos, exFAT and every FUSE driver except
    // fusefat store any character.
    if (type != u"vfat")
        return CharacterSet::Any;
    // Options are matched whole after splitting on commas, and a UTF-8 option is checked first, so
    // it wins over any iocharset; vfat with none of these options counts as Any.
    const QStringList options = superOptions.split(u',');
    if (options.contains(u"utf8"_s) || options.contains(u"utf8=1"_s) || options.contains(u"iocharset=utf8"_s))
        return CharacterSet::Any;
    if (options.contains(u"iocharset=ascii"_s))
        return CharacterSet::Ascii;
    if (options.contains(u"iocharset=iso8859-1"_s))
        return CharacterSet::Latin1;
    return CharacterSet::Any;
}

bool VolumeNameRules::isFatType(const QString& type)
{
    if (type == u"vfat" || type == u"msdos" || type == u"exfat" || type == u"umsdos")
        return true;
    // FUSE drivers carry their name after the dot: fuse.fusefat, fuse.exfat, fuseblk.exfat-fuse.
    if (type.startsWith(u"fuse.") || type.startsWith(u"fuseblk.")) {
        // The driver name after the first dot is lowered first, so "fuseblk.exfat-fuse" and
        // "fuse.FuseFAT" both count.
        const QString driver = type.mid(type.indexOf(u'.') + 1).toLower();
        return driver.contains(u"fat");
    }
    return false;
}

QString VolumeNameRules::typeInMountInfo(const QByteArray& mountInfo, dev_t device, QString* superOptions)
{
    // The device is written as decimal major:minor, as in "8:17".
    const QByteArray wanted = QByteArray::number(major(device)) + ':' + QByteArray::number(minor(device));
    for (const QByteArray& line : mountInfo.split('\n')) {
        // id parent major:minor root mountpoint options [optional fields] - type source superoptions
        const QList<QByteArray> fields = line.split(' ');
        // Lines with fewer than three fields, such as the empty one after the final newline, are
        // skipped.
        if (fields.size() < 3 || fields[2] != wanted)
            continue;
        // Optional fields vary in number, so the type is found as the field right after "-" and
        // the superblock options as the third field after it; the first matching line with a
        // separator wins.
        const qsizetype separator = fields.indexOf("-");
        if (separator > 0 && separator + 1 < fields.size()) {
            if (superOptions && separator + 3 < fields.size())
                *superOptions = QString::fromUtf8(fields[separator + 3]);
            return QString::fromUtf8(fields[separator + 1]);
        }
    }
    return {};
}

VolumeNameRules VolumeNameRules::forOpenFolder(int folderFd)
{
    if (std::optional<QString> forced = forcedType())
        return VolumeNameRules{isFatType(*forced) ? *forced : QString(), characterSetOf(*forced, {})};
    struct statfs volume {};
    if (::fstatfs(folderFd, &volume) != 0)
        return {};
    // f_type is cut to its low 32 bits before it is compared with the 32-bit constants.
    const unsigned long type = static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFul;
    // exFAT needs no mount-table lookup; its character set stays Any.
    if (type == kExFatMagic)
        return VolumeNameRules{u"exfat"_s};
    if (type != kFuseMagic && type != kFatMagic)
        return {};
    // Only the mount table tells which driver serves a FUSE volume, and how a FAT one was mounted.
    struct ::stat folder {};
    if (::fstat(folderFd, &folder) != 0)
        return type == kFatMagic ? VolumeNameRules{u"vfat"_s} : VolumeNameRules{};
    QString options;
    QString mounted = typeInMountInfo(readMountInfo(), folder.st_dev, &options);
    // A FAT-magic volume is msdos only when the table says so, else vfat, even when no line
    // matched.
    if (type == kFatMagic && mounted != u"msdos")
        mounted = u"vfat"_s;
    if (!isFatType(mounted))
        return {};
    return VolumeNameRules{mounted, characterSetOf(mounted, options)};
}

VolumeNameRules VolumeNameRules::forFolder(const QString& folderPath)
{
    if (std::optional<QString> forced = forcedType())
        return VolumeNameRules{isFatType(*forced) ? *forced : QString(), characterSetOf(*forced, {})};
    // O_PATH opens the folder only to query it, and O_DIRECTORY makes a path that is not a folder
    // fail, which yields no limits.
    const int fd = ::open(QFile::encodeName(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // The descriptor is closed only after forOpenFolder has finished with it.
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
