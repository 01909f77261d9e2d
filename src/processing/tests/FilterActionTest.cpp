/*
 * Runs FilterAction on single files and checks the verdict it stores on each record and the change
 * script it emits. Each condition line of that script holds the matched spans of the name, then
 * that line's pass flag. The fixture swaps in a fake metadata cache and fake shooting-date
 * services for each test, and the helpers build the parameter dictionaries. record() keeps every
 * created record alive, and run() executes the action with a name under "/p/". The tests cover
 * each selector and operator, how Any and All combine lines, limits to files or folders, unusable
 * parameters, the user-facing descriptions, and how editor changes reach the parameter list.
 */
#include "processing/FilterAction.h"

#include "actions/RenameActionHelper.h"
#include "processing/DynamicConditionEditorModel.h"
#include "shootingdate/ShootingDateServices.h"
#include "store/tests/FakeMetadataCache.h"
#include "store/tests/StoreTestSupport.h"

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Shooting dates exist only for paths listed in withDate; the other services return nothing.
class FakeShootingDates final : public ShootingDateServices {
public:
    QSet<QString> withDate;

    qint64 cachingCounter() override { return 0; }
    void incrementCachingCounter() override {}
    std::optional<QDateTime> getBestDate(const QString& path) override
    {
        // The date's value does not matter, only whether one is returned.
        return withDate.contains(path) ? std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(0))
                                       : std::nullopt;
    }
    std::optional<QString> padToTwoDigitsWithRawString(const QString&) override { return std::nullopt; }
    std::optional<QString> padToThreeDigitsWithRawString(const QString&) override { return std::nullopt; }
};

// An invalid text leaves the "text" key out, which lets tests build conditions that have no text
// at all.
QVariantMap filterCondition(const QString& selector, const QString& op, const QVariant& text)
{
    QVariantMap entry{{u"selector"_s, selector}, {u"subSelector"_s, op}};
    if (text.isValid())
        entry.insert(u"text"_s, text);
    return entry;
}

// Defaults give an active filter that passes on any condition and applies to both files and
// folders.
QVariantMap filterParameters(const QVariantList& conditions, const QString& anyOrAll = u"Any"_s,
                             const QString& kind = u"Both"_s, bool active = true)
{
    return {{u"active"_s, active},
            {u"anyOrAll"_s, anyOrAll},
            {u"filesFoldersOrBoth"_s, kind},
            {u"conditions"_s, conditions}};
}

using Entry = FilterScript::Entry;
using FilterLine = std::vector<FilterLineEntry>;

// A Range entry marks the span of the name that matched a condition's text, as a start index and a
// length.
FilterLineEntry mark(qint64 location, qint64 length)
{
    return {FilterLineEntry::Kind::Range, location, length, false};
}
// The pass flag of one condition line; it comes after that line's marks.
FilterLineEntry passed(bool value)
{
    return {FilterLineEntry::Kind::FilterPassed, 0, 0, value};
}

class FilterActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fakes are installed process-wide, so TearDown clears them to keep later tests from
        // seeing them.
        FileMetadataSource::install(cache);
        ShootingDateServices::install(dates);
    }
    void TearDown() override
    {
        ShootingDateServices::install(nullptr);
        FileMetadataSource::install(nullptr);
    }

    // Storing the shared pointer keeps the returned raw pointer valid until the fixture is
    // destroyed.
    FileMO* record(const QString& name, bool folder = false)
    {
        records.push_back(test::addFile(store.main(), u"/p/"_s + name, nullptr, folder));
        return records.back().get();
    }

    // The input gives path, current name, rank and record; the output gives the change script and
    // the unchanged new name.
    OutputContext run(FilterAction& filter, const QString& name, FileMO* file)
    {
        InputContext input;
        input.inputPath = u"/p/"_s + name;
        input.currentName = name;
        input.rank = 1;
        input.fileMo = file;
        OutputContext output;
        filter.executeWithInputContext(input, output);
        return output;
    }

    // Parameters are applied after creation, the same way stored filters are loaded.
    std::unique_ptr<FilterAction> filter(const QVariantMap& parameters)
    {
        auto action = createAction<FilterAction>();
        action->setParameterList(parameters);
        return action;
    }

    test::StoreFixture store;
    std::vector<std::shared_ptr<FileMO>> records;
    std::shared_ptr<test::FakeMetadataCache> cache = std::make_shared<test::FakeMetadataCache>();
    std::shared_ptr<FakeShootingDates> dates = std::make_shared<FakeShootingDates>();
};

