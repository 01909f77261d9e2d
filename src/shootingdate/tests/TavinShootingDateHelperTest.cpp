/*
 * Tests the shooting-date helper against a real metadata cache and priority manager. They cover
 * which source of the order gives the date and how unreadable texts pass the walk on. They also
 * show how fraction and offset tags and the two time-zone behaviours change the result, that a
 * custom order is a snapshot taken when a run starts, and how the information pane lists what the
 * sources hold.
 */
#include "metadata/DateTimeOriginalParser.h"
#include "metadata/MetadataStorage.h"
#include "shootingdate/HostTimeZone.h"
#include "shootingdate/ShootingDatePriorityManager.h"
#include "shootingdate/TavinShootingDateHelper.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

constexpr auto kPath = u"/photos/a.jpg";

// Expected dates are built in UTC. QDateTime equality compares instants, so a result in any zone
// matches if it names the same moment.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

class TavinShootingDateHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the host zone forced to UTC, a text without an offset reads as UTC. Switching to
        // the default order and behaviour gives the fixture's helper a run choice, without which
        // it finds no date.
        HostTimeZone::setOverrideForTesting(u"UTC"_s);
        helper.switchToDefaultPriorityOrder();
        helper.switchToDefaultTimezoneBehaviour();
    }
    // Clears the override so that the host zone forced here does not carry into other tests.
    void TearDown() override { HostTimeZone::setOverrideForTesting({}); }

    void store(MetadataSource source, const QString& key, const QString& value)
    {
        storage.storeWithFullPathString(QString::fromUtf16(kPath), source, key, value);
    }
    std::optional<QDateTime> best() const { return helper.getBestDate(QString::fromUtf16(kPath)); }

    MetadataStorage storage;
    ShootingDatePriorityManager manager;
    // Declared after the storage and manager it refers to: members are built in declaration order,
    // so both exist before the helper takes them.
    TavinShootingDateHelper helper{storage, manager};
};

TEST_F(TavinShootingDateHelperTest, NoOrderNoDate)
{
    // A helper that never saw a run start has an empty order, so a stored EXIF date gives neither
    // a date nor a pane row.
    TavinShootingDateHelper fresh(storage, manager);
    store(MetadataSource::exif, u"DateTimeOriginal"_s, u"2021:06:01 14:03:22"_s);
    EXPECT_EQ(fresh.getBestDate(QString::fromUtf16(kPath)), std::nullopt);
    EXPECT_TRUE(fresh.nameValuePairsPreparedForInfoPane(QString::fromUtf16(kPath)).isEmpty());

    // An empty order set directly has the same effect on a helper that did have a run choice.
    helper.setCurrentCachedShootingPriorityOrderSetByPipeline({});
    EXPECT_EQ(best(), std::nullopt);
}

TEST_F(TavinShootingDateHelperTest, FirstReadableSourceOfTheOrderDecides)
{
    store(MetadataSource::exif, u"DateTimeOriginal"_s, u"2020:01:02 03:04:05"_s);
    // The composite sub-second date comes before the plain EXIF date in the default order. Its
    // ".50" is half a second, so the expected time carries 500 ms.
    store(MetadataSource::composite, u"SubSecDateTimeOriginal#"_s, u"2021:06:01 14:03:22.50"_s);
    EXPECT_EQ(best(), utc(2021, 6, 1, 14, 3, 22, 500));

    // A source shares its key with others and is told apart by its metadata source: the QuickTime
    // "CreateDate" is not the EXIF digitizing date.
    MetadataStorage other;
    TavinShootingDateHelper onOther(other, manager);
    onOther.switchToDefaultPriorityOrder();
    other.storeWithFullPathString(u"/v.mov"_s, MetadataSource::quickTime, u"CreateDate"_s,
                                  u"2019:05:06 07:08:09"_s);
    // The EXIF CreateDate holds the placeholder, so only the QuickTime value can give 2019.
    other.storeWithFullPathString(u"/v.mov"_s, MetadataSource::exif, u"CreateDate"_s,
                                  u"0000:00:00 00:00:00"_s);
    EXPECT_EQ(onOther.getBestDate(u"/v.mov"_s), utc(2019, 5, 6, 7, 8, 9));
}

