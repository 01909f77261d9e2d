/*
 * Tests how per-file sort values are selected, stored and requested, using the StagesTest fixture.
 * Each test builds files in a temporary tree and reads them into the store with readItems. Some
 * then run AddFileSortingDataStage through run() and fetch records back through the worker
 * context, resetting it so that they see what was saved. Between them the tests check the filter
 * predicates, the stored text forms of size, dates, name and random key, the values the walk
 * stores on its own, batching with a failing save, and which optional values needsOf asks a run to
 * store.
 */
#include "engine/AddFileSortingDataStage.h"
#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "processing/AdvancedOptionsAction.h"
#include "core/CVTSFileManager.h"
#include "engine/FilterManager.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/RenameEngine.h"
#include "engine/tests/StagesTestSupport.h"
#include "toolkit/commons/Clock.h"

#include <QRegularExpression>
#include <QTimeZone>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

class SortingDataTest : public StagesTest {
protected:
    void readTree(const QString& folder)
    {
        add(folder);
        ReadItemsIntoDatabaseStage stage;
        ASSERT_TRUE(run(stage));
    }
};

// The selection by the three processing settings; records read earlier from inside added folders
// stay in the store but are not selected without subfolders.
TEST_F(SortingDataTest, SelectionFollowsTheProcessingSettings)
{
    // With subfolders on, reading root also reads inner.txt and innerFolder, so the store ends up
    // with four records: root, its two entries and added.txt.
    settings.setValue(u"processSubfolders"_s, 1);
    const QString root = tree.folder(u"root"_s);
    tree.file(u"root/inner.txt"_s);
    tree.folder(u"root/innerFolder"_s);
    readItems({root});
    // added.txt is added directly rather than through a folder, so it is still selected when
    // subfolders are off.
    readItems({tree.file(u"added.txt"_s)});

    // One combination of the three settings, with the full paths the filter is expected to select.
    struct Row {
        int files;
        int folders;
        int subfolders;
        QStringList selected;
    };
    const QString inner = root + u"/inner.txt";
    const QString innerFolder = root + u"/innerFolder";
    const QString added = tree.path(u"added.txt"_s);
    // With subfolders off only the two added items can be selected, root and added.txt. With both
    // files and folders off nothing is selected, although the records exist.
    const Row rows[] = {
        {1, 1, 1, {added, root, inner, innerFolder}},
        {1, 0, 1, {added, inner}},
        {0, 1, 1, {root, innerFolder}},
        {0, 0, 1, {}},
        {1, 1, 0, {added, root}},
        {1, 0, 0, {added}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.files << row.folders << row.subfolders);
        // A fresh settings object for each row, so the predicates see only these three values and
        // nothing from the fixture's settings.
        GlobalSettings rowSettings;
        rowSettings.setValue(u"processFiles"_s, row.files);
        rowSettings.setValue(u"processFolders"_s, row.folders);
        rowSettings.setValue(u"processSubfolders"_s, row.subfolders);
        QStringList selected;
        for (const auto& file : valueOf(worker->fetch<FileMO>(
                 FetchRequest(Entity::File, FilterManager::currentFilterPredicate(rowSettings)))))
            selected.append(file->fullPath());
        // Both lists are sorted, so the check does not depend on the order of the fetch.
        selected.sort();
        QStringList expected = row.selected;
        expected.sort();
        EXPECT_EQ(selected, expected);

        // This predicate ignores the file and folder switches but still follows the subfolder
        // setting: four records with subfolders, only the two added items without them.
        const qint64 all = valueOf(worker->count(FetchRequest(
            Entity::File, FilterManager::currentFilterPredicateIncludingAllFilesAndFolders(rowSettings))));
        EXPECT_EQ(all, row.subfolders ? 4 : 2);
    }
}

