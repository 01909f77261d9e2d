/*
 * Checks the tag library built from the real tag table, and pattern handling end to end. The
 * TagTable tests pin the row count, repeated names, categories, hidden rows and table order, and
 * check that every getter row names something the file record provides. TagResolutionTest installs
 * a fake metadata cache, adds records to a store fixture and counts alerts through the notifier;
 * SetUp and TearDown reset the once-per-run flag, and TearDown also clears the notifier, the
 * clipboard text and the cache, so each test starts clean. The last tests split patterns into
 * pieces and round-trip them through StringToTokenArrayTransformer.
 */
#include "tags/StringToTokenArrayTransformer.h"
#include "tags/TagLibraryHelper.h"

#include "store/FileDateValues.h"
#include "store/tests/FakeMetadataCache.h"
#include "store/tests/StoreTestSupport.h"
#include "metadata/ClipboardContentsAtLaunchHelper.h"

#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::addFile;

TEST(TagTable, CountsNamesAndCategories)
{
    const TagLibraryHelper& library = TagLibraryHelper::sharedInstance();
    const std::vector<TagItem>& tags = library.availableTags();
    // 245 rows but only 241 distinct names: four names appear twice, and validTags keeps both
    // copies.
    ASSERT_EQ(tags.size(), 245u);
    EXPECT_EQ(library.validTags().size(), 245);
    EXPECT_EQ(QSet<QString>(library.validTags().cbegin(), library.validTags().cend()).size(), 241);

    QMap<QString, int> perCategory;
    QStringList hidden;
    int visibleMusic = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(library.validTags().at(qsizetype(i)), tags[i].name());
        ++perCategory[tags[i].category()];
        if (tags[i].hidden())
            hidden << tags[i].name();
        else if (tags[i].category() == u"music"_s)
            ++visibleMusic;
    }
    const QMap<QString, int> expected = {{u"image"_s, 41}, {u"camera"_s, 17},    {u"date"_s, 56},
                                         {u"music"_s, 64}, {u"spotlight"_s, 54}, {u"misc"_s, 13}};
    EXPECT_EQ(perCategory, expected);
    // In table order; all five are music rows, since 64 music rows leave 59 visible.
    EXPECT_EQ(hidden, (QStringList{u"<Scene>"_s, u"<Note>"_s, u"<Take>"_s, u"<Tape>"_s, u"<Project>"_s}));
    // 245 rows minus 5 hidden leaves 240 that panels list.
    EXPECT_EQ(tags.size() - std::size_t(hidden.size()), 240u);
    EXPECT_EQ(visibleMusic, 59);

    // Table order: the first and last rows, and the rows at the category borders.
    EXPECT_EQ(tags.front().name(), u"<ImageCaption>"_s);
    // The borders follow the counts: 41, 41 + 17 = 58, 58 + 56 = 114, 114 + 64 = 178; misc takes
    // the last 13 rows, 232 to 244.
    EXPECT_EQ(tags[41].name(), u"<Aperture>"_s);
    EXPECT_EQ(tags[58].name(), u"<ShootingDateDay>"_s);
    EXPECT_EQ(tags[114].name(), u"<Artist>"_s);
    EXPECT_EQ(tags[178].name(), u"<SpotlightItemTitle>"_s);
    EXPECT_EQ(tags.back().name(), u"<UUID24>"_s);
    EXPECT_EQ(tags[3].description(), u"image width"_s); // no translation: the key itself

    // A repeated name finds its later row.
    EXPECT_EQ(library.tagItemNamed(u"<DurationInSeconds>"_s), &tags[143]);
    EXPECT_EQ(library.tagItemNamed(u"<Duration_HH_MM_SS>"_s)->category(), u"music"_s);
    EXPECT_EQ(library.tagItemNamed(u"<SpotlightBitsPerSample>"_s), &tags[210]);
    // Lookup is case-sensitive: there is no row of this spelling.
    EXPECT_EQ(library.tagItemNamed(u"<imagewidth>"_s), nullptr);
}

TEST(TagTable, EveryRowNamesAGetterOfTheFileRecord)
{
    for (const TagTableRow& row : tagTableRows()) {
        if (row.source != TagSource::Getter)
            continue;
        const QString getter = QString::fromUtf16(row.key);
        SCOPED_TRACE(getter.toStdString());
        // These are the four kinds getterFor resolves; a row failing here would be logged at
        // startup and never have a value.
        EXPECT_TRUE(FileMO::isMetadataGetterName(getter) || FileDateValues::getterNamed(getter) ||
                    getter == u"fileNameAsString"_s || getter == u"fileExtensionAsStringOrNil"_s);
    }
}

class TagResolutionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records then read the values and desktop-metadata entries that file() stores for their
        // path.
        FileMetadataSource::install(cache);
        TagLibraryHelper::resetInformedUserForTesting();
        // Counts alerts instead of showing one; the once-per-run flag was just cleared so the
        // count starts at zero.
        TagLibraryHelper::setMissingTagNotifier([this] { ++alerts; });
    }
    void TearDown() override
    {
        // The notifier captures this fixture, so it is removed before the fixture goes away.
        TagLibraryHelper::setMissingTagNotifier(nullptr);
        TagLibraryHelper::resetInformedUserForTesting();
        // Clears the captured text so later tests see no clipboard value.
        ClipboardContentsAtLaunchHelper::captureContents(std::nullopt);
        FileMetadataSource::install(nullptr);
    }

    std::shared_ptr<FileMO> file(const QString& path, const QHash<QString, QString>& values = {},
                                 const QHash<QString, QString>& spotlight = {})
    {
        cache->values[path] = values;
        cache->spotlight[path] = spotlight;
        return addFile(store.main(), path);
    }

    // Non-interactive by default, so only tests that ask for it can raise an alert.
    std::optional<QString> resolve(const QString& pattern, FileMO* record, bool interactive = false)
    {
        return TagLibraryHelper::sharedInstance().resolvePattern(pattern, record, interactive);
    }

    test::StoreFixture store;
    std::shared_ptr<test::FakeMetadataCache> cache = std::make_shared<test::FakeMetadataCache>();
    int alerts = 0;
};

