/*
 * Runs the whole read path against real files. Each test writes a fixture, lets the exiftool
 * command line set tags in it, and has ExifToolHelper obtain the file's metadata into a
 * MetadataStorage. The test then checks which keys, sources and texts arrive. The fixture hands
 * storage to ModernExifExtraction and both to the helper, with the application's whitelists set
 * first. The exiftool program must be on the PATH.
 */
#include "metadata/ExifToolHelper.h"
#include "metadata/MetadataStorage.h"
#include "metadata/ModernExifExtraction.h"

#include "support/MediaFixtures.h"
#include "support/TempTree.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Runs the real extraction script over files the tests make from fixtures and tag with exiftool.
class ExifToolExtractionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These are set before any tagged() call, so the first extraction request already carries
        // the application's tag lists.
        helper.setWhiteList(applicationTagWhiteList());
        helper.setRawWhiteList(applicationRawTagWhiteList());
    }

    QString tagged(const QString& name, const QByteArray& contents, const QStringList& assignments)
    {
        const QString path = tree.fileWithContents(name, contents);
        // With no assignments, exiftool is not run and the fixture is read as written.
        if (!assignments.isEmpty()) {
            QProcess exiftool;
            // -overwrite_original makes exiftool replace the file without keeping a backup copy
            // beside it, and -q silences its messages; the assignments precede the path they apply
            // to.
            exiftool.start(u"exiftool"_s,
                           QStringList{u"-q"_s, u"-overwrite_original"_s} + assignments + QStringList{path});
            EXPECT_TRUE(exiftool.waitForFinished(60000));
            // EXPECT lets the test continue on failure and prints exiftool's error output.
            EXPECT_EQ(exiftool.exitCode(), 0) << exiftool.readAllStandardError().toStdString();
        }
        helper.obtainMetaDataForPath(path, false);
        return path;
    }

    std::optional<QString> value(const QString& path, const char* key, MetadataSource source)
    {
        // Reads only one named source, so the same key stored under another source answers nothing
        // here.
        return storage.getStringValueWithFullPath(path, QString::fromLatin1(key), source);
    }

    std::optional<QString> preferred(const QString& path, const char* key)
    {
        // Leaves the choice of source to storage. In the JPEG test, DateTimeOriginal exists under
        // both exif and xmp, and the exif text is the one preferred.
        return storage.getPreferredStringValueWithFullPath(path, QString::fromLatin1(key));
    }

    test::TempTree tree;
    MetadataStorage storage;
    // Declared after storage, which it holds; the helper needs both, and member order is
    // construction order.
    ModernExifExtraction extraction{storage};
    ExifToolHelper helper{extraction, storage};
};

