#include "core/QVStringUtilities.h"
#include "store/EngineControl.h"
#include "store/ProcessingError.h"
#include "store/RecordBatches.h"
#include "store/SavedRecords.h"
#include "store/SortedPositions.h"
#include "store/SourceItem.h"
#include "store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::addFile;
using test::addGhost;
using test::expectOk;
using test::valueOf;

QStringList pathsOf(const std::vector<std::shared_ptr<Node>>& nodes)
{
    QStringList paths;
    for (const auto& node : nodes)
        paths << node->fullPath();
    return paths;
}

QStringList nodePaths(StoreContext& context, Entity entity, const Predicate& predicate = {},
                      QList<SortDescriptor> sort = {})
{
    return pathsOf(valueOf(context.fetch<Node>(FetchRequest(entity, predicate, std::move(sort)))));
}

// The ids of (text, id) records in the order `compare` gives their texts, ties by id.
template <class Compare>
std::vector<qint64> idsInOrder(std::vector<std::pair<QString, qint64>> records, const Compare& compare)
{
    std::sort(records.begin(), records.end(), [&](const auto& a, const auto& b) {
        const int order = compare(a.first, b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    std::vector<qint64> ids;
    for (const auto& record : records)
        ids.push_back(record.second);
    return ids;
}

// Each file of `ids` reads back the source and result scripts of its case.
template <class Case>
void expectScripts(StoreContext& context, const std::vector<qint64>& ids, const std::vector<Case>& cases,
                   const char* phase)
{
    const auto files = valueOf(context.objectsWithIds<FileMO>(Entity::File, ids));
    ASSERT_EQ(files.size(), cases.size()) << phase;
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(files[i]->sourceNameChangeScript(), cases[i].source) << phase << ", case " << i;
        EXPECT_EQ(files[i]->resultNameChangeScript(), cases[i].result) << phase << ", case " << i;
    }
}

// A folder's row, and a file's row in it whose sort name the store works out from its name (a ":"
// on disk shows as "/" in the name).
NewNodeRow folderRow(ObjectStore& objects, const QString& path, const QString& name)
{
    NewNodeRow folder;
    folder.id = objects.nextObjectId(StoreTable::Node);
    folder.entity = Entity::GhostNode;
    folder.fullPath = path;
    folder.name = name;
    folder.treatAsFolder = true;
    return folder;
}

NewNodeRow fileRow(ObjectStore& objects, const NewNodeRow& folder, const QString& name)
{
    NewNodeRow row;
    row.id = objects.nextObjectId(StoreTable::Node);
    row.fullPath = folder.fullPath + u'/' + QString(name).replace(u'/', u':');
    row.name = name;
    row.finalName = name;
    row.parent = folder.id;
    row.smartNameFromName = true;
    return row;
}

// Every behaviour runs on the file store and on the in-memory store alike.
class StoreContextTest : public ::testing::TestWithParam<bool> {
protected:
    test::StoreFixture store{GetParam()};
    StoreContext& context = store.main();
};

TEST_P(StoreContextTest, NodeQueriesSeeFilesAndGhostNodesFileQueriesOnlyFiles)
{
    auto ghost = addGhost(context, u"/photos"_s);
    addFile(context, u"/photos/a.jpg"_s, ghost.get());
    addFile(context, u"/photos/b"_s, ghost.get(), true);
    expectOk(context.save());

    EXPECT_EQ(nodePaths(context, Entity::Node),
              (QStringList{u"/photos"_s, u"/photos/a.jpg"_s, u"/photos/b"_s}));
    EXPECT_EQ(nodePaths(context, Entity::File), (QStringList{u"/photos/a.jpg"_s, u"/photos/b"_s}));
    EXPECT_EQ(nodePaths(context, Entity::GhostNode), (QStringList{u"/photos"_s}));
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::Node, Predicate::equal(u"treatAsFolder"_s, true)))),
              2);
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::File, Predicate::equal(u"treatAsFolder"_s, true)))),
              1);

    // Records come back as their own classes: files as FileMO, ghost nodes as plain nodes.
    for (const auto& node : valueOf(context.fetch<Node>(FetchRequest(Entity::Node))))
        EXPECT_EQ(dynamic_cast<FileMO*>(node.get()) != nullptr, node->isFile())
            << node->fullPath().toStdString();
}

TEST_P(StoreContextTest, DeletingAFolderDeletesEverythingBelowIt)
{
    auto ghost = addGhost(context, u"/top"_s);
    auto folder = addFile(context, u"/top/folder"_s, ghost.get(), true);
    auto inner = addFile(context, u"/top/folder/inner"_s, folder.get(), true);
    addFile(context, u"/top/folder/inner/deep.txt"_s, inner.get());
    addFile(context, u"/top/folder/file.txt"_s, folder.get());
    addFile(context, u"/top/sibling.txt"_s, ghost.get());
    auto item = context.insertSourceItem();
    item->setPath(u"/top/folder"_s);
    expectOk(context.save());

    context.deleteObject(*folder);
    expectOk(context.save());
    EXPECT_EQ(nodePaths(context, Entity::Node), (QStringList{u"/top"_s, u"/top/sibling.txt"_s}));

    context.deleteObject(*ghost);
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::Node))), 0);
    // Deleting nodes leaves the other entities alone.
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::SourceItem))), 1);
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::EngineControl))), 1);
}

TEST_P(StoreContextTest, ARecordInsertedAndDeletedBeforeSavingTakesItsNewChildrenAlong)
{
    auto ghost = addGhost(context, u"/a"_s);
    addFile(context, u"/a/b"_s, ghost.get());
    context.deleteObject(*ghost);
    expectOk(context.save());
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::Node))), 0);
}

TEST_P(StoreContextTest, UnsavedChangesAreSeenByTheirOwnContextAndByOthersOnlyAfterSaving)
{
    auto worker = store.newContext();
    auto folder = addFile(*worker, u"/read/folder"_s, nullptr, true);
    // The next item of a walk looks up its folder before anything was saved.
    const auto byPath = FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, u"/read/folder"_s));
    auto found = valueOf(worker->fetch<Node>(byPath));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front(), folder); // one object per record
    folder->setFinalName(u"renamed"_s);
    EXPECT_EQ(
        valueOf(worker->count(FetchRequest(Entity::File, Predicate::equal(u"finalName"_s, u"renamed"_s)))),
        1);

    EXPECT_EQ(valueOf(context.count(byPath)), 0);
    expectOk(worker->save());
    auto seen = valueOf(context.fetch<FileMO>(byPath));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front()->finalName(), u"renamed"_s);

    // A saved record with unsaved changes is still found by its path and its parent.
    folder->setFinalName(u"again"_s);
    EXPECT_EQ(valueOf(worker->count(byPath)), 1);
    auto child = addFile(*worker, u"/read/folder/child"_s, folder.get());
    expectOk(worker->save());
    child->setFinalName(u"changed"_s);
    EXPECT_EQ(valueOf(folder->childCount()), 1);
    EXPECT_EQ(valueOf(worker->count(FetchRequest(Entity::Node, Predicate::equalIgnoringCase(
                                                                   u"fullPath"_s, u"/READ/folder/Child"_s)))),
              1);

    // A later change of another context shows in this context's next query of the same object.
    expectOk(worker->save());
    EXPECT_EQ(valueOf(context.fetch<FileMO>(byPath)).front()->finalName(), u"again"_s);
}

// A save takes over the values of records whose objects were let go; objects still held keep
// theirs, and the store ends up with every change either way.
TEST_P(StoreContextTest, ASaveKeepsTheValuesOfHeldObjectsAndSavesThoseOfObjectsLetGo)
{
    auto worker = store.newContext();
    auto folder = addGhost(*worker, u"/a"_s);
    auto kept = addFile(*worker, u"/a/kept.txt"_s, folder.get());
    addFile(*worker, u"/a/let-go.txt"_s, folder.get())->setSize(u"0000000000000042"_s);
    expectOk(worker->save());
    EXPECT_EQ(kept->fullPath(), u"/a/kept.txt"_s);

    const auto letGo = FetchRequest(Entity::File, Predicate::equal(u"name"_s, u"let-go.txt"_s));
    {
        auto again = valueOf(worker->fetch<FileMO>(letGo));
        ASSERT_EQ(again.size(), 1u);
        again.front()->setFinalName(u"renamed.txt"_s);
        again.front()->setFullPath(u"/a/renamed.txt"_s);
        again.front()->setSize(QString()); // back to no value
    }
    kept->setFinalName(u"changed.txt"_s);
    expectOk(worker->save());
    EXPECT_EQ(kept->finalName(), u"changed.txt"_s);
    EXPECT_EQ(kept->name(), u"kept.txt"_s);

    auto seen = valueOf(context.fetch<FileMO>(letGo));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front()->finalName(), u"renamed.txt"_s);
    EXPECT_TRUE(seen.front()->size().isNull());
    EXPECT_EQ(nodePaths(context, Entity::File, Predicate::equal(u"fullPath"_s, u"/A/RENAMED.TXT"_s)),
              QStringList());
    EXPECT_EQ(nodePaths(context, Entity::File,
                        Predicate::equalIgnoringCase(u"fullPath"_s, u"/A/RENAMED.TXT"_s)),
              QStringList{u"/a/renamed.txt"_s});
    EXPECT_EQ(nodePaths(context, Entity::File, Predicate::equal(u"parent"_s, folder->objectId()),
                        {SortDescriptor::by(u"fullPath"_s)}),
              (QStringList{u"/a/kept.txt"_s, u"/a/renamed.txt"_s}));

    // A path that folds to plain ASCII is found by its ASCII spelling, unsaved and saved.
    addFile(*worker, u"/a/Stra\u00DFe.txt"_s, folder.get());
    const auto folded = Predicate::equalIgnoringCase(u"fullPath"_s, u"/A/STRASSE.TXT"_s);
    EXPECT_EQ(nodePaths(*worker, Entity::File, folded), QStringList{u"/a/Stra\u00DFe.txt"_s});
    expectOk(worker->save());
    EXPECT_EQ(nodePaths(context, Entity::File, folded), QStringList{u"/a/Stra\u00DFe.txt"_s});
}

