#include "engine/ItemRenamer.h"

#include "engine/tests/RenameTestSupport.h"
#include "support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using test::FakeDisk;
using test::FakeDiskScope;
using test::treeContents;
using Item = ItemRenamer::Item;
using Contents = QMap<QString, QByteArray>;

void makeFiles(test::TempTree& tree, const Contents& files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        tree.fileWithContents(it.key(), it.value());
}

bool anyNameStartsWith(const Contents& contents, const QString& prefix)
{
    for (auto it = contents.cbegin(); it != contents.cend(); ++it) {
        if (it.key().section(u'/', -1).startsWith(prefix))
            return true;
    }
    return false;
}

struct DiskKind {
    const char* label;
    bool refuseFlags;
    bool refuseLinks;
};
constexpr DiskKind kDiskKinds[] = {
    {"rename flags available", false, false},
    {"rename flags refused", true, false},
    {"rename flags and hard links refused", true, true},
};

} // namespace

// Every method and every fallback, on every kind of file system: a name held by another file is
// never taken, and renames to free names work.
TEST(ItemRenamerTest, NoMethodOrFallbackEverReplacesAnExistingFile)
{
    for (const DiskKind& disk : kDiskKinds) {
        for (const int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(disk.label) + ", mode " + std::to_string(mode));
            test::TempTree tree;
            makeFiles(tree, {{u"a.txt"_s, "A"},
                             {u"b.txt"_s, "B"},
                             {u"report.txt"_s, "r"},
                             {u"Report.txt"_s, "R"},
                             {u"dir/inner"_s, "I"}});
            const Contents before = treeContents(tree.root());

            FakeDiskScope scope(disk.refuseFlags, disk.refuseLinks);
            ItemRenamer renamer(mode);
            const struct {
                const char16_t* from;
                const char16_t* to;
            } refused[] = {
                {u"a.txt", u"b.txt"},
                {u"report.txt", u"Report.txt"}, // only the case differs, but it is another file here
                {u"dir", u"b.txt"},
                {u"b.txt", u"dir"},
            };
            for (const auto& r : refused) {
                const QString from = QString::fromUtf16(r.from);
                EXPECT_FALSE(
                    renamer.renameCurrentName(from, tree.path(from), QString::fromUtf16(r.to), false))
                    << QString::fromUtf16(r.to).toStdString();
                EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::alreadyExistsReasonText());
            }
            EXPECT_EQ(treeContents(tree.root()), before);

            EXPECT_TRUE(renamer.renameCurrentName(u"a.txt"_s, tree.path(u"a.txt"_s), u"c.txt"_s, false));
            EXPECT_TRUE(renamer.renameCurrentName(u"c.txt"_s, tree.path(u"c.txt"_s), u"C.txt"_s, false));
            EXPECT_TRUE(renamer.renameCurrentName(u"dir"_s, tree.path(u"dir"_s), u"folder"_s, false));
            Contents expected = before;
            expected.remove(u"a.txt"_s);
            expected.remove(u"dir"_s);
            expected.remove(u"dir/inner"_s);
            expected.insert(u"C.txt"_s, "A");
            expected.insert(u"folder"_s, "<dir>");
            expected.insert(u"folder/inner"_s, "I");
            EXPECT_EQ(treeContents(tree.root()), expected);
            EXPECT_EQ(renamer.actuallyRenamedCounter(), 3u);

            // Where the flags work nothing else is ever called; elsewhere the fallbacks did the work.
            if (!disk.refuseFlags)
                EXPECT_EQ(FakeDisk::linkCalls + FakeDisk::plainRenameCalls, 0);
            else if (disk.refuseLinks)
                EXPECT_GT(FakeDisk::plainRenameCalls, 0);
            else
                EXPECT_GT(FakeDisk::linkCalls + FakeDisk::plainRenameCalls, 0);
        }
    }
}

