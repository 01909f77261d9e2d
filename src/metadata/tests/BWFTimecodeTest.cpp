#include "metadata/BWFTimecode.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(BWFTimecode, FormatsSamplesAsTimecode) {
    struct Row {
        qint64 samples;
        double sampleRate;
        double frameRate;
        bool dropFrame;
        const char16_t* separator;
        const char16_t* expected;
    };
    constexpr qint64 day48k = 48000LL * 86400;
    const Row rows[] = {
        {0, 48000, 25, false, u"-", u"00-00-00-00"},
        {175'728'000, 48000, 25, false, u"-", u"01-01-01-00"},
        {2'880'000, 48000, 30, true, u"-", u"00-01-00-02"},
        {2'880'000, 48000, 30, false, u"-", u"00-01-00-00"},
        {28'771'200, 48000, 30, true, u"_", u"00_10_00_00"},
        {480'000, 48000, 23.976, false, u"", u"00000923"},
        {2'880'000, 48000, 29.97, true, u"-", u"00-00-59-28"},
        // One minute of 29.97 drop-frame: frame numbers 00 and 01 of the minute are skipped.
        {2'882'883, 48000, 29.97, true, u":", u"00:01:00:02"},
        {2'882'883, 48000, 59.94, true, u":", u"00:01:00:04"},
        // Drop-frame applies to 30 and 60 only.
        {2'880'000, 48000, 25, true, u"-", u"00-01-00-00"},
        {day48k, 48000, 25, false, u"-", u"00-00-00-00"},
        {day48k + 48000, 48000, 25, false, u"-", u"00-00-01-00"},
        // A day of frames at the drop-frame count wraps to midnight too.
        {qint64(2'589'408) * 48000 / 30, 48000, 30, true, u"-", u"00-00-00-00"},
        {47'999, 48000, 25, false, u"-", u"00-00-00-24"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.samples) + " @" + std::to_string(row.frameRate));
        EXPECT_EQ(BWFTimecode::formatWithSamples(row.samples, row.sampleRate, row.frameRate, row.dropFrame,
                                                 QString::fromUtf16(row.separator)),
                  QString::fromUtf16(row.expected));
    }
}

TEST(BWFTimecode, GivesNothingForArgumentsThatMakeNoTimecode) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        qint64 samples;
        double sampleRate;
        double frameRate;
    };
    const Row rows[] = {{-1, 48000, 25}, {0, 0, 25},      {0, -48000, 25},
                        {0, 48000, 0.4}, {0, 48000, 0},   {0, nan, 25},
                        {0, 48000, nan}, {0, 48000, inf}, {std::numeric_limits<qint64>::max(), 1e-9, 1e9}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.samples) + " " + std::to_string(row.sampleRate) + " " +
                     std::to_string(row.frameRate));
        EXPECT_EQ(BWFTimecode::formatWithSamples(row.samples, row.sampleRate, row.frameRate, false, u"-"_s),
                  std::nullopt);
    }
}

} // namespace corvantis