TEST_P(StoreContextTest, ResetRollsBackAndForgetsRecordsWithTheirTransientState)
{
    auto saved = addFile(context, u"/kept.txt"_s);
    expectOk(context.save());
    saved->setFinalName(u"unsaved"_s);
    auto unsaved = addFile(context, u"/dropped.txt"_s);
    // A placeholder keeps its object and reloads its values.
    context.refault(*saved);
    EXPECT_TRUE(saved->isFault());
    EXPECT_EQ(saved->finalName(), u"unsaved"_s);
    EXPECT_EQ(saved->context(), &context);

    context.reset();
    EXPECT_EQ(saved->context(), nullptr);
    EXPECT_EQ(unsaved->context(), nullptr);
    EXPECT_FALSE(context.hasChanges());
    auto files = valueOf(context.fetch<FileMO>(FetchRequest(Entity::File)));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files.front(), saved); // a new object: nothing it kept in memory survives
    EXPECT_EQ(files.front()->finalName(), u"kept.txt"_s);

    // Writing to a forgotten object does nothing.
    saved->setFinalName(u"ignored"_s);
    EXPECT_FALSE(context.hasChanges());

    // Long runs of changes are written through in batches; a reset still takes all of them back.
    for (int i = 0; i < 1500; ++i)
        addFile(context, u"/many/"_s + QString::number(i));
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::File))), 1501);
    context.reset();
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::File))), 1);
}

TEST_P(StoreContextTest, OutsideTextInQueriesIsOnlyEverAValue)
{
    const QStringList paths{u"/a/100%_done.txt"_s,
                            u"/a/100xxdone.txt"_s,
                            u"/a/it's \"quoted\".txt"_s,
                            u"/a/x'); DROP TABLE node; --"_s,
                            u"/a/b_c"_s,
                            u"/a/bxc"_s,
                            u"/a/b_c/d"_s,
                            u"/A/B_C/Straße.JPG"_s,
                            u"/a/BXC"_s};
    for (const QString& path : paths)
        addFile(context, path);
    expectOk(context.save());

    struct Case {
        const char* name;
        Predicate predicate;
        QStringList expected;
    };
    const Case cases[] = {
        {"equal with % and _",
         Predicate::equal(u"fullPath"_s, u"/a/100%_done.txt"_s),
         {u"/a/100%_done.txt"_s}},
        {"equal with quotes",
         Predicate::equal(u"fullPath"_s, u"/a/it's \"quoted\".txt"_s),
         {u"/a/it's \"quoted\".txt"_s}},
        {"equal with SQL",
         Predicate::equal(u"fullPath"_s, u"/a/x'); DROP TABLE node; --"_s),
         {u"/a/x'); DROP TABLE node; --"_s}},
        {"begins with _", Predicate::beginsWith(u"fullPath"_s, u"/a/b_"_s), {u"/a/b_c"_s, u"/a/b_c/d"_s}},
        {"begins with folder", Predicate::beginsWith(u"fullPath"_s, u"/a/b_c/"_s), {u"/a/b_c/d"_s}},
        {"begins with %", Predicate::beginsWith(u"fullPath"_s, u"/a/100%"_s), {u"/a/100%_done.txt"_s}},
        {"ignoring case",
         Predicate::equalIgnoringCase(u"fullPath"_s, u"/a/B_C/STRASSE.jpg"_s),
         {u"/A/B_C/Straße.JPG"_s}},
        {"ignoring case, other column", Predicate::equalIgnoringCase(u"name"_s, u"B_C"_s), {u"/a/b_c"_s}},
        {"exact case among variants", Predicate::equal(u"fullPath"_s, u"/a/bxc"_s), {u"/a/bxc"_s}},
        {"both case variants",
         Predicate::equalIgnoringCase(u"fullPath"_s, u"/A/bXc"_s),
         {u"/a/bxc"_s, u"/a/BXC"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nodePaths(context, Entity::File, c.predicate), c.expected);
    }
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::Node))), paths.size());
}

TEST_P(StoreContextTest, ComparisonsTreatRecordsWithoutAValueAsDifferent)
{
    auto stamped = addFile(context, u"/stamped"_s);
    stamped->setStageFlag(u"0007"_s);
    stamped->setRegex(1, u"x"_s);
    stamped->setSlaved(true);
    addFile(context, u"/fresh"_s);
    auto ghost = addGhost(context, u"/ghost"_s);
    expectOk(context.save());

    EXPECT_EQ(nodePaths(context, Entity::Node, Predicate::notEqual(u"stageFlag"_s, u"0007"_s)),
              (QStringList{u"/fresh"_s, u"/ghost"_s}));
    EXPECT_EQ(nodePaths(context, Entity::File, Predicate::notEqual(u"regex1"_s, u"x"_s)),
              (QStringList{u"/fresh"_s}));
    EXPECT_EQ(nodePaths(context, Entity::File, Predicate::notEqual(u"slaved"_s, true)),
              (QStringList{u"/fresh"_s}));
    EXPECT_EQ(nodePaths(context, Entity::File, Predicate::equal(u"regex1"_s, nullptr)),
              (QStringList{u"/fresh"_s}));
    EXPECT_EQ(nodePaths(context, Entity::Node, Predicate::equal(u"treatAsFolder"_s, true)),
              (QStringList{u"/ghost"_s}));
    EXPECT_EQ(
        nodePaths(context, Entity::Node,
                  Predicate::equal(u"treatAsFolder"_s, false) && !Predicate::equal(u"stageFlag"_s, u""_s)),
        (QStringList{u"/stamped"_s}));
    EXPECT_EQ(nodePaths(context, Entity::Node,
                        Predicate::falsePredicate() || Predicate::equal(u"name"_s, u"ghost"_s)),
              (QStringList{u"/ghost"_s}));
}

TEST_P(StoreContextTest, QueriesWithUnknownKeysOrWrongValuesFail)
{
    const FetchRequest bad[] = {
        FetchRequest(Entity::File, Predicate::equal(u"noSuchKey"_s, 1)),
        FetchRequest(Entity::Node, Predicate::equal(u"slaved"_s, true)), // a File attribute
        FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, 3)),
        FetchRequest(Entity::File, Predicate::less(u"parent"_s, 3)),
        FetchRequest(Entity::File, {}, {SortDescriptor::by(u"sourceNameChangeScript"_s)}),
    };
    for (const FetchRequest& request : bad)
        EXPECT_FALSE(context.fetch(request).ok()) << request.predicate.description().toStdString();
}

TEST_P(StoreContextTest, SortsAndLimits)
{
    const struct {
        const char* name;
        const char* size;
        std::optional<double> modDate;
    } files[] = {{"b", "0000000000000020", 20.5},
                 {"A", "0000000000000003", 3},
                 {"a", "0000000000001000", -1},
                 {"Ä", "0000000000000001", std::nullopt},
                 {"c", "0000000000000020", 20}};
    for (const auto& f : files) {
        auto file = addFile(context, u"/s/"_s + QString::fromUtf8(f.name));
        file->setSize(QString::fromUtf8(f.size));
        if (f.modDate)
            file->setModDate(*f.modDate);
    }
    auto names = [&](QList<SortDescriptor> sort, int limit = 0) {
        QStringList result;
        for (const auto& file :
             valueOf(context.fetch<FileMO>(FetchRequest(Entity::File, {}, std::move(sort), limit))))
            result << file->name();
        return result;
    };
    // Ties keep the order of insertion.
    EXPECT_EQ(names({SortDescriptor::by(u"name"_s, true, true)}),
              (QStringList{u"A"_s, u"a"_s, u"b"_s, u"c"_s, u"Ä"_s}));
    EXPECT_EQ(names({SortDescriptor::by(u"name"_s)}), (QStringList{u"A"_s, u"a"_s, u"b"_s, u"c"_s, u"Ä"_s}));
    EXPECT_EQ(names({SortDescriptor::by(u"size"_s, false), SortDescriptor::by(u"name"_s, false)}),
              (QStringList{u"a"_s, u"c"_s, u"b"_s, u"A"_s, u"Ä"_s}));
    EXPECT_EQ(names({SortDescriptor::by(u"size"_s)}, 2), (QStringList{u"Ä"_s, u"A"_s}));
    // Whole and fractional numbers in one order; a record without a value first (last descending).
    EXPECT_EQ(names({SortDescriptor::by(u"modDate"_s)}),
              (QStringList{u"Ä"_s, u"a"_s, u"A"_s, u"c"_s, u"b"_s}));
    EXPECT_EQ(names({SortDescriptor::by(u"modDate"_s, false)}),
              (QStringList{u"b"_s, u"c"_s, u"A"_s, u"a"_s, u"Ä"_s}));
    EXPECT_EQ(valueOf(context.fetchIds(FetchRequest(Entity::File, {}, {}, 3))).size(), 3u);
}

