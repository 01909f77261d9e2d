/*
 * Checks the date texts a file record gives for getter names made of a date base ("modDate",
 * "crDate", "exifDate") and a part suffix, and checks the sub-second padding helper. Every
 * wall-clock time is built in one named zone, which SetUp also installs as the calendar zone, so
 * expected hours and days do not depend on the machine's zone. Each case gets a new file in the
 * fixture store, with its modification date set in seconds since the 2001 reference date. The
 * creation date is either left unset or set explicitly.
 */
#include "store/FileMetadataSource.h"
#include "shootingdate/ShootingDateServices.h"
#include "shootingdate/SubSecondHelper.h"
#include "store/tests/StoreTestSupport.h"
#include "toolkit/commons/Clock.h"

#include <QSet>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::addFile;

// at() and the calendar zone must name the same zone, or every expected hour and day would be off
// by the offset between the two.
constexpr char kZone[] = "Europe/Berlin";

// Seconds since 2001-01-01 UTC of a wall-clock time in the test zone.
double at(int year, int month, int day, int hour, int minute, int second = 0)
{
    // Because the time is built in kZone, at(2005, 3, 7, 0, 30, 9) is 23:30:09 UTC on the day
    // before; read back in the same zone it gives hour 0 and day 7.
    const QDateTime local(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(kZone));
    return double(local.toSecsSinceEpoch()) - kReferenceDateUnixOffset;
}

class FileMODateValuesTest : public ::testing::Test {
protected:
    void SetUp() override { FileDateValues::useCalendarTimeZoneForTesting(QString::fromLatin1(kZone)); }
    // TearDown passes no zone name so that the installed zone does not carry over into other
    // tests.
    void TearDown() override { FileDateValues::useCalendarTimeZoneForTesting({}); }

    std::shared_ptr<FileMO> fileModifiedAt(double seconds)
    {
        // The counter gives every call its own path (/dates/1, /dates/2, ...), so every case gets
        // a record of its own.
        auto file = addFile(store.main(), u"/dates/"_s + QString::number(++m_count));
        file->setModDate(seconds);
        return file;
    }

    test::StoreFixture store;

private:
    int m_count = 0;
};

// 00:30 shows the 12-hour clock giving 12 and "midnight", 12:00 gives "noon", and 13:05 gives 1
// and "pm"; the zero forms pad single digits, such as 9 to "09".
TEST_F(FileMODateValuesTest, PartsOfTheModificationDate)
{
    const struct {
        double when;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {at(2005, 3, 7, 0, 30, 9), "Hour24", "0"},
        {at(2005, 3, 7, 0, 30, 9), "0Hour24", "00"},
        {at(2005, 3, 7, 0, 30, 9), "Hour12", "12"},
        {at(2005, 3, 7, 0, 30, 9), "0Hour12", "12"},
        {at(2005, 3, 7, 0, 30, 9), "_am_pm", "am"},
        {at(2005, 3, 7, 0, 30, 9), "_AM_PM", "AM"},
        {at(2005, 3, 7, 0, 30, 9), "_am_pm_noon_midnight", "midnight"},
        {at(2005, 3, 7, 0, 30, 9), "_AM_PM_NOON_MIDNIGHT", "MIDNIGHT"},
        {at(2005, 3, 7, 0, 30, 9), "DayOfTheMonth", "7"},
        {at(2005, 3, 7, 0, 30, 9), "0DayOfTheMonth", "07"},
        {at(2005, 3, 7, 0, 30, 9), "Month", "3"},
        {at(2005, 3, 7, 0, 30, 9), "0Month", "03"},
        {at(2005, 3, 7, 0, 30, 9), "2DigitYear", "05"},
        {at(2005, 3, 7, 0, 30, 9), "4DigitYear", "2005"},
        {at(2005, 3, 7, 0, 30, 9), "Minute", "30"},
        {at(2005, 3, 7, 0, 30, 9), "Second", "9"},
        {at(2005, 3, 7, 0, 30, 9), "0Second", "09"},
        {at(2005, 3, 7, 11, 5), "_am_pm_noon_midnight", "am"},
        {at(2005, 3, 7, 11, 5), "0Minute", "05"},
        {at(2005, 3, 7, 12, 0), "Hour12", "12"},
        {at(2005, 3, 7, 12, 0), "_AM_PM", "PM"},
        {at(2005, 3, 7, 12, 0), "_AM_PM_NOON_MIDNIGHT", "NOON"},
        {at(2005, 3, 7, 12, 0), "_am_pm_noon_midnight", "noon"},
        {at(2005, 3, 7, 13, 5), "_am_pm_noon_midnight", "pm"},
        {at(2005, 3, 7, 13, 5), "0Hour12", "01"},
        {at(2005, 3, 7, 13, 5), "Hour12", "1"},
        {at(2005, 3, 7, 13, 5), "Hour24", "13"},
        {at(2005, 3, 7, 13, 5), "_am_pm", "pm"},
        {at(2012, 12, 31, 23, 59, 59), "4DigitYear", "2012"},
        {at(2012, 12, 31, 23, 59, 59), "0DayOfTheMonth", "31"},
        // Summer time: the wall clock of the zone, not UTC.
        {at(2009, 7, 1, 0, 30), "Hour24", "0"},
        {at(2009, 7, 1, 0, 30), "DayOfTheMonth", "1"},
    };
    for (const auto& c : cases) {
        const QString key = u"modDate"_s + QString::fromLatin1(c.suffix);
        SCOPED_TRACE(key.toStdString() + " at " + std::to_string(c.when));
        // A new file per case means no record's cached date can answer for a later case.
        EXPECT_EQ(fileModifiedAt(c.when)->dateValueForKey(key), QString::fromUtf8(c.expected));
    }
}