TEST_F(FilterActionTest, EvaluatesEachKindOfCondition)
{
    // Only beach.jpg has a user comment and a readable shooting date; plain.txt has neither.
    cache->values[u"/p/beach.jpg"_s] = {{u"UserComment"_s, u"Holiday at sea"_s}};
    dates->withDate.insert(u"/p/beach.jpg"_s);
    // One row per single-condition filter: the name, the condition, the expected verdict, and the
    // marks the line should hold before its pass flag.
    struct Case {
        QString name;
        QString selector;
        QString op;
        QString text;
        bool result;
        FilterLine marks = {};
    };
    // Trace of the first row: in "photo.JPG" the last dot is at index 5, so the extension ".JPG"
    // spans 5..8 and matches ".jpg" case-insensitively, giving mark(5, 4). The file name excludes
    // the extension, so "archive.tar.gz" has the name "archive.tar", in which ".tar" starts at 7.
    const Case cases[] = {
        // The extension starts at the last dot; marks are in the name's coordinates.
        {u"photo.JPG"_s, u"FileExtension"_s, u"Is"_s, u".jpg"_s, true, {mark(5, 4)}},
        {u"photo.JPG"_s, u"FileExtension"_s, u"Is"_s, u"jpg"_s, false, {mark(6, 3)}},
        {u"photo.JPG"_s, u"FileExtension"_s, u"EndsWith"_s, u"jpg"_s, true, {mark(6, 3)}},
        {u"photo.JPG"_s, u"FileExtension"_s, u"Contains"_s, u"JP"_s, true, {mark(6, 2)}},
        {u"photo.JPG"_s, u"FileExtension"_s, u"StartsWith"_s, u"."_s, true, {mark(5, 1)}},
        {u"photo.JPG"_s, u"FileExtension"_s, u"StartsWith"_s, u"j"_s, false},
        {u"photo.JPG"_s, u"FileExtension"_s, u"NotEndsWith"_s, u"png"_s, true},
        {u"README"_s, u"FileExtension"_s, u"Is"_s, u""_s, true},
        {u"README"_s, u"FileExtension"_s, u"Contains"_s, u"x"_s, false},
        {u"README"_s, u"FileExtension"_s, u"NotContains"_s, u"x"_s, true},
        {u"README"_s, u"FileName"_s, u"Is"_s, u"readme"_s, true, {mark(0, 6)}},
        {u".profile"_s, u"FileName"_s, u"Is"_s, u""_s, true},
        {u".profile"_s, u"FileExtension"_s, u"Is"_s, u".PROFILE"_s, true, {mark(0, 8)}},
        {u"archive.tar.gz"_s, u"FileName"_s, u"EndsWith"_s, u".tar"_s, true, {mark(7, 4)}},
        {u"archive.tar.gz"_s, u"FileExtension"_s, u"Is"_s, u".gz"_s, true, {mark(11, 3)}},
        // "is not" negates "is": a name never both is and is not a text.
        {u"Photo.jpg"_s, u"FileName"_s, u"Is"_s, u"photo"_s, true, {mark(0, 5)}},
        {u"Photo.jpg"_s, u"FileName"_s, u"NotIs"_s, u"photo"_s, false, {mark(0, 5)}},
        {u"Photo.jpg"_s, u"FileName"_s, u"NotIs"_s, u"video"_s, true},
        {u"Photo.jpg"_s, u"FileName"_s, u"NotStartsWith"_s, u"PH"_s, false, {mark(0, 2)}},
        {u"Photo.jpg"_s, u"FileName"_s, u"NotContains"_s, u"ot"_s, false, {mark(2, 2)}},
        // An empty text holds for every substring operator and marks nothing.
        {u"a.txt"_s, u"FileName"_s, u"Contains"_s, u""_s, true},
        {u"a.txt"_s, u"FileName"_s, u"NotStartsWith"_s, u""_s, true},
        {u"a.txt"_s, u"FileName"_s, u"Is"_s, u""_s, false},
        {u"a.txt"_s, u"FileName"_s, u"NotIs"_s, u""_s, true},
        // Names are compared composed, whatever form they are stored in.
        {u"Cafe\u0301.txt"_s, u"FileName"_s, u"EndsWith"_s, u"\u00e9"_s, true, {mark(3, 1)}},
        {u"beach.jpg"_s, u"ImageUserComment"_s, u"Contains"_s, u"SEA"_s, true},
        {u"beach.jpg"_s, u"ImageUserComment"_s, u"StartsWith"_s, u"sea"_s, false},
        {u"plain.txt"_s, u"ImageUserComment"_s, u"NotContains"_s, u"x"_s, true},
        {u"plain.txt"_s, u"ImageUserComment"_s, u"Contains"_s, u"x"_s, false},
        {u"beach.jpg"_s, u"ShootingDate"_s, u"CanBeRead"_s, u""_s, true},
        {u"beach.jpg"_s, u"ShootingDate"_s, u"CannotBeRead"_s, u""_s, false},
        {u"plain.txt"_s, u"ShootingDate"_s, u"CannotBeRead"_s, u""_s, true},
        // Operators of the other kind, and unknown keys, never hold.
        {u"beach.jpg"_s, u"ShootingDate"_s, u"Is"_s, u""_s, false},
        {u"beach.jpg"_s, u"FileName"_s, u"CanBeRead"_s, u""_s, false},
        {u"beach.jpg"_s, u"Size"_s, u"Is"_s, u"beach"_s, false},
        {u"beach.jpg"_s, u"FileName"_s, u"Matches"_s, u"beach"_s, false},
    };
    for (const Case& c : cases) {
        // Every case runs with a new action and a new record, so no case sees another's verdict.
        SCOPED_TRACE(
            QString(c.name + u' ' + c.selector + u' ' + c.op + u" '"_s + c.text + u'\'').toStdString());
        auto action = filter(filterParameters({filterCondition(c.selector, c.op, c.text)}));
        FileMO* file = record(c.name);
        const OutputContext output = run(*action, c.name, file);
        ASSERT_TRUE(output.filterChangeScript);
        FilterLine expected = c.marks;
        // The pass flag always comes after the marks in the expected line.
        expected.push_back(passed(c.result));
        ASSERT_EQ(output.filterChangeScript->lines.size(), 1u);
        EXPECT_EQ(output.filterChangeScript->lines[0], expected);
        // The verdict is stored on the record itself, not only in the script.
        EXPECT_EQ(file->passedFilter(), c.result);
        // Evaluating a filter never renames.
        EXPECT_EQ(output.newName, c.name);
    }
}