// A long sort starts from the order the last sort by the same keys left and is shared among threads;
// whatever changed since, the order is the one asked for: case-folded names, ties by id.
TEST_P(StoreContextTest, ALongSortGivesTheOrderAskedAfterTheRecordsChanged)
{
    // Enough records to be shared among threads, with many ties and names differing only in case.
    for (int i = 0; i < 33000; ++i) {
        const int n = (i * 7919) % 997;
        addFile(context, u"/l/%1"_s.arg(i))->setName((i % 3 ? u"Name %1"_s : u"name %1"_s).arg(n));
    }
    expectOk(context.save());
    const FetchRequest byName(Entity::File, {}, {SortDescriptor::by(u"name"_s, true, true)});
    const auto expected = [](StoreContext& reader) {
        std::vector<std::pair<QString, qint64>> records;
        for (const auto& file : valueOf(reader.fetch<FileMO>(FetchRequest(Entity::File))))
            records.emplace_back(file->name(), file->objectId());
        return idsInOrder(std::move(records), compareIgnoringCase);
    };
    auto other = store.newContext();
    EXPECT_EQ(valueOf(other->fetchIds(byName)), expected(*other));
    // The same records again, then after records came and went, after names changed, and with unsaved
    // changes of the asking context.
    EXPECT_EQ(valueOf(other->fetchIds(byName)), expected(*other));
    (void)valueOf(
        context.deleteAll(FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/l/1"_s))));
    for (int i = 0; i < 3000; ++i)
        addFile(context, u"/m/%1"_s.arg(i))->setName(u"Name %1"_s.arg(i % 50));
    expectOk(context.save());
    EXPECT_EQ(valueOf(other->fetchIds(byName)), expected(*other));
    auto files = valueOf(context.fetch<FileMO>(FetchRequest(Entity::File)));
    for (size_t i = 0; i < files.size(); i += 5)
        files[i]->setName(u"renamed %1"_s.arg(int(i % 13)));
    expectOk(context.save());
    EXPECT_EQ(valueOf(other->fetchIds(byName)), expected(*other));
    files = valueOf(
        other->fetch<FileMO>(FetchRequest(Entity::File, Predicate::beginsWith(u"name"_s, u"Name 1"_s))));
    for (const auto& file : files)
        file->setName(u"ZZ"_s);
    EXPECT_EQ(valueOf(other->fetchIds(byName)), expected(*other));
}

// A long sort of records that mostly share their values: values equal as the order sees them (folded
// case, zero and minus zero) tie, and ties keep id order, on saved and unsaved records alike.
TEST_P(StoreContextTest, ALongSortOfRepeatedValuesTiesWhatTheOrderFindsEqual)
{
    const QStringList names{u"Straße"_s, u"STRASSE"_s, u"strasse"_s, u"Été"_s, u"éTÉ"_s,
                            u"b"_s,      u"B"_s,       u"a10"_s,     u"a9"_s};
    const std::array<double, 4> dates{0.0, -0.0, 1.5, -2};
    for (int i = 0; i < 6000; ++i) {
        auto file = addFile(context, u"/g/%1"_s.arg(i));
        file->setName(names[(i * 7) % names.size()]);
        file->setModDate(dates[size_t(i * 5 + i / 9) % dates.size()]);
    }
    expectOk(context.save());
    const auto expected = [](StoreContext& reader, bool ascending) {
        struct Record {
            QString name;
            double date;
            qint64 id;
        };
        std::vector<Record> records;
        for (const auto& file : valueOf(reader.fetch<FileMO>(FetchRequest(Entity::File))))
            records.push_back({file->name(), file->modDate().value_or(0), file->objectId()});
        std::sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
            const int name = compareIgnoringCase(a.name, b.name) * (ascending ? 1 : -1);
            if (name != 0)
                return name < 0;
            return a.date != b.date ? a.date < b.date : a.id < b.id;
        });
        std::vector<qint64> ids;
        for (const Record& record : records)
            ids.push_back(record.id);
        return ids;
    };
    const auto check = [&](StoreContext& reader, const char* when) {
        for (const bool ascending : {true, false}) {
            const FetchRequest request(Entity::File, {},
                                       {SortDescriptor::by(u"name"_s, ascending, true), SortDescriptor::by(u"modDate"_s)});
            EXPECT_EQ(valueOf(reader.fetchIds(request)), expected(reader, ascending))
                << when << (ascending ? ", ascending" : ", descending");
        }
    };
    check(context, "saved");
    // New records (after the saved ones by id), then changed ones (out of id order), unsaved.
    for (int i = 0; i < 500; ++i) {
        auto file = addFile(context, u"/h/%1"_s.arg(i));
        file->setName(names[i % names.size()]);
        file->setModDate(dates[size_t(i) % dates.size()]);
    }
    check(context, "with new records");
    const auto files = valueOf(context.fetch<FileMO>(FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/g/"_s))));
    for (size_t i = 0; i < files.size(); i += 13)
        files[i]->setName(u"STRASSE"_s);
    check(context, "with changed records");
}

TEST_P(StoreContextTest, APassLoadsByIdInBatchesAndMarksEveryRecordOnce)
{
    for (int i = 0; i < 1000; ++i)
        addFile(context, u"/p/"_s + QString::number(i));
    expectOk(context.save());

    auto worker = store.newContext();
    const QString stamp = u"0042"_s;
    const auto notStamped = FetchRequest(Entity::File, Predicate::notEqual(u"stageFlag"_s, stamp));
    RecordBatches<FileMO> batches(*worker, notStamped, 300);
    ASSERT_EQ(batches.count(), 1000u);
    const std::vector<qint64> ids = valueOf(worker->fetchIds(notStamped));
    // A record deleted by someone else during the pass is simply left out.
    EXPECT_EQ(
        valueOf(context.deleteAll(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, u"/p/500"_s)))),
        1);
    expectOk(context.save());
    std::vector<qint64> visited;
    std::vector<std::shared_ptr<FileMO>> batch;
    while (batches.next(batch)) {
        EXPECT_LE(batch.size(), 300u);
        for (const auto& file : batch) {
            visited.push_back(file->objectId());
            file->setFinalName(file->name() + u"!");
            file->setStageFlag(stamp);
        }
        expectOk(worker->save());
        worker->reset();
    }
    EXPECT_FALSE(batches.error().has_value());
    std::vector<qint64> expected = ids;
    expected.erase(expected.begin() + 500);
    EXPECT_EQ(visited, expected); // in the order of the id list
    EXPECT_EQ(valueOf(context.count(notStamped)), 0);
    EXPECT_EQ(
        valueOf(context.fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, u"/p/7"_s))))
            .front()
            ->finalName(),
        u"7!"_s);
}

// A pass may load records with only the attributes it reads: what it left behind is read from the
// store when asked for, is seen by queries and stamp clearing, and a write over it is always saved.
TEST_P(StoreContextTest, ARecordLoadedInPartBehavesAsAWholeOne)
{
    auto folder = addGhost(context, u"/p"_s);
    auto file = addFile(context, u"/p/a"_s, folder.get());
    file->setSmartName(u"smart"_s);
    file->setFinalName(u"old"_s);
    file->setDiff(true);
    file->setStageFlag(u"s1"_s);
    file->setSecondaryStageFlag(u"s2"_s);
    expectOk(context.save());
    const qint64 id = file->objectId();
    const quint64 allButPath = ~(quint64(1) << NodeAttr::fullPath);
    auto loadInPart = [&](StoreContext& worker) {
        return valueOf(worker.objectsWithIds<FileMO>(Entity::File, {id}, allButPath)).front();
    };

    // Reads.
    auto worker = store.newContext();
    auto partial = loadInPart(*worker);
    EXPECT_EQ(partial->smartName(), u"smart"_s);
    EXPECT_EQ(partial->finalName(), u"old"_s);
    EXPECT_EQ(partial->parent()->objectId(), folder->objectId());
    worker->reset();

    // Writes of the default over a stored value, and queries over an unsaved record that left
    // the attribute they test in the store.
    partial = loadInPart(*worker);
    partial->setFinalName(QString());
    partial->setDiff(false);
    const auto smart = FetchRequest(Entity::File, Predicate::equal(u"smartName"_s, u"smart"_s) &&
                                                      Predicate::equal(u"diff"_s, false));
    EXPECT_EQ(valueOf(worker->count(smart)), 1);
    EXPECT_EQ(valueOf(worker->count(FetchRequest(Entity::Node, Predicate::equal(u"parent"_s, folder.get())))),
              1);
    expectOk(worker->save());
    worker->reset();
    auto saved = valueOf(context.objectsWithIds<FileMO>(Entity::File, {id})).front();
    context.refault(*saved);
    EXPECT_TRUE(saved->finalName().isEmpty());
    EXPECT_FALSE(saved->diff());
    EXPECT_EQ(saved->smartName(), u"smart"_s);

    // Stamps cleared in the store while the record holds none of its own.
    partial = loadInPart(*worker);
    expectOk(worker->clearPassStampsExcept({u"s1"_s}));
    EXPECT_EQ(partial->stageFlag(), u"s1"_s);
    EXPECT_EQ(partial->secondaryStageFlag(), u""_s);
    worker->reset();

    // A record deleted by someone else before the rest was read has only defaults left.
    partial = loadInPart(*worker);
    context.deleteObject(*saved);
    expectOk(context.save());
    EXPECT_EQ(partial->fullPath(), u"/p/a"_s);
    EXPECT_TRUE(partial->smartName().isEmpty());
    EXPECT_EQ(partial->stageFlag(), u""_s);
}

TEST_P(StoreContextTest, RelationshipsAndTheRenameOrderPair)
{
    auto ghost = addGhost(context, u"/f"_s);
    auto a = addFile(context, u"/f/a"_s, ghost.get());
    auto b = addFile(context, u"/f/b"_s, ghost.get());
    auto c = addFile(context, u"/f/c"_s, ghost.get());
    EXPECT_EQ(a->parent(), ghost);
    EXPECT_EQ(ghost->parent(), nullptr);
    EXPECT_EQ(valueOf(ghost->childCount()), 3);
    EXPECT_EQ(pathsOf(valueOf(ghost->children())), (QStringList{u"/f/a"_s, u"/f/b"_s, u"/f/c"_s}));

    a->setCannotBeRenamedBefore(b.get());
    EXPECT_EQ(a->cannotBeRenamedBefore(), b);
    EXPECT_EQ(b->mustBeRenamedBefore(), a);
    EXPECT_EQ(b->value(u"mustBeRenamedBefore"_s), QVariant(a->objectId()));
    // One-to-one: c taking b as its holder releases a.
    c->setCannotBeRenamedBefore(b.get());
    EXPECT_EQ(a->cannotBeRenamedBefore(), nullptr);
    EXPECT_EQ(b->mustBeRenamedBefore(), c);
    b->setMustBeRenamedBefore(a.get());
    EXPECT_EQ(c->cannotBeRenamedBefore(), nullptr);
    EXPECT_EQ(a->cannotBeRenamedBefore(), b);
    expectOk(context.save());

    // Saved and unsaved links meet: a saved waiter gives way to an unsaved one, a link written over
    // no longer counts for its old holder, and another context sees the saved pairs.
    context.reset();
    auto reloaded = [&](const std::shared_ptr<FileMO>& file) {
        return valueOf(context.objectsWithIds<Node>(Entity::Node, {file->objectId()})).front();
    };
    auto a2 = reloaded(a);
    auto b2 = reloaded(b);
    auto c2 = reloaded(c);
    EXPECT_EQ(b2->mustBeRenamedBefore(), a2);
    c2->setCannotBeRenamedBefore(b2.get());
    EXPECT_EQ(a2->cannotBeRenamedBefore(), nullptr);
    EXPECT_EQ(b2->mustBeRenamedBefore(), c2);
    c2->setCannotBeRenamedBefore(a2.get());
    EXPECT_EQ(b2->mustBeRenamedBefore(), nullptr);
    EXPECT_EQ(a2->mustBeRenamedBefore(), c2);
    expectOk(context.save());
    auto other = store.newContext();
    auto a3 = valueOf(other->objectsWithIds<Node>(Entity::Node, {a->objectId()})).front();
    EXPECT_EQ(a3->mustBeRenamedBefore()->objectId(), c->objectId());
    b2->setCannotBeRenamedBefore(a2.get());
    EXPECT_EQ(c2->cannotBeRenamedBefore(), nullptr);
    expectOk(context.save());

    // Deleting the holder clears the link instead of deleting the waiting item.
    context.deleteObject(*a2);
    expectOk(context.save());
    context.refaultAll();
    EXPECT_FALSE(b2->isDeleted());
    EXPECT_EQ(b2->cannotBeRenamedBefore(), nullptr);
}

