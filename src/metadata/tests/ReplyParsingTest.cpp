/*
 * Tests how ModernExifExtraction::storeReply turns the text of a child's reply into stored values
 * for one path, with no child process running. The reply is a series of
 * "{extracted-key}:Group:Name" lines, each followed by value lines, and it ends with the end
 * marker. The group picks the MetadataSource through metadataSourceForGroup, which is checked
 * separately. ID3 track and disc values are split into numbered keys.
 */
#include "metadata/MetadataStorage.h"
#include "metadata/ModernExifExtraction.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// The path is only a storage key, because storeReply parses the text it is given.
const QString kReplyPath = u"/music/song.mp3"_s;
const QString kMarker = QString::fromLatin1(kExtractionEndMarker);

// Joins the given lines and closes them with a bare key line before the marker. Without it, the
// last pair would still be open at the marker and would be dropped.
QString reply(const QStringList& lines)
{
    return lines.join(u'\n') + u'\n' + u"{extracted-key}:"_s + u'\n' + kMarker;
}

class ReplyParsingTest : public ::testing::Test {
protected:
    MetadataStorage storage;
    // Built with only the storage, because these tests call storeReply directly.
    ModernExifExtraction extraction{storage};

    std::optional<QString> value(const char* key, MetadataSource source)
    {
        return storage.getStringValueWithFullPath(kReplyPath, QString::fromLatin1(key), source);
    }
};

TEST_F(ReplyParsingTest, ThePairStillOpenAtTheMarkerIsDropped)
{
    extraction.storeReply(u"{extracted-key}:EXIF:Make\nCanon\n{extracted-key}:EXIF:Model\nEOS\n"_s + kMarker,
                          kReplyPath);
    EXPECT_EQ(value("Make", MetadataSource::exif), u"Canon"_s);
    EXPECT_EQ(value("Model", MetadataSource::exif), std::nullopt);
}

// Each value line is trimmed, including the tab and the no-break space U+00A0. The empty middle
// line is kept, and the lines are joined with \n.
TEST_F(ReplyParsingTest, MultiLineValuesAreTrimmedAndJoinedWithLineFeeds)
{
    extraction.storeReply(
        reply({u"{extracted-key}:IPTC:Caption-Abstract"_s, u"  first\t"_s, u""_s, u"\u00a0third"_s}), kReplyPath);
    EXPECT_EQ(value("Caption-Abstract", MetadataSource::iptc), u"first\n\nthird"_s);
}

TEST_F(ReplyParsingTest, CarriageReturnLineFeedGivesAnEmptyLine)
{
    // As the expected text shows, U+2028 breaks the value like a line feed, and the \r\n that ends
    // the value leaves one trailing empty line.
    extraction.storeReply(u"{extracted-key}:EXIF:Artist\r\nAnn\u2028Bo\r\n{extracted-key}:\n"_s + kMarker,
                          kReplyPath);
    EXPECT_EQ(value("Artist", MetadataSource::exif), u"Ann\nBo\n"_s);
}

TEST_F(ReplyParsingTest, KeysWithoutOrWithTooManyGroupsAndEmptyValues)
{
    // "leading" comes before any key, and "A:B:C" has too many parts. Both end up under the empty
    // key in exifToolGeneric, and the later "three parts" replaces "leading". A key with no group,
    // Keywords, also goes to exifToolGeneric. A key with no value lines, EXIF:Empty, stores
    // nothing and does not swallow the next key.
    extraction.storeReply(
        reply({u"leading"_s, u"{extracted-key}:Keywords"_s, u"a, b"_s, u"{extracted-key}:A:B:C"_s,
               u"three parts"_s, u"{extracted-key}:EXIF:Empty"_s, u"{extracted-key}:EXIF:Next"_s, u"x"_s}),
        kReplyPath);
    EXPECT_EQ(value("", MetadataSource::exifToolGeneric), u"three parts"_s);
    EXPECT_EQ(value("Keywords", MetadataSource::exifToolGeneric), u"a, b"_s);
    EXPECT_EQ(value("Empty", MetadataSource::exif), std::nullopt);
    EXPECT_EQ(value("Next", MetadataSource::exif), u"x"_s);
}

