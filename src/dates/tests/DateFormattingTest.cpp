/*
 * Checks the date formatting directly, with no actions or files involved. formatDateWithPattern
 * turns already-split DateFields and a DatePatternSnapshot into text, or into no value when the
 * pattern cannot be written. customPatternDescription and simplePatternDescription give the token
 * text shown to the user, and shiftAppliesTo decides by extension whether the Custom hour shift is
 * used. DateCalendar adds hours and days and splits instants in a named zone across a clock
 * change. monthNamesMenuItems supplies ready-made month lists.
 */
#include "dates/DateFormatting.h"
#include "dates/DatePatternSnapshot.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using DateParams::DatePatternSnapshot;
using T = TokenOption;

// Twelve names separated by ", ". Patterns that use a month token need exactly twelve.
const QString kShortMonths = u"Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec"_s;

// The Custom pane's defaults: day, month, year on the top line, hours, minutes, seconds below.
DatePatternSnapshot customDefaults()
{
    // The first and second separators join the three top-line tokens, the third joins the two
    // lines, and the fourth and fifth join the time tokens. These defaults write "25/12/2023
    // 14-30-05".
    DatePatternSnapshot pattern;
    pattern.topLine = true;
    pattern.secondLine = true;
    pattern.firstTokenMode = T::DD;
    pattern.secondTokenMode = T::MM;
    pattern.thirdTokenMode = T::YYYY;
    pattern.fourthTokenMode = T::hh;
    pattern.fifthTokenMode = T::mm;
    pattern.sixthTokenMode = T::ss;
    pattern.firstSeparator = u"/"_s;
    pattern.secondSeparator = u"/"_s;
    pattern.thirdSeparator = u" "_s;
    pattern.fourthSeparator = u"-"_s;
    pattern.fifthSeparator = u"-"_s;
    pattern.additionalFirstLineSeparator = u"_"_s;
    // The additional token and its separator are written only on a 12-hour clock. They follow the
    // sixth token, so 14:30:05 gives "02-30-05pm_".
    pattern.additionalSecondLineToken = T::amPm;
    pattern.additionalSecondLineSeparator = u"_"_s;
    pattern.monthNames = kShortMonths;
    pattern.clockMode = ClockModeEnum::clock24h;
    return pattern;
}

DateFields at(int year, int month, int day, int hour, int minute, int second = 0)
{
    // Fields already split from an instant. No zone is involved, and seconds default to 0.
    return {year, month, day, hour, minute, second};
}

TEST(DateFormattingTest, CustomPatternWithItsDefaults)
{
    DatePatternSnapshot pattern = customDefaults();
    EXPECT_EQ(DateFormatting::formatDateWithPattern(at(2023, 12, 25, 14, 30, 5), pattern),
              u"25/12/2023 14-30-05"_s);
    EXPECT_EQ(DateFormatting::customPatternDescription(pattern), u"DD/MM/YYYY hh-mm-ss"_s);

    // A 12-hour clock brings in the additional tokens; "(None)" brings no separator of its own.
    pattern.clockMode = ClockModeEnum::clock12h;
    EXPECT_EQ(DateFormatting::formatDateWithPattern(at(2023, 12, 25, 14, 30, 5), pattern),
              u"25/12/2023 02-30-05pm_"_s);
    EXPECT_EQ(DateFormatting::customPatternDescription(pattern), u"DD/MM/YYYY hh-mm-ss(am/pm)_"_s);

    pattern.topLine = false;
    pattern.secondLine = false;
    // With both lines off there is nothing to write: no text, and an empty description.
    EXPECT_EQ(DateFormatting::formatDateWithPattern(at(2023, 12, 25, 14, 30, 5), pattern), std::nullopt);
    EXPECT_EQ(DateFormatting::customPatternDescription(pattern), QString());
}