TEST_P(StoreContextTest, AttributesKeepTheirKindsAndDefaults)
{
    auto file = context.insertFile();
    file->setFullPath(u"/k"_s);
    EXPECT_TRUE(file->canBeRenamedIndependently());
    EXPECT_FALSE(file->mustBeSwapped());
    EXPECT_EQ(file->stageFlag(), u""_s);
    file->setManualOrder(quint64(1) << 40);
    file->setSize(u"0000005000000000"_s);
    file->setModDate(-12.5);
    file->setSourceNameChangeScript(QByteArray("[{\"name\":\"k\"}]"));
    file->setValue(u"exclusionRangeFinalLocationForSingleActionScenarioOnly"_s, -3);
    file->setStageFlag(u"0001"_s);
    file->setValue(u"noSuchKey"_s, 1);
    expectOk(context.save());
    const qint64 id = file->objectId();
    context.reset();

    auto loaded = valueOf(context.objectsWithIds<FileMO>(Entity::File, {id}));
    ASSERT_EQ(loaded.size(), 1u);
    FileMO& f = *loaded.front();
    EXPECT_EQ(f.manualOrder(), quint64(1) << 40);
    EXPECT_EQ(f.size(), u"0000005000000000"_s);
    EXPECT_EQ(f.modDate(), -12.5);
    EXPECT_FALSE(f.crDate().has_value());
    EXPECT_EQ(f.sourceNameChangeScript(), QByteArray("[{\"name\":\"k\"}]"));
    EXPECT_EQ(f.value(u"exclusionRangeFinalLocationForSingleActionScenarioOnly"_s), QVariant(qint64(-3)));
    EXPECT_FALSE(f.value(u"noSuchKey"_s).isValid());

    // Removing a value: a Boolean or a stamp goes back to its default, anything else to none.
    f.setValue(u"sourceNameChangeScript"_s, QVariant());
    f.setValue(u"stageFlag"_s, QVariant());
    f.setValue(u"canBeRenamedIndependently"_s, QVariant());
    expectOk(context.save());
    context.refault(f);
    EXPECT_FALSE(f.value(u"sourceNameChangeScript"_s).isValid());
    EXPECT_EQ(f.value(u"stageFlag"_s), QVariant(u""_s));
    EXPECT_TRUE(f.canBeRenamedIndependently());
}

TEST_P(StoreContextTest, RandomKeysReadBackAndSortAsWrittenWhateverTheirForm)
{
    // Keys of the form the sorting stage gives (32 upper-case hexadecimal digits) and texts of other
    // forms, given to records made at once and to records made one by one, then rewritten; keys of
    // that form given as the numbers their halves spell read back as the same texts.
    const QStringList keys{u"0123456789ABCDEF0F1E2D3C4B5A6978"_s, u"00000000000000000000000000000000"_s,
                           u"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"_s, u"0123456789abcdef0f1e2d3c4b5a6978"_s,
                           u"0123456789ABCDEF0F1E2D3C4B5A697"_s,  u"0123456789ABCDEF0F1E2D3C4B5A69780"_s,
                           u"0123456789ABCDEF0F1E2D3C4B5A697G"_s, u""_s};
    ObjectStore& objects = context.store();
    const auto newRow = [&](const QString& name) {
        NewNodeRow row;
        row.id = objects.nextObjectId(StoreTable::Node);
        row.fullPath = u"/keys/"_s + name;
        row.name = name;
        return row;
    };
    std::vector<NewNodeRow> rows;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        rows.push_back(newRow(u"A"_s + QString::number(i)));
        rows.back().random = keys[i];
    }
    context.appendNewNodes(rows);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        auto file = context.insertFile();
        file->setFullPath(u"/keys/B"_s + QString::number(i));
        file->setRandom(keys[i]);
    }
    expectOk(context.save());
    const std::vector<std::array<quint64, 2>> numbers{
        {0x0123456789ABCDEFULL, 0x0F1E2D3C4B5A6978ULL}, {0, 0}, {~0ULL, ~0ULL}};
    rows.clear();
    for (size_t i = 0; i < numbers.size(); ++i) {
        rows.push_back(newRow(u"C"_s + QString::number(i)));
        rows.back().randomNumbers = numbers[i];
    }
    context.appendNewNodes(rows);
    context.reset();

    const auto read = [&](QList<SortDescriptor> sort = {}) {
        QStringList texts;
        expectOk(context.fetchTexts(FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/keys/"_s),
                                                 std::move(sort)),
                                    {u"random"_s}, [&](const QStringList& values) { texts << values[0]; }));
        return texts;
    };
    QStringList expected = keys + keys + keys.first(3);
    EXPECT_EQ(read(), expected);
    QStringList sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(read({SortDescriptor::by(u"random"_s)}), sorted);

    // A key of one form rewritten in the other, and one removed.
    auto files = valueOf(context.fetch<FileMO>(
        FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/keys/"_s))));
    ASSERT_EQ(files.size(), size_t(expected.size()));
    files[0]->setRandom(keys[3]);
    files[3]->setRandom(keys[0]);
    files[9]->setRandom(QString());
    expectOk(context.save());
    files.clear();
    context.reset();
    expected[0] = keys[3];
    expected[3] = keys[0];
    expected[9] = u""_s;
    EXPECT_EQ(read(), expected);
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::File, Predicate::equal(u"random"_s, keys[0])))), 3);
}

TEST_P(StoreContextTest, LargeTablesKeepEveryValueAsTheirColumnsGrowAndWiden)
{
    // More rows than one chunk of a column, saved in several merges; a number column starts with
    // small values and later gets ones that need four and eight bytes, and negative ones.
    constexpr int kFiles = 9000;
    auto orderOf = [](int i) -> qint64 {
        if (i < 3000)
            return i % 100;
        if (i < 6000)
            return -qint64(i) * 1000;
        return (qint64(1) << 40) + i;
    };
    std::vector<qint64> ids;
    for (int i = 0; i < kFiles; ++i) {
        auto file = addFile(context, u"/big/F"_s + QString::number(i));
        file->setValue(u"random"_s, orderOf(i));
        file->setRoot(i % 3 == 0);
        ids.push_back(file->objectId());
        if (i % 2500 == 0)
            expectOk(context.save());
    }
    expectOk(context.save());
    context.reset();

    auto files = valueOf(context.objectsWithIds<FileMO>(Entity::File, ids));
    ASSERT_EQ(files.size(), size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        ASSERT_EQ(files[size_t(i)]->value(u"random"_s), QVariant(orderOf(i))) << i;
        ASSERT_EQ(files[size_t(i)]->root(), i % 3 == 0) << i;
    }
    // Found by the folded path and by the parent-free scan alike.
    EXPECT_EQ(nodePaths(context, Entity::File, Predicate::equalIgnoringCase(u"fullPath"_s, u"/BIG/f8999"_s)),
              QStringList{u"/big/F8999"_s});
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::File, Predicate::equal(u"root"_s, true)))), kFiles / 3);

    // Once most rows are gone the table is compacted; the rows left keep their values.
    constexpr int kDeleted = 6000;
    for (int i = 0; i < kDeleted; ++i)
        context.deleteObject(*files[size_t(i)]);
    files.clear();
    expectOk(context.save());
    context.reset();
    files = valueOf(
        context.objectsWithIds<FileMO>(Entity::File, std::vector<qint64>(ids.begin() + kDeleted, ids.end())));
    ASSERT_EQ(files.size(), size_t(kFiles - kDeleted));
    for (int i = kDeleted; i < kFiles; ++i) {
        const auto& file = files[size_t(i - kDeleted)];
        ASSERT_EQ(file->fullPath(), u"/big/F"_s + QString::number(i)) << i;
        ASSERT_EQ(file->value(u"random"_s), QVariant(orderOf(i))) << i;
        ASSERT_EQ(file->root(), i % 3 == 0) << i;
    }
}

TEST_P(StoreContextTest, ATextWrittenToManyRecordsChangesOnlyWhereItIsWrittenAgain)
{
    // A pass stamp given to every record, then changed, removed or given again on a few of them
    // over several saves: each record keeps what it was last given.
    constexpr int kFiles = 12;
    std::vector<std::shared_ptr<FileMO>> files;
    for (int i = 0; i < kFiles; ++i)
        files.push_back(addFile(context, u"/stamps/F"_s + QString::number(i)));
    QStringList expected;
    for (auto& file : files) {
        file->setStageFlag(u"S1"_s);
        expected << u"S1"_s;
    }
    expectOk(context.save());
    const auto write = [&](int i, const QString& stamp) {
        files[size_t(i)]->setStageFlag(stamp);
        expected[i] = stamp.isNull() ? QString() : stamp;
    };
    write(3, u"S2"_s);
    write(5, QString());
    write(7, u"S2"_s);
    write(11, u"other"_s);
    expectOk(context.save());
    write(3, u"S3"_s);
    write(4, u"S1"_s);
    write(7, u""_s);
    write(0, u"S2"_s);
    expectOk(context.save());
    context.reset();

    QStringList read;
    expectOk(
        context.fetchTexts(FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/stamps/"_s)),
                           {u"stageFlag"_s}, [&](const QStringList& values) { read << values[0]; }));
    // A record without a value reads as "".
    for (QString& stamp : expected)
        stamp = stamp.isNull() ? u""_s : stamp;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::File, Predicate::equal(u"stageFlag"_s, u"S1"_s)))),
              kFiles - 5);
}

