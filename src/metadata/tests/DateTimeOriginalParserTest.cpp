#include "metadata/DateTimeOriginalParser.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// New York is five hours behind UTC on these March dates, so a local reading is easy to tell from UTC.
constexpr auto kZone = u"America/New_York";

QString utcText(const std::optional<QDateTime>& date)
{
    return date ? date->toUTC().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s) : u"none"_s;
}

} // namespace

TEST(DateTimeOriginalParser, ReadsTheKnownFormsInTheParsersZone)
{
    const DateTimeOriginalParser parser(QString::fromUtf16(kZone));
    struct Row {
        const char16_t* text;
        const char16_t* utc;
    };
    const Row rows[] = {
        {u"2021:03:04 12:34:56", u"2021-03-04 17:34:56.000"},
        {u"2021:03:04 12:34", u"2021-03-04 17:34:00.000"},
        {u"2021-03-04 12:34:56", u"2021-03-04 17:34:56.000"},
        {u"2021-03-04T12:34:56", u"2021-03-04 17:34:56.000"},
        {u"2021-03-04t12:34:56", u"2021-03-04 17:34:56.000"},
        // The trailing Z is dropped on purpose: the time is read as local time, not UTC.
        {u"2021-03-04T12:34:56Z", u"2021-03-04 17:34:56.000"},
        {u"2021-03-04T12:34:56+02:00", u"2021-03-04 10:34:56.000"},
        {u"2021:03:04 12:34:56-05:00", u"2021-03-04 17:34:56.000"},
        {u"2021-03-04T12:34:56.789+02:00", u"2021-03-04 10:34:56.789"},
        {u"2021:03:04 12:34:56.25", u"2021-03-04 17:34:56.250"},
        {u"2021-03-04T12:34:56.5Z", u"2021-03-04 17:34:56.500"},
        // A fraction that is not a number is dropped and the whole second answered.
        {u"2021:03:04 12:34:56.x5", u"2021-03-04 17:34:56.000"},
        {u"2021/03/04 12:34:56", u"none"},
        {u"", u"none"},
        {u"2021:03:04", u"none"},
        {u"2021:03:04 12:34:56 trailing", u"none"},
        {u"0000:00:00 00:00:00", u"none"},
        {u"2021:13:04 12:34:56", u"none"},
        // Under 16 characters there is no fraction handling, so the dot stays and nothing matches.
        {u"2021:03:04 1.5", u"none"},
    };
    for (const Row& row : rows) {
        const QString text = QString::fromUtf16(row.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(utcText(parser.parseISO8601WithString(text)), QString::fromUtf16(row.utc));
    }
}

TEST(DateTimeOriginalParser, KnownFormatsReadAnOffsetButNoFraction)
{
    const DateTimeOriginalParser parser(u"Asia/Tokyo"_s);
    EXPECT_EQ(utcText(parser.dateWithKnownFormatsFromString(u"2021:03:04 12:34:56"_s)),
              u"2021-03-04 03:34:56.000"_s);
    EXPECT_EQ(utcText(parser.dateWithKnownFormatsFromString(u"2021-03-04 12:34:56+02:00"_s)),
              u"2021-03-04 10:34:56.000"_s);
    EXPECT_EQ(utcText(parser.dateWithKnownFormatsFromString(u"2021:03:04 12:34:56.5"_s)), u"none"_s);
    EXPECT_EQ(utcText(parser.dateWithKnownFormatsFromString(u"2021-03-04T12:34:56"_s)), u"none"_s);
}

TEST(DateTimeOriginalParser, AddsSubSecondValuesAsDecimalFractions)
{
    const DateTimeOriginalParser parser(QString::fromUtf16(kZone));
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1'600'000'000'000, Qt::UTC);
    struct Row {
        const char16_t* subSecond;
        qint64 addedMSecs;
    };
    const Row rows[] = {{u"5", 500}, {u"05", 50}, {u"123", 123}, {u"", 0},
                        {u"abc", 0}, {u"5 ", 0},  {u"-5", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(QString::fromUtf16(row.subSecond).toStdString());
        EXPECT_EQ(parser.addWithSubSecondString(QString::fromUtf16(row.subSecond), base).toMSecsSinceEpoch() -
                      base.toMSecsSinceEpoch(),
                  row.addedMSecs);
    }
}

} // namespace corvantis
