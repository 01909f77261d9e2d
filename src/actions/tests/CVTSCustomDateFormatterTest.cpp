/*
 * Checks the custom date formatter. Each shipped date and time pattern must yield the shape its
 * menu label names, a date and a time are joined under twelve separator modes, and the am/pm
 * marker is lower-cased unless upper case is asked for. An index outside a pattern list drops that
 * part. Index 0 of each pattern list is an empty entry for no part, so menu item i uses pattern i.
 * Expected strings are built from the labels by substitution, using one fixed instant.
 */
#include "actions/classic/CVTSCustomDateFormatter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// 1 May 2024, 14:05:09 in the formatter's zone.
const QDateTime kDate(QDate(2024, 5, 1), QTime(14, 5, 9), Qt::UTC);

// The shape each menu entry promises, in menu order after "no part".
const QStringList kDateLabels = {
    u"MM/DD"_s,    u"MM/DD/YY"_s,   u"MM/DD/YYYY"_s, u"MM-DD"_s,      u"MM-DD-YY"_s, u"MM-DD-YYYY"_s,
    u"MM.DD"_s,    u"MM.DD.YY"_s,   u"MM.DD.YYYY"_s, u"MM_DD"_s,      u"MM_DD_YY"_s, u"MM_DD_YYYY"_s,
    u"MMDD"_s,     u"MMDDYY"_s,     u"MMDDYYYY"_s,   u"DD/MM"_s,      u"DD/MM/YY"_s, u"DD/MM/YYYY"_s,
    u"DD-MM"_s,    u"DD-MM-YY"_s,   u"DD-MM-YYYY"_s, u"DD.MM"_s,      u"DD.MM.YY"_s, u"DD.MM.YYYY"_s,
    u"DD_MM"_s,    u"DD_MM_YY"_s,   u"DD_MM_YYYY"_s, u"DDMM"_s,       u"DDMMYY"_s,   u"DDMMYYYY"_s,
    u"YY/MM/DD"_s, u"YYYY/MM/DD"_s, u"YY-MM-DD"_s,   u"YYYY-MM-DD"_s, u"YY.MM.DD"_s, u"YYYY.MM.DD"_s,
    u"YY_MM_DD"_s, u"YYYY_MM_DD"_s, u"YYMMDD"_s,     u"YYYYMMDD"_s,
};
const QStringList kTimeLabels = {
    u"HH MM (am/pm)"_s, u"HH MM SS (am/pm)"_s, u"HH MM (24 hour clock)"_s, u"HH MM SS (24 hour clock)"_s,
    u"HH.MM (am/pm)"_s, u"HH.MM.SS (am/pm)"_s, u"HH.MM (24 hour clock)"_s, u"HH.MM.SS (24 hour clock)"_s,
    u"HH-MM (am/pm)"_s, u"HH-MM-SS (am/pm)"_s, u"HH-MM (24 hour clock)"_s, u"HH-MM-SS (24 hour clock)"_s,
    u"HH_MM (am/pm)"_s, u"HH_MM_SS (am/pm)"_s, u"HH_MM (24 hour clock)"_s, u"HH_MM_SS (24 hour clock)"_s,
    u"HHMM (am/pm)"_s,  u"HHMMSS (am/pm)"_s,   u"HHMM (24 hour clock)"_s,  u"HHMMSS (24 hour clock)"_s,
};

// YYYY is replaced before YY so a four-digit year is not half replaced; MM here is the month, 05.
QString expectedDate(QString label)
{
    return label.replace(u"YYYY"_s, u"2024"_s)
        .replace(u"YY"_s, u"24"_s)
        .replace(u"MM"_s, u"05"_s)
        .replace(u"DD"_s, u"01"_s);
}

// The note from " (" on is cut off. Twelve-hour labels give hour 02 and a lower-case pm suffix,
// and MM here is the minutes, 05.
QString expectedTime(QString label)
{
    const bool twelveHour = label.endsWith(u" (am/pm)"_s);
    label = label.left(label.indexOf(u" ("_s));
    label.replace(u"HH"_s, twelveHour ? u"02"_s : u"14"_s)
        .replace(u"MM"_s, u"05"_s)
        .replace(u"SS"_s, u"09"_s);
    return twelveHour ? label + u" pm"_s : label;
}

} // namespace

