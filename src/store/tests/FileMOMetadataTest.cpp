/*
 * Checks how file records turn cached metadata values into getter texts, how identifier slices
 * read a stored random key, and that metadata reading works from start to finish. The first
 * fixture installs a FakeMetadataCache that counts every file as read and fills its preferred
 * values for one fresh path per case. It then asks the record's metadataValueForKey, so only the
 * reshaping of values is tested. The second fixture starts the real metadata services, tags
 * temporary files with exiftool and reads the record getters. It then checks the cache mark that
 * keeps a second record for the same path from extracting again. Both TearDowns clear the
 * installed source.
 */
#include "store/FileMetadataSource.h"
#include "store/MetadataCacheFileSource.h"
#include "store/tests/FakeMetadataCache.h"
#include "store/tests/StoreTestSupport.h"
#include "metadata/MetadataStorage.h"

#include "support/ExifToolTagging.h"
#include "support/MediaFixtures.h"
#include "support/TempTree.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::addFile;

class FileMOMetadataTest : public ::testing::Test {
protected:
    // cache is a member, so each test can fill cache->values after it is installed; TearDown
    // clears it so no later test reads this fake.
    void SetUp() override { FileMetadataSource::install(cache); }
    void TearDown() override { FileMetadataSource::install(nullptr); }

    // The getter's answer for a file whose cache holds exactly `values`.
    std::optional<QString> answer(const char* getter, const QHash<QString, QString>& values)
    {
        // A counter gives each call its own path, so values from earlier cases never leak in
        // through the cache's map keyed by path.
        const QString path = u"/m/"_s + QString::number(++m_count) + u".wav"_s;
        cache->values[path] = values;
        auto file = addFile(store.main(), path);
        // The name is checked first, so a misspelled getter fails here instead of passing as an
        // expected nothing.
        EXPECT_TRUE(FileMO::isMetadataGetterName(QString::fromLatin1(getter))) << getter;
        return file->metadataValueForKey(QString::fromLatin1(getter));
    }

    test::StoreFixture store;
    std::shared_ptr<test::FakeMetadataCache> cache = std::make_shared<test::FakeMetadataCache>();

private:
    int m_count = 0;
};

// none and text keep the case table short; text builds its value from a UTF-16 literal.
const std::optional<QString> none;
std::optional<QString> text(const char16_t* value)
{
    return QString::fromUtf16(value);
}

// Where both keys exist, the key with "#" answers: "Make#" wins over "Make". A one-character track
// "7" pads to "07" while "12" stays as it is. Duration# 3725.5 truncates to 3725 seconds, which is
// 62 min 5 s, or 1 h 2 min 5 s. Track names split on U+001F and are joined with ", ". A BestDPI#
// value alone gives an empty retinaScale, while having no value at all gives nothing.
TEST_F(FileMOMetadataTest, GettersReshapeTheCachedValues)
{
    const struct {
        const char* getter;
        QHash<QString, QString> values;
        std::optional<QString> expected;
    } cases[] = {
        // Fallback keys, asked in order.
        {"cameraMake", {{u"Make#"_s, u"Canon Inc."_s}, {u"Make"_s, u"Canon"_s}}, text(u"Canon Inc.")},
        {"cameraMake", {{u"Make"_s, u"Canon"_s}}, text(u"Canon")},
        {"imageWidth", {{u"ImageWidth#"_s, u"640"_s}, {u"ExifImageWidth"_s, u"320"_s}}, text(u"640")},
        {"imageWidth", {{u"ExifImageWidth"_s, u"320"_s}}, text(u"320")},
        {"artistName", {{u"Albumartist"_s, u"Various"_s}}, text(u"Various")},
        {"numTracks", {{u"Totaltracks"_s, u"9"_s}}, text(u"9")},
        {"audioFormat", {}, none},
        // Padding of one-character values only.
        {"trackNum", {{u"track"_s, u"7"_s}}, text(u"7")},
        {"trackNumZeroPadded", {{u"track"_s, u"7"_s}}, text(u"07")},
        {"trackNumZeroPadded", {{u"track"_s, u"12"_s}}, text(u"12")},
        {"cdNumZeroPadded", {{u"Discnumber"_s, u"2"_s}}, text(u"02")},
        {"tv0Episode", {}, none},
        // Durations from the numeric form.
        {"durationInSeconds", {{u"Duration#"_s, u"3725.5"_s}}, text(u"3725")},
        {"duration_MM_SS", {{u"Duration#"_s, u"3725.5"_s}}, text(u"62_05")},
        {"duration_HH_MM_SS", {{u"Duration#"_s, u"3725.5"_s}}, text(u"01_02_05")},
        {"duration_MM_SS", {{u"Duration#"_s, u"59"_s}}, text(u"00_59")},
        {"duration_HH_MM_SS", {}, none},
        // Recording year.
        {"recordYear", {{u"Year"_s, u"1998"_s}, {u"ContentCreateDate"_s, u"2014:05:01"_s}}, text(u"1998")},
        {"recordYear", {{u"ContentCreateDate"_s, u"2014:05:01 12:00:00"_s}}, text(u"2014")},
        {"recordYear", {{u"ContentCreateDate"_s, u"2014"_s}}, none},
        // Broadcast-wave values.
        {"trackNames", {{u"BWFTrackNames"_s, u"A\u001FB\u001FC"_s}}, text(u"A, B, C")},
        {"bwfOriginalFilenameNoExtension",
         {{u"BwfxmlHistoryOriginalFilename"_s, u"T01.take.WAV"_s}},
         text(u"T01.take")},
        {"timecodeRate", {{u"BwfxmlSpeedTimecodeRate"_s, u"25"_s}}, text(u"25")},
        {"timecodeRate", {{u"BwfxmlSpeedTimecodeRate"_s, u"29.97"_s}}, text(u"29.97")},
        {"timecodeRate", {{u"BwfxmlSpeedTimecodeRate"_s, u"0"_s}}, none},
        {"timecodeRate", {{u"BwfxmlSpeedTimecodeRate"_s, u"fast"_s}}, none},
        // Image scale.
        {"retinaScale", {{u"BestRetinaScale"_s, u"@2x"_s}}, text(u"@2x")},
        {"retinaScale", {{u"BestDPI#"_s, u"72"_s}}, text(u"")},
        {"retinaScale", {}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.getter);
        EXPECT_EQ(answer(c.getter, c.values), c.expected);
    }
}