TEST(DateFormattingTest, EachTokenAlone)
{
    const struct {
        T token;
        ClockModeEnum clock;
        DateFields date;
        const char* text;
    } cases[] = {
        {T::D, ClockModeEnum::clock24h, at(2007, 3, 5, 0, 0), "5"},
        {T::DD, ClockModeEnum::clock24h, at(2007, 3, 5, 0, 0), "05"},
        {T::M, ClockModeEnum::clock24h, at(2007, 3, 5, 0, 0), "3"},
        {T::MM, ClockModeEnum::clock24h, at(2007, 3, 5, 0, 0), "03"},
        {T::YY, ClockModeEnum::clock24h, at(2007, 3, 5, 0, 0), "07"},
        {T::YYYY, ClockModeEnum::clock24h, at(987, 3, 5, 0, 0), "0987"},
        {T::hh, ClockModeEnum::clock24h, at(2007, 3, 5, 0, 15), "00"},
        {T::h, ClockModeEnum::clock24h, at(2007, 3, 5, 9, 15), "9"},
        // Midnight on a 12-hour clock reads 12, noon 12, one in the afternoon 1.
        {T::hh, ClockModeEnum::clock12h, at(2007, 3, 5, 0, 15), "12"},
        {T::h, ClockModeEnum::clock12h, at(2007, 3, 5, 0, 15), "12"},
        {T::hh, ClockModeEnum::clock12h, at(2007, 3, 5, 12, 15), "12"},
        {T::hh, ClockModeEnum::clock12h, at(2007, 3, 5, 13, 15), "01"},
        {T::h, ClockModeEnum::clock12h, at(2007, 3, 5, 13, 15), "1"},
        {T::amPm, ClockModeEnum::clock12h, at(2007, 3, 5, 0, 15), "am"},
        {T::amPm, ClockModeEnum::clock12h, at(2007, 3, 5, 11, 59), "am"},
        {T::amPm, ClockModeEnum::clock12h, at(2007, 3, 5, 12, 0), "pm"},
        {T::AMPM, ClockModeEnum::clock24h, at(2007, 3, 5, 23, 0), "PM"},
        {T::mm, ClockModeEnum::clock24h, at(2007, 3, 5, 1, 4, 9), "04"},
        {T::m, ClockModeEnum::clock24h, at(2007, 3, 5, 1, 4, 9), "4"},
        {T::ss, ClockModeEnum::clock24h, at(2007, 3, 5, 1, 4, 9), "09"},
        {T::s, ClockModeEnum::clock24h, at(2007, 3, 5, 1, 4, 9), "9"},
        {T::none, ClockModeEnum::clock24h, at(2007, 3, 5, 1, 4, 9), ""},
    };
    for (const auto& c : cases) {
        // The expected texts show that a default snapshot writes only the first token, so each
        // case isolates one token.
        DatePatternSnapshot pattern;
        pattern.firstTokenMode = c.token;
        pattern.clockMode = c.clock;
        pattern.monthNames = kShortMonths;
        SCOPED_TRACE(DateFormatting::customPatternDescription(pattern).toStdString() + " " + c.text);
        EXPECT_EQ(DateFormatting::formatDateWithPattern(c.date, pattern), QString::fromLatin1(c.text));
    }
}

TEST(DateFormattingTest, MonthNamesNeedExactlyTwelve)
{
    DatePatternSnapshot pattern = customDefaults();
    pattern.secondLine = false;
    pattern.monthAsNumber = MonthAsNumbers::names;
    // With names on, the month token writes the twelfth name, "Dec", between the two "/"
    // separators.
    EXPECT_EQ(DateFormatting::formatDateWithPattern(at(2023, 12, 25, 0, 0), pattern), u"25/Dec/2023"_s);

    // Eleven names leave no text, also while months are shown as numbers.
    pattern.monthNames = u"Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov"_s;
    EXPECT_EQ(DateFormatting::formatDateWithPattern(at(2023, 12, 25, 0, 0), pattern), std::nullopt);
    pattern.monthAsNumber = MonthAsNumbers::numbers;
    // The count of names is checked before the number-or-name choice, so eleven names fail both
    // ways.
    EXPECT_EQ(DateFormatting::formatDateWithPattern(at(2023, 12, 25, 0, 0), pattern), std::nullopt);
    // Without a month token the list does not matter.
    pattern.secondTokenMode = T::none;
    // Without the month token, one "/" remains between day and year: the second separator has no
    // token on its left and is dropped.
    EXPECT_EQ(DateFormatting::formatDateWithPattern(at(2023, 12, 25, 0, 0), pattern), u"25/2023"_s);
}