// Runs the stage on one file and checks each stored value, then runs it again to show that the
// random key is not replaced.
TEST_F(SortingDataTest, StoresTheSortValuesOnce)
{
    settings.setValue(u"retrieveEXIFInformation"_s, false);
    const QString path = tree.file(u"root/IMG 12 of 3.jpg"_s, 1234);
    // A UTC time, so the expected seconds since the epoch do not depend on the local zone.
    const QDateTime modified(QDate(2021, 3, 7), QTime(14, 5, 9), QTimeZone::utc());
    tree.setModificationDate(u"root/IMG 12 of 3.jpg"_s, modified);
    readItems({path});

    AddFileSortingDataStage stage;
    ASSERT_TRUE(run(stage));
    auto found =
        valueOf(worker->fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, path))));
    ASSERT_EQ(found.size(), 1u);
    FileMO& file = *found.front();
    EXPECT_TRUE(file.sortingInformationLoaded());
    // The size is zero-padded to 16 digits, so 1234 is stored as 0000000000001234 and sizes
    // compare as text in numeric order.
    EXPECT_EQ(file.size(), u"0000000000001234"_s);
    EXPECT_DOUBLE_EQ(file.modDate().value_or(-1),
                     double(modified.toSecsSinceEpoch()) - kReferenceDateUnixOffset);
    EXPECT_TRUE(file.crDate().has_value());
    // Each run of digits is padded to 32 characters: "12" gains 30 zeros and "3" gains 31.
    EXPECT_EQ(file.smartName(), u"IMG " + QString(30, u'0') + u"12 of " + QString(31, u'0') + u"3.jpg");
    // Without extra settings the key is only required to be 32 uppercase hex digits.
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{32}$"_s).match(file.random()).hasMatch())
        << file.random().toStdString();
    const QString random = file.random();
    // Drops the loaded objects, so the second run and the fetch after it read what was saved.
    worker->reset();

    AddFileSortingDataStage again;
    ASSERT_TRUE(run(again));
    found = valueOf(worker->fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, path))));
    EXPECT_EQ(found.front()->random(), random) << "computed once per record";
}

// The walk stores the sort values from its own look at each entry, the values the stage would take;
// the size and the random key only when an order of the run compares them, the stage adding them for
// a later run that does. A folder whose size is the sum of its contents is left to the stage.
TEST_F(SortingDataTest, TheWalkStoresTheSortValuesOfWhatItFinds)
{
    settings.setValue(u"processSubfolders"_s, 1);
    settings.setValue(u"retrieveEXIFInformation"_s, false);
    // With this set, a folder's size is the sum of its contents, which the walk leaves for the
    // stage to compute.
    settings.setValue(u"accurateFolderSize"_s, 1);
    const QString root = tree.folder(u"root"_s);
    const QString file = tree.file(u"root/IMG 7.jpg"_s, 321);
    tree.setModificationDate(u"root/IMG 7.jpg"_s, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 678), QTimeZone::utc()));
    const QString inner = tree.folder(u"root/inner"_s);
    tree.file(u"root/inner/a.txt"_s, 20);
    readItems({root});

    // Resets the worker before each fetch so that it sees committed state. It returns null when
    // the path is not found exactly once, and each caller then asserts on the result.
    const auto record = [&](const QString& path) {
        worker->reset();
        auto found = valueOf(worker->fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, path))));
        EXPECT_EQ(found.size(), 1u) << path.toStdString();
        return found.empty() ? nullptr : found.front();
    };
    auto walked = record(file);
    ASSERT_TRUE(walked);
    EXPECT_TRUE(walked->sortingInformationLoaded());
    AddFileSortingDataStage stage;
    // Each value stored by the walk must equal what the stage computes for the same file, asked
    // through the index the test pairs with that field.
    EXPECT_EQ(walked->modDate(), stage.getSortingValueForPath(file, 2).toDouble());
    EXPECT_EQ(walked->crDate(), stage.getSortingValueForPath(file, 4).toDouble());
    EXPECT_EQ(walked->smartName(), stage.getSortingValueForPath(file, 10).toString());
    EXPECT_TRUE(walked->size().isNull() && walked->random().isNull()) << "no order of this run compares them";
    auto folder = record(inner);
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->sortingInformationLoaded()) << "a summed size is not the folder's own";

    // A run that resolves conflicts by size and at random.
    settings.setValue(u"conflictResolutionOrder2"_s, 6);
    settings.setValue(u"conflictResolutionOrder3"_s, 12);
    // The same stage object, now run with both conflict orders set, fills in the size and key of
    // the file and the summed size of the folder.
    ASSERT_TRUE(run(stage));
    walked = record(file);
    ASSERT_TRUE(walked);
    // 321 bytes, padded to 16 digits.
    EXPECT_EQ(walked->size(), u"0000000000000321"_s);
    // The key now has the layout of a version-4 UUID without dashes: a 4 as the thirteenth digit
    // and one of 8, 9, A or B as the seventeenth.
    EXPECT_TRUE(QRegularExpression(u"^[0-9A-F]{12}4[0-9A-F]{3}[89AB][0-9A-F]{15}$"_s).match(walked->random()).hasMatch())
        << walked->random().toStdString();
    folder = record(inner);
    ASSERT_TRUE(folder);
    // inner holds only a.txt of 20 bytes, so its summed size is 20.
    EXPECT_EQ(folder->size(), u"0000000000000020"_s);

    // Read with those orders, the walk takes them at once.
    const QString other = tree.folder(u"other"_s);
    const QString later = tree.file(u"other/later.txt"_s, 5);
    // No stage runs after this read, so the size and key checked below were stored by the walk
    // alone.
    readItems({other});
    walked = record(later);
    ASSERT_TRUE(walked);
    EXPECT_EQ(walked->size(), u"0000000000000005"_s);
    EXPECT_FALSE(walked->random().isNull());
}

