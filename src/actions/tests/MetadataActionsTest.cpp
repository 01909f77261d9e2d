/*
 * Tests the rename steps that take their text from file metadata: image dimensions, tag patterns,
 * music tags and dates. Each test installs a fake metadata cache and a fake shooting-date service
 * in SetUp and removes them in TearDown. It adds file records to a store fixture and runs a step
 * through run, which builds the input context for a record. Comparisons use resultMarks, which
 * drops the driver's exclusion ranges. A notifier counts how often a step asks for the missing-tag
 * alert. The date fixture also pins the ICU default locale and restores the previous one
 * afterwards.
 */
#include "ActionsTestSupport.h"

#include "actions/classic/CVTSCustomDateFormatter.h"
#include "actions/classic/MP3Action.h"
#include "actions/classic/RenameToDateAction.h"
#include "core/CVTSFileManager.h"
#include "shootingdate/ShootingDateServices.h"
#include "shootingdate/SubSecondHelper.h"
#include "store/tests/FakeMetadataCache.h"
#include "store/tests/StoreTestSupport.h"
#include "tags/TagLibraryHelper.h"

#include "support/TempTree.h"
#include "toolkit/commons/Clock.h"

#include <unicode/locid.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::range;

// Shooting dates by path, from the metadata cache only.
class FakeShootingDates final : public ShootingDateServices {
public:
    // Filled per test with dates keyed by a record's full path.
    QHash<QString, QDateTime> dates;

    qint64 cachingCounter() override { return 0; }
    void incrementCachingCounter() override {}
    std::optional<QDateTime> getBestDate(const QString& path) override
    {
        const auto found = dates.constFind(path);
        // A path with no entry has no shooting date, which is how the date steps are made to leave
        // a name alone.
        return found == dates.cend() ? std::nullopt : std::optional<QDateTime>(*found);
    }
    std::optional<QString> padToTwoDigitsWithRawString(const QString& raw) override
    {
        // Padding goes straight to SubSecondHelper, so the fake formats fractions as the shipped
        // helper does.
        return SubSecondHelper::pad(raw, 2);
    }
    std::optional<QString> padToThreeDigitsWithRawString(const QString& raw) override
    {
        return SubSecondHelper::pad(raw, 3);
    }
};

class MetadataActionsTest : public test::ActionsTest {
protected:
    // The base fixture is set up before the services are installed, and TearDown undoes the steps
    // in reverse order. Resetting the informed-user state lets each test count its alerts from
    // zero.
    void SetUp() override
    {
        test::ActionsTest::SetUp();
        FileMetadataSource::install(cache);
        ShootingDateServices::install(shootingDates);
        TagLibraryHelper::resetInformedUserForTesting();
        TagLibraryHelper::setMissingTagNotifier([this] { ++alerts; });
    }
    void TearDown() override
    {
        TagLibraryHelper::setMissingTagNotifier(nullptr);
        TagLibraryHelper::resetInformedUserForTesting();
        ShootingDateServices::install(nullptr);
        FileMetadataSource::install(nullptr);
        test::ActionsTest::TearDown();
    }

    // A record whose cache holds exactly `values`.
    FileMO* file(const QString& path, const QHash<QString, QString>& values = {})
    {
        cache->values[path] = values;
        records.push_back(test::addFile(store.main(), path));
        return records.back().get();
    }

    FileMO* photo()
    {
        // A 4000 by 3000 image, which the dimension and tag rows below read.
        return file(u"/p/beach.jpg"_s, {{u"ImageWidth#"_s, u"4000"_s}, {u"ImageHeight#"_s, u"3000"_s}});
    }

    OutputContext run(Action& action, const QString& name, FileMO* record)
    {
        InputContext input;
        // A null record still gets a path, built from the name, so the step runs without metadata.
        input.inputPath = record ? record->fullPath() : u"/p/"_s + name;
        input.currentName = name;
        input.rank = 1;
        input.fileMo = record;
        OutputContext output;
        action.executeWithInputContext(input, output);
        return output;
    }