TEST_F(FilterActionTest, CombinesConditionsAndRecordsEveryOne)
{
    const QVariantList twoConditions{filterCondition(u"FileName"_s, u"StartsWith"_s, u"IMG"_s),
                                     filterCondition(u"FileExtension"_s, u"Is"_s, u".png"_s)};
    struct Case {
        QVariantMap parameters;
        bool verdict;
        std::vector<FilterLine> lines;
    };
    // "IMG_1.jpg" starts with "IMG", which gives mark(0, 3) and passes; its extension ".jpg" is
    // not ".png", so the second line holds only a failing flag. Any therefore passes and All
    // fails.
    const Case cases[] = {
        {filterParameters(twoConditions, u"Any"_s), true, {{mark(0, 3), passed(true)}, {passed(false)}}},
        {filterParameters(twoConditions, u"All"_s), false, {{mark(0, 3), passed(true)}, {passed(false)}}},
        // With no condition, "Any" lets nothing pass and "All" everything.
        {filterParameters({}, u"Any"_s), false, {}},
        {filterParameters({}, u"All"_s), true, {}},
        // An inactive filter still evaluates, yet lets every file pass.
        {filterParameters(twoConditions, u"All"_s, u"Both"_s, false),
         true,
         {{mark(0, 3), passed(true)}, {passed(false)}}},
        // A condition of another shape fails and records only its verdict.
        {filterParameters({QVariantMap{{u"selector"_s, u"FileName"_s}}, filterCondition(u"FileName"_s, u"Is"_s, 3)},
                          u"Any"_s),
         false,
         {{passed(false)}, {passed(false)}}},
    };
    for (size_t index = 0; index < std::size(cases); ++index) {
        SCOPED_TRACE(index);
        auto action = filter(cases[index].parameters);
        FileMO* file = record(u"IMG_1.jpg"_s);
        // The record starts with the opposite verdict, so the test shows the run replaces it.
        file->setPassedFilter(!cases[index].verdict);
        const OutputContext output = run(*action, u"IMG_1.jpg"_s, file);
        ASSERT_TRUE(output.filterChangeScript);
        EXPECT_EQ(output.filterChangeScript->lines, cases[index].lines);
        EXPECT_EQ(file->passedFilter(), cases[index].verdict);
        const auto& entries = output.filterChangeScript->entries;
        ASSERT_FALSE(entries.empty());
        // After the lines, the script ends with the overall verdict.
        EXPECT_EQ(entries.back(), (Entry{Entry::Kind::GlobalFilterPassed, cases[index].verdict}));
    }
}