TEST_P(StoreContextTest, BytesWrittenToManyRecordsChangeOnlyWhereTheyAreWrittenAgain)
{
    // The same script bytes on every record, then changed, removed, emptied or given again on a few
    // of them over several saves: each record keeps what it was last given.
    constexpr int kFiles = 10;
    std::vector<std::shared_ptr<FileMO>> files;
    for (int i = 0; i < kFiles; ++i)
        files.push_back(addFile(context, u"/scripts/F"_s + QString::number(i)));
    std::vector<QByteArray> expected;
    for (auto& file : files) {
        file->setChangeScriptSequence(QByteArray("[0]"));
        expected.emplace_back("[0]");
    }
    expectOk(context.save());
    const auto write = [&](int i, const QByteArray& bytes) {
        files[size_t(i)]->setChangeScriptSequence(bytes);
        expected[size_t(i)] = bytes;
    };
    write(2, QByteArray("[0,1]"));
    write(3, QByteArray());
    write(6, QByteArray("[0,1]"));
    expectOk(context.save());
    write(2, QByteArray("[1]"));
    write(5, QByteArray(""));
    write(6, QByteArray("[0]"));
    write(0, QByteArray("[0,1]"));
    expectOk(context.save());
    files.clear();
    context.reset();

    const auto read = valueOf(context.fetch<FileMO>(FetchRequest(
        Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/scripts/"_s), {SortDescriptor::by(u"fullPath"_s)})));
    ASSERT_EQ(read.size(), size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        const int file = read[size_t(i)]->fullPath().mid(10).toInt();
        EXPECT_EQ(read[size_t(i)]->changeScriptSequence(), expected[size_t(file)]) << "file " << file;
    }
}

TEST_P(StoreContextTest, ChangeScriptsReadBackAsWrittenWhileTheNamesTheyStartWithChange)
{
    // Scripts whose first step names the file as its name or its new name, and scripts that only
    // look alike: each reads back byte for byte, before and after the names change.
    struct Case {
        QString name;
        QString finalName;
        QByteArray source;
        QByteArray result;
    };
    const std::vector<Case> cases = {
        {u"IMG_0001.JPG"_s, u"Image_1.JPG"_s, R"([[{"name":"IMG_0001.JPG"},{"exclusionRange":[8,4]}]])",
         R"([[{"name":"Image_1.JPG"},{"exclusionRange":[7,4]}]])"},
        {u"caf\u00e9.txt"_s, u"\u65e5\u672c.txt"_s, "[[{\"name\":\"caf\xc3\xa9.txt\"},{\"range\":[0,4]}]]",
         "[[{\"name\":\"\xe6\x97\xa5\xe6\x9c\xac.txt\"}]]"},
        // The new name is the name; the script names it in an escaped form.
        {u"a\"b"_s, u"a\"b"_s, R"([[{"name":"a\"b"}]])", R"([[{"name":"a\"b"}]])"},
        // Two steps: the result script starts with the first step's name; one name is part of another.
        {u"IMG"_s, u"final"_s, R"([[{"name":"IMG_2"}],[{"name":"x"}]])", R"([[{"name":"x"}],[{"name":"final"}]])"},
        {u"same.txt"_s, u"same.txt"_s, R"([[{"name":"same.txt"},{"deletionRange":[0,1]}]])",
         R"([[{"name":"same.txt"},{"position":0}]])"},
        {u"plain"_s, u"other"_s, R"([{"name":"plain"}])", "names"},
    };
    std::vector<qint64> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto file = addFile(context, u"/scripts/"_s + cases[i].name);
        file->setFinalName(cases[i].finalName);
        ids.push_back(file->objectId());
    }
    expectOk(context.save());
    context.reset();
    {
        // Written to the files already kept, as a naming pass writes them.
        const auto files = valueOf(context.objectsWithIds<FileMO>(Entity::File, ids));
        ASSERT_EQ(files.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            files[i]->setSourceNameChangeScript(cases[i].source);
            files[i]->setResultNameChangeScript(cases[i].result);
        }
        expectOk(context.save());
    }
    context.reset();
    expectScripts(context, ids, cases, "written");

    {
        // New names on some, names on disk on others, the two together on one.
        const auto files = valueOf(context.objectsWithIds<FileMO>(Entity::File, ids));
        files[0]->setName(u"renamed.JPG"_s);
        files[1]->setFinalName(u"again.txt"_s);
        files[2]->setName(u"b"_s);
        files[4]->setName(u"other.txt"_s);
        files[4]->setFinalName(u"other.txt"_s);
        expectOk(context.save());
    }
    context.reset();
    expectScripts(context, ids, cases, "after the names changed");
}

TEST_P(StoreContextTest, ChangeScriptsPackedAheadReadBackAsWrittenWhenNamesChangeBeforeTheWrite)
{
    // Scripts packed off the store's lock for the name and new name a naming pass saw, and written
    // after another context may have changed those names: each reads back byte for byte, then and
    // after the names change again.
    struct Case {
        QString name;      // the name and new name the scripts were packed for
        QString finalName;
        QString renamed;   // the name another context gave meanwhile; none when empty
        QString newNamed;  // the new name it gave meanwhile; none when empty
        QByteArray source;
        QByteArray result;
    };
    const std::vector<Case> cases = {
        {u"IMG_0001.JPG"_s, u"Image_1.JPG"_s, {}, {}, R"([[{"name":"IMG_0001.JPG"},{"exclusionRange":[8,4]}]])",
         R"([[{"name":"Image_1.JPG"},{"exclusionRange":[7,4]}]])"},
        {u"caf\u00e9.txt"_s, u"\u65e5\u672c.txt"_s, {}, {}, "[[{\"name\":\"caf\xc3\xa9.txt\"},{\"range\":[0,4]}]]",
         "[[{\"name\":\"\xe6\x97\xa5\xe6\x9c\xac.txt\"}]]"},
        // The new name is the name: the store keeps it once.
        {u"same.txt"_s, u"same.txt"_s, {}, {}, R"([[{"name":"same.txt"},{"deletionRange":[0,1]}]])",
         R"([[{"name":"same.txt"},{"position":0}]])"},
        // Renamed meanwhile: the script no longer starts with the row's name, or only now does.
        {u"old.txt"_s, u"new.txt"_s, u"o.txt"_s, {}, R"([[{"name":"old.txt"}]])", R"([[{"name":"new.txt"}]])"},
        {u"old"_s, u"new"_s, u"IMG"_s, u"IMG_2"_s, R"([[{"name":"IMG_2"}],[{"name":"x"}]])",
         R"([[{"name":"IMG_2"}],[{"name":"new"}]])"},
        {u"\u00e9t\u00e9"_s, u"\u00e9t\u00e9 2"_s, u"e\u0301te\u0301"_s, u"\u00e9t\u00e9"_s,
         "[[{\"name\":\"\xc3\xa9t\xc3\xa9\"}]]", "[[{\"name\":\"\xc3\xa9t\xc3\xa9 2\"}]]"},
        {u"plain"_s, u"other"_s, {}, {}, R"([{"name":"plain"}])", "names"},
    };
    std::vector<qint64> ids;
    for (const Case& one : cases)
        ids.push_back(addFile(context, u"/packed/"_s + one.name)->objectId());
    expectOk(context.save());
    context.reset();

    // The pass's writes, as it makes them: the new name, then the scripts packed for it.
    std::vector<SavedWrite> writes;
    std::string packed;
    for (size_t i = 0; i < cases.size(); ++i) {
        writes.push_back({ids[i], NodeAttr::finalName, cases[i].finalName});
        writes.push_back(SavedWrite::changeScript(ids[i], NodeAttr::sourceNameChangeScript, cases[i].source,
                                                  cases[i].name, packed));
        writes.push_back(SavedWrite::changeScript(ids[i], NodeAttr::resultNameChangeScript, cases[i].result,
                                                  cases[i].finalName, packed));
    }
    // Meanwhile another context renames: a new name it gives stands in place of the pass's.
    {
        auto other = store.newContext();
        const auto files = valueOf(other->objectsWithIds<FileMO>(Entity::File, ids));
        ASSERT_EQ(files.size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            if (!cases[i].renamed.isEmpty())
                files[i]->setName(cases[i].renamed);
        }
        expectOk(other->save());
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        if (!cases[i].newNamed.isEmpty())
            std::erase_if(writes, [&](const SavedWrite& write) {
                return write.id == ids[i] && write.index == NodeAttr::finalName;
            });
    }
    writeSavedRecords(context, StoreTable::Node, writes, packed);
    {
        auto other = store.newContext();
        const auto files = valueOf(other->objectsWithIds<FileMO>(Entity::File, ids));
        for (size_t i = 0; i < cases.size(); ++i) {
            if (!cases[i].newNamed.isEmpty())
                files[i]->setFinalName(cases[i].newNamed);
        }
        expectOk(other->save());
    }

    context.reset();
    expectScripts(context, ids, cases, "written");
    {
        const auto files = valueOf(context.objectsWithIds<FileMO>(Entity::File, ids));
        for (size_t i = 0; i < cases.size(); ++i) {
            files[i]->setName(u"later "_s + QString::number(i));
            files[i]->setFinalName(i % 2 == 0 ? files[i]->name() : u"later new"_s);
        }
        expectOk(context.save());
    }
    context.reset();
    expectScripts(context, ids, cases, "after the names changed again");
}

TEST_P(StoreContextTest, ListingTextsSeesUnsavedValuesAndLeavesOutRecordsDeletedOnTheWay)
{
    constexpr int kFiles = 5000; // more than one chunk of the listing
    for (int i = 0; i < kFiles; ++i)
        addFile(context, u"/list/"_s + QString::number(i).rightJustified(4, u'0'));
    expectOk(context.save());
    auto unsaved = valueOf(
        context.fetch<FileMO>(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, u"/list/0001"_s))));
    unsaved.front()->setFinalName(u"changed"_s);
    const QString last = u"/list/"_s + QString::number(kFiles - 1);

    QStringList names;
    int listed = 0;
    expectOk(context.fetchTexts(
        FetchRequest(Entity::File, {}, {SortDescriptor::by(u"fullPath"_s)}), {u"fullPath"_s, u"finalName"_s},
        [&](const QStringList& values) {
            if (listed++ == 0) {
                // The callback may change and save the store.
                EXPECT_EQ(valueOf(context.deleteAll(
                              FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, last)))),
                          1);
                expectOk(context.save());
            }
            if (names.size() < 3)
                names << values.at(1);
            EXPECT_NE(values.at(0), last);
        }));
    EXPECT_EQ(listed, kFiles - 1);
    EXPECT_EQ(names, (QStringList{u"0000"_s, u"changed"_s, u"0002"_s}));
}

TEST_P(StoreContextTest, TextHashesAreThoseOfTheTextsHoweverTheStoreKeepsThem)
{
    auto folder = addFile(context, u"/hashes"_s, nullptr, true);
    // Single-byte and wide texts, final names kept as the names, a changed one and an empty one.
    for (const QString& name : {u"plain.txt"_s, u"caf\u00e9.txt"_s, u"\u65e5\u672c.txt"_s})
        addFile(context, u"/hashes/"_s + name, folder.get());
    addFile(context, u"/hashes/renamed"_s, folder.get())->setFinalName(u"new \u2713"_s);
    addFile(context, u"/hashes/emptied"_s, folder.get())->setFinalName(QString());
    expectOk(context.save());
    // Rows appended at once, whose final and sort names the store works out from their names.
    std::vector<NewNodeRow> rows(2);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].id = context.store().nextObjectId(StoreTable::Node);
        rows[i].parent = folder->objectId();
        rows[i].name = rows[i].finalName = i == 0 ? u"appended 7"_s : u"appended 8 \u2713"_s;
        rows[i].fullPath = u"/hashes/"_s + rows[i].name;
        rows[i].sortingInformationLoaded = true;
        rows[i].smartNameFromName = true;
    }
    context.appendNewNodes(rows);
    addFile(context, u"/hashes/unsaved \u2713"_s, folder.get())->setFinalName(u"other"_s);

    const FetchRequest items(Entity::File, Predicate::equal(u"parent"_s, folder->objectId()),
                             {SortDescriptor::by(u"name"_s)});
    // The sort name is worked out from the name, but is not the name.
    const QStringList keys{u"name"_s, u"finalName"_s, u"smartName"_s};
    std::vector<size_t> expected{42}; // the hashes are appended
    expectOk(context.fetchTexts(items, keys, [&](const QStringList& values) {
        for (const QString& value : values)
            expected.push_back(qHash(value));
    }));
    ASSERT_EQ(expected.size(), size_t(1 + 3 * 8));
    std::vector<size_t> hashes{42};
    expectOk(context.fetchTextHashes(items, keys, hashes));
    EXPECT_EQ(hashes, expected);
    EXPECT_FALSE(context.fetchTextHashes(items, {u"depth"_s}, hashes)) << "not a text";
}