    std::unique_ptr<Action> backend(const char* name, const QVariantMap& parameters = {})
    {
        std::unique_ptr<Action> action = registry().newActionBackendForName(QString::fromUtf8(name));
        // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT. An
        // unknown name yields null.
        EXPECT_TRUE(action) << name;
        if (action)
            action->setParameterList(parameters);
        return action;
    }

    // The step's own result marks, without the driver's exclusion ranges.
    static ChangeScript resultMarks(const OutputContext& output)
    {
        ChangeScript marks = output.resultNameChangeScript;
        std::erase_if(marks, [](const ChangeScriptEntry& entry) {
            return entry.kind == ChangeScriptEntry::Kind::ExclusionRange;
        });
        return marks;
    }

    struct Row {
        const char* action;
        QVariantMap parameters;
        QString name;
        QString expected;
        ChangeScript result = {};
    };

    // Runs every row's back-end over its name for the record.
    void expectRows(std::initializer_list<Row> rows, FileMO* record)
    {
        // Builds a new back-end for each row, so no parameters carry over between rows.
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.action) + " on " + row.name.toStdString());
            auto action = backend(row.action, row.parameters);
            const OutputContext output = run(*action, row.name, record);
            EXPECT_EQ(output.newName, row.expected);
            EXPECT_EQ(resultMarks(output), row.result);
        }
    }

    test::StoreFixture store;
    std::vector<std::shared_ptr<FileMO>> records;
    std::shared_ptr<test::FakeMetadataCache> cache = std::make_shared<test::FakeMetadataCache>();
    std::shared_ptr<FakeShootingDates> shootingDates = std::make_shared<FakeShootingDates>();
    int alerts = 0;
};

TEST_F(MetadataActionsTest, DimensionsFormattedAndPlaced)
{
    // By the description test, the default pattern is "_<width>x<height>", so "beach" gains
    // "_4000x3000" marked range(5, 10). "Rename to dimensions" keeps ".jpg". Choices 2 and 1 swap
    // the order, and a second choice of 0 leaves only "_4000x". "A" matches "a" only while
    // ignoreCase keeps its default. Mode 1 counts the position from the end.
    expectRows(
        {
            {"Add dimensions to end", {}, u"beach"_s, u"beach_4000x3000"_s, {range(5, 10)}},
            {"Add dimensions to start",
             {{u"leadingCharacter"_s, u""_s}, {u"trailingCharacter"_s, u" "_s}},
             u"beach"_s,
             u"4000x3000 beach"_s,
             {range(0, 10)}},
            {"Rename to dimensions", {}, u"beach.jpg"_s, u"_4000x3000.jpg"_s},
            {"Rename to dimensions",
             {{u"firstDimensionChoice"_s, 2}, {u"secondDimensionChoice"_s, 1}},
             u"b"_s,
             u"_3000x4000"_s},
            {"Rename to dimensions", {{u"secondDimensionChoice"_s, 0}}, u"b"_s, u"_4000x"_s},
            {"Add dimensions in front of existing text",
             {{u"searchTerm"_s, u"-"_s}},
             u"a-b"_s,
             u"a_4000x3000-b"_s,
             {range(1, 10)}},
            {"Add dimensions after existing text",
             {{u"searchTerm"_s, u"A"_s}},
             u"xab"_s,
             u"xa_4000x3000b"_s,
             {range(2, 10)}},
            {"Add dimensions after existing text",
             {{u"searchTerm"_s, u"A"_s}, {u"ignoreCase"_s, 0}},
             u"xab"_s,
             u"xab"_s},
            {"Add dimensions at position",
             {{u"position"_s, 1}, {u"mode"_s, 1}},
             u"abc"_s,
             u"ab_4000x3000c"_s,
             {range(2, 10)}},
        },
        photo());
}

TEST_F(MetadataActionsTest, DimensionsNeedBothWidthAndHeight)
{
    // One record with only a width, one with no values, and below a null record. Each of them must
    // leave "a-b" unmarked.
    FileMO* widthOnly = file(u"/p/half.jpg"_s, {{u"ImageWidth#"_s, u"4000"_s}});
    FileMO* nothing = file(u"/p/notes.txt"_s);
    for (const char* name : {"Add dimensions to start", "Add dimensions to end", "Rename to dimensions",
                             "Add dimensions in front of existing text", "Add dimensions after existing text",
                             "Add dimensions at position"}) {
        SCOPED_TRACE(name);
        // Neither code selects the height, and still it must exist.
        auto action = backend(name, {{u"secondDimensionChoice"_s, 1}, {u"searchTerm"_s, u"a"_s}});
        for (FileMO* record : {widthOnly, nothing, static_cast<FileMO*>(nullptr)}) {
            const OutputContext output = run(*action, u"a-b"_s, record);
            EXPECT_EQ(output.newName, u"a-b"_s);
            EXPECT_TRUE(resultMarks(output).empty());
        }
    }
}

