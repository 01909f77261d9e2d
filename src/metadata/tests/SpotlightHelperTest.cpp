/*
 * Tests SpotlightHelper. It derives lowercase, Spotlight-style keys under
 * MetadataSource::spotlight from values already cached in other sources, from the file's
 * modification date and extended user attributes, and, when given an ExifToolHelper, from a real
 * extraction of the file. The fixture passes nullptr, so those tests rely only on what cache()
 * stores. The tests also check that addExtractionTags can be called twice without adding anything
 * the second time, and that textForNumber formats numbers as expected.
 */
#include "metadata/SpotlightHelper.h"

#include "metadata/DateTimeOriginalParser.h"
#include "metadata/ExifToolHelper.h"
#include "metadata/MetadataStorage.h"
#include "metadata/ModernExifExtraction.h"
#include "support/TempTree.h"
#include "support/WaveFixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/xattr.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

constexpr MetadataSource kSpotlight = MetadataSource::spotlight;

// The members are declared in dependency order: path needs tree, and helper needs storage and
// dates. A date parser set to New York turns local EXIF times into UTC.
class SpotlightHelperTest : public ::testing::Test {
protected:
    // What the extraction would have cached for the file, in the groups it comes from.
    void cache(MetadataSource source, const QString& key, const QString& value)
    {
        storage.storeWithFullPathString(path, source, key, value);
    }

    [[nodiscard]] std::optional<QString> stored(const QString& key) const
    {
        return storage.getStringValueWithFullPath(path, key, kSpotlight);
    }

    // Returns false instead of failing, so a test can skip when the file system does not keep user
    // attributes.
    bool setAttribute(const char* name, const QByteArray& value)
    {
        return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                          std::size_t(value.size()), 0) == 0;
    }

    test::TempTree tree;
    QString path = tree.file(u"photo.jpg"_s, 16);
    MetadataStorage storage;
    DateTimeOriginalParser dates{u"America/New_York"_s};
    SpotlightHelper helper{storage, nullptr, dates};
};

} // namespace

TEST_F(SpotlightHelperTest, DerivesKeysFromTheCachedEmbeddedValues)
{
    cache(MetadataSource::exif, u"ImageWidth#"_s, u"4032"_s);
    cache(MetadataSource::exif, u"ImageHeight#"_s, u"3024"_s);
    cache(MetadataSource::composite, u"Duration#"_s, u"125.44"_s);
    cache(MetadataSource::iptc, u"Keywords"_s, u"beach\nsea"_s);
    cache(MetadataSource::xmp, u"Title"_s, u""_s);
    cache(MetadataSource::exif, u"ExposureTime"_s, u"1/125"_s);
    cache(MetadataSource::exif, u"ExposureTime#"_s, u"0.008"_s);
    cache(MetadataSource::exif, u"FNumber#"_s, u"4"_s);
    cache(MetadataSource::exif, u"FocalLength#"_s, u"2.8"_s);
    cache(MetadataSource::exif, u"Make"_s, u"Canon"_s);
    cache(MetadataSource::exif, u"GPSLatitude#"_s, u"33.5"_s);
    cache(MetadataSource::exif, u"GPSLatitudeRef"_s, u"South"_s);
    cache(MetadataSource::composite, u"GPSLongitude#"_s, u"-70.25"_s);
    cache(MetadataSource::exif, u"GPSLongitudeRef"_s, u"West"_s);
    cache(MetadataSource::exif, u"XResolution#"_s, u"100"_s);
    cache(MetadataSource::exif, u"ResolutionUnit"_s, u"cm"_s);
    cache(MetadataSource::exif, u"ISO#"_s, u"not a number"_s);

    helper.retrieveAndStoreAllTagsForPath(path);

    struct Row {
        const char16_t* key;
        std::optional<QString> expected;
    };
    // pixelcount is 4032 × 3024 = 12192768. 125.44 s rounds to 125.4, which reads as "2 minutes 5
    // seconds". Keywords split on newlines are joined with ", ". An empty title stores nothing. A
    // latitude of 33.5 with ref South becomes -33.5, while the longitude is already negative and
    // stays -70.25. 100 per cm gives 100 × 2.54 = 254 dpi. An ISO that is not a number stores
    // nothing.
    const Row rows[] = {
        {u"pixelwidth", u"4032"_s},
        {u"pixelheight", u"3024"_s},
        {u"pixelcount", u"12192768"_s},
        {u"duration", u"125.4"_s},
        {u"human_readable_duration", u"2 minutes 5 seconds"_s},
        {u"keywords", u"beach, sea"_s},
        {u"title", std::nullopt},
        {u"exposuretime", u"1/125"_s},
        {u"exposuretimeseconds", u"0.008"_s},
        {u"fnumber", u"4"_s},
        {u"aperature", u"4"_s},
        {u"focallength", u"2.8"_s},
        {u"make", u"Canon"_s},
        {u"latitude", u"-33.5"_s},
        {u"longitude", u"-70.25"_s},
        {u"resolutionwidthdpi", u"254"_s},
        {u"isospeed", std::nullopt},
        {u"contenttype", u"image/jpeg"_s},
        {u"version", std::nullopt},
        {u"namedlocation", std::nullopt},
        {u"participants", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.key).toStdString());
        EXPECT_EQ(stored(QString::fromUtf16(row.key)), row.expected);
    }
}

