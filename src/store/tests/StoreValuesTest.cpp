// The values the store context keeps: their kinds and defaults, keys, large and shared columns,
// change scripts, and the texts and hashes read out of them.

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
        expectOk(context.fetchTexts(
            FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/keys/"_s), std::move(sort)),
            {u"random"_s}, [&](const QStringList& values) { texts << values[0]; }));
        return texts;
    };
    QStringList expected = keys + keys + keys.first(3);
    EXPECT_EQ(read(), expected);
    QStringList sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(read({SortDescriptor::by(u"random"_s)}), sorted);

    // A key of one form rewritten in the other, and one removed.
    auto files = valueOf(
        context.fetch<FileMO>(FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/keys/"_s))));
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
    EXPECT_EQ(valueOf(context.count(FetchRequest(Entity::File, Predicate::equal(u"root"_s, true)))),
              kFiles / 3);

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

    const auto read = valueOf(
        context.fetch<FileMO>(FetchRequest(Entity::File, Predicate::beginsWith(u"fullPath"_s, u"/scripts/"_s),
                                           {SortDescriptor::by(u"fullPath"_s)})));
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
        {u"IMG"_s, u"final"_s, R"([[{"name":"IMG_2"}],[{"name":"x"}]])",
         R"([[{"name":"x"}],[{"name":"final"}]])"},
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
        QString name; // the name and new name the scripts were packed for
        QString finalName;
        QString renamed;  // the name another context gave meanwhile; none when empty
        QString newNamed; // the new name it gave meanwhile; none when empty
        QByteArray source;
        QByteArray result;
    };
    const std::vector<Case> cases = {
        {u"IMG_0001.JPG"_s,
         u"Image_1.JPG"_s,
         {},
         {},
         R"([[{"name":"IMG_0001.JPG"},{"exclusionRange":[8,4]}]])",
         R"([[{"name":"Image_1.JPG"},{"exclusionRange":[7,4]}]])"},
        {u"caf\u00e9.txt"_s,
         u"\u65e5\u672c.txt"_s,
         {},
         {},
         "[[{\"name\":\"caf\xc3\xa9.txt\"},{\"range\":[0,4]}]]",
         "[[{\"name\":\"\xe6\x97\xa5\xe6\x9c\xac.txt\"}]]"},
        // The new name is the name: the store keeps it once.
        {u"same.txt"_s,
         u"same.txt"_s,
         {},
         {},
         R"([[{"name":"same.txt"},{"deletionRange":[0,1]}]])",
         R"([[{"name":"same.txt"},{"position":0}]])"},
        // Renamed meanwhile: the script no longer starts with the row's name, or only now does.
        {u"old.txt"_s,
         u"new.txt"_s,
         u"o.txt"_s,
         {},
         R"([[{"name":"old.txt"}]])",
         R"([[{"name":"new.txt"}]])"},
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
    expectOk(context.fetchTexts(FetchRequest(Entity::File, {}, {SortDescriptor::by(u"fullPath"_s)}),
                                {u"fullPath"_s, u"finalName"_s}, [&](const QStringList& values) {
                                    if (listed++ == 0) {
                                        // The callback may change and save the store.
                                        EXPECT_EQ(valueOf(context.deleteAll(FetchRequest(
                                                      Entity::File, Predicate::equal(u"fullPath"_s, last)))),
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
            EXPECT_EQ(valueOf(context.deleteAll(FetchRequest(
                          Entity::File, Predicate::equal(u"fullPath"_s, pathOf.value(deleted))))),
                      1);
            expectOk(context.save());
        }
        handed.push_back(id);
        EXPECT_EQ(values.at(0), pathOf.value(id));
    }));
    EXPECT_EQ(handed, expected);
}

} // namespace
} // namespace corvantis