TEST_F(MetadataActionsTest, DimensionDescriptionsShowThePattern)
{
    EXPECT_EQ(backend("Add dimensions to end")->userDescription2(),
              u"Add image dimensions to end with pattern '_<width>x<height>'."_s);
    // With firstDimensionChoice 2 and the second choice left at its default, the pattern reads
    // "<height>x<height>".
    EXPECT_EQ(
        backend("Add dimensions after existing text",
                {{u"searchTerm"_s, u"-"_s}, {u"firstDimensionChoice"_s, 2}})
            ->userDescription2(),
        u"Insert image dimensions with pattern '_<height>x<height>' after the first occurrence of '-', while "
        u"ignoring case."_s);
    EXPECT_EQ(backend("Add dimensions at position", {{u"position"_s, 2}})->userDescription2(),
              u"Insert image dimensions with pattern '_<width>x<height>', at position 2 from the start."_s);
}

TEST_F(MetadataActionsTest, TagPatternsPlaced)
{
    // The default tag pattern gives "4000x3000" for this photo. "Rename from tag" keeps the
    // extension after the pattern, so "<FileExtension>" shows "jpg" once more. Every pattern here
    // resolves, so no alert is asked for.
    expectRows(
        {
            {"Add tag to end", {}, u"IMG_1"_s, u"IMG_14000x3000"_s, {range(5, 9)}},
            {"Add tag to front", {{u"pattern"_s, u"Trip-"_s}}, u"IMG_1"_s, u"Trip-IMG_1"_s, {range(0, 5)}},
            {"Rename from tag",
             {{u"pattern"_s, u"<ImageHeight>p <FileExtension>"_s}},
             u"beach.jpg"_s,
             u"3000p jpg.jpg"_s},
            {"Insert tags at position",
             {{u"pattern"_s, u"[<ImageWidth>]"_s}, {u"position"_s, 3}},
             u"IMG_1"_s,
             u"IMG[4000]_1"_s,
             {range(3, 6)}},
            {"Insert tags in front of existing text",
             {{u"searchTerm"_s, u"_"_s}},
             u"IMG_1"_s,
             u"IMG4000x3000_1"_s,
             {range(3, 9)}},
            {"Insert tags after existing text",
             {{u"searchTerm"_s, u"_"_s}},
             u"IMG_1"_s,
             u"IMG_4000x30001"_s,
             {range(4, 9)}},
            // A value with a "/" stays in the name; the engine stores it as ":" and never as a folder.
            {"Rename from tag",
             {{u"pattern"_s, u"<ImageWidth>/<ImageHeight>"_s}},
             u"beach"_s,
             u"4000/3000"_s},
        },
        photo());
    EXPECT_EQ(alerts, 0);
}