TEST_F(FilterActionTest, LimitsConditionsToFilesOrFolders)
{
    // Contains with empty text holds for any name; StartsWith "x" fails for every name used here.
    const QVariantList conditions{filterCondition(u"FileName"_s, u"Contains"_s, u""_s),
                                  filterCondition(u"FileName"_s, u"StartsWith"_s, u"x"_s)};
    for (const QString& anyOrAll : {u"Any"_s, u"All"_s}) {
        SCOPED_TRACE(anyOrAll.toStdString());
        auto onlyFiles = filter(filterParameters(conditions, anyOrAll, u"Files"_s));
        FileMO* folder = record(u"Trips"_s, true);
        OutputContext output = run(*onlyFiles, u"Trips"_s, folder);
        EXPECT_FALSE(folder->passedFilter());
        // A folder under a files-only filter fails, and the script records a not-a-file entry
        // between the lines and the overall verdict.
        EXPECT_EQ(output.filterChangeScript->entries,
                  (std::vector<Entry>{{Entry::Kind::Lines, false},
                                      {Entry::Kind::FilterFailedBecauseNotFolder, false},
                                      {Entry::Kind::FilterFailedBecauseNotFile, true},
                                      {Entry::Kind::GlobalFilterPassed, false}}));

        auto onlyFolders = filter(filterParameters(conditions, anyOrAll, u"Folders"_s));
        FileMO* file = record(u"notes.txt"_s);
        output = run(*onlyFolders, u"notes.txt"_s, file);
        // A plain file under a folders-only filter fails in both Any and All mode.
        EXPECT_FALSE(file->passedFilter());
        FileMO* other = record(u"Old"_s, true);
        (void)run(*onlyFolders, u"Old"_s, other);
        // For the folder, Any passes through the empty Contains and All fails on StartsWith "x".
        EXPECT_EQ(other->passedFilter(), anyOrAll == u"Any"_s);
    }

    // Without conditions there is no kind test: an "All" filter for files lets a folder pass.
    auto noConditions = filter(filterParameters({}, u"All"_s, u"Files"_s));
    FileMO* folder = record(u"Empty"_s, true);
    const OutputContext output = run(*noConditions, u"Empty"_s, folder);
    EXPECT_TRUE(folder->passedFilter());
    EXPECT_EQ(output.filterChangeScript->entries,
              (std::vector<Entry>{{Entry::Kind::GlobalFilterPassed, true}}));
}

TEST_F(FilterActionTest, AFilterThatCannotBeEvaluatedPassesNothingWhileActive)
{
    // In order: no anyOrAll key, a number for filesFoldersOrBoth, conditions that are a string,
    // and a list entry that is not a dictionary.
    const QVariantMap broken[] = {
        {{u"active"_s, true}, {u"filesFoldersOrBoth"_s, u"Both"_s}, {u"conditions"_s, QVariantList{}}},
        {{u"active"_s, true},
         {u"anyOrAll"_s, u"All"_s},
         {u"filesFoldersOrBoth"_s, 1},
         {u"conditions"_s, QVariantList{}}},
        {{u"active"_s, true},
         {u"anyOrAll"_s, u"All"_s},
         {u"filesFoldersOrBoth"_s, u"Both"_s},
         {u"conditions"_s, u"x"_s}},
        filterParameters({u"not a condition"_s}, u"All"_s),
    };
    for (size_t index = 0; index < std::size(broken); ++index) {
        SCOPED_TRACE(index);
        for (const bool active : {true, false}) {
            QVariantMap parameters = broken[index];
            parameters.insert(u"active"_s, active);
            auto action = filter(parameters);
            FileMO* file = record(u"a.txt"_s);
            file->setPassedFilter(active); // the last run's verdict must not survive
            const OutputContext output = run(*action, u"a.txt"_s, file);
            EXPECT_EQ(output.newName, u"a.txt"_s);
            // An active filter that cannot be evaluated fails the file; an inactive one passes it.
            // Either way the script holds only the overall verdict.
            EXPECT_EQ(file->passedFilter(), !active);
            EXPECT_EQ(output.filterChangeScript->entries,
                      (std::vector<Entry>{{Entry::Kind::GlobalFilterPassed, !active}}));
        }
    }
    // Without a record there is nothing to evaluate against either.
    auto action = filter(filterParameters({filterCondition(u"FileName"_s, u"Contains"_s, u""_s)}));
    // A null record yields a failing verdict and no condition lines.
    EXPECT_EQ(run(*action, u"a.txt"_s, nullptr).filterChangeScript->entries,
              (std::vector<Entry>{{Entry::Kind::GlobalFilterPassed, false}}));
}