TEST(ItemRenamerTest, EachMethodOnItsOwnRefusesATakenNameAndRenamesToAFreeOne)
{
    using Call = bool (*)(ItemRenamer&, const QString& folder);
    // The catalog methods run where the rename flags are refused, so that their own calls are used.
    const struct {
        const char* method;
        bool refuseFlags;
        Call taken;
        Call free;
    } methods[] = {
        {"file-manager move", false,
         [](ItemRenamer& r, const QString& f) { return r.renameUsingLionMode(u"b"_s, f + u"/a"_s, u"a"_s); },
         [](ItemRenamer& r, const QString& f) { return r.renameUsingLionMode(u"c"_s, f + u"/a"_s, u"a"_s); }},
        {"catalog rename", true,
         [](ItemRenamer& r, const QString& f) { return r.renameUsingFileManagerMode(f + u"/a"_s, u"b"_s); },
         [](ItemRenamer& r, const QString& f) { return r.renameUsingFileManagerMode(f + u"/a"_s, u"c"_s); }},
        {"catalog move", true,
         [](ItemRenamer& r, const QString& f) {
             return r.renameUsingLeopardMode(u"b"_s, f + u"/a"_s, u"a"_s);
         },
         [](ItemRenamer& r, const QString& f) {
             return r.renameUsingLeopardMode(u"c"_s, f + u"/a"_s, u"a"_s);
         }},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(m.method);
        test::TempTree tree;
        makeFiles(tree, {{u"a"_s, "A"}, {u"b"_s, "B"}});
        FakeDiskScope scope(m.refuseFlags);
        ItemRenamer renamer;
        EXPECT_FALSE(m.taken(renamer, tree.root()));
        EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::alreadyExistsReasonText());
        EXPECT_TRUE(m.free(renamer, tree.root()));
        EXPECT_EQ(treeContents(tree.root()), (Contents{{u"c"_s, "A"}, {u"b"_s, "B"}}));
    }
}

TEST(ItemRenamerTest, RefusesBadNamesAndSymbolicLinksBeforeAnyCall)
{
    test::TempTree tree;
    tree.fileWithContents(u"file.txt"_s, "F");
    ASSERT_EQ(::symlink("file.txt", QFile::encodeName(tree.path(u"link"_s)).constData()), 0);
    const Contents before = treeContents(tree.root());

    FakeDiskScope scope;
    ItemRenamer renamer;
    const struct {
        QString current;
        QString newName;
        const char* reasonContains;
    } cases[] = {
        {u"file.txt"_s, u""_s, "empty"},
        {u"file.txt"_s, u"."_s, "reserved"},
        {u"file.txt"_s, u".."_s, "reserved"},
        {u"file.txt"_s, u"a"_s + QChar(u'\0') + u"b"_s, "null character"},
        {u"file.txt"_s, QString(256, u'x'), "255 bytes"},
        {u"file.txt"_s, QString(128, u'é'), "255 bytes"}, // 128 characters, 256 bytes
        {u"file.txt"_s, u".hidden"_s, "invisible in the file manager"},
        {u"file.txt"_s, u"a"_s + QChar(0xD83D) + u"bc"_s, "broken character"}, // half an emoji
        {u"file.txt"_s, QChar(0xDE00) + u"abc"_s, "broken character"},
        {u"link"_s, u"renamed link"_s, "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newName.toStdString());
        EXPECT_FALSE(renamer.renameCurrentName(c.current, tree.path(c.current), c.newName, true));
        EXPECT_TRUE(renamer.failureReasonString().contains(QString::fromUtf8(c.reasonContains)))
            << renamer.failureReasonString().toStdString();
    }
    EXPECT_EQ(FakeDiskScope::changeCalls(), 0);
    EXPECT_EQ(treeContents(tree.root()), before);
    EXPECT_EQ(renamer.actuallyRenamedCounter(), 0u);
    EXPECT_TRUE(renamer.pendingSourceItemChanges().isEmpty());
}

TEST(ItemRenamerTest, SlashIsStoredAsColonAndSourceItemsFollow)
{
    test::TempTree tree;
    makeFiles(tree, {{u"q.txt"_s, "Q"}, {u"plain"_s, "P"}});
    ItemRenamer renamer;
    EXPECT_TRUE(renamer.renameCurrentName(u"q.txt"_s, tree.path(u"q.txt"_s), u"Q1/Q2 report.v2"_s, true));
    EXPECT_TRUE(renamer.renameCurrentName(u"plain"_s, tree.path(u"plain"_s), u"plain.later.dot"_s, false));
    EXPECT_EQ(treeContents(tree.root()),
              (Contents{{u"Q1:Q2 report.v2"_s, "Q"}, {u"plain.later.dot"_s, "P"}}));

    const auto changes = renamer.takeSourceItemChanges();
    EXPECT_EQ(changes.changeFrom, QStringList{tree.path(u"q.txt"_s)});
    EXPECT_EQ(changes.changeTo, QStringList{tree.path(u"Q1:Q2 report.v2"_s)});
    EXPECT_TRUE(changes.removed.isEmpty() && changes.added.isEmpty());
    EXPECT_TRUE(renamer.pendingSourceItemChanges().isEmpty());
}

TEST(ItemRenamerTest, CaseOnlyChangeGoesThroughAPlaceholderAndLeavesNoneBehind)
{
    for (const bool refuseFlags : {false, true}) {
        SCOPED_TRACE(refuseFlags ? "flags refused" : "flags available");
        test::TempTree tree;
        tree.fileWithContents(u"report.txt"_s, "r");
        FakeDiskScope scope(refuseFlags);
        ItemRenamer renamer;
        EXPECT_TRUE(
            renamer.renameCurrentName(u"report.txt"_s, tree.path(u"report.txt"_s), u"REPORT.txt"_s, false));
        EXPECT_EQ(treeContents(tree.root()), (Contents{{u"REPORT.txt"_s, "r"}}));
        EXPECT_TRUE(std::any_of(FakeDisk::namesSeen.cbegin(), FakeDisk::namesSeen.cend(),
                                [](const QByteArray& name) { return name.startsWith("this dummy file"); }));

        // The second step fails: the item gets its name back.
        FakeDisk::failMove = [](const QByteArray&, const QByteArray& to) {
            return to == "Report.txt" ? EACCES : 0;
        };
        EXPECT_FALSE(
            renamer.renameCurrentName(u"REPORT.txt"_s, tree.path(u"REPORT.txt"_s), u"Report.txt"_s, false));
        EXPECT_EQ(treeContents(tree.root()), (Contents{{u"REPORT.txt"_s, "r"}}));
        EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::accessReasonText());
    }
}