TEST_P(StoreContextTest, ListingTextsWithIdsHandsEachRecordItsOwnId)
{
    constexpr int kFiles = 5000; // more than one chunk of the listing
    for (int i = 0; i < kFiles; ++i)
        addFile(context, u"/ids/"_s + QString::number(i).rightJustified(4, u'0'));
    expectOk(context.save());
    addFile(context, u"/ids/unsaved"_s);
    const FetchRequest all(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/ids/"_s),
                           {SortDescriptor::by(u"fullPath"_s)});
    QHash<qint64, QString> pathOf;
    for (const auto& file : valueOf(context.fetch<FileMO>(all)))
        pathOf.insert(file->objectId(), file->fullPath());
    std::vector<qint64> expected = valueOf(context.fetchIds(all));
    ASSERT_EQ(expected.size(), size_t(kFiles + 1));
    // A record deleted on the way is left out, with its id.
    const qint64 deleted = expected[kFiles - 2];
    std::erase(expected, deleted);

    std::vector<qint64> handed;
    expectOk(context.fetchTextsWithIds(all, {u"fullPath"_s}, [&](qint64 id, const QStringList& values) {
        if (handed.empty()) {
            EXPECT_EQ(valueOf(context.deleteAll(
                          FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, pathOf.value(deleted))))),
                      1);
            expectOk(context.save());
        }
        handed.push_back(id);
        EXPECT_EQ(values.at(0), pathOf.value(id));
    }));
    EXPECT_EQ(handed, expected);
}

TEST_P(StoreContextTest, BulkUpdatesAndDeletes)
{
    for (const QString& path : {u"/u/a.jpg"_s, u"/u/a.cr2"_s, u"/u/b.cr2"_s})
        addFile(context, path)->setSlaved(path.endsWith(u".cr2"));
    auto error = context.insertProcessingError();
    error->setTitle(u"t"_s);
    auto item = context.insertSourceItem();
    item->setPath(u"/u"_s);
    item->setReadInRoot(true);

    EXPECT_EQ(valueOf(context.updateAll(FetchRequest(Entity::File, Predicate::equal(u"slaved"_s, true)),
                                        u"slaved"_s, false)),
              2);
    EXPECT_EQ(valueOf(context.updateAll(FetchRequest(Entity::SourceItem), u"readInRoot"_s, false)), 1);
    EXPECT_FALSE(item->readInRoot()); // loaded objects see the bulk change
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::File, Predicate::equal(u"slaved"_s, true)))), 0);
    EXPECT_EQ(
        valueOf(context.updateAll(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, u"/u/b.cr2"_s)),
                                  u"fullPath"_s, u"/u/B.CR2"_s)),
        1);
    EXPECT_EQ(nodePaths(context, Entity::File, Predicate::equalIgnoringCase(u"fullPath"_s, u"/U/b.cr2"_s)),
              (QStringList{u"/u/B.CR2"_s}));

    EXPECT_EQ(valueOf(context.deleteAll(FetchRequest(Entity::ProcessingError))), 1);
    EXPECT_EQ(valueOf(context.deleteAll(FetchRequest(Entity::Node))), 3);
    expectOk(context.save());
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::SourceItem))), 1);
}

TEST_P(StoreContextTest, AFailedSaveKeepsTheChangesUntilReset)
{
    for (int i = 0; i < 2; ++i)
        context.insertSourceItem()->setPath(u"/same"_s);
    EXPECT_FALSE(context.save().ok());
    EXPECT_TRUE(context.hasChanges());
    context.reset();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::SourceItem))), 0);
    context.insertSourceItem()->setPath(u"/same"_s);
    expectOk(context.save());
}

TEST_P(StoreContextTest, SourceItemPathsStayUniqueAfterTheyChange)
{
    auto moved = context.insertSourceItem();
    moved->setPath(u"/old"_s);
    auto gone = context.insertSourceItem();
    gone->setPath(u"/gone"_s);
    expectOk(context.save());
    moved->setPath(u"/new"_s);
    context.deleteObject(*gone);
    expectOk(context.save());

    auto pathCount = [&](const QString& path) {
        return valueOf(context.count(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, path))));
    };
    EXPECT_EQ(pathCount(u"/old"_s), 0);
    EXPECT_EQ(pathCount(u"/new"_s), 1);
    EXPECT_EQ(pathCount(u"/NEW"_s), 0); // paths of the list are exact
    // The freed paths can be taken again; the one in use cannot.
    context.insertSourceItem()->setPath(u"/old"_s);
    context.insertSourceItem()->setPath(u"/gone"_s);
    expectOk(context.save());
    context.insertSourceItem()->setPath(u"/new"_s);
    EXPECT_FALSE(context.save().ok());
    context.reset();
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::SourceItem))), 3);
    // A record changed in another attribute still holds its path against one that takes it.
    auto holder = valueOf(context.fetch<SourceItem>(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, u"/new"_s))));
    ASSERT_EQ(holder.size(), 1u);
    holder[0]->setReadInRoot(true);
    auto taker = valueOf(context.fetch<SourceItem>(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, u"/old"_s))));
    ASSERT_EQ(taker.size(), 1u);
    taker[0]->setPath(u"/new"_s);
    EXPECT_FALSE(context.save().ok());
    context.reset();
    EXPECT_EQ(pathCount(u"/new"_s), 1);
}

// The list's path index as it grows, as paths change and as the table is compacted: each path held is
// found once and a path let go is not; a long list appended at once that meets a listed path appends
// none of its paths.
TEST_P(StoreContextTest, TheListsPathIndexHoldsThroughGrowthChangesAndCompaction)
{
    const auto pathOf = [](int i) { return u"/list/item %1.jpg"_s.arg(i); };
    const auto append = [&](const std::vector<int>& numbers) {
        std::vector<QString> paths;
        std::vector<quint64> keys;
        for (int i : numbers) {
            paths.push_back(pathOf(i));
            keys.push_back(StoreContext::sourcePathKey(paths.back()));
        }
        return context.appendNewSourceItems(paths, keys);
    };
    const auto pathCount = [&](const QString& path) {
        return valueOf(context.count(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, path))));
    };
    std::vector<int> longList(2000);
    std::iota(longList.begin(), longList.end(), 0);
    expectOk(append(longList));
    // One at a time, past the room the long list left.
    for (int i = 2000; i < 2600; ++i)
        context.insertSourceItem()->setPath(pathOf(i));
    expectOk(context.save());
    // Paths written over, and most records deleted: enough for the table to be compacted.
    auto items = valueOf(context.fetch<SourceItem>(FetchRequest(Entity::SourceItem)));
    ASSERT_EQ(items.size(), 2600u);
    for (int i = 0; i < 2600; ++i) {
        if (i % 100 == 0)
            items[size_t(i)]->setPath(u"/moved/%1"_s.arg(i));
        else if (i % 5 != 0)
            context.deleteObject(*items[size_t(i)]);
    }
    expectOk(context.save());
    for (int i = 0; i < 2600; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pathCount(pathOf(i)), i % 5 == 0 && i % 100 != 0 ? 1 : 0);
        if (i % 100 == 0) {
            EXPECT_EQ(pathCount(u"/moved/%1"_s.arg(i)), 1);
        }
    }

    EXPECT_FALSE(append({2600, 2601, 5}).ok()) << "item 5 is listed";
    EXPECT_EQ(pathCount(pathOf(2600)), 0);
    expectOk(append({2600, 2601, 6})); // item 6 was deleted
    EXPECT_EQ(pathCount(pathOf(6)), 1);
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::SourceItem))), 520 + 3);
}

// A list long enough to be appended and scanned on several threads: every query sees the rows in id
// order, counts what it lists, and leaves out deleted records and those the context changed unsaved.
TEST_P(StoreContextTest, ALongListIsAppendedAndScannedInOrder)
{
    constexpr int kItems = 140000;
    constexpr int kChanged = kItems / 2 + 3; // in the folder "/long/3", as are items 3 and kItems - 4
    const auto pathOf = [](int i) { return u"/long/%1/item %2"_s.arg(i % 7).arg(i); };
    std::vector<QString> paths;
    std::vector<quint64> keys;
    for (int i = 0; i < kItems; ++i) {
        paths.push_back(pathOf(i));
        keys.push_back(StoreContext::sourcePathKey(paths.back()));
    }
    expectOk(context.appendNewSourceItems(paths, keys));
    const std::vector<qint64> ids = valueOf(context.fetchIds(FetchRequest(Entity::SourceItem)));
    ASSERT_EQ(ids.size(), size_t(kItems));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    std::vector<QString> read;
    expectOk(context.fetchTexts(FetchRequest(Entity::SourceItem), {u"path"_s},
                                [&](const QStringList& values) { read.push_back(values.first()); }));
    ASSERT_EQ(read.size(), size_t(kItems));
    for (int i = 0; i < kItems; i += 9973)
        EXPECT_EQ(read[size_t(i)], pathOf(i));
    for (int i : {0, 65535, 65536, kItems - 1}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, pathOf(i))))), 1);
    }

    // Deleted records, and one changed but not saved, which the context's query takes from its own values.
    auto first = valueOf(context.fetch<SourceItem>(
        FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, pathOf(3)))));
    auto last = valueOf(context.fetch<SourceItem>(
        FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, pathOf(kItems - 4)))));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(last.size(), 1u);
    context.deleteObject(*first[0]);
    expectOk(context.save());
    context.deleteObject(*last[0]);
    auto changed = valueOf(context.fetch<SourceItem>(
        FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, pathOf(kChanged)))));
    ASSERT_EQ(changed.size(), 1u);
    changed[0]->setPath(u"/elsewhere"_s);
    const FetchRequest inFolder(Entity::SourceItem, Predicate::beginsWith(u"path"_s, u"/long/3/"_s));
    std::vector<qint64> expected;
    for (int i = 3; i < kItems; i += 7) {
        if (i != 3 && i != kItems - 4 && i != kChanged)
            expected.push_back(ids[size_t(i)]);
    }
    EXPECT_EQ(valueOf(context.fetchIds(inFolder)), expected);
    EXPECT_EQ(valueOf(context.count(inFolder)), qint64(expected.size()));
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::SourceItem))), kItems - 2);
}