TEST_F(TavinShootingDateHelperTest, UnreadableTextsLeaveTheWalkToLaterSources)
{
    // Each damaged EXIF value would hide the XMP date if it decided.
    const char* const damaged[] = {
        "0000:00:00 00:00:00", // the camera's placeholder
        "2021:02:30 10:00:00", // no such day
        "0000:01:01 10:00:00", // year 0
        "99999:01:01 10:00:00", "2021:06:01 25:00:00", "    :  :     :  :  ", "",
    };
    store(MetadataSource::xmp, u"DateTimeOriginal"_s, u"2018:07:08 09:10:11"_s);
    // Each damaged text replaces the previous one under the same key, so every pass checks a
    // single bad EXIF value against the same XMP date.
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        store(MetadataSource::exif, u"DateTimeOriginal"_s, QString::fromLatin1(text));
        EXPECT_EQ(best(), utc(2018, 7, 8, 9, 10, 11));
    }
}

TEST_F(TavinShootingDateHelperTest, CompanionTagsAndTimeZoneBehaviour)
{
    store(MetadataSource::exif, u"DateTimeOriginal"_s, u"2021:06:01 14:03:22"_s);
    store(MetadataSource::exif, u"OffsetTimeOriginal"_s, u"+02:00"_s);
    // Camera time: the wall clock where the picture was taken, read in the computer's zone.
    EXPECT_EQ(best(), utc(2021, 6, 1, 14, 3, 22));
    // The value 1 picks the behaviour that applies the offset: 14:03:22 at +02:00 is 12:03:22 UTC.
    helper.switchToCustomTimezoneBehaviour({{u"timezoneBehaviour"_s, qint64(1)}});
    EXPECT_EQ(best(), utc(2021, 6, 1, 12, 3, 22));

    // A fraction text of "25" is 0.25 s, which adds 250 ms.
    store(MetadataSource::exif, u"SubSecTimeOriginal"_s, u"25"_s);
    EXPECT_EQ(best(), utc(2021, 6, 1, 12, 3, 22, 250));

    // An offset no zone has makes the text unreadable under either behaviour.
    store(MetadataSource::exif, u"OffsetTimeOriginal"_s, u"+25:00"_s);
    EXPECT_EQ(best(), std::nullopt);
    helper.switchToCustomTimezoneBehaviour({{u"timezoneBehaviour"_s, u"bogus"_s}});
    EXPECT_EQ(helper.currentTimezoneMode(), TimezoneBehaviour::cameraTime);
    EXPECT_EQ(best(), std::nullopt);
}

TEST_F(TavinShootingDateHelperTest, TextsAsTheTimeZoneBehavioursReadThem)
{
    const DateTimeOriginalParser utcParser(u"UTC"_s);
    const DateTimeOriginalParser berlin(u"Europe/Berlin"_s);
    const auto camera = TimezoneBehaviour::cameraTime;
    const auto local = TimezoneBehaviour::currentLocale;
    // Each row holds a completed text, a behaviour, a parser for the computer's zone and the
    // expected instant. For -05:30 under the offset-applying behaviour, 14:03:22 + 5:30 = 19:33:22
    // UTC. Berlin is at +02:00 in June (14:03 → 12:03 UTC) and at +01:00 in January (14:03 → 13:03
    // UTC). Forty fraction digits keep only the milliseconds: .1234… → 123 ms. A minute of 60 in
    // the offset, a non-digit after the sign and a text that is only an offset all give no date.
    const struct {
        const char* text;
        TimezoneBehaviour mode;
        const DateTimeOriginalParser* parser;
        std::optional<QDateTime> date;
    } cases[] = {
        {"2021:06:01 14:03:22-05:30", camera, &utcParser, utc(2021, 6, 1, 14, 3, 22)},
        {"2021:06:01 14:03:22-05:30", local, &utcParser, utc(2021, 6, 1, 19, 33, 22)},
        {"2021:06:01 14:03:22.50+02:00", camera, &utcParser, utc(2021, 6, 1, 14, 3, 22, 500)},
        {"2021:06:01 14:03:22Z", camera, &utcParser, utc(2021, 6, 1, 14, 3, 22)},
        // Summer time in a zone with daylight saving; no offset means the computer's zone.
        {"2021:06:01 14:03:22", camera, &berlin, utc(2021, 6, 1, 12, 3, 22)},
        {"2021:01:01 14:03:22", local, &berlin, utc(2021, 1, 1, 13, 3, 22)},
        // Nothing to cut: not a sign, or no digits after it, or too short.
        {"2021:06:01 14:22:33", camera, &utcParser, utc(2021, 6, 1, 14, 22, 33)},
        {"2021:06:01 14:03:22+a2:00", camera, &utcParser, std::nullopt},
        {"+02:00", camera, &utcParser, std::nullopt},
        // Forty digits of fractions are read, not overflowed.
        {"2021:06:01 14:03:22.1234567890123456789012345678901234567890", camera, &utcParser,
         utc(2021, 6, 1, 14, 3, 22, 123)},
        {"2021:06:01 14:03:22+14:60", local, &utcParser, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            TavinShootingDateHelper::dateFromCompletedText(QString::fromLatin1(c.text), c.mode, *c.parser),
            c.date);
    }
}