TEST(ItemRenamerTest, SwapExchangesNamesAndGivesEachItsExactFinalName)
{
    for (const DiskKind& disk : kDiskKinds) {
        SCOPED_TRACE(disk.label);
        test::TempTree tree;
        makeFiles(tree, {{u"a.txt"_s, "A"}, {u"b.txt"_s, "B"}, {u"x"_s, "X"}, {u"y"_s, "Y"}});
        FakeDiskScope scope(disk.refuseFlags, disk.refuseLinks);
        ItemRenamer renamer;

        EXPECT_TRUE(renamer.swapItems(tree.root(), Item{u"x"_s, u"y"_s, true}, Item{u"y"_s, u"x"_s, false}));
        // Each keeps its own final spelling, which differs from its partner's old name in case.
        EXPECT_TRUE(renamer.swapItems(tree.root(), Item{u"a.txt"_s, u"B.TXT"_s, false},
                                      Item{u"b.txt"_s, u"A.txt"_s, true}));
        EXPECT_TRUE(renamer.caseFixFailures().isEmpty());
        EXPECT_EQ(treeContents(tree.root()),
                  (Contents{{u"B.TXT"_s, "A"}, {u"A.txt"_s, "B"}, {u"y"_s, "X"}, {u"x"_s, "Y"}}));
        EXPECT_EQ(renamer.actuallyRenamedCounter(), 4u);

        const auto changes = renamer.takeSourceItemChanges();
        EXPECT_TRUE(changes.changeFrom.isEmpty());
        EXPECT_EQ(changes.removed, (QStringList{tree.path(u"x"_s), tree.path(u"b.txt"_s)}));
        EXPECT_EQ(changes.added, (QStringList{tree.path(u"y"_s), tree.path(u"A.txt"_s)}));
    }
}

TEST(ItemRenamerTest, FailedSwapIsUndoneOrSaysWhereTheFilesAre)
{
    test::TempTree tree;
    makeFiles(tree, {{u"a"_s, "A"}, {u"b"_s, "B"}});
    const Contents before = treeContents(tree.root());
    FakeDiskScope scope(/*refuseFlags=*/true);
    ItemRenamer renamer;

    // The second item cannot move: the first is moved back from its temporary name.
    FakeDisk::failMove = [](const QByteArray& from, const QByteArray&) { return from == "b" ? EACCES : 0; };
    EXPECT_FALSE(renamer.swapItems(tree.root(), Item{u"a"_s, u"b"_s, true}, Item{u"b"_s, u"a"_s, true}));
    EXPECT_EQ(renamer.lastGroupFailure(), ItemRenamer::GroupFailure::RolledBack);
    EXPECT_EQ(treeContents(tree.root()), before);

    // The temporary name cannot take its final name: both moves are undone.
    FakeDisk::failMove = [](const QByteArray& from, const QByteArray& to) {
        return from.startsWith("temporary file name") && to == "b" ? EACCES : 0;
    };
    EXPECT_FALSE(renamer.swapItems(tree.root(), Item{u"a"_s, u"b"_s, true}, Item{u"b"_s, u"a"_s, true}));
    EXPECT_EQ(renamer.lastGroupFailure(), ItemRenamer::GroupFailure::RolledBack);
    EXPECT_EQ(treeContents(tree.root()), before);

    // Nothing may take the name "a" again: the first file stays under its temporary name, and the
    // reason says so.
    FakeDisk::failMove = [](const QByteArray& from, const QByteArray& to) {
        return from == "b" || to == "a" ? EACCES : 0;
    };
    EXPECT_FALSE(renamer.swapItems(tree.root(), Item{u"a"_s, u"b"_s, true}, Item{u"b"_s, u"a"_s, true}));
    EXPECT_EQ(renamer.lastGroupFailure(), ItemRenamer::GroupFailure::LeftChanged);
    EXPECT_TRUE(renamer.failureReasonString().contains(u"'a' could not be given back its name"_s))
        << renamer.failureReasonString().toStdString();
    const Contents after = treeContents(tree.root());
    EXPECT_EQ(after.size(), 2);
    EXPECT_EQ(after.value(u"b"_s), "B");
    EXPECT_TRUE(anyNameStartsWith(after, u"temporary file name for swapped file"_s));

    EXPECT_EQ(renamer.actuallyRenamedCounter(), 0u);
    EXPECT_TRUE(renamer.pendingSourceItemChanges().isEmpty());
}