TEST(TextOrderTest, CaseFoldedOrderLooksOnlyWhereTextsDiffer)
{
    struct Row {
        QString a;
        QString b;
        int order;
    };
    const Row rows[] = {
        {u"IMG_0001.jpg"_s, u"img_0002.JPG"_s, -1},
        {u"abcD"_s, u"ABCd"_s, 0},
        {u"ab"_s, u"ABC"_s, -1},
        {u"stra\u00DFe"_s, u"STRASSE"_s, 0},        // full folding after a shared beginning
        {u"\u00E9a"_s, u"\u00C9B"_s, -1},          // a shared accented letter, then a case difference
        {u"x\U0001F600b"_s, u"x\U0001F601a"_s, -1}, // texts that part inside a surrogate pair
        {u"Zeta"_s, u"alpha"_s, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(compareIgnoringCase(row.a, row.b), row.order) << qPrintable(row.a) << " " << qPrintable(row.b);
        EXPECT_EQ(compareIgnoringCase(row.b, row.a), -row.order) << qPrintable(row.b) << " " << qPrintable(row.a);
    }
}

std::string storeName(const ::testing::TestParamInfo<bool>& store)
{
    return store.param ? "InMemory" : "File";
}

// A reader's records keep a file's path through its folder and its identity as numbers wherever
// that gives back the same texts; whatever does not stays as it was given.
TEST_P(StoreContextTest, ReadRecordsGiveBackTheirPathsAndIdentitiesAsGiven)
{
    ObjectStore& objects = context.store();
    struct Made {
        QString path;
        QString name;
        qint64 parent; // index into the list, -1 for none
        bool folder;
        QString identity;
    };
    const std::vector<Made> made{
        {u"/t/Trip"_s, u"Trip"_s, -1, true, u"2049:12"_s},
        {u"/t/Trip/IMG 1.JPG"_s, u"IMG 1.JPG"_s, 0, false, u"2049:13:b1700000000123456789"_s},
        {u"/t/Trip/a:b"_s, u"a/b"_s, 0, false, u""_s}, // ":" on disk shows as "/"
        {u"/t/Trip/Été ✓.txt"_s, u"Été ✓.txt"_s, 0, false, u"7:8:g-5"_s},
        {u"/elsewhere/c"_s, u"c"_s, 0, false, u"07:8"_s}, // not below its folder
        {u"/t/Trip/sub"_s, u"sub"_s, 0, true, u"not an identity"_s},
        {u"/t/Trip/sub/d"_s, u"d"_s, 5, false, u"1:2:b"_s},
        {u"/t/x.txt"_s, u"x.txt"_s, -1, false, u"18446744073709551615:1:b-9223372036854775807"_s},
        {u"/t/Trip/e"_s, u"f"_s, 0, false, {}}, // a name that is not its own
        {u"/t/Trip/g"_s, u"g"_s, 0, false, u"1:2:b-0"_s},
        {u"/t/Trip/h"_s, u"h"_s, 0, false, u"3:4:g05"_s},
    };
    std::vector<NewNodeRow> rows;
    std::vector<qint64> ids;
    for (const Made& item : made) {
        NewNodeRow row;
        row.id = objects.nextObjectId(StoreTable::Node);
        row.entity = item.folder && item.parent < 0 ? Entity::GhostNode : Entity::File;
        row.fullPath = item.path;
        row.name = item.name;
        row.finalName = item.name;
        row.treatAsFolder = item.folder;
        row.parent = item.parent >= 0 ? ids[size_t(item.parent)] : 0;
        row.fileIdentity = item.identity;
        row.smartNameFromName = true;
        ids.push_back(row.id);
        rows.push_back(std::move(row));
    }
    context.appendNewNodes(rows);

    const auto texts = [&](const QString& key, QList<SortDescriptor> sort = {}) {
        QStringList read;
        // The sort name belongs to files; the first record is a ghost node.
        const Entity entity = key == u"smartName" ? Entity::File : Entity::Node;
        expectOk(context.fetchTexts(FetchRequest(entity, {}, std::move(sort)), {key},
                                    [&](const QStringList& values) { read << values[0]; }));
        return read;
    };
    QStringList paths;
    QStringList identities;
    QStringList sortNames;
    QStringList names;
    for (const Made& item : made) {
        paths << item.path;
        identities << item.identity;
        names << item.name;
        sortNames << QVStringUtilities::expandNumberBlocks(item.path.section(u'/', -1));
    }
    EXPECT_EQ(texts(u"fullPath"_s), paths);
    EXPECT_EQ(texts(u"fileIdentity"_s), identities);
    EXPECT_EQ(texts(u"smartName"_s), sortNames.mid(1));
    EXPECT_EQ(texts(u"finalName"_s), names);
    QStringList sorted = paths;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return compareCodePoints(a, b) < 0; });
    EXPECT_EQ(texts(u"fullPath"_s, {SortDescriptor::by(u"fullPath"_s, true, false)}), sorted);
    for (const QString& path : paths) {
        EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, path)))),
                  1)
            << path.toStdString();
    }
    EXPECT_EQ(valueOf(context.count(
                  FetchRequest(Entity::Node, Predicate::beginsWith(u"fullPath"_s, u"/t/Trip/"_s)))),
              8);

    // Changes: a folder moved, a file renamed, a folder deleted with what is in it. The paths kept
    // for the records below stay what they were.
    auto folder = valueOf(context.objectsWithIds<Node>(Entity::Node, {ids[0]}));
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0]->fullPath(), u"/t/Trip"_s);
    folder[0]->setFullPath(u"/t/Moved"_s);
    auto renamed = valueOf(context.objectsWithIds<Node>(Entity::Node, {ids[1]}));
    ASSERT_EQ(renamed.size(), 1u);
    EXPECT_EQ(renamed[0]->fullPath(), made[1].path);
    EXPECT_EQ(renamed[0]->fileIdentity(), made[1].identity);
    renamed[0]->setName(u"IMG 2.JPG"_s);
    // New names: one of its own; one of its own and then the name again, before the name changes.
    auto others = valueOf(context.objectsWithIds<Node>(Entity::Node, {ids[3], ids[4]}));
    ASSERT_EQ(others.size(), 2u);
    others[0]->setFinalName(u"Other"_s);
    others[1]->setFinalName(u"x"_s);
    expectOk(context.save());
    others[1]->setFinalName(u"c"_s);
    expectOk(context.save());
    others[1]->setName(u"c2"_s);
    auto sub = valueOf(context.objectsWithIds<Node>(Entity::Node, {ids[5]}));
    ASSERT_EQ(sub.size(), 1u);
    context.deleteObject(*sub[0]);
    expectOk(context.save());
    context.reset();
    paths[0] = u"/t/Moved"_s;
    paths.removeAt(6);
    paths.removeAt(5);
    EXPECT_EQ(texts(u"fullPath"_s), paths);
    EXPECT_EQ(texts(u"name"_s).first(5), (QStringList{u"Trip"_s, u"IMG 2.JPG"_s, u"a/b"_s, u"Été ✓.txt"_s, u"c2"_s}));
    names.removeAt(6);
    names.removeAt(5);
    names[3] = u"Other"_s;
    EXPECT_EQ(texts(u"finalName"_s), names);
    sortNames.removeAt(6);
    sortNames.removeAt(5);
    EXPECT_EQ(texts(u"smartName"_s), sortNames.mid(1));
    EXPECT_EQ(valueOf(context.count(
                  FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, u"/t/Trip/IMG 1.JPG"_s)))),
              1);
}

// Rows appended many at once, with their identities given as numbers where the store keeps them so:
// every record reads back its path, name and identity as the texts give them.
TEST_P(StoreContextTest, ManyNewRowsReadBackTheirIdentityNumbersAsTexts)
{
    ObjectStore& objects = context.store();
    const struct {
        quint64 device;
        quint64 inode;
        char16_t birthKind;
        qint64 birth;
        const char16_t* text;
        bool asNumbers;
    } identities[] = {
        {2049, 13, u'b', 1700000000123456789, u"2049:13:b1700000000123456789", true},
        {7, 8, u'g', -5, u"7:8:g-5", true},
        {1, 2, u' ', 0, u"1:2", true},
        {quint64(UINT32_MAX) + 1, 3, u' ', 0, u"4294967296:3", false},
        {5, 18446744073709551615ULL, u'b', 1, u"5:18446744073709551615:b1", false},
        {5, 6, u'b', INT64_MIN, u"5:6:b-9223372036854775808", false},
    };
    std::vector<NewNodeRow> rows;
    QStringList paths;
    QStringList names;
    QStringList texts;
    NewNodeRow folder;
    folder.id = objects.nextObjectId(StoreTable::Node);
    folder.entity = Entity::GhostNode;
    folder.fullPath = u"/t/Many"_s;
    folder.name = u"Many"_s;
    folder.treatAsFolder = true;
    EXPECT_TRUE(folder.giveIdentityNumbers(2049, 7, u' ', 0));
    paths << folder.fullPath;
    names << folder.name;
    texts << u"2049:7"_s;
    rows.push_back(folder);
    // Enough rows that they are stored in several parts at once.
    for (int i = 0; i < 600; ++i) {
        const auto& identity = identities[size_t(i) % std::size(identities)];
        NewNodeRow row;
        row.id = objects.nextObjectId(StoreTable::Node);
        row.parent = folder.id;
        row.name = i == 7 ? u"a/b"_s : u"f"_s + QString::number(i); // ":" on disk shows as "/"
        row.fullPath = u"/t/Many/"_s + (i == 7 ? u"a:b"_s : row.name);
        row.finalName = row.name;
        row.smartNameFromName = true;
        EXPECT_EQ(
            row.giveIdentityNumbers(identity.device, identity.inode, identity.birthKind, identity.birth),
            identity.asNumbers);
        if (!identity.asNumbers)
            row.fileIdentity = QString::fromUtf16(identity.text);
        paths << row.fullPath;
        names << row.name;
        texts << QString::fromUtf16(identity.text);
        rows.push_back(std::move(row));
    }
    context.appendNewNodes(rows);

    const auto read = [&](const QString& key) {
        QStringList values;
        expectOk(context.fetchTexts(FetchRequest(Entity::Node), {key},
                                    [&](const QStringList& found) { values << found[0]; }));
        return values;
    };
    EXPECT_EQ(read(u"fullPath"_s), paths);
    EXPECT_EQ(read(u"name"_s), names);
    EXPECT_EQ(read(u"fileIdentity"_s), texts);
    const auto count = [&](const Predicate& predicate) {
        return valueOf(context.count(FetchRequest(Entity::Node, predicate)));
    };
    EXPECT_EQ(count(Predicate::equal(u"fullPath"_s, u"/t/Many/a:b"_s)), 1);
    EXPECT_EQ(count(Predicate::equal(u"parent"_s, folder.id)), 600);
}

