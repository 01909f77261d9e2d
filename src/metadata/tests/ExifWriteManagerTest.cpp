#include "metadata/ExifWriteManager.h"

#include "metadata/MetadataStorage.h"
#include "support/LogCapture.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"
#include "toolkit/commons/Clock.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using Flags = ExifWriteManager::DateFlags;

// One tag of a file as exiftool reads it back.
QString readBack(const QString& path, const QString& tag)
{
    QProcess exiftool;
    // -s3 prints the bare value with no tag name, and trimmed() drops the trailing newline.
    exiftool.start(u"exiftool"_s, {u"-s3"_s, u"-"_s + tag, path});
    EXPECT_TRUE(exiftool.waitForFinished(60000));
    return QString::fromUtf8(exiftool.readAllStandardOutput()).trimmed();
}

// A fixed UTC time, set as a file's modification time, so that a kept time can be told apart from
// the time of a write.
const QDateTime kLongAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

TEST(ExifWriteManager, DateArgumentsCarryTheModeWordOfTheFlags)
{
    // When several flags are set, one mode word is chosen: setOriginal with setDigitized gives
    // 'both', and setDigitized with setMediaCreate gives 'digitized'.
    const struct {
        Flags flags;
        const char* mode; // nullptr: no mode word
    } cases[] = {
        {{.setOriginal = true}, "original"},
        {{.setOriginal = true, .setDigitized = true}, "both"},
        {{.setDigitized = true, .setMediaCreate = true}, "digitized"},
        {{.setContentCreation = true}, "contentCreation"},
        {{.setMediaCreate = true}, "mediaCreate"},
        {{.setQTCreateDate = true}, "QTCreateDate"},
        {{.setQTCreationDate = true}, "QTCreationDate"},
        {{.quickTimeBruteForce = true}, "QuickTimeBruteForce"},
        {{}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode : "no mode");
        QStringList expected{u"/p/a.jpg"_s, u"<none>"_s};
        if (c.mode)
            expected << QString::fromLatin1(c.mode);
        expected << u"2021:03:04 05:06:07"_s;
        EXPECT_EQ(ExifWriteManager::dateArguments(u"/p/a.jpg"_s, 2021, 3, 4, 5, 6, 7, c.flags), expected);
    }
    EXPECT_EQ(ExifWriteManager::dateArguments(u"/p/a.jpg"_s, -1, 3, 4, 5, 6, 7, {}), std::nullopt);
}

TEST(ExifWriteManager, OnlyTagNamesReachTheScriptAsKeys)
{
    // Values are passed as Base64 of their UTF-8 text, so 'abc' becomes 'YWJj'.
    EXPECT_EQ(ExifWriteManager::tagArguments(u"/p/a.jpg"_s, {u"Title"_s, u"abc"_s, u"XMP:Label"_s, u"ü"_s}),
              (QStringList{u"/p/a.jpg"_s, u"<none>"_s, u"Title"_s, u"YWJj"_s, u"XMP:Label"_s, u"w7w="_s}));
    test::LogCapture log;
    // Keys that start with a dash, are empty, or hold a space, a semicolon or a non-ASCII letter
    // are refused.
    for (const QString& key : {u"-o"_s, u"-TagsFromFile"_s, u""_s, u"Title Name"_s, u"a;b"_s, u"Tïtle"_s}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(ExifWriteManager::tagArguments(u"/p/a.jpg"_s, {key, u"x"_s}), std::nullopt);
    }
    // A key with no value and an empty list also give nothing; at least one of these refusals
    // writes a log line.
    EXPECT_EQ(ExifWriteManager::tagArguments(u"/p/a.jpg"_s, {u"Title"_s}), std::nullopt);
    EXPECT_EQ(ExifWriteManager::tagArguments(u"/p/a.jpg"_s, {}), std::nullopt);
    EXPECT_FALSE(log.lines().isEmpty());
}