TEST_F(ExifToolExtractionTest, JpegValuesArriveUnderTheirSources)
{
    const QString path = tagged(
        u"photo.jpg"_s, test::minimalJpeg(),
        {u"-EXIF:Make=Canon"_s, u"-EXIF:Model=EOS R5"_s, u"-EXIF:DateTimeOriginal=2021:03:04 05:06:07"_s,
         u"-EXIF:SubSecTimeOriginal=12"_s, u"-EXIF:OffsetTimeOriginal=+02:00"_s,
         u"-EXIF:CreateDate=2021:03:04 05:06:00"_s, u"-XMP:DateTimeOriginal=2020:01:02 03:04:05"_s,
         u"-IPTC:Keywords=alpha"_s, u"-IPTC:Keywords=beta"_s, u"-IPTC:City=Zürich"_s, u"-EXIF:ISO=400"_s});
    struct Row {
        const char* key;
        MetadataSource source;
        const char* expected;
    };
    // Keys ending in '#' are the raw forms. The two IPTC Keywords arrive joined as 'alpha, beta'.
    // The composite SubSecDateTimeOriginal joins the EXIF date, the sub-second '12' and the offset
    // '+02:00'.
    const Row rows[] = {
        {"Make", MetadataSource::exif, "Canon"},
        {"Make#", MetadataSource::exif, "Canon"},
        {"Model", MetadataSource::exif, "EOS R5"},
        {"ISO#", MetadataSource::exif, "400"},
        {"DateTimeOriginal", MetadataSource::exif, "2021:03:04 05:06:07"},
        {"SubSecTimeOriginal", MetadataSource::exif, "12"},
        {"OffsetTimeOriginal", MetadataSource::exif, "+02:00"},
        {"CreateDate", MetadataSource::exif, "2021:03:04 05:06:00"},
        {"SubSecDateTimeOriginal", MetadataSource::composite, "2021:03:04 05:06:07.12+02:00"},
        {"DateTimeOriginal", MetadataSource::xmp, "2020:01:02 03:04:05"},
        {"Keywords", MetadataSource::iptc, "alpha, beta"},
        {"City", MetadataSource::iptc, "Zürich"},
        {"ImageWidth", MetadataSource::other, "24"},
        {"ImageHeight#", MetadataSource::other, "16"},
        {"BestImageWidth#", MetadataSource::composite, "24"},
        {"BestImageHeight#", MetadataSource::composite, "16"},
        {"FileSize#", MetadataSource::other, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const auto stored = value(path, row.key, row.source);
        ASSERT_TRUE(stored.has_value());
        // A null expectation only checks that the key is stored, as for FileSize#.
        if (row.expected) {
            EXPECT_EQ(*stored, QString::fromUtf8(row.expected));
        }
    }
    EXPECT_EQ(preferred(path, "DateTimeOriginal"), u"2021:03:04 05:06:07"_s);
    // JFIF says nothing about the resolution (unit "none").
    EXPECT_EQ(preferred(path, "BestDPI#"), std::nullopt);
}

TEST_F(ExifToolExtractionTest, ResolutionAndRetinaScaleAreDerived)
{
    struct Case {
        const char* name;
        QByteArray contents;
        QStringList assignments;
        const char* dpi;
        const char* scale;
    };
    // 144 per inch gives 144 dpi and '@2x'. 118.11 per centimetre is 118.11 × 2.54 = 299.99,
    // stored as '300'. 2835 per metre is 72.009, stored as '72'. The '@3x' of the icon cannot come
    // from that 72 dpi. The plain PNG has neither value.
    const Case cases[] = {
        {"inches.jpg",
         test::minimalJpeg(),
         {u"-EXIF:XResolution=144"_s, u"-EXIF:ResolutionUnit=inches"_s},
         "144",
         "@2x"},
        {"cm.jpg",
         test::minimalJpeg(),
         {u"-EXIF:XResolution=118.11"_s, u"-EXIF:ResolutionUnit=cm"_s},
         "300",
         nullptr},
        {"plain.png", test::minimalPng(), {}, nullptr, nullptr},
        {"icon@3x.png",
         test::minimalPng(),
         {u"-PNG:PixelsPerUnitX=2835"_s, u"-PNG:PixelsPerUnitY=2835"_s, u"-PNG:PixelUnits=meters"_s},
         "72",
         "@3x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tagged(QString::fromLatin1(c.name), c.contents, c.assignments);
        // A null expectation becomes nullopt, so that case requires the key to be absent.
        const auto toText = [](const char* text) {
            return text ? std::optional(QString::fromLatin1(text)) : std::nullopt;
        };
        EXPECT_EQ(value(path, "BestDPI#", MetadataSource::composite), toText(c.dpi));
        EXPECT_EQ(value(path, "BestRetinaScale", MetadataSource::composite), toText(c.scale));
    }
}

TEST_F(ExifToolExtractionTest, PngValuesArriveUnderThePngSource)
{
    const QString path = tagged(u"image.png"_s, test::minimalPng(), {u"-PNG:Title=Sunrise"_s});
    // The minimal PNG fixture is 5 by 3 pixels; the preferred composite width below agrees with
    // it.
    EXPECT_EQ(value(path, "ImageWidth", MetadataSource::png), u"5"_s);
    EXPECT_EQ(value(path, "ImageHeight#", MetadataSource::png), u"3"_s);
    EXPECT_EQ(value(path, "Title", MetadataSource::png), u"Sunrise"_s);
    EXPECT_EQ(preferred(path, "BestImageWidth#"), u"5"_s);
}

TEST_F(ExifToolExtractionTest, TrackAndDiscPairsAreSplit)
{
    const QString path = tagged(
        u"song.mp3"_s,
        test::mp3WithId3TextFrames({{"TRCK", u"3/12"_s}, {"TPOS", u"2/3"_s}, {"TIT2", u"Intro"_s}}), {});
    // TRCK '3/12' is stored as track 3 and numTrack 12, and TPOS '2/3' as cd 2 and numCds 3. The
    // combined Track key is not kept.
    EXPECT_EQ(value(path, "track", MetadataSource::id3), u"3"_s);
    EXPECT_EQ(value(path, "numTrack", MetadataSource::id3), u"12"_s);
    EXPECT_EQ(value(path, "cd", MetadataSource::id3), u"2"_s);
    EXPECT_EQ(value(path, "numCds", MetadataSource::id3), u"3"_s);
    EXPECT_EQ(value(path, "Track", MetadataSource::id3), std::nullopt);
    EXPECT_EQ(value(path, "Title#", MetadataSource::id3), u"Intro"_s);
}

TEST_F(ExifToolExtractionTest, VorbisCommentsArriveUnderTheVorbisSourceWithTheTrackTotal)
{
    const QString path = tagged(u"song.flac"_s,
                                test::flacWithVorbisComments({u"TRACKNUMBER=3"_s, u"TRACKTOTAL=12"_s,
                                                              u"DISCTOTAL=2"_s, u"ALBUM=Live"_s}),
                                {});
    // TRACKTOTAL and DISCTOTAL arrive as Totaltracks and Disctotal under vorbis, while the
    // stream's sample rate comes under the flac source.
    EXPECT_EQ(value(path, "track", MetadataSource::vorbis), u"3"_s);
    EXPECT_EQ(value(path, "Totaltracks", MetadataSource::vorbis), u"12"_s);
    EXPECT_EQ(value(path, "Disctotal", MetadataSource::vorbis), u"2"_s);
    EXPECT_EQ(value(path, "Album#", MetadataSource::vorbis), u"Live"_s);
    EXPECT_EQ(value(path, "SampleRate", MetadataSource::flac), u"44100"_s);
}

TEST_F(ExifToolExtractionTest, FileTextCannotEndOrForgeAReply)
{
    const QString marker = QString::fromLatin1(kExtractionEndMarker);
    const QString hostile = tagged(u"hostile.jpg"_s, test::minimalJpeg(),
                                   {u"-XMP:Title=A"_s + marker + u"B"_s,
                                    u"-IPTC:Caption-Abstract=first\n{extracted-key}:EXIF:Make\nForged"_s,
                                    u"-EXIF:Model=Real\r{extracted-key}:EXIF:Make"_s});
    const QString next = tagged(u"next.jpg"_s, test::minimalJpeg(), {u"-EXIF:Make=Nikon"_s});

    // The end marker is gone from the stored title, so the reply was not cut short. The caption
    // keeps its newlines and key-like line as the text of one value.
    EXPECT_EQ(value(hostile, "Title", MetadataSource::xmp), u"AB"_s);
    EXPECT_EQ(value(hostile, "Caption-Abstract", MetadataSource::iptc),
              u"first\n{extracted-key}:EXIF:Make\nForged"_s);
    // Neither embedded key line produced a Make value for this file.
    EXPECT_EQ(value(hostile, "Make", MetadataSource::exif), std::nullopt);
    // The next file still reads correctly and gets no Title carried over from the previous reply,
    // so each reply stays matched to its own file.
    EXPECT_EQ(value(next, "Make", MetadataSource::exif), u"Nikon"_s);
    EXPECT_EQ(value(next, "Title", MetadataSource::xmp), std::nullopt);
}

} // namespace
} // namespace corvantis