// Rows appended in two large parts, the files of the second in folders of the first (stored by then)
// and of its own, one of those given after its files: every file reads back its own path and lies
// in its folder, whichever part holds the folder.
TEST_P(StoreContextTest, FilesAppendedAfterTheirFoldersReadBackTheirPaths)
{
    ObjectStore& objects = context.store();
    QStringList paths;
    const auto folderRow = [&](const QString& path) {
        NewNodeRow row;
        row.id = objects.nextObjectId(StoreTable::Node);
        row.entity = Entity::GhostNode;
        row.fullPath = path;
        row.name = path.mid(path.lastIndexOf(u'/') + 1);
        row.treatAsFolder = true;
        return row;
    };
    const auto fileRow = [&](const NewNodeRow& folder, int n) {
        NewNodeRow row;
        row.id = objects.nextObjectId(StoreTable::Node);
        row.parent = folder.id;
        row.name = u"f"_s + QString::number(n);
        // Every seventh path does not end in the folder's: it is kept as given.
        row.fullPath = (n % 7 == 0 ? u"/elsewhere"_s + folder.fullPath : folder.fullPath) + u'/' + row.name;
        row.finalName = row.name;
        return row;
    };
    std::vector<NewNodeRow> first{folderRow(u"/t/A"_s)};
    for (int i = 0; i < 300; ++i)
        first.push_back(fileRow(first.front(), i));
    const NewNodeRow a = first.front();
    context.appendNewNodes(first);

    std::vector<NewNodeRow> second{folderRow(u"/t/B"_s)};
    const NewNodeRow b = second.front();
    NewNodeRow late = folderRow(u"/t/C"_s);
    for (int i = 0; i < 300; ++i)
        second.push_back(fileRow(i % 3 == 0 ? a : i % 3 == 1 ? b : late, 1000 + i));
    second.push_back(late);
    std::vector<NewNodeRow> expected = second;
    context.appendNewNodes(second);

    for (const NewNodeRow& row : expected) {
        EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, row.fullPath)))),
                  1)
            << row.fullPath.toStdString();
    }
    for (const auto& [folder, files] : {std::pair(a.id, 300 + 100), std::pair(b.id, 100), std::pair(late.id, 100)})
        EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::Node, Predicate::equal(u"parent"_s, folder)))), files);
}

// A long sort's order serves the next sort by the same keys without reading a value, but only while
// nothing it sorts by changed: after renames, new sort names, records that came and went, and with
// unsaved changes, every order is still the one asked for, of all the records or of a part.
TEST_P(StoreContextTest, AnEarlierOrderServesOnlyWhileWhatItSortsByStaysTheSame)
{
    ObjectStore& objects = context.store();
    // Folders of files whose names repeat from folder to folder (ties), in upper and lower case, some
    // beyond ASCII, their sort names worked out by the store from the names.
    const auto append = [&](const QString& top, int folders, int files) {
        std::vector<NewNodeRow> rows;
        for (int f = 0; f < folders; ++f) {
            const NewNodeRow folder = folderRow(objects, u"%1/F%2"_s.arg(top).arg(f), u"F%1"_s.arg(f));
            rows.push_back(folder);
            for (int i = 0; i < files; ++i) {
                const int n = (i * 37 + f) % files;
                const QString name = n % 7 == 0   ? u"Été %1.jpg"_s.arg(n)
                                     : n % 3 == 0 ? u"img_%1.JPG"_s.arg(n)
                                                  : u"IMG_%1.JPG"_s.arg(n % 50);
                rows.push_back(fileRow(objects, folder, name));
            }
        }
        context.appendNewNodes(rows);
    };
    append(u"/t"_s, 30, 200);
    const Predicate part = Predicate::beginsWith(u"fullPath"_s, u"/t/F1"_s);
    const QList<SortDescriptor> bySortName{SortDescriptor::by(u"smartName"_s, true, true)};
    const QList<SortDescriptor> byNameDown{SortDescriptor::by(u"name"_s, false)};
    // The order worked out from the records as the asking context sees them.
    const auto expected = [&](StoreContext& reader, const Predicate& predicate, bool sortName) {
        std::vector<std::pair<QString, qint64>> records;
        for (const auto& file : valueOf(reader.fetch<FileMO>(FetchRequest(Entity::File, predicate))))
            records.emplace_back(sortName ? file->smartName() : file->name(), file->objectId());
        return idsInOrder(std::move(records), [&](const QString& a, const QString& b) {
            return sortName ? compareIgnoringCase(a, b) : -compareCodePoints(a, b);
        });
    };
    auto other = store.newContext();
    const auto check = [&](const char* when) {
        for (const Predicate& predicate : {Predicate(), part}) {
            for (const bool sortName : {true, false}) {
                const FetchRequest request(Entity::File, predicate, sortName ? bySortName : byNameDown);
                EXPECT_EQ(valueOf(other->fetchIds(request)), expected(*other, predicate, sortName))
                    << when << ", " << predicate.description().toStdString()
                    << (sortName ? ", by sort name" : ", by name");
            }
        }
    };
    check("first");
    check("again");

    const auto files = valueOf(context.fetch<FileMO>(FetchRequest(Entity::File)));
    for (size_t i = 0; i < files.size(); i += 11)
        files[i]->setName(u"renamed %1"_s.arg(int(i % 13)));
    expectOk(context.save());
    check("after renames");

    for (size_t i = 3; i < files.size(); i += 17)
        files[i]->setSmartName(u"a%1"_s.arg(int(i % 5)));
    expectOk(context.save());
    check("after new sort names");

    (void)valueOf(
        context.deleteAll(FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/t/F2"_s))));
    expectOk(context.save());
    check("after deletions");
    append(u"/u"_s, 2, 300);
    check("after new records");

    const auto some = valueOf(other->fetch<FileMO>(FetchRequest(Entity::File, part)));
    for (size_t i = 0; i < some.size(); i += 4)
        some[i]->setName(u"ZZ"_s);
    check("with unsaved changes");
}

// A list long enough to be found and read on several threads, its names repeating from folder to
// folder: each record keeps its own values when two keys are read from one name, and texts compared
// where the store keeps them (narrow or wide) match as the texts do.
TEST_P(StoreContextTest, ALongListSharingNamesSortsAndMatchesRecordByRecord)
{
    ObjectStore& objects = context.store();
    // %1: a number; %2: a letter (a name without digits).
    const QStringList names{u"IMG_%1.JPG"_s, u"img_%1.jpg"_s, u"Été %1"_s, u"a/b %1"_s,
                            u"plain %2"_s,   u"PLAIN %2"_s,   u"x%1y%1"_s, u"✓%1"_s};
    std::vector<NewNodeRow> rows;
    for (int f = 0; f < 360; ++f) {
        const NewNodeRow folder = folderRow(objects, u"/t/F%1"_s.arg(f), u"F%1"_s.arg(f));
        rows.push_back(folder);
        for (int i = 0; i < 100; ++i) {
            const QString name = QString(names[(i + f) % names.size()])
                                     .replace(u"%1"_s, QString::number(i))
                                     .replace(u"%2"_s, QChar(u'a' + i / 8));
            rows.push_back(fileRow(objects, folder, name));
        }
    }
    context.appendNewNodes(rows);

    struct Record {
        QString name;
        QString sortName;
        qint64 id;
    };
    std::vector<Record> records;
    for (const auto& file : valueOf(context.fetch<FileMO>(FetchRequest(Entity::File))))
        records.push_back({file->name(), file->smartName(), file->objectId()});
    ASSERT_GE(records.size(), sortedpositions::kParallelMinimum);
    struct Case {
        Predicate predicate;
        std::function<bool(const Record&)> expected;
    };
    const std::vector<Case> cases{
        {Predicate(), [](const Record&) { return true; }},
        {Predicate::equal(u"name"_s, u"Été 3"_s), [](const Record& r) { return r.name == u"Été 3"_s; }},
        {Predicate::notEqual(u"name"_s, u"plain c"_s), [](const Record& r) { return r.name != u"plain c"_s; }},
        {Predicate::equal(u"name"_s, u"✓7"_s) || Predicate::equal(u"name"_s, u"IMG_7.JPG"_s),
         [](const Record& r) { return r.name == u"✓7"_s || r.name == u"IMG_7.JPG"_s; }},
        {Predicate::equal(u"name"_s, u"a/b 12"_s), [](const Record& r) { return r.name == u"a/b 12"_s; }},
        {Predicate::notEqual(u"smartName"_s, QVStringUtilities::expandNumberBlocks(u"x5y5"_s)),
         [](const Record& r) { return r.name != u"x5y5"_s; }},
    };
    // Ignoring case by the sort name or the name, then by the name as it is, from the last.
    for (const bool bySortName : {true, false}) {
        const QList<SortDescriptor> order{SortDescriptor::by(bySortName ? u"smartName"_s : u"name"_s, true, true),
                                          SortDescriptor::by(u"name"_s, false)};
        for (const Case& test : cases) {
            std::vector<Record> kept;
            for (const Record& record : records) {
                if (test.expected(record))
                    kept.push_back(record);
            }
            std::sort(kept.begin(), kept.end(), [&](const Record& a, const Record& b) {
                const int first = bySortName ? compareIgnoringCase(a.sortName, b.sortName)
                                             : compareIgnoringCase(a.name, b.name);
                if (first != 0)
                    return first < 0;
                const int byName = compareCodePoints(a.name, b.name);
                return byName != 0 ? byName > 0 : a.id < b.id;
            });
            std::vector<qint64> ids;
            for (const Record& record : kept)
                ids.push_back(record.id);
            auto reader = store.newContext();
            EXPECT_EQ(valueOf(reader->fetchIds(FetchRequest(Entity::File, test.predicate, order))), ids)
                << test.predicate.description().toStdString() << (bySortName ? ", by sort name" : ", by name");
            EXPECT_EQ(valueOf(reader->count(FetchRequest(Entity::File, test.predicate))), qint64(ids.size()))
                << test.predicate.description().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, StoreContextTest, ::testing::Values(false, true), storeName);

} // namespace
} // namespace corvantis