// Both sources hold a date, so which one wins shows which order the helper holds.
TEST_F(TavinShootingDateHelperTest, CustomOrderIsTakenAtRunStart)
{
    store(MetadataSource::exif, u"DateTimeOriginal"_s, u"2021:06:01 14:03:22"_s);
    store(MetadataSource::pdf, u"CreateDate"_s, u"2010:01:01 00:00:00"_s);
    manager.setCustomPriorityOrder({{true, ShootingDatePriority::PDFCreateDate, true},
                                    {true, ShootingDatePriority::EXIFDateTimeOriginal, true}});
    EXPECT_EQ(best(), utc(2021, 6, 1, 14, 3, 22)); // the default order knows no PDF date
    // Only the switch copies the manager's custom order. The PDF entry comes first there, so its
    // 2010 date decides.
    helper.switchToCustomPriorityOrder();
    EXPECT_EQ(best(), utc(2010, 1, 1, 0, 0, 0));
    // Editing the manager between runs leaves the helper's copy as it was. The next switch takes
    // the new order, and the PDF date stops deciding.
    manager.setCustomPriorityOrder({{false, ShootingDatePriority::EXIFDateTimeOriginal, false}});
    EXPECT_EQ(best(), utc(2010, 1, 1, 0, 0, 0)); // until the next run
    helper.switchToCustomPriorityOrder();
    EXPECT_EQ(best(), utc(2021, 6, 1, 14, 3, 22));
}

TEST_F(TavinShootingDateHelperTest, InfoPaneListsDatesThenFractionsThenOffsets)
{
    store(MetadataSource::exif, u"DateTimeOriginal"_s, u"2021:06:01 14:03:22"_s);
    store(MetadataSource::exif, u"SubSecTimeOriginal"_s, u"50"_s);
    store(MetadataSource::exif, u"OffsetTimeOriginal"_s, u"+02:00"_s);
    store(MetadataSource::xmp, u"DateTimeOriginal"_s, u"2021:06:01 14:03:22+02:00"_s);
    const QString name = u"Additional Info"_s;
    // Every row shares the name "Additional Info". Date texts come first, in order of the sources,
    // then fractions and offsets. Each value is followed by its source's tag, and a fraction or
    // offset also names the date tag it belongs to after " - ".
    const QList<TavinShootingDateHelper::InfoPaneRow> expected{
        {name, u"2021:06:01 14:03:22 [EXIF] DateTimeOriginal"_s},
        {name, u"2021:06:01 14:03:22+02:00 [XMP] DateTimeOriginal"_s},
        {name, u"50 [EXIF] DateTimeOriginal - SubSecTimeOriginal"_s},
        {name, u"+02:00 [EXIF] DateTimeOriginal - OffsetTimeOriginal"_s},
    };
    EXPECT_EQ(helper.nameValuePairsPreparedForInfoPane(QString::fromUtf16(kPath)), expected);
}

} // namespace
} // namespace corvantis