// A separator stands only between two written parts: none is left next to a line switched off or a
// "(None)" token. The one after the pattern's last token stays, and a Night Mode line is the pattern's
// end.
TEST(DateFormattingTest, NoSeparatorNextToAPartSwitchedOffOrEmpty)
{
    const auto isoDate = [] {
        DatePatternSnapshot pattern = customDefaults();
        pattern.firstTokenMode = T::YYYY;
        pattern.secondTokenMode = T::MM;
        pattern.thirdTokenMode = T::DD;
        pattern.firstSeparator = u"-"_s;
        pattern.secondSeparator = u"-"_s;
        return pattern;
    };
    struct Case {
        const char* label;
        DatePatternSnapshot pattern;
        const char* text;
        const char* description;
    };
    std::vector<Case> cases;
    DatePatternSnapshot pattern = isoDate();
    pattern.secondLine = false;
    cases.push_back({"time line off", pattern, "2026-07-15", "YYYY-MM-DD"});
    pattern = isoDate();
    pattern.topLine = false;
    cases.push_back({"date line off", pattern, "09-08-07", "hh-mm-ss"});
    pattern = isoDate();
    // All three time tokens are "(None)", so the time line writes nothing and the third separator
    // before it is dropped as well.
    pattern.fourthTokenMode = pattern.fifthTokenMode = pattern.sixthTokenMode = T::none;
    cases.push_back({"time line empty", pattern, "2026-07-15", "YYYY-MM-DD"});
    pattern = isoDate();
    pattern.secondTokenMode = T::none;
    pattern.sixthTokenMode = T::none;
    cases.push_back(
        {"a token in the middle and one at the end empty", pattern, "2026-15 09-08", "YYYY-DD hh-mm"});
    pattern = isoDate();
    pattern.sixthSeparator = u"_"_s;
    // The sixth separator follows the last written token and stays: "07_".
    cases.push_back({"the last separator stays", pattern, "2026-07-15 09-08-07_", "YYYY-MM-DD hh-mm-ss_"});
    pattern.sixthTokenMode = T::none;
    cases.push_back({"unless its token is empty", pattern, "2026-07-15 09-08", "YYYY-MM-DD hh-mm"});
    pattern = isoDate();
    pattern.secondLine = false;
    pattern.hasSecondLine = false;
    // hasSecondLine false marks a one-line Night Mode pattern. The top line is then the end, so
    // the third separator " " stays as a trailing space.
    cases.push_back({"a Night Mode line", pattern, "2026-07-15 ", "YYYY-MM-DD "});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DateFormatting::formatDateWithPattern(at(2026, 7, 15, 9, 8, 7), c.pattern),
                  QString::fromLatin1(c.text));
        EXPECT_EQ(DateFormatting::customPatternDescription(c.pattern), QString::fromLatin1(c.description));
    }
}

TEST(DateFormattingTest, SimplePatternDescriptions)
{
    using D = DatePatternEnum;
    using Tm = TimePatternEnum;
    using S = DateFormatSeparatorModeEnum;
    const struct {
        D date;
        Tm time;
        S separator;
        const char* text;
    } cases[] = {
        {D::MM_slash_DD, Tm::HH_space_MM_ampm, S::Date_space_Time, "MM/DD HH MM am/pm"},
        {D::YYYYMMDD, Tm::HHMMSS_24h, S::DateTime, "YYYYMMDDHHMMSS"},
        {D::DD_dot_MM_dot_YYYY, Tm::HH_dot_MM_24h, S::Time_underscore_Date, "HH.MM_DD.MM.YYYY"},
        {D::YY_minus_MM_minus_DD, Tm::HH_underscore_MM_underscore_SS_24h, S::Time_dot_Date,
         "HH_MM_SS.YY-MM-DD"},
        {D::doNotIncludeDate, Tm::HH_minus_MM_24h, S::Date_slash_Time, "HH-MM"},
        {D::MMDD, Tm::doNotIncludeTime, S::Time_slash_Date, "MMDD"},
        {D::doNotIncludeDate, Tm::doNotIncludeTime, S::Date_space_Time, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateFormatting::simplePatternDescription(c.date, c.time, c.separator),
                  QString::fromLatin1(c.text));
    }
}

