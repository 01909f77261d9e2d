/*
 * Tests the value types read from the feed: app versions with alpha and beta pre-releases, system
 * versions, the system version taken from an os-release file, strict dates, presentation sources,
 * the page identity string, and the calendar-day arithmetic used for staleness. Each parse test
 * checks both acceptance and the printed form, and a printed app version must parse back to an
 * equal value.
 */
#include "news/FeedValues.h"
#include "news/NewsCalendar.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <limits>

using namespace corvantis;

namespace {

using PR = JsonAppVersion::PreRelease;

// If parsing fails, the expectation fails and a default version is returned so the comparison
// still runs.
JsonAppVersion feedVersion(const char* text)
{
    const auto parsed = JsonAppVersion::parse(QString::fromUtf8(text));
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(JsonAppVersion{});
}

} // namespace

TEST(FeedValuesTest, AppVersionParsesAndPrints)
{
    struct Row {
        const char* text;
        const char* printed; // nullptr: does not parse
    };
    // Printing pads the minor number and the pre-release number to two digits. Spaces and tabs
    // around the text are dropped, but a trailing newline is refused. A pre-release letter needs a
    // number, which may be negative, and a doubled dot still parses. A third component, a second
    // pre-release or a major too large to read is refused.
    const Row rows[] = {
        {"12.3", "12.03"},        {" \t12.3 ", "12.03"},   {"12.03b2", "12.03b02"},
        {"12.10a11", "12.10a11"}, {"12.3b-1", "12.03b-1"}, {"12..3", "12.03"},
        {"12.3a", nullptr},       {"12.3b", nullptr},      {"12.3.1", nullptr},
        {"12", nullptr},          {"12.3\n", nullptr},     {"", nullptr},
        {"12.3a2b5", nullptr},    {"x.3", nullptr},        {"99999999999999999999.1", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = JsonAppVersion::parse(QString::fromUtf8(row.text));
        ASSERT_EQ(parsed.has_value(), row.printed != nullptr);
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->description(), QString::fromUtf8(row.printed));
        EXPECT_EQ(JsonAppVersion::parse(parsed->description()), parsed) << "printing reads back";
    }
    EXPECT_EQ(feedVersion("12.03b2").preRelease, (PR{PR::Kind::beta, 2}));
}

TEST(FeedValuesTest, AppVersionOrder)
{
    // Alpha sorts before beta, and both sort before the release. Minor and pre-release numbers
    // compare as numbers, so 12.3b2 < 12.3b10 and 12.3 < 12.10.
    const char* ascending[] = {"11.9",    "12.2", "12.3a1", "12.3a2", "12.3b1",
                               "12.3b10", "12.3", "12.10",  "13.0a1"};
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(ascending[i]);
        EXPECT_LT(feedVersion(ascending[i]), feedVersion(ascending[i + 1]));
        EXPECT_GT(feedVersion(ascending[i + 1]), feedVersion(ascending[i]));
        EXPECT_FALSE(feedVersion(ascending[i + 1]) <= feedVersion(ascending[i]));
    }
    EXPECT_EQ(feedVersion("12.3"), feedVersion("12.03"));
    EXPECT_FALSE(feedVersion("12.3b2") > feedVersion("12.3b10"));
    EXPECT_NE(feedVersion("12.3a1"), feedVersion("12.3b1"));
    const QSet<JsonAppVersion> set{feedVersion("12.3"), feedVersion("12.03"), feedVersion("12.3b1")};
    EXPECT_EQ(set.size(), 2) << "hashing follows equality";
}