// Every tag step that keeps a name for want of a value says why for that file; only the steps that
// put the whole pattern at the front, at the end or in place of the name ask for the alert, which
// comes once per run. An empty pattern is no missing value.
TEST_F(MetadataActionsTest, MissingTagValuesKeepTheNameSayWhyAndOnlyTheWholePatternStepsAlert)
{
    FileMO* first = file(u"/p/a.txt"_s);
    FileMO* second = file(u"/p/b.txt"_s);
    // An empty pattern leaves the name alone with no reason and no alert.
    auto empty = backend("Rename from tag", {{u"pattern"_s, u""_s}});
    const OutputContext unchanged = run(*empty, u"a"_s, first);
    EXPECT_EQ(unchanged.newName, u"a"_s);
    EXPECT_TRUE(unchanged.unchangedReason.isEmpty());
    EXPECT_EQ(alerts, 0);

    // The steps' default pattern refers to <ImageWidth>, which these text files lack.
    const QString why = u"The file has no value for <ImageWidth>."_s;
    for (const char* name : {"Insert tags at position", "Insert tags in front of existing text",
                             "Insert tags after existing text"}) {
        auto action = backend(name, {{u"searchTerm"_s, u"a"_s}});
        const OutputContext output = run(*action, u"a"_s, first);
        EXPECT_EQ(output.newName, u"a"_s) << name;
        EXPECT_EQ(output.unchangedReason, why) << name;
    }
    EXPECT_EQ(alerts, 0); // the insertion steps never ask

    auto rename = backend("Rename from tag");
    EXPECT_EQ(run(*rename, u"a"_s, first).unchangedReason, why);
    EXPECT_EQ(alerts, 1);
    // A second file without the value does not raise the count again, and neither does "Add tag to
    // end" below.
    EXPECT_EQ(run(*rename, u"b"_s, second).newName, u"b"_s);
    auto addToEnd = backend("Add tag to end");
    const OutputContext output = run(*addToEnd, u"a"_s, first);
    EXPECT_EQ(output.newName, u"a"_s);
    EXPECT_EQ(output.unchangedReason, why);
    EXPECT_TRUE(resultMarks(output).empty());
    EXPECT_EQ(alerts, 1);
}

TEST_F(MetadataActionsTest, MusicTagsFallBackThroughFivePatterns)
{
    // Cache keys end in "#"; rows below show that a missing album drops it from the pattern in
    // use.
    const QHash<QString, QString> air = {
        {u"Artist#"_s, u"Air"_s}, {u"Album#"_s, u"Moon Safari"_s}, {u"Title#"_s, u"La Femme"_s}};
    QHash<QString, QString> withoutAlbum = air;
    withoutAlbum.remove(u"Album#"_s);
    auto action = backend("MP3 rename");
    EXPECT_EQ(run(*action, u"01"_s, file(u"/m/1.mp3"_s, air)).newName, u"Air - Moon Safari - La Femme"_s);
    EXPECT_EQ(run(*action, u"02"_s, file(u"/m/2.mp3"_s, withoutAlbum)).newName, u"Air - La Femme"_s);
    EXPECT_EQ(run(*action, u"03"_s, file(u"/m/3.mp3"_s, {{u"Title#"_s, u"La Femme"_s}})).newName,
              u"La Femme"_s);
    // No pattern gives a value: the name stays and the file's reason names the tags, but with the
    // default (empty) last fallback nothing asks for the alert, in any of the six music steps.
    const OutputContext untitled = run(*action, u"04"_s, file(u"/m/4.mp3"_s));
    EXPECT_EQ(untitled.newName, u"04"_s);
    EXPECT_EQ(untitled.unchangedReason, u"The file has no value for <Artist>, <Song>."_s);
    for (const char* name : {"Add MP3 to start", "Add MP3 to end", "Add MP3 at position",
                             "Add MP3 to end of existing text", "Add MP3 in front of existing text"}) {
        // The ".txt" record has no music values, so every step keeps "04" and gives the same
        // reason.
        auto step = backend(name, {{u"searchTerm"_s, u"0"_s}});
        const OutputContext output = run(*step, u"04"_s, file(u"/m/4.txt"_s));
        EXPECT_EQ(output.newName, u"04"_s) << name;
        EXPECT_EQ(output.unchangedReason, u"The file has no value for <Artist>, <Song>."_s) << name;
    }
    EXPECT_EQ(alerts, 0);

    // Only a missing value of the last fallback asks, and the earlier ones never do.
    auto lastAsks = backend("MP3 rename", {{u"pattern4"_s, u"<Genre>"_s}});
    EXPECT_EQ(run(*lastAsks, u"04"_s, file(u"/m/4b.mp3"_s)).newName, u"04"_s);
    EXPECT_EQ(alerts, 1);

    // A pattern that resolves to the empty text falls through, except the last one.
    auto last = backend("MP3 rename", {{u"pattern"_s, u"<NoSuchTag>"_s},
                                       {u"pattern1"_s, u""_s},
                                       {u"pattern2"_s, u""_s},
                                       {u"pattern4"_s, u"<Genre>"_s}});
    // "pattern" names no known tag, and pattern1 and pattern2 are empty, so the run reaches
    // pattern4. With a Genre value the name becomes "Trip-Hop"; without one, "06" stays.
    EXPECT_EQ(run(*last, u"05"_s, file(u"/m/5.mp3"_s, {{u"Genre"_s, u"Trip-Hop"_s}})).newName, u"Trip-Hop"_s);
    EXPECT_EQ(run(*last, u"06"_s, file(u"/m/6.mp3"_s)).newName, u"06"_s);
    EXPECT_EQ(alerts, 1); // once per run

    FileMO* artistOnly = file(u"/m/7.mp3"_s, {{u"Artist#"_s, u"Air"_s}});
    auto addToEnd = backend("Add MP3 to end", {{u"pattern"_s, u" <Artist>"_s}});
    const OutputContext added = run(*addToEnd, u"01"_s, artistOnly);
    EXPECT_EQ(added.newName, u"01 Air"_s);
    // Worked example: " <Artist>" gives " Air", appended after "01" at index 2 and four characters
    // long, so range(2, 4).
    EXPECT_EQ(resultMarks(added), (ChangeScript{range(2, 4)}));
    auto afterText = backend("Add MP3 to end of existing text", {{u"searchTerm"_s, u"0"_s}});
    EXPECT_EQ(run(*afterText, u"01"_s, file(u"/m/8.mp3"_s)).newName, u"01"_s);
}

