// Names from dates through the preview command: photos, movies and music files made by the test
// with ExifTool, their shooting dates read by the real extraction child.
#include "commands/tests/CommandTestSupport.h"
#include "platform/PropertyList.h"
#include "support/ExifToolTagging.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <utility>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class DatePreviewTest : public ::testing::Test {
protected:
    // The program reads and writes dates in its computer's zone, and the date tags in the calendar of its
    // locale: both fixed here, so the names are known.
    void SetUp() override
    {
        for (auto& [name, value] : m_saved) {
            value = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
            qputenv(name, std::string_view(name) == "TZ" ? "UTC" : "C.UTF-8");
        }
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    // The printed items as sorted "file name -> new name" lines.
    QString preview(const QVariantList& steps)
    {
        const QString list = tree.path(u"actions.plist"_s);
        EXPECT_TRUE(plist::writeFile(list, actionList(steps)).ok());
        const CommandRun run = runCommand(
            home.path(), u"preview"_s,
            {u"--metadata"_s, u"--subfolders"_s, u"--process"_s, u"files"_s, u"--actions"_s, list, root});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return printedNames(root, run.out);
    }

    static QString lines(const QMap<QString, QString>& names)
    {
        QStringList printed;
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            printed.append(it.key() + u" -> "_s + it.value());
        return sortedLines(printed);
    }

    // An XMP packet written by ExifTool, for the music file to carry.
    QByteArray xmpPacket(const QString& dateTimeOriginal)
    {
        const QString path = tree.path(u"packet.xmp"_s);
        QFile::remove(path);
        QProcess exiftool;
        exiftool.start(u"exiftool"_s,
                       {u"-q"_s, u"-XMP-exif:DateTimeOriginal="_s + dateTimeOriginal, u"-o"_s, path});
        EXPECT_TRUE(exiftool.waitForFinished(60000));
        QFile packet(path);
        EXPECT_TRUE(packet.open(QIODevice::ReadOnly));
        return packet.readAll();
    }

    void setModificationDate(const QString& path, const QDateTime& date)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    }

    // The media of every test: a photo with an offset, a photo whose camera wrote the placeholder
    // date (its XMP date counts), a movie of each container, a music file and a text file.
    void makeMedia()
    {
        tagWithExifTool(
            tree.fileWithContents(u"root/photo.jpg"_s, minimalJpeg()),
            {u"-EXIF:DateTimeOriginal=2021:06:01 14:03:22"_s, u"-EXIF:OffsetTimeOriginal=+02:00"_s});
        tagWithExifTool(tree.fileWithContents(u"root/scan.jpg"_s, minimalJpeg()),
                        {u"-EXIF:DateTimeOriginal=0000:00:00 00:00:00"_s,
                         u"-XMP-exif:DateTimeOriginal=2016:02:29 23:59:58"_s});
        tagWithExifTool(tree.fileWithContents(u"root/clip.mov"_s, quickTimeMovie("qt  ")),
                        {u"-QuickTime:CreateDate=2018:07:08 09:10:11"_s});
        tagWithExifTool(tree.fileWithContents(u"root/clip2.mp4"_s, quickTimeMovie("isom")),
                        {u"-QuickTime:CreateDate=2019:01:02 03:04:05"_s});
        tree.fileWithContents(u"root/song.mp3"_s,
                              mp3WithId3PrivateFrame("XMP", xmpPacket(u"2017:08:09 10:11:12"_s)));
        const QString notes = tree.file(u"root/notes.txt"_s, 10);
        setModificationDate(notes, QDateTime(QDate(2015, 4, 7), QTime(8, 9, 10), Qt::UTC));
    }

    TempTree tree;
    QTemporaryDir home;
    QString root = tree.folder(u"root"_s);
    // The variables set for the run, with the values they had before.
    std::pair<const char*, std::optional<QByteArray>> m_saved[3]{{"TZ", {}}, {"LC_ALL", {}}, {"LANG", {}}};
};

const QVariantMap kSimpleDateAndTime{{u"datePatternIndex"_s, qint64(34)}, // YYYY-MM-DD
                                     {u"timePatternIndex"_s, qint64(12)}, // HH-MM-SS, 24 hours
                                     {u"separatorMode"_s, qint64(3)},     // date_time
                                     {u"fragmentSelection"_s, qint64(1)}};

TEST_F(DatePreviewTest, ShootingDateTagsNameThePhotos)
{
    makeMedia();
    EXPECT_EQ(preview({step(u"Rename from tag"_s,
                            {{u"pattern"_s,
                              u"<ShootingDate4DigitYear>-<ShootingDate0Month> <ShootingDate0Hour24>h"_s}})}),
              lines({
                  {u"clip.mov"_s, u"2018-07 09h.mov"_s},
                  {u"clip2.mp4"_s, u"2019-01 03h.mp4"_s},
                  {u"notes.txt"_s, u"notes.txt"_s},
                  // The camera's wall clock, not converted by the offset.
                  {u"photo.jpg"_s, u"2021-06 14h.jpg"_s},
                  {u"scan.jpg"_s, u"2016-02 23h.jpg"_s},
                  {u"song.mp3"_s, u"2017-08 10h.mp3"_s},
              }));
}