TEST_F(FilterActionTest, DescribesItself)
{
    struct Case {
        QVariantMap parameters;
        QString primary;
        QString label;
    };
    // "Every" produces the all wording and the AND label, "Links" gives no primary text, and a
    // dictionary with only "active" yields "Error".
    const Case cases[] = {
        {filterParameters({}, u"Any"_s, u"Both"_s),
         u"Change file and folder names if any rules are fulfilled:"_s, u"OR"_s},
        {filterParameters({}, u"All"_s, u"Both"_s),
         u"Change file and folder names if all rules are fulfilled:"_s, u"AND"_s},
        {filterParameters({}, u"Any"_s, u"Files"_s), u"Change file names if any rules are fulfilled:"_s,
         u"OR"_s},
        {filterParameters({}, u"Every"_s, u"Folders"_s), u"Change folder names if all rules are fulfilled:"_s,
         u"AND"_s},
        {filterParameters({}, u"Any"_s, u"Links"_s), QString(), u"OR"_s},
        {filterParameters({}, u"Any"_s, u"Both"_s, false), u"Change all names"_s, u"OR"_s},
        {{{u"active"_s, true}}, u"Error"_s, u"AND"_s},
    };
    for (const Case& c : cases) {
        auto action = filter(c.parameters);
        EXPECT_EQ(action->primaryUserDescription(), c.primary);
        EXPECT_EQ(action->filterOperationLabel(), c.label);
    }

    // Five conditions, of which the Matches operator is unknown and the last has no text key.
    auto action = filter(filterParameters({
        filterCondition(u"FileName"_s, u"StartsWith"_s, u"IMG"_s),
        filterCondition(u"FileExtension"_s, u"NotEndsWith"_s, u"50%@"_s),
        filterCondition(u"ShootingDate"_s, u"CannotBeRead"_s, u""_s),
        filterCondition(u"ImageUserComment"_s, u"Matches"_s, u"x"_s),
        filterCondition(u"FileName"_s, u"Is"_s, QVariant()),
    }));
    // Only the first three conditions produce sentences; the "%@" in the text appears literally.
    EXPECT_EQ(action->userDescription2(), u"File name starts with 'IMG'.\n"
                                          u"File extention does not end with '50%@'.\n"
                                          u"Digital camera EXIF shooting date information cannot be read.\n"
                                          u"\n"_s);
    EXPECT_TRUE(action->hasSecondaryUserDescription());
    // The count includes conditions that produce no sentence.
    EXPECT_EQ(action->conditionsCount(), 5);
    action->setIsActive(false);
    EXPECT_EQ(action->userDescription2(), QString());
    EXPECT_FALSE(action->hasSecondaryUserDescription());

    // The string "YES" does not make the filter active, and a non-list conditions value leaves
    // conditions() empty even though conditionsCount reports 2.
    auto damaged = filter({{u"active"_s, u"YES"_s}, {u"conditions"_s, u"x"_s}});
    EXPECT_FALSE(damaged->isActive());
    EXPECT_EQ(damaged->conditionsCount(), 2);
    EXPECT_TRUE(damaged->conditions().isEmpty());
}

TEST_F(FilterActionTest, EditsReachTheParametersAsOneChangeOfTheConditions)
{
    auto action = createAction<FilterAction>();
    EXPECT_EQ(action->parameterList(), action->defaultParameters());
    int notifications = 0;
    // Every edit is announced as a change of "conditions", whichever key it changed.
    action->registerObserverForAllValues([&](const QString& key, const QVariant&, const QVariant&) {
        EXPECT_EQ(key, u"conditions"_s);
        ++notifications;
    });

    DynamicConditionEditorModel& editor = action->conditionsEditor();
    EXPECT_EQ(notifications, 0); // loading reports nothing
    editor.chooseAnyOrAllItem(1);
    editor.chooseAnyOrAllItem(0);
    EXPECT_EQ(notifications, 2);
    // Choosing the value that is already set produces no notification.
    editor.chooseAnyOrAllItem(0); // the value that is already set
    EXPECT_EQ(notifications, 2);
    editor.setText(0, u"IMG"_s);
    EXPECT_EQ(notifications, 3);
    // Editor changes are written straight into the action's conditions, and other keys such as
    // "active" are left unchanged.
    EXPECT_EQ(action->conditions().value(0).toMap().value(u"text"_s), QVariant(u"IMG"_s));
    EXPECT_EQ(action->parameterList().value(u"active"_s), QVariant(true));
}

} // namespace
} // namespace corvantis