TEST_F(TagResolutionTest, PatternPieces)
{
    auto image = file(u"/t/beach.jpg"_s, {{u"ImageWidth#"_s, u"640"_s},
                                          {u"ImageHeight#"_s, u"480"_s},
                                          {u"BwfxmlScene"_s, u"12A"_s},
                                          {u"UserComment"_s, u""_s}});
    // Hidden <Scene> resolves like <BWFScene> from the same key, and an empty value still counts
    // as a value, while a missing one would make the result none.
    const struct {
        QString pattern;
        std::optional<QString> expected;
    } cases[] = {
        {u""_s, std::nullopt},
        {u"abc"_s, u"abc"_s},
        {u"a>b"_s, u"a>b"_s},
        {u"x<ImageWidth"_s, u"x"_s},
        {u"<NoSuchTag>-<ImageWidth>"_s, u"-640"_s},
        {u"<ImageWidth>x<ImageHeight>"_s, u"640x480"_s},
        {u"a<>b"_s, u"ab"_s},
        {u"<A<ImageWidth>>"_s, u">"_s}, // a second "<" keeps the tag open: no such name
        {u"<Scene>/<BWFScene>"_s, u"12A/12A"_s},
        {u"[<ImageUserComment>]"_s, u"[]"_s}, // an empty value is a value
        {u"<imagewidth>"_s, u""_s},           // names compare case-sensitively
        // A bracket carrying a combining mark is another character, not a bracket.
        {u"<\u0338ImageWidth>"_s, u"<\u0338ImageWidth>"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(resolve(c.pattern, image.get()), c.expected);
    }
}

TEST_F(TagResolutionTest, ControlCharactersOfValuesBecomeSpaces)
{
    auto song = file(u"/t/song.mp3"_s, {{u"Title#"_s, u"line one\nline two\r\tend"_s},
                                        {u"Artist#"_s, u"a"_s + QChar(u'\0') + u"b\x1b[31mc\x7f\x1f"_s}});
    // "\n", "\r" and "\t" each become one space, so "\r\t" leaves two.
    EXPECT_EQ(resolve(u"<Song>"_s, song.get()), u"line one line two  end"_s);
    // NUL, ESC, DEL and U+001F become spaces; the printable "[31m" after the escape stays.
    EXPECT_EQ(resolve(u"<Artist>"_s, song.get()), u"a b [31mc  "_s);
    // What the user typed around the tags stays as it is.
    EXPECT_EQ(resolve(u"\t<Artist_sentence_case>"_s, song.get()), u"\tA b [31mc  "_s);
}

TEST_F(TagResolutionTest, LetterCaseVariantsAndFileNames)
{
    auto beatles = file(u"/t/Photo.JPG"_s, {{u"Artist#"_s, u"The Beatles"_s}, {u"Title#"_s, u"let it be"_s}});
    auto shouting =
        file(u"/t/README"_s, {{u"Artist#"_s, u"the BEATLES"_s}, {u"Genre"_s, u"ÉLECTRO straße"_s}});
    auto silent = file(u"/t/silent.mp3"_s);
    // Lower-case and upper-case names are separate rows with their own case change; <filename>
    // yields the name without its extension, a file without an extension has no value, and a
    // missing value stays none under every case variant.
    const struct {
        FileMO* record;
        const char16_t* pattern;
        std::optional<QString> expected;
    } cases[] = {
        {beatles.get(), u"<artist>", u"the beatles"_s},
        {beatles.get(), u"<ARTIST>", u"THE BEATLES"_s},
        {shouting.get(), u"<Artist_Capitalized>", u"The Beatles"_s},
        {shouting.get(), u"<Artist_sentence_case>", u"The beatles"_s},
        {shouting.get(), u"<GENRE>", u"ÉLECTRO STRASSE"_s},
        {shouting.get(), u"<genre>", u"électro straße"_s},
        {beatles.get(), u"<TVEpisodeTitle>|<Song>", u"let it be|let it be"_s},
        {beatles.get(), u"<filename>.<FILEEXTENSION>", u"photo.JPG"_s},
        {shouting.get(), u"<FileName>", u"README"_s},
        {shouting.get(), u"<fileextension>", std::nullopt},
        {silent.get(), u"<Artist>", std::nullopt},
        {silent.get(), u"<artist>", std::nullopt},
        {silent.get(), u"<Artist_Capitalized>", std::nullopt},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_EQ(resolve(pattern, c.record), c.expected);
    }
}

TEST_F(TagResolutionTest, SpotlightClipboardAndMissingRecord)
{
    auto photo = file(u"/t/a.jpg"_s, {}, {{u"pixelwidth"_s, u"4032"_s}});
    auto other = file(u"/t/b.jpg"_s);
    EXPECT_EQ(resolve(u"<SpotlightPixelWidth>"_s, photo.get()), u"4032"_s);
    // The second file has no desktop-metadata entry, so the tag has no value.
    EXPECT_EQ(resolve(u"<SpotlightPixelWidth>"_s, other.get()), std::nullopt);

    // Before anything is captured the clipboard tag has no value.
    EXPECT_EQ(resolve(u"<ClipboardContents>"_s, photo.get()), std::nullopt);
    ClipboardContentsAtLaunchHelper::captureContents(u"Trip"_s);
    EXPECT_EQ(resolve(u"<ClipboardContents>-1"_s, photo.get()), u"Trip-1"_s);
    // The clipboard value is the same for every file.
    EXPECT_EQ(resolve(u"<ClipboardContents>-1"_s, other.get()), u"Trip-1"_s);

    // Without a record only the tags that read no file resolve.
    EXPECT_EQ(resolve(u"<ClipboardContents> abc"_s, nullptr), u"Trip abc"_s);
    EXPECT_EQ(resolve(u"<FileName>"_s, nullptr), std::nullopt);
    EXPECT_EQ(resolve(u"<SpotlightPixelWidth>"_s, nullptr), std::nullopt);
}

TEST_F(TagResolutionTest, MissingValueAlertsOncePerRunAndOnlyWhenInteractive)
{
    auto plain = file(u"/t/notes.txt"_s);
    // An empty pattern is none but no missing tag, so even an interactive call raises no alert.
    EXPECT_EQ(resolve(u""_s, plain.get(), true), std::nullopt);
    EXPECT_EQ(resolve(u"<ImageWidth>x<ImageHeight>"_s, plain.get(), false), std::nullopt);
    EXPECT_EQ(alerts, 0);
    // The first interactive miss calls the notifier.
    EXPECT_EQ(resolve(u"<ImageWidth>x<ImageHeight>"_s, plain.get(), true), std::nullopt);
    EXPECT_EQ(alerts, 1);
    // The flag stays set, so a later miss in the same run does not call it again.
    EXPECT_EQ(resolve(u"<CameraMake>"_s, plain.get(), true), std::nullopt);
    EXPECT_EQ(alerts, 1);
}

TEST(TagPatternPieces, SplitIntoTextAndTags)
{
    const struct {
        const char16_t* pattern;
        QStringList pieces;
    } cases[] = {
        {u"<Artist> - <Song>", {u"<Artist>"_s, u" - "_s, u"<Song>"_s}},
        {u"IMG_<Dpi>dpi", {u"IMG_"_s, u"<Dpi>"_s, u"dpi"_s}},
        {u"<A<B>", {u"<A<B>"_s}},
        {u"a<b", {u"a"_s}},
        {u"a>b<>", {u"a>b"_s, u"<>"_s}},
        {u"", {}},
    };
    // "a<b" drops the unfinished tag, "<A<B>" stays one tag, and an empty pattern gives no pieces.
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_EQ(TagLibraryHelper::decomposeStringIntoTokenArray(pattern), c.pieces);
    }
}

TEST(TagPatternPieces, TransformedBothWays)
{
    const QStringList pieces{u"IMG_"_s, u"<Artist>"_s, u"_"_s};
    EXPECT_EQ(StringToTokenArrayTransformer::reverseTransformedValue(pieces), u"IMG_<Artist>_"_s);
    EXPECT_EQ(StringToTokenArrayTransformer::transformedValue(u"IMG_<Artist>_"_s), pieces);
    // An empty list joins to an empty string, while an empty pattern maps back to none.
    EXPECT_EQ(StringToTokenArrayTransformer::reverseTransformedValue({}), QString());
    EXPECT_EQ(StringToTokenArrayTransformer::transformedValue(QString()), std::nullopt);
}

} // namespace
} // namespace corvantis