TEST_F(DatePreviewTest, RenameToDateAndAddDateToFrontByShootingOrModificationDate)
{
    makeMedia();
    QVariantMap shootingDate = kSimpleDateAndTime;
    shootingDate.insert(u"mode"_s, qint64(2));
    EXPECT_EQ(preview({step(u"Rename to date"_s, shootingDate)}),
              lines({
                  {u"clip.mov"_s, u"2018-07-08_09-10-11.mov"_s},
                  {u"clip2.mp4"_s, u"2019-01-02_03-04-05.mp4"_s},
                  // No metadata, no shooting date: the name stays.
                  {u"notes.txt"_s, u"notes.txt"_s},
                  {u"photo.jpg"_s, u"2021-06-01_14-03-22.jpg"_s},
                  {u"scan.jpg"_s, u"2016-02-29_23-59-58.jpg"_s},
                  {u"song.mp3"_s, u"2017-08-09_10-11-12.mp3"_s},
              }));

    // The default date pattern writes "/", which a name on disk keeps as ":".
    QVariantMap modificationDate{
        {u"mode"_s, qint64(1)}, {u"timePatternIndex"_s, qint64(0)}, {u"fragmentSelection"_s, qint64(1)}};
    const QString byModification = preview({step(u"Add date to front"_s, modificationDate)});
    EXPECT_TRUE(byModification.contains(u"notes.txt -> 04:07 notes.txt"_s)) << byModification.toStdString();
}

TEST_F(DatePreviewTest, ClashingNamesAreNumberedInShootingOrder)
{
    // Modified in the opposite order to the one they were shot in, so only the shooting dates can
    // give the order.
    const QString early = tree.fileWithContents(u"root/z.jpg"_s, minimalJpeg());
    const QString late = tree.fileWithContents(u"root/a.jpg"_s, minimalJpeg());
    tagWithExifTool(early, {u"-EXIF:DateTimeOriginal=2020:01:02 03:04:05"_s});
    tagWithExifTool(late, {u"-EXIF:DateTimeOriginal=2020:05:06 07:08:09"_s});
    setModificationDate(early, QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC));
    setModificationDate(late, QDateTime(QDate(2021, 1, 1), QTime(0, 0), Qt::UTC));
    // The Custom pane with the year alone, from the shooting date; the rest of the pattern is off.
    const QVariantMap yearOnly{{u"panelOption"_s, qint64(1)},
                               {u"fragmentSelection"_s, qint64(1)},
                               {u"advanced.whichDate"_s, qint64(2)},
                               {u"advanced.secondLine"_s, false},
                               {u"advanced.firstTokenMode"_s, qint64(6)},
                               {u"advanced.secondTokenMode"_s, qint64(0)},
                               {u"advanced.thirdTokenMode"_s, qint64(0)},
                               {u"advanced.firstSeparator"_s, QString()},
                               {u"advanced.secondSeparator"_s, QString()},
                               {u"advanced.thirdSeparator"_s, QString()}};
    // Both become "2020": the first conflict order is by shooting date, oldest first.
    EXPECT_EQ(preview({step(u"Rename to date"_s, yearOnly)}), u"a.jpg -> 2020b.jpg\nz.jpg -> 2020a.jpg"_s);
}

TEST_F(DatePreviewTest, TheOptionsStepChoosesTheSourcesAndTheTimeZoneBehaviour)
{
    makeMedia();
    QVariantMap shootingDate = kSimpleDateAndTime;
    shootingDate.insert(u"mode"_s, qint64(2));
    // XMP first, then EXIF; the movies' and the music file's own dates are not in the order.
    const QVariantMap options{
        {u"customShootingDateOrderActive"_s, true},
        {u"timezoneBehaviour"_s, qint64(1)},
        {u"priorityOrder"_s,
         QVariantList{QVariantMap{{u"priority"_s, qint64(16)}}, QVariantMap{{u"priority"_s, qint64(3)}}}},
    };
    EXPECT_EQ(preview({step(u"Advanced Options"_s, options), step(u"Rename to date"_s, shootingDate)}),
              lines({
                  {u"clip.mov"_s, u"clip.mov"_s},
                  {u"clip2.mp4"_s, u"clip2.mp4"_s},
                  {u"notes.txt"_s, u"notes.txt"_s},
                  // The offset honoured: the same instant on the computer's clock.
                  {u"photo.jpg"_s, u"2021-06-01_12-03-22.jpg"_s},
                  {u"scan.jpg"_s, u"2016-02-29_23-59-58.jpg"_s},
                  {u"song.mp3"_s, u"2017-08-09_10-11-12.mp3"_s},
              }));
}

} // namespace