// The one-look query the stage uses answers what the three separate queries answer, links and summed
// folders included.
TEST_F(SortingDataTest, DatesAndSizeInOneLookMatchTheSeparateQueries)
{
    const QString file = tree.file(u"d/a.bin"_s, 300);
    tree.file(u"d/inner/b.bin"_s, 20);
    const QString link = tree.path(u"link"_s);
    // A link to the file, so the link case is checked both with and without summing.
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    const CVTSFileManager& files = CVTSFileManager::instance();
    // A file, a folder, a link and a path that does not exist, each compared with and without
    // summing.
    for (const QString& path : {file, tree.path(u"d"_s), link, tree.path(u"missing"_s)}) {
        for (const bool recurse : {false, true}) {
            SCOPED_TRACE(path.toStdString() + (recurse ? " summed" : ""));
            const auto together = files.datesAndSizeForPath(path, recurse);
            EXPECT_EQ(together.modificationDate, files.fileModificationDate(path));
            EXPECT_EQ(together.creationDate, files.fileCreationDate(path));
            EXPECT_EQ(together.size, files.sizeForPath(path, recurse));
        }
    }
    // d holds a.bin of 300 bytes and inner/b.bin of 20, so the summed size is 320.
    EXPECT_EQ(files.datesAndSizeForPath(tree.path(u"d"_s), true).size, 320u);
}

TEST_F(SortingDataTest, WorksInBatchesAndAFailedSaveEndsTheStage)
{
    const QString root = manyFiles(u"many"_s, 4500);
    settings.setValue(u"processSubfolders"_s, 1);
    readItems({root});
    // The walk stored the values it saw; the stage is to take them all again.
    ASSERT_TRUE(worker->updateAll(FetchRequest(Entity::File), u"sortingInformationLoaded"_s, false));
    // Commits the reset flags, and the reset that follows makes the stage start from the store.
    ASSERT_TRUE(worker->save());
    worker->reset();

    // Every save fails. The count of 1 shows the stage stops after its first batch, yet process
    // still answers true. Passing false to run discards the unsaved batch, so all records stay
    // pending.
    CountedSaves<AddFileSortingDataStage> failing;
    failing.failSaves = true;
    EXPECT_TRUE(run(failing, false));
    EXPECT_EQ(failing.saves, 1);

    // Everything is still pending, so this run saves once per batch.
    CountedSaves<AddFileSortingDataStage> stage;
    ASSERT_TRUE(run(stage));
    EXPECT_EQ(stage.saves, 3) << "2,000, 2,000 and 500";
    const qint64 pending = valueOf(
        worker->count(FetchRequest(Entity::File, Predicate::equal(u"sortingInformationLoaded"_s, false))));
    EXPECT_EQ(pending, 0);

    // With no record pending, the stage saves nothing at all.
    CountedSaves<AddFileSortingDataStage> nothingLeft;
    ASSERT_TRUE(run(nothingLeft));
    EXPECT_EQ(nothingLeft.saves, 0);
}

} // namespace