TEST(DateFormattingTest, HourShiftByExtension)
{
    using M = TimeZoneAdjustmentFileExtensionMode;
    const struct {
        const char* path;
        M mode;
        const char* list;
        bool shifted;
    } cases[] = {
        {"/v/clip.mp4", M::specificFileExtensions, ".MP4, mov", true},
        {"/v/clip.MOV", M::specificFileExtensions, ".MP4, mov", true},
        {"/v/photo.jpg", M::specificFileExtensions, ".MP4, mov", false},
        {"/v/README", M::specificFileExtensions, ".MP4, mov", false},
        {"/v/photo.jpg", M::specificFileExtensions, "", true},
        {"/v/photo.jpg", M::all, "mov", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(
            DateFormatting::shiftAppliesTo(QString::fromLatin1(c.path), c.mode, QString::fromLatin1(c.list)),
            c.shifted);
    }
}

TEST(DateFormattingTest, CalendarArithmeticInAZoneWithDaylightSaving)
{
    // Berlin was UTC+1 until the clocks went forward during the night of 2023-03-25 to 26. From
    // then on it was UTC+2.
    DateCalendar calendar(u"Europe/Berlin"_s);
    // 22:30 local on 2023-03-25 (winter time, UTC+1).
    const QDateTime evening(QDate(2023, 3, 25), QTime(21, 30), Qt::UTC);
    const DateFields shifted = calendar.fields(calendar.addingHours(evening, 3));
    EXPECT_EQ((std::array{shifted.day, shifted.hour, shifted.minute}), (std::array{26, 1, 30}));
    // Hours are elapsed time: four of them cross the hour that the clocks skip.
    const DateFields across = calendar.fields(calendar.addingHours(evening, 4));
    // Four elapsed hours from 21:30 UTC is 01:30 UTC. That is already summer time, so it reads
    // 03:30, not 02:30.
    EXPECT_EQ((std::array{across.day, across.hour, across.minute}), (std::array{26, 3, 30}));
    // The clocks went forward that night: a day back from 12:00 summer time is 12:00 winter time.
    const QDateTime noon(QDate(2023, 3, 26), QTime(10, 0), Qt::UTC);
    // 10:00 UTC is 12:00 summer time on the 26th. A day back keeps 12:00 on the wall clock, which
    // is 11:00 UTC in winter time, so that day was 23 hours long.
    EXPECT_EQ(calendar.addingDays(noon, -1), QDateTime(QDate(2023, 3, 25), QTime(11, 0), Qt::UTC));
    const DateFields fields = calendar.fields(noon);
    EXPECT_EQ((std::array{fields.year, fields.month, fields.day, fields.hour}),
              (std::array{2023, 3, 26, 12}));
}

TEST(DateFormattingTest, MonthNameMenuLists)
{
    QMap<QString, QString> byTitle;
    int separators = 0;
    for (const auto& item : DateFormatting::monthNamesMenuItems()) {
        // Items with an empty title count as separators. They also go into byTitle under the empty
        // key, which none of the checks look up.
        if (item.title.isEmpty())
            ++separators;
        byTitle.insert(item.title, item.names);
    }
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(byTitle.value(u"Add 3 letter English month names"_s), kShortMonths);
    // Names are cut to five letters. A name that is already shorter, such as "März" or "Mai",
    // stays whole.
    EXPECT_EQ(byTitle.value(u"Add 5 letter German month names"_s),
              u"Janua, Febru, März, April, Mai, Juni, Juli, Augus, Septe, Oktob, Novem, Dezem"_s);
    EXPECT_EQ(byTitle.value(u"Add 4 letter French month names"_s),
              u"janv, févr, mars, avri, mai, juin, juil, août, sept, octo, nove, déce"_s);
    EXPECT_FALSE(byTitle.contains(u"Add 3 letter French month names"_s));
    // Eleven ", " separators mean twelve full English names.
    EXPECT_EQ(byTitle.value(u"Add full English month names"_s).count(u", "_s), 11);
}

} // namespace
} // namespace corvantis