// Worked example: a TimeReference of 175728000 samples at 48000 per second is 3661 seconds, which
// is 01:01:01 with frame 00 at 25 frames per second non-drop.
TEST_F(FileMOMetadataTest, StartTimecodeNeedsReferenceAndRates)
{
    const QHash<QString, QString> oneHourAt48k = {
        {u"TimeReference"_s, u"175728000"_s},
        {u"SampleRate"_s, u"48000"_s},
        {u"BwfxmlSpeedTimecodeRate"_s, u"25"_s},
        {u"BwfxmlSpeedTimecodeFlag"_s, u"NDF"_s},
    };
    // The three getters give the same time and differ only in separator: "-", "_" or none.
    EXPECT_EQ(answer("startTimecode", oneHourAt48k), u"01-01-01-00"_s);
    EXPECT_EQ(answer("startTimecode_HH_MM_SS_FF", oneHourAt48k), u"01_01_01_00"_s);
    EXPECT_EQ(answer("startTimecode_HHMMSSFF", oneHourAt48k), u"01010100"_s);

    // Drop-frame only with the exact flag "DF".
    QHash<QString, QString> dropFrame = oneHourAt48k;
    // 2880000 / 48000 = 60 seconds; at 29.97 that is 1798 frames, which drop-frame counting labels
    // 00:00:59:28, because no frame numbers are skipped before the first minute ends.
    dropFrame[u"TimeReference"_s] = u"2880000"_s;
    dropFrame[u"BwfxmlSpeedTimecodeRate"_s] = u"29.97"_s;
    dropFrame[u"BwfxmlSpeedTimecodeFlag"_s] = u"DF"_s;
    EXPECT_EQ(answer("startTimecode", dropFrame), u"00-00-59-28"_s);

    QHash<QString, QString> atMidnight = oneHourAt48k;
    atMidnight[u"TimeReference"_s] = u"0"_s;
    // A zero time reference gives no timecode instead of 00-00-00-00.
    EXPECT_EQ(answer("startTimecode", atMidnight), std::nullopt);
    QHash<QString, QString> withoutSampleRate = oneHourAt48k;
    withoutSampleRate.remove(u"SampleRate"_s);
    // Without a sample rate the sample count cannot be turned into seconds, so there is no
    // timecode.
    EXPECT_EQ(answer("startTimecode", withoutSampleRate), std::nullopt);
}

// Identifier slices come from the stored random key: with no key set, uuid30 gives nothing while
// the shorter slices give the text "notsorandom".
TEST_F(FileMOMetadataTest, IdentifierSlicesReadTheStoredRandomKey)
{
    auto file = addFile(store.main(), u"/m/id.txt"_s);
    EXPECT_EQ(file->uuid30(), std::nullopt);
    EXPECT_EQ(file->uuid8(), u"notsorandom"_s);
    EXPECT_EQ(file->uuid24(), u"notsorandom"_s);

    const QString random = u"0123456789ABCDEF0123456789ABCDEF"_s;
    file->setRandom(random);
    // With a 32-character key, uuid30 returns the key whole, and uuid8, uuid16 and uuid24 return
    // its first 8, 16 and 24 characters.
    EXPECT_EQ(file->uuid30(), random);
    EXPECT_EQ(file->uuid8(), u"01234567"_s);
    EXPECT_EQ(file->uuid16(), u"0123456789ABCDEF"_s);
    EXPECT_EQ(file->uuid24(), u"0123456789ABCDEF01234567"_s);

    // A 13-character key covers the 8-character slice but not the 16-character one, which falls
    // back to the same text as an unset key.
    file->setRandom(u"0123456789ABC"_s);
    EXPECT_EQ(file->uuid8(), u"01234567"_s);
    EXPECT_EQ(file->uuid16(), u"notsorandom"_s);
}

