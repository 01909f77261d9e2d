/*
 * Checks BWFTimecode::formatWithSamples, which turns a sample position into an hours, minutes,
 * seconds and frames text with a chosen separator, or gives nothing when the arguments make no
 * timecode. A table pins the arithmetic, including drop-frame numbering and the wrap at 24 hours.
 * A further test formats the values the extraction child cached for a generated Broadcast Wave
 * file, so both sides must agree on key names and number texts.
 */
#include "metadata/BWFTimecode.h"

#include "metadata/ExifToolHelper.h"
#include "metadata/MetadataStorage.h"
#include "metadata/ModernExifExtraction.h"
#include "support/TempTree.h"
#include "support/WaveFixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(BWFTimecode, FormatsSamplesAsTimecode)
{
    struct Row {
        qint64 samples;
        double sampleRate;
        double frameRate;
        bool dropFrame;
        const char16_t* separator;
        const char16_t* expected;
    };
    // One day of samples at 48 kHz; the rows at this count and one second past it show that the
    // hours wrap to 00.
    constexpr qint64 day48k = 48000LL * 86400;
    // Frames are counted at the real rate, truncated, then shown at the rounded nominal rate.
    // 480,000 samples are 10 s, or 239.76 frames at 23.976, so frame 239 reads 9 s 23 at 24.
    // 47,999 samples give 24.999 frames at 25, shown as 24. At 30 drop-frame, 28,771,200 samples
    // are 17,982 frames, which is exactly ten minutes.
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

TEST(BWFTimecode, GivesNothingForArgumentsThatMakeNoTimecode)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        qint64 samples;
        double sampleRate;
        double frameRate;
    };
    // The last row asks for a frame count far beyond the qint64 range.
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

// A recorder's file read through the extraction child: the time reference comes from the bext chunk,
// the rate and drop-frame flag from the iXML speed block ("30000/1001" arrives as 29.97002997003).
TEST(BWFTimecode, StartTimecodeOfARecordedFile)
{
    test::TempTree tree;
    test::BroadcastWave wave;
    wave.timeReference = 48000ULL * 3602; // 01:00:02 of real time
    wave.originator = "Recorder";
    wave.ixml = test::ixmlDocument(u"30000/1001"_s, u"DF"_s, {u"Boom"_s, u"Lav"_s});
    const QString path = tree.fileWithContents(u"take.wav"_s, wave.bytes());

    MetadataStorage storage;
    ModernExifExtraction extraction(storage);
    // The whitelists go in before storeTagsForPath, so that the bext and iXML values asserted
    // below are among those extracted.
    extraction.setWhiteList(applicationTagWhiteList());
    extraction.setRawWhiteList(applicationRawTagWhiteList());
    extraction.storeTagsForPath(path, false);

    auto value = [&](const QString& key) { return storage.getPreferredStringValueWithFullPath(path, key); };
    // These ASSERTs stop the test when a value is missing, because the lines below dereference the
    // optionals.
    ASSERT_EQ(value(u"TimeReference"_s), u"172896000"_s);
    ASSERT_EQ(value(u"SampleRate"_s), u"48000"_s);
    ASSERT_TRUE(value(u"BwfxmlSpeedTimecodeRate"_s));
    ASSERT_EQ(value(u"BwfxmlSpeedTimecodeFlag"_s), u"DF"_s);

    const qint64 samples = value(u"TimeReference"_s)->toLongLong();
    const double sampleRate = value(u"SampleRate"_s)->toDouble();
    const double frameRate = value(u"BwfxmlSpeedTimecodeRate"_s)->toDouble();
    // Drop-frame numbering keeps the timecode on real time; plain counting at 30 falls behind.
    EXPECT_EQ(BWFTimecode::formatWithSamples(samples, sampleRate, frameRate, true, u"-"_s), u"01-00-02-00"_s);
    // 172,896,000 samples are 3602 s, or 107,952 frames at 29.97. Drop-frame counts 107,892 of
    // them as one hour and shows the remaining 60 as 2 s. Plain counting at 30 reads the same
    // 107,952 frames as 3598 s and 12 frames.
    EXPECT_EQ(BWFTimecode::formatWithSamples(samples, sampleRate, frameRate, false, u"_"_s),
              u"00_59_58_12"_s);
}

} // namespace corvantis