// An unset creation date reads as the reference instant, 2001-01-01 00:00 UTC, so its parts depend
// on the calendar zone.
TEST_F(FileMODateValuesTest, CreationDatePresentOrAbsent)
{
    auto file = fileModifiedAt(at(2005, 3, 7, 13, 5));
    EXPECT_EQ(file->dateValueForKey(u"crDate4DigitYear"), u"2001"_s); // absent: 2001-01-01 00:00 UTC
    EXPECT_EQ(file->dateValueForKey(u"crDateHour24"), u"1"_s);        // which is 01:00 in Berlin
    auto created = fileModifiedAt(0);
    created->setCrDate(at(1999, 12, 31, 23, 0));
    EXPECT_EQ(created->dateValue(FileDateBase::CrDate, FileDatePart::FourDigitYear), u"1999"_s);
    // 23:00 in the test zone is 11 pm, which the zero-padded 12-hour part gives as "11".
    EXPECT_EQ(created->dateValue(FileDateBase::CrDate, FileDatePart::ZeroHour12), u"11"_s);

    // West of UTC the unset date falls in the year before.
    FileDateValues::useCalendarTimeZoneForTesting(u"America/New_York"_s);
    // In New York the reference instant is 2000-12-31 19:00, hence the year 2000.
    EXPECT_EQ(fileModifiedAt(0)->dateValueForKey(u"crDate4DigitYear"), u"2000"_s);
}

TEST_F(FileMODateValuesTest, EveryGetterNameIsKnown)
{
    const QStringList names = FileDateValues::getterNames();
    // 56 names, and a set of the same size shows that no name repeats.
    EXPECT_EQ(names.size(), 56);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 56);
    auto file = fileModifiedAt(at(2020, 2, 29, 8, 7, 6));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(FileDateValues::getterNamed(name).has_value());
        // Without metadata only the shooting-date getters answer nothing.
        EXPECT_EQ(file->dateValueForKey(name).has_value(), !name.startsWith(u"exifDate"));
    }
    // A base with a part that is not listed gives nothing, and so does a name that has no date
    // base.
    EXPECT_FALSE(FileDateValues::getterNamed(u"modDateHour").has_value());
    EXPECT_FALSE(file->dateValueForKey(u"fileSize").has_value());
}

// Each row holds a raw sub-second text and its expected two- and three-digit forms, where nullopt
// means the helper answers nothing. For example, "5" pads to "50" and "500", and the 40-digit run
// keeps only its leading digits.
TEST_F(FileMODateValuesTest, SubSecondsOfTheShootingDate)
{
    const struct {
        const char* raw;
        std::optional<QString> two;
        std::optional<QString> three;
    } cases[] = {
        {"5", u"50"_s, u"500"_s},
        {"123", u"12"_s, u"123"_s},
        {"999", std::nullopt, u"999"_s},
        {"9999", std::nullopt, std::nullopt},
        {"07", u"07"_s, u"070"_s},
        {"abc", u"00"_s, u"000"_s},
        {"1234567890123456789012345678901234567890", u"12"_s, u"123"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(SubSecondHelper::pad(QString::fromUtf8(c.raw), 2), c.two);
        EXPECT_EQ(SubSecondHelper::pad(QString::fromUtf8(c.raw), 3), c.three);
    }
}

} // namespace
} // namespace corvantis