TEST_F(FileMOMetadataTest, EveryGetterNameIsKnownOnce)
{
    const QStringList names = FileMO::metadataGetterNames();
    EXPECT_EQ(names.size(), 101 - 1); // every getter but the one that takes a separator
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    EXPECT_FALSE(FileMO::isMetadataGetterName(u"startTimecodeWithSeparator"));
    // The date getters are served by FileDateValues, so they are not part of this list.
    EXPECT_FALSE(FileMO::isMetadataGetterName(u"modDate4DigitYear"));
    // An unknown name gives nothing instead of failing.
    EXPECT_EQ(addFile(store.main(), u"/m/x"_s)->metadataValueForKey(u"noSuchGetter"), std::nullopt);
}

// The real cache, extraction child and desktop reader, with files tagged by exiftool.
class FileMOMetadataExtractionTest : public ::testing::Test {
protected:
    // SetUp starts the real metadata services; TearDown removes the installed metadata source so
    // that later tests do not read through it.
    void SetUp() override { startMetadataServices(); }
    void TearDown() override { FileMetadataSource::install(nullptr); }

    QString tagged(const QString& name, const QByteArray& contents, const QStringList& assignments = {})
    {
        // The file is written into the temporary tree before exiftool tags it, and the tagged path
        // is the one the record is added under.
        const QString path = tree.fileWithContents(name, contents);
        test::tagWithExifTool(path, assignments);
        return path;
    }

    test::TempTree tree;
    test::StoreFixture store;
};

TEST_F(FileMOMetadataExtractionTest, RecordsAnswerFromTheRealExtraction)
{
    const QString jpeg = tagged(u"photo.jpg"_s, test::minimalJpeg(),
                                {u"-EXIF:Make=Canon"_s, u"-EXIF:Model=EOS R5"_s, u"-EXIF:ISO=400"_s});
    const QString png = tagged(u"plain.png"_s, test::minimalPng());
    const QString mp3 = tagged(
        u"song.mp3"_s,
        test::mp3WithId3TextFrames(
            {{"TPE1", u"Air"_s}, {"TALB", u"Moon Safari"_s}, {"TIT2", u"La Femme"_s}, {"TRCK", u"3/12"_s}}));

    // Width and height come from the fixture image, while make, model and ISO come from the
    // exiftool assignments above.
    auto photo = addFile(store.main(), jpeg);
    EXPECT_EQ(photo->imageWidth(), u"24"_s);
    EXPECT_EQ(photo->imageHeight(), u"16"_s);
    EXPECT_EQ(photo->cameraMake(), u"Canon"_s);
    EXPECT_EQ(photo->cameraModel(), u"EOS R5"_s);
    EXPECT_EQ(photo->iso(), u"400"_s);
    // Desktop metadata is asked for by its own key names, such as "pixelwidth", and gives the same
    // width.
    EXPECT_EQ(photo->spotlightItemStringForKey(u"pixelwidth"_s), u"24"_s);
    EXPECT_TRUE(photo->spotlightItemStringForKey(u"contentmodificationdate"_s).has_value());
    EXPECT_EQ(photo->songName(), std::nullopt);

    auto image = addFile(store.main(), png);
    EXPECT_EQ(image->imageWidth(), u"5"_s);
    EXPECT_EQ(image->imageHeight(), u"3"_s);
    // An untagged PNG still gives its dimensions but no camera make.
    EXPECT_EQ(image->cameraMake(), std::nullopt);

    auto song = addFile(store.main(), mp3);
    EXPECT_EQ(song->artistName(), u"Air"_s);
    EXPECT_EQ(song->albumName(), u"Moon Safari"_s);
    EXPECT_EQ(song->songName(), u"La Femme"_s);
    // The TRCK value "3/12" gives track 3, zero-padded to "03", and a total of 12 tracks.
    EXPECT_EQ(song->trackNumZeroPadded(), u"03"_s);
    EXPECT_EQ(song->numTracks(), u"12"_s);

    // A second record for the same path finds the marks in the cache and reads nothing again.
    EXPECT_TRUE(MetadataStorage::shared().boolValueExistsAndIsTrueWithFullPath(jpeg, u"retrieved"_s,
                                                                               MetadataSource::spotlight));
    // The new record has read nothing itself, so the Canon make can only come from the cache.
    auto again = addFile(store.main(), jpeg);
    EXPECT_EQ(again->cameraMake(), u"Canon"_s);
}

} // namespace
} // namespace corvantis