TEST_F(MetadataActionsTest, MusicPatternSetsFromThePopUp)
{
    auto action = registry().newActionBackendForName(u"MP3 rename"_s);
    auto* music = dynamic_cast<MP3Action*>(action.get());
    ASSERT_TRUE(music);
    QStringList changed;
    music->registerObserverForAllValues(
        [&changed](const QString& key, const QVariant&, const QVariant&) { changed << key; });
    // Choosing set 4 writes all five pattern keys at once, and the observer hears each key.
    music->selectPattern(4);
    const QVariantMap parameters = music->parameterList();
    EXPECT_EQ(parameters.value(u"pattern"_s), u"<Artist> - <Album> - <Song> (<TrackNum>/<NumTracks>)"_s);
    EXPECT_EQ(parameters.value(u"pattern4"_s), u"<Song>"_s);
    for (const char* key : {"pattern", "pattern1", "pattern2", "pattern3", "pattern4"})
        EXPECT_TRUE(changed.contains(QString::fromLatin1(key))) << key;
    // Set 5 changes nothing, and set 0 leaves pattern1 empty.
    music->selectPattern(5);
    EXPECT_EQ(music->parameterList(), parameters);
    music->selectPattern(0);
    EXPECT_EQ(music->parameterList().value(u"pattern1"_s), u""_s);
}

// The older date actions are made directly: the registry gives their names to the newer ones.
class FileDateActionsTest : public MetadataActionsTest {
protected:
    // They write dates, and the date tags give them, in the calendar and digits of the user's locale:
    // fixed here, so the names are known on any machine.
    void SetUp() override
    {
        MetadataActionsTest::SetUp();
        UErrorCode status = U_ZERO_ERROR;
        // en_US_POSIX gives Gregorian dates with ASCII digits. The previous locale is saved in
        // m_locale and restored in TearDown.
        icu::Locale::setDefault(icu::Locale("en_US_POSIX"), status);
    }
    void TearDown() override
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
        MetadataActionsTest::TearDown();
    }

    // The index of "yyyy-MM-dd" among the shipped date patterns, and no time part.
    static QVariantMap isoDate(int mode, const QVariantMap& more = {})
    {
        // Mode picks the date source. The rows show 1 for modification, 2 for shooting, and 3 and
        // 7 for today's date. "version" 1 marks the pattern indices as current numbering.
        QVariantMap parameters = {
            {u"mode"_s, mode},
            {u"datePatternIndex"_s,
             CVTSCustomDateFormatter::instance().datePatternsArray().indexOf(u"yyyy-MM-dd"_s)},
            {u"timePatternIndex"_s, 0},
            {u"version"_s, 1}};
        parameters.insert(more);
        return parameters;
    }

    // The record's own date parts, as the date tags give them.
    static QString isoDateOf(FileMO& record, const char* base)
    {
        // A missing part becomes "?", so an absent tag shows up as a mismatch rather than an empty
        // string.
        const auto part = [&record, base](const char* suffix) {
            return record.dateValueForKey(QString(QString::fromLatin1(base) + QString::fromLatin1(suffix)))
                .value_or(u"?"_s);
        };
        return part("4DigitYear") + u'-' + part("0Month") + u'-' + part("0DayOfTheMonth");
    }

    template <typename T> static std::unique_ptr<Action> dateAction(const QVariantMap& parameters)
    {
        std::unique_ptr<Action> action = createAction<T>();
        action->setParameterList(parameters);
        return action;
    }

    static std::vector<std::unique_ptr<Action>> allSix(const QVariantMap& parameters)
    {
        std::vector<std::unique_ptr<Action>> actions;
        actions.push_back(dateAction<RenameToDateAction>(parameters));
        actions.push_back(dateAction<AddDateToFrontAction>(parameters));
        actions.push_back(dateAction<AddDateToEndAction>(parameters));
        actions.push_back(dateAction<AddDateInFrontOfExistingTextAction>(parameters));
        actions.push_back(dateAction<AddDateAfterExistingTextAction>(parameters));
        actions.push_back(dateAction<AddDateAtPositionAction>(parameters));
        return actions;
    }