TEST_F(SpotlightHelperTest, WholeDurationGetsNoWordsAndEmptyListsStoreNothing)
{
    // 125.0 is written as "125", and a whole duration gets no words. A keyword list made only of a
    // newline stores nothing.
    cache(MetadataSource::quickTime, u"Duration#"_s, u"125.0"_s);
    cache(MetadataSource::iptc, u"Keywords"_s, u"\n"_s);
    helper.retrieveAndStoreAllTagsForPath(path);
    EXPECT_EQ(stored(u"duration"_s), u"125"_s);
    EXPECT_EQ(stored(u"human_readable_duration"_s), std::nullopt);
    EXPECT_EQ(stored(u"keywords"_s), std::nullopt);
}

TEST_F(SpotlightHelperTest, ContentDatesAreStoredAsDatesAndAsTexts)
{
    const QDateTime modified(QDate(2020, 6, 7), QTime(8, 9, 10), Qt::UTC);
    tree.setModificationDate(u"photo.jpg"_s, modified);
    cache(MetadataSource::exif, u"DateTimeOriginal"_s, u"2021:03:04 12:34:56"_s);

    helper.retrieveAndStoreAllTagsForPath(path);

    // The stored 12:34:56 is read as New York time, which is UTC−5 in March, so it becomes
    // 17:34:56 UTC.
    const QDateTime created(QDate(2021, 3, 4), QTime(17, 34, 56), Qt::UTC);
    struct Row {
        QString key;
        QDateTime date;
    };
    for (const Row& row :
         {Row{u"contentmodificationdate"_s, modified}, Row{u"contentcreationdate"_s, created}}) {
        SCOPED_TRACE(row.key.toStdString());
        // Both dates are kept as text and as a date. The wrapped read prefers the text, so its
        // kind is StringValue.
        EXPECT_EQ(storage.getWrappedValueWithFullPath(path, row.key, kSpotlight).kind(),
                  WrappedMetaDataValue::Kind::StringValue);
        EXPECT_EQ(stored(row.key), row.date.toLocalTime().toString(u"yyyy-MM-dd HH.mm.ss"_s));
        EXPECT_EQ(storage.getTimeIntervalValueWithFullPath(path, row.key, kSpotlight),
                  double(row.date.toSecsSinceEpoch()) - 978307200.0);
    }
    EXPECT_EQ(helper.getContentCreateDateWithPath(path), created);
    // For a missing file, the creation date's interval, meaning Unix seconds shifted by the same
    // fixed offset, equals kDistantPastTimeInterval.
    EXPECT_EQ(double(helper.getContentCreateDateWithPath(tree.path(u"missing"_s)).toSecsSinceEpoch()) -
                  978307200.0,
              kDistantPastTimeInterval);
}

TEST_F(SpotlightHelperTest, ReadsTheDesktopsExtendedAttributes)
{
    if (!setAttribute("user.xdg.origin.url", "https://example.org/photo.jpg"))
        GTEST_SKIP() << "the temporary folder's file system keeps no user attributes";
    ASSERT_TRUE(setAttribute("user.xdg.referrer.url", "https://example.org/"));
    // The trailing NUL byte is part of the stored value, and it has to be gone from the comment
    // that is read back.
    ASSERT_TRUE(setAttribute("user.xdg.comment", QByteArray("from the trip\0", 14)));
    ASSERT_TRUE(setAttribute("user.xdg.tags", "sea, holiday"));
    cache(MetadataSource::iptc, u"Keywords"_s, u"beach\nsea"_s);

    helper.retrieveAndStoreAllTagsForPath(path);

    EXPECT_EQ(stored(u"wherefroms"_s), u"https://example.org/photo.jpg, https://example.org/"_s);
    EXPECT_EQ(stored(u"comment"_s), u"from the trip"_s);
    // The xdg tags are added to the cached keywords, and "sea", which is in both, appears only
    // once.
    EXPECT_EQ(stored(u"keywords"_s), u"beach, sea, holiday"_s);
}

