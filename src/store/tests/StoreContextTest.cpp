#include "core/QVStringUtilities.h"
#include "store/EngineControl.h"
#include "store/ProcessingError.h"
#include "store/RecordBatches.h"
#include "store/SavedRecords.h"
#include "store/SortedPositions.h"
#include "store/SourceItem.h"
#include "store/tests/StoreContextTestSupport.h"

#include <array>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using namespace storecontexttest;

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
    EXPECT_EQ(valueOf(worker->count(FetchRequest(
                  Entity::Node, Predicate::equalIgnoringCase(u"fullPath"_s, u"/READ/folder/Child"_s)))),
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
    EXPECT_EQ(
        nodePaths(context, Entity::File, Predicate::equalIgnoringCase(u"fullPath"_s, u"/A/RENAMED.TXT"_s)),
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
            const FetchRequest request(
                Entity::File, {},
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
    const auto files = valueOf(
        context.fetch<FileMO>(FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/g/"_s))));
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
    auto holder = valueOf(
        context.fetch<SourceItem>(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, u"/new"_s))));
    ASSERT_EQ(holder.size(), 1u);
    holder[0]->setReadInRoot(true);
    auto taker = valueOf(
        context.fetch<SourceItem>(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, u"/old"_s))));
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
        EXPECT_EQ(
            valueOf(context.count(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, pathOf(i))))),
            1);
    }

    // Deleted records, and one changed but not saved, which the context's query takes from its own values.
    auto first = valueOf(
        context.fetch<SourceItem>(FetchRequest(Entity::SourceItem, Predicate::equal(u"path"_s, pathOf(3)))));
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
        {u"\u00E9a"_s, u"\u00C9B"_s, -1},           // a shared accented letter, then a case difference
        {u"x\U0001F600b"_s, u"x\U0001F601a"_s, -1}, // texts that part inside a surrogate pair
        {u"Zeta"_s, u"alpha"_s, 1},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(compareIgnoringCase(row.a, row.b), row.order)
            << qPrintable(row.a) << " " << qPrintable(row.b);
        EXPECT_EQ(compareIgnoringCase(row.b, row.a), -row.order)
            << qPrintable(row.b) << " " << qPrintable(row.a);
    }
}

std::string storeName(const ::testing::TestParamInfo<bool>& store)
{
    return store.param ? "InMemory" : "File";
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, StoreContextTest, ::testing::Values(false, true), storeName);

} // namespace
} // namespace corvantis