private:
    const icu::Locale m_locale = icu::Locale::getDefault();
};

TEST_F(FileDateActionsTest, ShootingDatePlacedAsTheRecordGivesIt)
{
    FileMO* shot = file(u"/d/IMG_1.jpg"_s);
    // The local noon is stored as UTC. isoDateOf then reads the record's own parts, and the ASSERT
    // pins them to 2023-05-01.
    shootingDates->dates[shot->fullPath()] = QDateTime(QDate(2023, 5, 1), QTime(12, 0)).toUTC();
    const QString date = isoDateOf(*shot, "exifDate");
    ASSERT_EQ(date, u"2023-05-01"_s);

    const QVariantMap noSpaces = {{u"leadingSpace"_s, 0}, {u"trailingSpace"_s, 0}};
    const struct {
        std::unique_ptr<Action> action;
        QString name;
        QString expected;
        ChangeScript result;
    } rows[] = {
        {dateAction<RenameToDateAction>(isoDate(2)), u"IMG_1"_s, date, {}},
        {dateAction<AddDateToEndAction>(isoDate(2)), u"report"_s, u"report "_s + date, {range(6, 11)}},
        {dateAction<AddDateToEndAction>(isoDate(2, noSpaces)),
         u"report"_s,
         u"report"_s + date,
         {range(6, 10)}},
        {dateAction<AddDateToFrontAction>(isoDate(2)), u"report"_s, date + u" report"_s, {range(0, 11)}},
        {dateAction<AddDateToFrontAction>(isoDate(2, noSpaces)),
         u"report"_s,
         date + u"report"_s,
         {range(0, 10)}},
        {dateAction<AddDateInFrontOfExistingTextAction>(isoDate(2, {{u"searchTerm"_s, u"_"_s}})),
         u"IMG_1"_s,
         u"IMG"_s + date + u"_1"_s,
         {range(3, 10)}},
        {dateAction<AddDateAfterExistingTextAction>(isoDate(2, {{u"searchTerm"_s, u"_"_s}})),
         u"IMG_1"_s,
         u"IMG_"_s + date + u"1"_s,
         {range(4, 10)}},
        {dateAction<AddDateAtPositionAction>(isoDate(2, {{u"position"_s, 1}, {u"mode2"_s, 1}})),
         u"IMG_1"_s,
         u"IMG_"_s + date + u"1"_s,
         {range(4, 10)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action->actionName().toStdString());
        const OutputContext output = run(*row.action, row.name, shot);
        EXPECT_EQ(output.newName, row.expected);
        EXPECT_EQ(resultMarks(output), row.result);
    }

    // Without a shooting date every one of them leaves the name alone.
    FileMO* unshot = file(u"/d/IMG_2.jpg"_s);
    for (const auto& action : allSix(isoDate(2, {{u"searchTerm"_s, u"_"_s}}))) {
        const OutputContext output = run(*action, u"IMG_2"_s, unshot);
        EXPECT_EQ(output.newName, u"IMG_2"_s) << action->actionName().toStdString();
        EXPECT_TRUE(resultMarks(output).empty());
    }
}

TEST_F(FileDateActionsTest, ModificationDateAndTodayFromTheFileManager)
{
    test::TempTree tree;
    const QString path = tree.file(u"report.txt"_s);
    const QDateTime modified(QDate(2019, 12, 31), QTime(9, 30));
    tree.setModificationDate(u"report.txt"_s, modified);
    FileMO* record = file(path);
    // Record dates count seconds from the reference date, so the Unix offset is subtracted.
    record->setModDate(double(modified.toSecsSinceEpoch()) - kReferenceDateUnixOffset);

    auto byModification = dateAction<RenameToDateAction>(isoDate(1));
    EXPECT_EQ(run(*byModification, u"report"_s, record).newName, isoDateOf(*record, "modDate"));

    // The file manager is built with a fixed time, and modes 3 and 7 both take today's date from
    // it through input.fileManager.
    const CVTSFileManager fixedClock(QDateTime(QDate(2024, 2, 29), QTime(12, 0)));
    for (int mode : {3, 7}) {
        auto today = dateAction<RenameToDateAction>(isoDate(mode));
        InputContext input;
        input.inputPath = path;
        input.currentName = u"report"_s;
        input.fileManager = &fixedClock;
        input.fileMo = record;
        OutputContext output;
        today->executeWithInputContext(input, output);
        EXPECT_EQ(output.newName, u"2024-02-29"_s) << mode;
    }

    auto missing = dateAction<RenameToDateAction>(isoDate(1));
    // A record whose file was never written has no modification date, so the name is kept.
    EXPECT_EQ(run(*missing, u"gone"_s, file(tree.path(u"gone.txt"_s))).newName, u"gone"_s);
}

TEST_F(FileDateActionsTest, OldPatternNumberingIsCarriedOver)
{
    // Without "version", both indices are taken as old numbering and moved up by one. Version 1
    // keeps them as given, and an index past the list becomes 0.
    auto old = dateAction<RenameToDateAction>({{u"datePatternIndex"_s, 3}, {u"timePatternIndex"_s, 2}});
    // The old lists lacked the leading "no part" entry.
    EXPECT_EQ(old->parameterList().value(u"datePatternIndex"_s).toInt(), 4);
    EXPECT_EQ(old->parameterList().value(u"timePatternIndex"_s).toInt(), 3);
    auto current = dateAction<RenameToDateAction>({{u"datePatternIndex"_s, 3}, {u"version"_s, 1}});
    EXPECT_EQ(current->parameterList().value(u"datePatternIndex"_s).toInt(), 3);
    auto unknown = dateAction<RenameToDateAction>({{u"datePatternIndex"_s, 999}});
    EXPECT_EQ(unknown->parameterList().value(u"datePatternIndex"_s).toInt(), 0);
}

TEST_F(FileDateActionsTest, DescriptionsNameTheDateAndThePattern)
{
    EXPECT_EQ(dateAction<RenameToDateAction>({{u"mode"_s, 1}, {u"separatorMode"_s, 8}})->userDescription2(),
              u"Rename to the file modification date in the format 'HH MM (am/pm)-MM/DD'."_s);
    EXPECT_EQ(dateAction<AddDateToEndAction>({{u"mode"_s, 2}, {u"timePatternIndex"_s, 0}, {u"version"_s, 1}})
                  ->userDescription2(),
              u"Add the shooting date to the end in the format 'MM/DD'."_s);
    // datePatternIndex 999 falls back to 0, the "no part" entry, so only the time pattern appears
    // in the description.
    EXPECT_EQ(dateAction<AddDateAtPositionAction>(
                  {{u"mode"_s, 9}, {u"position"_s, 2}, {u"mode2"_s, 1}, {u"datePatternIndex"_s, 999}})
                  ->userDescription2(),
              u"Insert the current date at position 2 from the end in the format 'HH MM (am/pm)'."_s);
}

} // namespace
} // namespace corvantis
