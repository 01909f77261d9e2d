// The store context's records made many at once, as a reader makes them: their paths, identities and
// orders.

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
    EXPECT_EQ(texts(u"name"_s).first(5),
              (QStringList{u"Trip"_s, u"IMG 2.JPG"_s, u"a/b"_s, u"Été ✓.txt"_s, u"c2"_s}));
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
        EXPECT_EQ(
            valueOf(context.count(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, row.fullPath)))),
            1)
            << row.fullPath.toStdString();
    }
    for (const auto& [folder, files] :
         {std::pair(a.id, 300 + 100), std::pair(b.id, 100), std::pair(late.id, 100)})
        EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::Node, Predicate::equal(u"parent"_s, folder)))),
                  files);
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
        {Predicate::notEqual(u"name"_s, u"plain c"_s),
         [](const Record& r) { return r.name != u"plain c"_s; }},
        {Predicate::equal(u"name"_s, u"✓7"_s) || Predicate::equal(u"name"_s, u"IMG_7.JPG"_s),
         [](const Record& r) { return r.name == u"✓7"_s || r.name == u"IMG_7.JPG"_s; }},
        {Predicate::equal(u"name"_s, u"a/b 12"_s), [](const Record& r) { return r.name == u"a/b 12"_s; }},
        {Predicate::notEqual(u"smartName"_s, QVStringUtilities::expandNumberBlocks(u"x5y5"_s)),
         [](const Record& r) { return r.name != u"x5y5"_s; }},
    };
    // Ignoring case by the sort name or the name, then by the name as it is, from the last.
    for (const bool bySortName : {true, false}) {
        const QList<SortDescriptor> order{
            SortDescriptor::by(bySortName ? u"smartName"_s : u"name"_s, true, true),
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
                << test.predicate.description().toStdString()
                << (bySortName ? ", by sort name" : ", by name");
            EXPECT_EQ(valueOf(reader->count(FetchRequest(Entity::File, test.predicate))), qint64(ids.size()))
                << test.predicate.description().toStdString();
        }
    }
}

} // namespace
} // namespace corvantis