TEST(ExifWriteManager, DateFromStringReadsExifDates)
{
    const ExifWriteManager writer;
    // With no text the result is kReferenceDateUnixOffset plus kDistantPastTimeInterval seconds
    // after the Unix epoch, and an unreadable text gives the same date.
    EXPECT_EQ(writer.dateFromString(std::nullopt).toSecsSinceEpoch(),
              qint64(kReferenceDateUnixOffset + kDistantPastTimeInterval));
    EXPECT_EQ(writer.dateFromString(u"no date"_s), writer.dateFromString(std::nullopt));
    EXPECT_EQ(writer.dateFromString(u"2021:03:04 05:06:07"_s).toLocalTime(),
              QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
}

TEST(ExifWriteManager, WritesIntoTheFileAndKeepsItsModificationTime)
{
    test::TempTree tree;
    const QString photo = tree.fileWithContents(u"photo.jpg"_s, test::minimalJpeg());
    tree.setModificationDate(u"photo.jpg"_s, kLongAgo);
    ExifWriteManager writer;

    // The value holds a semicolon and an option-like word; reading back the same text shows it
    // reached the file as one value.
    EXPECT_TRUE(writer.writeTags(photo, {u"XMP:Title"_s, u"Zürich; -o x"_s}));
    EXPECT_EQ(readBack(photo, u"XMP:Title"_s), u"Zürich; -o x"_s);
    // Each successful write here leaves the modification time at kLongAgo.
    EXPECT_EQ(QFileInfo(photo).lastModified(), kLongAgo);

    EXPECT_TRUE(
        writer.writeDateComponents(photo, 2021, 3, 4, 5, 6, 7, {.setOriginal = true, .setDigitized = true}));
    EXPECT_EQ(readBack(photo, u"EXIF:DateTimeOriginal"_s), u"2021:03:04 05:06:07"_s);
    EXPECT_EQ(readBack(photo, u"EXIF:CreateDate"_s), u"2021:03:04 05:06:07"_s);
    EXPECT_EQ(QFileInfo(photo).lastModified(), kLongAgo);

    // A local time with empty flags is written to DateTimeOriginal as the same wall-clock text.
    EXPECT_TRUE(writer.writeDate(photo, QDateTime(QDate(2019, 12, 31), QTime(23, 59, 58)), {}));
    EXPECT_EQ(readBack(photo, u"EXIF:DateTimeOriginal"_s), u"2019:12:31 23:59:58"_s);

    // A tag the file format cannot hold is the script's failure.
    EXPECT_FALSE(writer.writeTags(photo, {u"NoSuchTagAnywhere"_s, u"x"_s}));
}

// Scripts standing in for the real ones, to see what the writer does with their outcome.
class FakeScriptsTest : public ::testing::Test {
protected:
    void script(const QString& name, const QByteArray& body)
    {
        // Each script gets a 'use strict;' line before its body and goes into the folder the
        // writer was built with.
        tree.fileWithContents(u"scripts/"_s + name, "use strict;\n" + body);
    }

    test::TempTree tree;
    ExifWriteManager writer{tree.path(u"scripts"_s)};
};

TEST_F(FakeScriptsTest, FailuresOfScriptOrRestoreAreReported)
{
    const QString file = tree.file(u"a.jpg"_s, 10);
    tree.setModificationDate(u"a.jpg"_s, kLongAgo);

    // No script at all.
    EXPECT_FALSE(writer.writeTags(file, {u"Title"_s, u"x"_s}));
    EXPECT_FALSE(writer.writeDateComponents(file, 2021, 3, 4, 5, 6, 7, {}));

    // A script that fails leaves the file's times as it left them.
    script(u"set_tag.pl"_s, "utime(undef, undef, $ARGV[0]);\nexit 1;\n");
    // set_tag.pl serves writeTags. It sets the file's times to now and exits 1, and the time stays
    // off kLongAgo, so nothing is restored after a failed run.
    EXPECT_FALSE(writer.writeTags(file, {u"Title"_s, u"x"_s}));
    EXPECT_NE(QFileInfo(file).lastModified(), kLongAgo);

    // A script that succeeds but leaves nothing to restore: the write failed.
    script(u"set.pl"_s, "unlink $ARGV[0];\nexit 0;\n");
    {
        test::LogCapture log;
        // set.pl serves writeDateComponents. It deletes the file and exits 0, so reapplying the
        // saved attributes fails, is logged, and the write counts as failed.
        EXPECT_FALSE(writer.writeDateComponents(file, 2021, 3, 4, 5, 6, 7, {}));
        EXPECT_TRUE(log.contains(u"Error reapplying attributes"_s));
    }

    // A folder is never handed to the script.
    script(u"set_tag.pl"_s, "open(my $f, '>', 'ran'); exit 0;\n");
    EXPECT_FALSE(writer.writeTags(tree.folder(u"folder"_s), {u"Title"_s, u"x"_s}));
    // A run of the script would create 'ran'; its absence shows the script never started for the
    // folder.
    EXPECT_FALSE(QFileInfo::exists(tree.path(u"scripts/ran"_s)));
}

} // namespace
} // namespace corvantis