TEST(FeedValuesTest, SystemVersionParsePrintAndOrder)
{
    struct Row {
        const char* text;
        const char* printed;
    };
    // A system version needs two or three parts, and a zero patch is not printed. 14.x.2 reads as
    // 14.2, with the unreadable middle part dropped.
    const Row rows[] = {{"14.5", "14.5"},   {"14.5.1", "14.5.1"}, {"14.0.0", "14.0"}, {"10.15.7", "10.15.7"},
                        {"14.x.2", "14.2"}, {"14", nullptr},      {"", nullptr},      {"a.b", nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto parsed = JsonMacOSVersionString::parse(QString::fromUtf8(row.text));
        ASSERT_EQ(parsed.has_value(), row.printed != nullptr);
        if (parsed) {
            EXPECT_EQ(parsed->description(), QString::fromUtf8(row.printed));
        }
    }
    EXPECT_LT(JsonMacOSVersionString(10, 15, 7), JsonMacOSVersionString(11, 0));
    EXPECT_LT(JsonMacOSVersionString(14, 5), JsonMacOSVersionString(14, 5, 1));
    EXPECT_EQ(JsonMacOSVersionString(14, 5), *JsonMacOSVersionString::parse(QStringLiteral("14.5.0")));
}

TEST(FeedValuesTest, SystemVersionComesFromOsReleasePadded)
{
    test::TempTree tree;
    struct Row {
        const char* contents;
        qint64 major, minor, patch;
    };
    // VERSION_ID may be double-quoted, single-quoted or bare. Missing parts become zero, so "12"
    // gives 12.0.0, and a file without VERSION_ID gives 0.0.0.
    const Row rows[] = {{"NAME=\"Debian\"\nVERSION_ID=\"12\"\n", 12, 0, 0},
                        {"VERSION_ID=22.04\n", 22, 4, 0},
                        {"VERSION_ID='3.19.1'\n", 3, 19, 1},
                        {"NAME=rolling\n", 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.contents);
        const QString path = tree.fileWithContents(QStringLiteral("os-release"), QByteArray(row.contents));
        const OperatingSystemVersion v = currentOperatingSystemVersion(path);
        EXPECT_EQ(v.majorVersion, row.major);
        EXPECT_EQ(v.minorVersion, row.minor);
        EXPECT_EQ(v.patchVersion, row.patch);
    }
}

TEST(FeedValuesTest, DatesAreStrictAndMidnightUtc)
{
    const auto date = JsonDateOnly::parse(QStringLiteral("2025-03-01"));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->date, QDateTime(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(date->description(), QStringLiteral("2025-03-01"));
    // Only exactly yyyy-MM-dd naming a real day is accepted, with nothing before or after it.
    for (const char* bad :
         {"2025-13-01", "2025-02-30", "2025-03-01x", "2025-03", "", "01-03-2025", "2025-03-01 "})
        EXPECT_FALSE(JsonDateOnly::parse(QString::fromUtf8(bad))) << bad;
}

TEST(FeedValuesTest, PresentationSourcesAndPageIdentity)
{
    EXPECT_EQ(newsPagePresentationSourceFromRawValue(QStringLiteral("next_launch_show_item")),
              NewsPagePresentationSource::nextLaunchShowItem);
    EXPECT_FALSE(newsPagePresentationSourceFromRawValue(QStringLiteral("next_launch")));

    // The page identity joins the identifier, the printed app version (12.3 becomes 12.03) and the
    // system version with its zero patch left out. When a source is given, its raw value is
    // appended.
    const auto context = JsonAppContext::make(QStringLiteral("net.quorvel.cvts12"), QStringLiteral("12.3"),
                                              {14, 5, 0}, NewsChannel::direct, {}, {});
    ASSERT_TRUE(context);
    EXPECT_EQ(context->pageIdentity(), QStringLiteral("AppNews/1/net.quorvel.cvts12/12.03/14.5"));
    EXPECT_EQ(context->pageIdentity(NewsPagePresentationSource::launch),
              QStringLiteral("AppNews/1/net.quorvel.cvts12/12.03/14.5/launch"));
    EXPECT_FALSE(JsonAppContext::make(QStringLiteral("net.quorvel.cvts12"), QStringLiteral("12.3.1"), {},
                                      NewsChannel::direct, {}, {}));
    EXPECT_FALSE(JsonAppContext::make(QString(), QStringLiteral("12.3"), {}, NewsChannel::direct, {}, {}));
    // The program's own version must give a context, or it would never see news.
    EXPECT_TRUE(JsonAppContext::current(NewsChannel::direct, {}, {}));
}

TEST(FeedValuesTest, CalendarDaysCountWholeDaysAcrossDaylightSaving)
{
    setCalendarTimeZoneOverride(QStringLiteral("Europe/Berlin"));
    // Berlin moves its clocks forward on 2025-03-30; that day has 23 hours.
    const QDateTime from(QDate(2025, 3, 29), QTime(12, 0), QTimeZone("Europe/Berlin"));
    // A day counts once the same wall-clock time on the next date is reached; across the 23-hour
    // day that is 23 hours later. From 12:00 on 03-29, 11:00 seven dates later is still only 6
    // whole days. Counting backwards gives a negative number.
    EXPECT_EQ(calendarDaysBetween(from, from.addSecs(23 * 3600)), 1);
    EXPECT_EQ(calendarDaysBetween(from, from.addSecs(23 * 3600 - 1)), 0);
    EXPECT_EQ(calendarDaysBetween(from, from.addDays(7).addSecs(-3600)), 6);
    EXPECT_EQ(calendarDaysBetween(from.addDays(2), from), -2);
    EXPECT_EQ(addingCalendarDays(from, 1), from.addSecs(23 * 3600));
    // Adding more days than the type can hold gives no value rather than a wrapped date.
    EXPECT_FALSE(addingCalendarDays(from, std::numeric_limits<qint64>::max()));
    setCalendarTimeZoneOverride(QString());
}