TEST(CVTSCustomDateFormatter, ShippedPatternsProduceTheShapesTheirMenusName)
{
    // Uses the shipped pattern tables with the UTC zone and the en_US locale.
    const CVTSCustomDateFormatter formatter(u"UTC"_s, u"en_US"_s);
    ASSERT_EQ(formatter.datePatternsArray().size(), kDateLabels.size() + 1);
    ASSERT_EQ(formatter.timePatternsArray().size(), kTimeLabels.size() + 1);
    for (int i = 1; i <= kDateLabels.size(); ++i) {
        SCOPED_TRACE(kDateLabels[i - 1].toStdString());
        EXPECT_EQ(formatter.formatDate(kDate, i, 0, 0, false), expectedDate(kDateLabels[i - 1]));
    }
    for (int i = 1; i <= kTimeLabels.size(); ++i) {
        SCOPED_TRACE(kTimeLabels[i - 1].toStdString());
        EXPECT_EQ(formatter.formatDate(kDate, 0, i, 0, false), expectedTime(kTimeLabels[i - 1]));
    }
}

TEST(CVTSCustomDateFormatter, JoinsDateAndTimeBySeparatorMode)
{
    // Arguments are the date patterns, the time patterns, the zone and the locale; formatDate
    // takes the instant, the date index, the time index, the separator mode and an upper-case
    // flag.
    const CVTSCustomDateFormatter formatter({u""_s, u"yyyy-MM-dd"_s}, {u""_s, u"HH.mm"_s, u"hh.mm a"_s},
                                            u"UTC"_s, u"en_US"_s);
    // Modes 0 to 5 put the date first, joined by a space, nothing, a hyphen, an underscore, a
    // slash or a dot; modes 6 to 11 put the time first with the same joiners.
    const char16_t* expected[] = {
        u"2024-05-01 14.05", u"2024-05-0114.05",  u"2024-05-01-14.05", u"2024-05-01_14.05",
        u"2024-05-01/14.05", u"2024-05-01.14.05", u"14.05 2024-05-01", u"14.052024-05-01",
        u"14.05-2024-05-01", u"14.05_2024-05-01", u"14.05/2024-05-01", u"14.05.2024-05-01",
    };
    for (int mode = 0; mode < 12; ++mode) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(formatter.formatDate(kDate, 1, 1, mode, false), QString::fromUtf16(expected[mode]));
    }
    // With both parts present, a mode outside 0 to 11 gives no result at all.
    EXPECT_EQ(formatter.formatDate(kDate, 1, 1, 12, false), std::nullopt);
    EXPECT_EQ(formatter.formatDate(kDate, 1, 1, -1, false), std::nullopt);
    // With one part left out the mode is not consulted.
    EXPECT_EQ(formatter.formatDate(kDate, 0, 1, 12, false), u"14.05"_s);
    EXPECT_EQ(formatter.formatDate(kDate, 1, 0, 12, false), u"2024-05-01"_s);
    // With neither part the result is an empty text, whatever the mode.
    for (int mode : {0, 6, 12})
        EXPECT_EQ(formatter.formatDate(kDate, 0, 0, mode, false), u""_s);
}

TEST(CVTSCustomDateFormatter, LowerCasesOnlyTheTimeUnlessAskedForUpperCase)
{
    const CVTSCustomDateFormatter formatter({u""_s, u"MMM-dd"_s}, {u""_s, u"hh.mm a"_s}, u"UTC"_s,
                                            u"en_US"_s);
    // The a marker prints in lower case unless the flag asks for upper case, and the month name
    // keeps its case either way.
    EXPECT_EQ(formatter.formatDate(kDate, 1, 1, 0, false), u"May-01 02.05 pm"_s);
    EXPECT_EQ(formatter.formatDate(kDate, 1, 1, 0, true), u"May-01 02.05 PM"_s);
}

TEST(CVTSCustomDateFormatter, IndexesOutsideTheListsLeaveThatPartOut)
{
    const CVTSCustomDateFormatter formatter({u""_s, u"yyyy"_s}, {u""_s, u"HH"_s}, u"Europe/Berlin"_s,
                                            u"en_US"_s);
    // Berlin is two hours ahead of UTC in May.
    EXPECT_EQ(formatter.formatDate(kDate, 1, 1, 1, false), u"202416"_s);
    // Index 2 is past the two-entry date list, so only the time remains; -3 drops the time; with
    // both indexes out of range the result is an empty text, not a missing result.
    EXPECT_EQ(formatter.formatDate(kDate, 2, 1, 1, false), u"16"_s);
    EXPECT_EQ(formatter.formatDate(kDate, 1, -3, 1, false), u"2024"_s);
    EXPECT_EQ(formatter.formatDate(kDate, 99, 99, 1, false), u""_s);
}

} // namespace corvantis