// The values a run reads ahead: those its steps' orders, its tag patterns and its conflict orders
// read. Dates and the name with its numbers expanded are always stored; filter conditions read none
// of the values that only some runs store.
TEST_F(SortingDataTest, TheRunStoresWhatItsStepsAndOrdersRead)
{
    // Registers the classic actions in the shared list before steps that name them are built.
    registerClassicActions(ActionList::sharedActionList());
    // A step of the named action with one pattern parameter and its active flag stored as an
    // integer.
    const auto tags = [](const QString& action, const QString& key, const QString& pattern,
                         bool active = true) {
        return FlatParameterListStep{action, {{key, pattern}, {u"active"_s, qint64(active ? 1 : 0)}}};
    };
    const auto numbered = [](qint64 mode, qint64 mode2) {
        return FlatParameterListStep{u"Produce numbered list"_s,
                                     {{u"sortingMode"_s, mode}, {u"sortingMode2"_s, mode2}}};
    };
    // Stored by an older version: its flags as the integers 0 and 1.
    const FlatParameterListStep advancedBySize{
        AdvancedOptionsAction::kActionName,
        {{u"active"_s, qint64(1)},
         {AdvancedOptionsAction::kCustomConflictResolutionActive, qint64(1)},
         {AdvancedOptionsAction::kCustomConflictResolutionFirstSortOrder, qint64(7)}}};
    struct Case {
        const char* label;
        std::vector<FlatParameterListStep> steps;
        int conflictOrder2;
        bool size;
        bool random;
    };
    // An inactive step still asks for the random key. The text UUID8 without angle brackets asks
    // for nothing, and tags for image size and dates ask for neither optional value.
    const Case cases[] = {
        {"no steps", {}, 0, false, false},
        {"a short key", {tags(u"Rename from tag"_s, u"pattern"_s, u"IMG_<UUID8>"_s)}, 0, false, true},
        {"the whole key", {tags(u"Rename from tag"_s, u"pattern"_s, u"<UUID>"_s)}, 0, false, true},
        {"an inactive step",
         {tags(u"Add tag to end"_s, u"pattern"_s, u"_<UUID16>"_s, false)},
         0,
         false,
         true},
        {"a tag inserted", {tags(u"Insert tags at position"_s, u"pattern"_s, u"<UUID24>"_s)}, 0, false, true},
        {"a music fallback", {tags(u"MP3 rename"_s, u"pattern3"_s, u"<UUID>"_s)}, 0, false, true},
        {"tags of metadata and dates",
         {tags(u"Rename from tag"_s, u"pattern"_s,
               u"<ImageWidth>x<ImageHeight> <ModDateDay> <CreationDateDay>"_s)},
         0,
         false,
         false},
        {"a literal text", {tags(u"Rename from tag"_s, u"pattern"_s, u"UUID8"_s)}, 0, false, false},
        {"numbered by size", {numbered(6, 0)}, 0, true, false},
        {"numbered at random", {numbered(0, 12)}, 0, false, true},
        {"conflicts by size", {}, 7, true, false},
        {"conflicts at random", {}, 12, false, true},
        {"the step's conflict order", {advancedBySize}, 12, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh snapshot for each case, so no setting carries over from the case before it.
        EngineSnapshot snapshot;
        snapshot.globalSettings.setValue(u"conflictResolutionOrder2"_s, c.conflictOrder2);
        snapshot.flatParameterList = FlatParameterList::make(c.steps, 0);
        // Takes the advanced options from the step list. In the last case this lets the step's
        // first sort order, 7, win over the global order 12, so size is needed and random is not.
        snapshot.advancedOptions = EngineSnapshot::advancedOptionsAction(snapshot.flatParameterList);
        const AddFileSortingDataStage::Needs needs = AddFileSortingDataStage::needsOf(snapshot);
        EXPECT_EQ(needs.size, c.size);
        EXPECT_EQ(needs.random, c.random);
    }
}