TEST_F(SpotlightHelperTest, AMissingFileStoresNothing)
{
    const QString missing = tree.path(u"gone.jpg"_s);
    // A cached value exists for the path, yet nothing is derived from it, because the file itself
    // is missing.
    storage.storeWithFullPathString(missing, MetadataSource::exif, u"Make"_s, u"Canon"_s);
    helper.retrieveAndStoreAllTagsForPath(missing);
    EXPECT_TRUE(storage.getKeysForAllAvailableStringValuesWithFullPath(missing, kSpotlight).isEmpty());
    EXPECT_EQ(helper.getItemCopyrightWithPath(missing), std::nullopt);
}

// The keys come from what the extraction child answers for the file; the reader asks for it itself.
TEST(SpotlightHelper, ReadsARecordingThroughTheExtractionChild)
{
    test::TempTree tree;
    test::BroadcastWave wave;
    wave.sampleFrames = 72000; // 1.5 s at 48 kHz
    // The file is a real WAV, because the duration, codec and bit depth have to come from the
    // extraction reading it.
    const QString path = tree.fileWithContents(u"take.wav"_s, wave.bytes());

    MetadataStorage storage;
    ModernExifExtraction extraction(storage);
    ExifToolHelper exifTool(extraction, storage);
    // The application's tag lists are set first, and addExtractionTags then adds the tags
    // SpotlightHelper needs.
    exifTool.setWhiteList(applicationTagWhiteList());
    exifTool.setRawWhiteList(applicationRawTagWhiteList());
    SpotlightHelper::addExtractionTags(exifTool);
    const DateTimeOriginalParser dates(u"UTC"_s);
    SpotlightHelper helper(storage, &exifTool, dates);

    helper.retrieveAndStoreAllTagsForPath(path);

    auto stored = [&](const QString& key) {
        return storage.getStringValueWithFullPath(path, key, kSpotlight);
    };
    EXPECT_EQ(stored(u"duration"_s), u"1.5"_s);
    // 1.5 s reads as "1 second", so the words count only whole seconds.
    EXPECT_EQ(stored(u"human_readable_duration"_s), u"1 second"_s);
    EXPECT_EQ(stored(u"bitspersample"_s), u"24"_s);
    EXPECT_EQ(stored(u"codecs"_s), u"Microsoft PCM"_s);
    EXPECT_EQ(stored(u"mediatypes"_s), u"Sound"_s);
    EXPECT_TRUE(stored(u"contenttype"_s).value_or(QString()).startsWith(u"audio/"_s));
    EXPECT_TRUE(
        storage.boolValueExistsAndIsTrueWithFullPath(path, u"retrieved"_s, MetadataSource::bookkeeping));
}

TEST(SpotlightHelper, AddsItsExtractionTagsOnce)
{
    MetadataStorage storage;
    ModernExifExtraction extraction(storage);
    ExifToolHelper exifTool(extraction, storage);
    // The duplicate "Make" is the caller's own and is left as it is; only the tags added by
    // addExtractionTags avoid duplicates.
    exifTool.setWhiteList({u"Make"_s, u"Make"_s, u"Copyright"_s});
    exifTool.setRawWhiteList({u"Duration#"_s});

    SpotlightHelper::addExtractionTags(exifTool);
    const QStringList once = exifTool.whiteList();
    const QStringList rawOnce = exifTool.rawWhiteList();
    // A second call must not change either list.
    SpotlightHelper::addExtractionTags(exifTool);

    EXPECT_EQ(exifTool.whiteList(), once);
    EXPECT_EQ(exifTool.rawWhiteList(), rawOnce);
    EXPECT_EQ(once.mid(0, 3), (QStringList{u"Make"_s, u"Make"_s, u"Copyright"_s}));
    EXPECT_EQ(once.count(u"Copyright"_s), 1);
    EXPECT_TRUE(once.contains(u"Headline"_s));
    EXPECT_EQ(rawOnce.first(), u"Duration#"_s);
    EXPECT_TRUE(rawOnce.contains(u"ExposureTime#"_s));
}

TEST(SpotlightHelper, NumberTexts)
{
    using P = SpotlightHelper::RoundingPolicy;
    struct Row {
        double value;
        P policy;
        const char16_t* expected;
    };
    // Whole values lose their decimals, and tiny values keep the exponent form "1e-05".
    // roundToOneDecimal turns 12.345 into 12.3, and 125.04 becomes 125 because the trailing ".0"
    // is dropped.
    const Row rows[] = {
        {3.0, P::dontRound, u"3"},
        {1920, P::roundToOneDecimal, u"1920"},
        {2.8, P::dontRound, u"2.8"},
        {1e-05, P::dontRound, u"1e-05"},
        {125.44, P::roundToOneDecimal, u"125.4"},
        {12.345, P::roundToOneDecimal, u"12.3"},
        {125.04, P::roundToOneDecimal, u"125"},
        {-0.5, P::dontRound, u"-0.5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(SpotlightHelper::textForNumber(row.value, row.policy), QString::fromUtf16(row.expected));
    }
}

} // namespace corvantis