TEST(ItemRenamerTest, RingMovesOnlyItsMembersAndIsUndoneOnFailure)
{
    for (const DiskKind& disk : kDiskKinds) {
        SCOPED_TRACE(disk.label);
        test::TempTree tree;
        makeFiles(tree, {{u"a"_s, "A"}, {u"b"_s, "B"}, {u"c"_s, "C"}, {u"sibling"_s, "S"}});
        const Contents before = treeContents(tree.root());
        const QList<Item> ring{{u"a"_s, u"b"_s, true}, {u"b"_s, u"c"_s, false}, {u"c"_s, u"a"_s, false}};
        FakeDiskScope scope(disk.refuseFlags, disk.refuseLinks);
        ItemRenamer renamer;

        // A member cannot take its final name: everything goes back, no temporary name is left.
        FakeDisk::failMove = [](const QByteArray& from, const QByteArray&) {
            return from == "b" ? EACCES : 0;
        };
        EXPECT_FALSE(renamer.renameRing(tree.root(), ring));
        EXPECT_EQ(renamer.lastGroupFailure(), ItemRenamer::GroupFailure::RolledBack);
        EXPECT_EQ(renamer.failedItemName(), u"b"_s);
        EXPECT_EQ(treeContents(tree.root()), before);

        FakeDisk::failMove = nullptr;
        FakeDisk::namesSeen.clear();
        EXPECT_TRUE(renamer.renameRing(tree.root(), ring));
        EXPECT_EQ(treeContents(tree.root()),
                  (Contents{{u"b"_s, "A"}, {u"c"_s, "B"}, {u"a"_s, "C"}, {u"sibling"_s, "S"}}));
        EXPECT_FALSE(FakeDisk::namesSeen.contains("sibling"));
        EXPECT_EQ(renamer.actuallyRenamedCounter(), 3u);
        const auto changes = renamer.takeSourceItemChanges();
        EXPECT_EQ(changes.removed, QStringList{tree.path(u"a"_s)});
        EXPECT_EQ(changes.added, QStringList{tree.path(u"b"_s)});
    }
}

TEST(ItemRenamerTest, RingWithAnUnacceptableFinalNameMovesNothing)
{
    test::TempTree tree;
    makeFiles(tree, {{u"a"_s, "A"}, {u"b"_s, "B"}});
    FakeDiskScope scope;
    ItemRenamer renamer;
    EXPECT_FALSE(renamer.renameRing(tree.root(), {{u"a"_s, u".b"_s, false}, {u"b"_s, u"a"_s, false}}));
    EXPECT_EQ(renamer.lastGroupFailure(), ItemRenamer::GroupFailure::BeforeAnyChange);
    EXPECT_FALSE(
        renamer.renameRing(tree.root(), {{u"a"_s, u"b"_s + QChar(0xD83D), false}, {u"b"_s, u"a"_s, false}}));
    EXPECT_TRUE(renamer.failureReasonString().contains(u"broken character"_s));
    EXPECT_EQ(FakeDiskScope::changeCalls(), 0);
}

TEST(ItemRenamerTest, UnknownRenameModeTriesTheMethodsOfModeZero)
{
    EXPECT_EQ(ItemRenamer::methodOrder(7), ItemRenamer::methodOrder(0));
    EXPECT_EQ(ItemRenamer(-1).renameMode(), 0);
    EXPECT_EQ(ItemRenamer::methodOrder(2).front(), ItemRenamer::Method::CatalogMove);
}

} // namespace corvantis