TEST_F(ReplyParsingTest, LinesBeforeTheFirstKeyAreStoredUnderTheEmptyKey)
{
    extraction.storeReply(reply({u"stray"_s, u"{extracted-key}:EXIF:Make"_s, u"Canon"_s}), kReplyPath);
    EXPECT_EQ(value("", MetadataSource::exifToolGeneric), u"stray"_s);
}

// Group names match the enum regardless of case, as "IPTC" and "XMP" show. Groups with no source
// of their own, such as File or ICC_Profile, and the empty group, all map to other.
TEST(MetadataSourceForGroupTest, GroupsMapCaseInsensitivelyAndUnknownOnesToOther)
{
    const std::pair<const char*, MetadataSource> cases[] = {
        {"IPTC", MetadataSource::iptc},
        {"exifToolGeneric", MetadataSource::exifToolGeneric},
        {"Vorbis", MetadataSource::vorbis},
        {"QuickTime", MetadataSource::quickTime},
        {"PanasonicRaw", MetadataSource::panasonicRaw},
        {"Composite", MetadataSource::composite},
        {"XMP", MetadataSource::xmp},
        {"MakerNotes", MetadataSource::makerNotes},
        {"File", MetadataSource::other},
        {"Foo", MetadataSource::other},
        {"ICC_Profile", MetadataSource::other},
        {"", MetadataSource::other},
    };
    for (const auto& [group, source] : cases) {
        SCOPED_TRACE(group);
        EXPECT_EQ(ModernExifExtraction::metadataSourceForGroup(QString::fromLatin1(group)), source);
    }
}

TEST_F(ReplyParsingTest, TrackAndDiscValuesAreSplitIntoNumbers)
{
    struct Case {
        const char* key;
        const char* value;
        std::optional<QString> first;
        std::optional<QString> second;
    };
    // The cases show the rules: leading zeros drop ("05" gives "5"), "of" works like a slash and
    // signs are kept. A third part is ignored. A space before the slash spoils the first number
    // but not the second, and a 20-digit number fits no integer and gives nothing.
    const Case cases[] = {
        {"ID3:Track", "3/12", u"3"_s, u"12"_s},
        {"ID3:Track", "05 of 10", u"5"_s, u"10"_s},
        {"ID3:TrackNumber", "7", u"7"_s, std::nullopt},
        {"ID3:Track", "1/2/3", u"1"_s, std::nullopt},
        {"ID3:Track", "+4/-2", u"4"_s, u"-2"_s},
        {"ID3:Track", "A side", std::nullopt, std::nullopt},
        {"ID3:Track", "3 /12", std::nullopt, u"12"_s},
        {"ID3:Track", "99999999999999999999", std::nullopt, std::nullopt},
        {"ID3:PartOfSet", "2/3", u"2"_s, u"3"_s},
        {"ID3:DiskNumber", "1 of 2", u"1"_s, u"2"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        // Clearing between cases keeps the key count below exact.
        storage.clear();
        const QString key = QString::fromLatin1(c.key);
        extraction.storeReply(reply({u"{extracted-key}:"_s + key, QString::fromLatin1(c.value)}), kReplyPath);
        // Disc tags fill cd and numCds; track tags fill track and numTrack.
        const bool disc = key.endsWith(u"PartOfSet") || key.endsWith(u"DiskNumber");
        EXPECT_EQ(value(disc ? "cd" : "track", MetadataSource::id3), c.first);
        EXPECT_EQ(value(disc ? "numCds" : "numTrack", MetadataSource::id3), c.second);
        // The value itself is not kept under the tag name.
        EXPECT_EQ(storage.getKeysForAllAvailableStringValuesWithFullPath(kReplyPath, MetadataSource::id3).size(),
                  (c.first ? 1 : 0) + (c.second ? 1 : 0));
    }
}

} // namespace
} // namespace corvantis
