/*
 * Tests reading a mount's filesystem type by device number from mount-info text, recognising
 * FAT-family types, and naming the characters a FAT volume refuses in a file name.
 */
#include "core/VolumeNameRules.h"

#include <gtest/gtest.h>

#include <sys/sysmacros.h>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

TEST(VolumeNameRulesTest, TellsTheFatFamilyFromTheMountTable)
{
    // Lines in the mountinfo layout: the third field is major:minor and the type follows the " - "
    // separator, after optional fields such as "shared:7".
    const QByteArray mountInfo =
        "27 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
        "45 27 0:40 / /media/card rw,nosuid,nodev,relatime - fuse.fusefat fusefat rw,user_id=0\n"
        "46 27 8:17 / /media/stick rw,relatime shared:7 - vfat /dev/sdb1 rw,fmask=0022\n"
        "47 27 0:41 / /mnt/sshfs rw,relatime - fuse.sshfs host: rw\n";
    // Device 9:9 is in no line, so its type is empty and not FAT.
    const struct {
        dev_t device;
        const char16_t* type;
        bool fat;
    } rows[] = {
        {makedev(8, 2), u"ext4", false}, {makedev(0, 40), u"fuse.fusefat", true},
        {makedev(8, 17), u"vfat", true}, {makedev(0, 41), u"fuse.sshfs", false},
        {makedev(9, 9), u"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.type).toStdString());
        const QString type = VolumeNameRules::typeInMountInfo(mountInfo, row.device);
        EXPECT_EQ(type, QString::fromUtf16(row.type));
        EXPECT_EQ(VolumeNameRules::isFatType(type), row.fat);
    }
    // Other FAT-family names count too, including one with a fuseblk prefix.
    EXPECT_TRUE(VolumeNameRules::isFatType(u"exfat"_s));
    EXPECT_TRUE(VolumeNameRules::isFatType(u"msdos"_s));
    EXPECT_TRUE(VolumeNameRules::isFatType(u"fuseblk.exfat"_s));
}

TEST(VolumeNameRulesTest, NamesTheCharactersAFatVolumeRefuses)
{
    const VolumeNameRules fat{u"vfat"_s};
    // Each refused character is named once, in order of first appearance: "/" occurs twice but is
    // listed once.
    EXPECT_EQ(fat.refusedCharactersIn(u"2026/07/15 a:b?.jpg"_s), u"/:?"_s);
    EXPECT_EQ(fat.refusedCharactersIn(u"<\"a\"|*\\>"_s), u"<\"|*\\>"_s);
    EXPECT_EQ(fat.refusedCharactersIn(u"Holiday 001.jpg"_s), QString());
    // Default-constructed rules refuse nothing.
    EXPECT_EQ(VolumeNameRules{}.refusedCharactersIn(u"a:b?"_s), QString()) << "other volumes take them";
}

} // namespace
