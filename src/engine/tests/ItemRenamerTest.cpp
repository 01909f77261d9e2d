#include "engine/ItemRenamer.h"

#include "core/VolumeNameRules.h"
#include "engine/RenameRefusals.h"
#include "engine/tests/RenameTestSupport.h"
#include "platform/Folders.h"
#include "support/FuseFatVolume.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using test::FakeDisk;
using test::FakeDiskScope;
using test::treeContents;
using Item = ItemRenamer::Item;
using RenamerContents = QMap<QString, QByteArray>;

void makeFiles(test::TempTree& tree, const RenamerContents& files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        tree.fileWithContents(it.key(), it.value());
}

bool anyNameStartsWith(const RenamerContents& contents, const QString& prefix)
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
            const RenamerContents before = treeContents(tree.root());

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
            RenamerContents expected = before;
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
        EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"c"_s, "A"}, {u"b"_s, "B"}}));
    }
}

TEST(ItemRenamerTest, RefusesBadNamesAndSymbolicLinksBeforeAnyCall)
{
    test::TempTree tree;
    tree.fileWithContents(u"file.txt"_s, "F");
    ASSERT_EQ(::symlink("file.txt", QFile::encodeName(tree.path(u"link"_s)).constData()), 0);
    const RenamerContents before = treeContents(tree.root());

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
              (RenamerContents{{u"Q1:Q2 report.v2"_s, "Q"}, {u"plain.later.dot"_s, "P"}}));

    const auto changes = renamer.takeSourceItemChanges();
    EXPECT_EQ(changes.changeFrom, QStringList{tree.path(u"q.txt"_s)});
    EXPECT_EQ(changes.changeTo, QStringList{tree.path(u"Q1:Q2 report.v2"_s)});
    EXPECT_TRUE(changes.removed.isEmpty() && changes.added.isEmpty());
    EXPECT_TRUE(renamer.pendingSourceItemChanges().isEmpty());
}

// A leading U+FEFF is part of a name, not a byte order mark: the source items follow the file under
// its whole new name. A reason that names a new name names it as the disk would hold it.
TEST(ItemRenamerTest, NamesAreToldWholeAndAsTheDiskHoldsThem)
{
    test::TempTree tree;
    makeFiles(tree, {{u"\ufeffa.txt"_s, "A"}});
    ItemRenamer renamer;
    EXPECT_TRUE(renamer.renameCurrentName(u"\ufeffa.txt"_s, tree.path(u"\ufeffa.txt"_s), u"\ufeffb.txt"_s, true));
    const auto changes = renamer.takeSourceItemChanges();
    EXPECT_EQ(changes.changeFrom, QStringList{tree.path(u"\ufeffa.txt"_s)});
    EXPECT_EQ(changes.changeTo, QStringList{tree.path(u"\ufeffb.txt"_s)});

    std::vector<RenameRefusals::Item> items(2);
    items[0].reason = u"refused"_s;
    items[1].holder = 0;
    items[1].holderName = u"12/16 a.txt"_s;
    RenameRefusals::resolve(items);
    EXPECT_TRUE(items[1].reason.contains(u"\u201c12:16 a.txt\u201d"_s)) << items[1].reason.toStdString();
}

// What the item itself rules out, whatever its new name: another user's item in a sticky folder that
// this user neither owns nor may override, and any folder on a volume that renames no folders.
TEST(ItemRenamerTest, TheRefusalCheckKnowsStickyFoldersAndVolumesThatRenameNoFolders)
{
    constexpr uid_t kUser = 1000;
    const VolumeNameRules fusefat{u"fuse.fusefat"_s, VolumeNameRules::CharacterSet::Ascii};
    const VolumeNameRules vfat{u"vfat"_s};
    const QString noAccess = ItemRenamer::accessReasonText();
    const QString noFolders = ItemRenamer::folderRenameRefusedReasonText(u"fuse.fusefat"_s);
    const struct {
        const char* label;
        bool onlyOwnItems;
        uid_t owner;
        bool isFolder;
        const VolumeNameRules* rules;
        QString reason;
    } cases[] = {
        {"another user's file in a sticky folder", true, 0, false, nullptr, noAccess},
        {"the user's own file in a sticky folder", true, kUser, false, nullptr, {}},
        {"another user's file where the user may rename it", false, 0, false, nullptr, {}},
        {"a folder on fusefat", false, kUser, true, &fusefat, noFolders},
        {"a file on fusefat", false, kUser, false, &fusefat, {}},
        {"a folder on vfat", false, kUser, true, &vfat, {}},
        {"another user's folder on fusefat in a sticky folder", true, 0, true, &fusefat, noAccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RenameRefusals::FolderView view;
        view.rules = c.rules;
        view.onlyOwnItems = c.onlyOwnItems;
        view.user = kUser;
        view.lookUp = [](const QString& name) {
            return name == u"a"_s ? RenameRefusals::EntryKind::Other : RenameRefusals::EntryKind::Absent;
        };
        view.facts = [&c](const QString&) { return RenameRefusals::ItemFacts{c.owner, c.isFolder}; };
        EXPECT_EQ(RenameRefusals::checkItem(u"a"_s, u"b"_s, view).reason, c.reason);
        EXPECT_EQ(RenameRefusals::reasonAgainstItem(u"a"_s, view), c.reason);
    }

    // On disk: a sticky folder of another user holding another user's file. Root (CAP_FOWNER) may
    // rename it, and anyone may rename in a folder that is not sticky.
    test::TempTree tree;
    const QString folder = tree.folder(u"shared"_s);
    tree.file(u"shared/a.txt"_s);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chown(QFile::encodeName(tree.path(u"shared/a.txt"_s)).constData(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
    RenameRefusals::FolderChecker checker;
    EXPECT_EQ(checker.check(folder, u"a.txt"_s, u"b.txt"_s, false).reason, QString());
    EXPECT_EQ(checker.check(folder, u"a.txt"_s, u"b.txt"_s, true).reason, QString());
    ItemRenamer renamer;
    EXPECT_TRUE(renamer.renameCurrentName(u"a.txt"_s, tree.path(u"shared/a.txt"_s), u"b.txt"_s, false));
    EXPECT_TRUE(QFile::exists(tree.path(u"shared/b.txt"_s)));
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
        EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"REPORT.txt"_s, "r"}}));
        EXPECT_TRUE(std::any_of(FakeDisk::namesSeen.cbegin(), FakeDisk::namesSeen.cend(),
                                [](const QByteArray& name) { return name.startsWith("this dummy file"); }));

        // The second step fails: the item gets its name back.
        FakeDisk::failMove = [](const QByteArray&, const QByteArray& to) {
            return to == "Report.txt" ? EACCES : 0;
        };
        EXPECT_FALSE(
            renamer.renameCurrentName(u"REPORT.txt"_s, tree.path(u"REPORT.txt"_s), u"Report.txt"_s, false));
        EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"REPORT.txt"_s, "r"}}));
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
                  (RenamerContents{{u"B.TXT"_s, "A"}, {u"A.txt"_s, "B"}, {u"y"_s, "X"}, {u"x"_s, "Y"}}));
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
    const RenamerContents before = treeContents(tree.root());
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
    const RenamerContents after = treeContents(tree.root());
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
        const RenamerContents before = treeContents(tree.root());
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
                  (RenamerContents{{u"b"_s, "A"}, {u"c"_s, "B"}, {u"a"_s, "C"}, {u"sibling"_s, "S"}}));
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

namespace corvantis {

namespace {

FileIdentity identityOf(const QString& path)
{
    struct ::stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return FileIdentity::of(status);
}

} // namespace

// Another program, or another run on the same tree, changed an item after it was read: the path no
// longer names it, and nothing is done to whatever has the name now.
TEST(ItemRenamerTest, AnItemThatChangedSinceItWasReadIsLeftAlone)
{
    test::TempTree tree;
    makeFiles(tree, {{u"gone"_s, "G"}, {u"replaced"_s, "R"}, {u"kept"_s, "K"}, {u"s1"_s, "1"}, {u"s2"_s, "2"},
                     {u"r1"_s, "a"}, {u"r2"_s, "b"}, {u"r3"_s, "c"}});
    const FileIdentity gone = identityOf(tree.path(u"gone"_s));
    const FileIdentity replaced = identityOf(tree.path(u"replaced"_s));
    const FileIdentity s1 = identityOf(tree.path(u"s1"_s));
    const FileIdentity r1 = identityOf(tree.path(u"r1"_s));
    const FileIdentity r2 = identityOf(tree.path(u"r2"_s));
    // The other run: "gone" is renamed away, "replaced" and the pair and ring members exchange files.
    ASSERT_TRUE(QFile::rename(tree.path(u"gone"_s), tree.path(u"elsewhere"_s)));
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(tree.path(u"replaced"_s)).constData(), AT_FDCWD,
                          QFile::encodeName(tree.path(u"kept"_s)).constData(), RENAME_EXCHANGE),
              0);
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(tree.path(u"s1"_s)).constData(), AT_FDCWD,
                          QFile::encodeName(tree.path(u"s2"_s)).constData(), RENAME_EXCHANGE),
              0);
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(tree.path(u"r1"_s)).constData(), AT_FDCWD,
                          QFile::encodeName(tree.path(u"r3"_s)).constData(), RENAME_EXCHANGE),
              0);
    const RenamerContents before = treeContents(tree.root());

    ItemRenamer renamer;
    EXPECT_FALSE(renamer.renameCurrentName(u"gone"_s, tree.path(u"gone"_s), u"new"_s, false, gone));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::noLongerExistsReasonText());
    EXPECT_FALSE(renamer.renameCurrentName(u"replaced"_s, tree.path(u"replaced"_s), u"new"_s, false, replaced));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::changedSinceThePreviewReasonText());
    EXPECT_FALSE(renamer.swapItems(tree.root(), Item{u"s1"_s, u"s2"_s, false, s1}, Item{u"s2"_s, u"s1"_s, false}));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::changedSinceThePreviewReasonText());
    EXPECT_FALSE(renamer.renameRing(tree.root(), {Item{u"r1"_s, u"r2"_s, false, r1},
                                                  Item{u"r2"_s, u"r3"_s, false, r2}, Item{u"r3"_s, u"r1"_s, false}}));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::changedSinceThePreviewReasonText());
    EXPECT_EQ(treeContents(tree.root()), before);
    EXPECT_EQ(renamer.actuallyRenamedCounter(), 0u);

    // The item that is still the one read is renamed.
    EXPECT_TRUE(renamer.renameCurrentName(u"elsewhere"_s, tree.path(u"elsewhere"_s), u"back"_s, false, gone));
}

// A folder of the tree replaced by a link (to a place outside) after the reading: nothing is renamed
// through it.
TEST(ItemRenamerTest, AFolderReplacedByALinkIsNotEntered)
{
    test::TempTree tree;
    makeFiles(tree, {{u"tree/in/a"_s, "inside"}, {u"tree/in/sub/b"_s, "inside"}, {u"out/a"_s, "outside"},
                     {u"out/sub/b"_s, "outside"}});
    const FileIdentity in = identityOf(tree.path(u"tree/in"_s));
    const FileIdentity sub = identityOf(tree.path(u"tree/in/sub"_s));
    ASSERT_TRUE(QFile::rename(tree.path(u"tree/in"_s), tree.path(u"tree/in-moved"_s)));
    ASSERT_EQ(::symlink(QFile::encodeName(tree.path(u"out"_s)).constData(),
                        QFile::encodeName(tree.path(u"tree/in"_s)).constData()),
              0);
    const RenamerContents before = treeContents(tree.root());

    for (const bool identityKnown : {true, false}) {
        SCOPED_TRACE(identityKnown ? "identity known" : "identity unknown");
        ItemRenamer renamer;
        if (identityKnown)
            renamer.setFolderIdentity(tree.path(u"tree/in"_s), in);
        EXPECT_FALSE(renamer.renameCurrentName(u"a"_s, tree.path(u"tree/in/a"_s), u"x"_s, false));
        EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::folderChangedReasonText());
    }
    // A folder below the link opens without a link of its own, but is not the folder that was read.
    ItemRenamer renamer;
    renamer.setFolderIdentity(tree.path(u"tree/in/sub"_s), sub);
    EXPECT_FALSE(renamer.renameCurrentName(u"b"_s, tree.path(u"tree/in/sub/b"_s), u"x"_s, false));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::folderChangedReasonText());
    EXPECT_EQ(treeContents(tree.root()), before);
}

// A volume that rejects a name answers EINVAL, as one that does not know the rename flags does: only
// the same move without the flag tells them apart.
TEST(ItemRenamerTest, ANameTheVolumeRejectsIsSaidAndDoesNotTurnTheFlagsOff)
{
    for (const bool volumeKnowsFlags : {true, false}) {
        SCOPED_TRACE(volumeKnowsFlags ? "flags known" : "flags refused");
        test::TempTree tree;
        makeFiles(tree, {{u"a"_s, "A"}, {u"c"_s, "C"}, {u"e"_s, "E"}});
        FakeDiskScope scope(/*refuseFlags=*/!volumeKnowsFlags);
        FakeDisk::failMove = [](const QByteArray&, const QByteArray& to) { return to.contains('?') ? EINVAL : 0; };
        ItemRenamer renamer(/*renameMode=*/1);

        EXPECT_FALSE(renamer.renameCurrentName(u"a"_s, tree.path(u"a"_s), u"what?"_s, false));
        EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::nameNotAcceptedReasonText());

        FakeDisk::flagCalls = FakeDisk::linkCalls = 0;
        EXPECT_TRUE(renamer.renameCurrentName(u"c"_s, tree.path(u"c"_s), u"d"_s, false));
        FakeDisk::flagCalls = FakeDisk::linkCalls = 0;
        EXPECT_TRUE(renamer.renameCurrentName(u"e"_s, tree.path(u"e"_s), u"f"_s, false));
        // Where the flags work they are used; where they were refused once they are not tried again.
        EXPECT_EQ(FakeDisk::flagCalls, volumeKnowsFlags ? 1 : 0);
        EXPECT_EQ(FakeDisk::linkCalls, volumeKnowsFlags ? 0 : 1);
        EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"a"_s, "A"}, {u"d"_s, "C"}, {u"f"_s, "E"}}));
    }
}

// Every temporary name keeps the item's own name, and is known again as one.
TEST(ItemRenamerTest, TemporaryNamesKeepTheOriginalName)
{
    test::TempTree tree;
    makeFiles(tree, {{u"report.txt"_s, "r"}, {u"x"_s, "X"}, {u"y"_s, "Y"}, {u"r1"_s, "1"}, {u"r2"_s, "2"},
                     {u"r3"_s, "3"}});
    FakeDiskScope scope(/*refuseFlags=*/true);
    ItemRenamer renamer;
    ASSERT_TRUE(renamer.renameCurrentName(u"report.txt"_s, tree.path(u"report.txt"_s), u"REPORT.txt"_s, false));
    ASSERT_TRUE(renamer.swapItems(tree.root(), Item{u"x"_s, u"y"_s, false}, Item{u"y"_s, u"x"_s, false}));
    ASSERT_TRUE(renamer.renameRing(tree.root(), {Item{u"r1"_s, u"r2"_s, false}, Item{u"r2"_s, u"r3"_s, false},
                                                 Item{u"r3"_s, u"r1"_s, false}}));
    QStringList originals;
    for (const QByteArray& name : std::as_const(FakeDisk::namesSeen)) {
        if (const auto original = ItemRenamer::originalNameOfTemporaryName(QString::fromUtf8(name));
            original && !originals.contains(*original))
            originals.append(*original);
    }
    EXPECT_EQ(originals, (QStringList{u"report.txt"_s, u"x"_s, u"r1"_s}));

    const struct {
        QString name;
        std::optional<QString> original;
    } cases[] = {
        {u"_temp_ab12cd34_holiday.jpg"_s, u"holiday.jpg"_s},
        {u"temporary file name for swapped file-0123abcd_a/b"_s, u"a/b"_s},
        {u"this dummy file is used to temporarily stand in for the real file that will be renamed during a "
         u"Cocoa case sensitive rename-zzzzzzzz"_s,
         QString()}, // the older form, which kept no name
        {u"_temp_holiday.jpg"_s, std::nullopt},
        {u"_temp_ABCDEFGH_x"_s, std::nullopt},
        {u"holiday.jpg"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ItemRenamer::originalNameOfTemporaryName(c.name), c.original) << c.name.toStdString();

    // A name too long for the placeholder's words still keeps all of itself.
    const QString longName = QString(200, u'n');
    tree.fileWithContents(longName, "l");
    FakeDisk::namesSeen.clear();
    ASSERT_TRUE(renamer.renameCurrentName(longName, tree.path(longName), longName.toUpper(), false));
    EXPECT_TRUE(std::any_of(FakeDisk::namesSeen.cbegin(), FakeDisk::namesSeen.cend(), [&](const QByteArray& name) {
        return ItemRenamer::originalNameOfTemporaryName(QString::fromUtf8(name)) == longName;
    }));
}

} // namespace corvantis

namespace corvantis {

namespace {

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

// A file deleted and made again between the preview and the rename may get the inode number just
// freed: its birth tells it from the file that was read.
TEST(ItemRenamerTest, AFileMadeAgainUnderTheOldInodeNumberIsNotRenamed)
{
    test::TempTree tree;
    makeFiles(tree, {{u"a"_s, "old a"}, {u"b"_s, "B"}, {u"r1"_s, "1"}, {u"r2"_s, "2"}});
    const QByteArray aPath = QFile::encodeName(tree.path(u"a"_s));
    const FileIdentity read = FileIdentity::ofEntry(AT_FDCWD, aPath.constData());
    if (read.birthKind == FileIdentity::Birth::Unknown)
        GTEST_SKIP() << "the temporary folder's volume keeps neither birth times nor inode generations";
    ASSERT_TRUE(QFile::remove(tree.path(u"a"_s)));
    tree.fileWithContents(u"a"_s, "new a");
    const FileIdentity now = FileIdentity::ofEntry(AT_FDCWD, aPath.constData());
    ASSERT_NE(now.birth, read.birth);
    // As the volume would have it had it given the new file the old number (ext4 does so at once).
    FileIdentity reused = read;
    reused.device = now.device;
    reused.inode = now.inode;
    const FileIdentity b = FileIdentity::ofEntry(AT_FDCWD, QFile::encodeName(tree.path(u"b"_s)).constData());
    const RenamerContents before = treeContents(tree.root());

    ItemRenamer renamer;
    EXPECT_FALSE(renamer.renameCurrentName(u"a"_s, tree.path(u"a"_s), u"c"_s, false, reused));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::changedSinceThePreviewReasonText());
    EXPECT_FALSE(
        renamer.swapItems(tree.root(), Item{u"b"_s, u"a"_s, false, b}, Item{u"a"_s, u"b"_s, false, reused}));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::changedSinceThePreviewReasonText());
    EXPECT_FALSE(renamer.renameRing(tree.root(), {Item{u"r1"_s, u"r2"_s, false}, Item{u"r2"_s, u"a"_s, false},
                                                  Item{u"a"_s, u"r1"_s, false, reused}}));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::changedSinceThePreviewReasonText());
    EXPECT_EQ(treeContents(tree.root()), before);

    // The file as it is now is renamed.
    EXPECT_TRUE(renamer.renameCurrentName(u"a"_s, tree.path(u"a"_s), u"c"_s, false, now));
}

// Where a volume keeps no birth time, the inode generation tells a file made again from the one read.
TEST(ItemRenamerTest, WithoutABirthTimeTheInodeGenerationTells)
{
    test::TempTree tree;
    makeFiles(tree, {{u"a"_s, "old a"}});
    const QByteArray path = QFile::encodeName(tree.path(u"a"_s));
    const auto withoutBirthTime = [&] {
        struct ::statx info {};
        EXPECT_EQ(::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &info), 0);
        info.stx_mask &= ~STATX_BTIME;
        return FileIdentity::ofEntry(AT_FDCWD, path.constData(), info);
    };
    const FileIdentity read = withoutBirthTime();
    if (read.birthKind != FileIdentity::Birth::Generation)
        GTEST_SKIP() << "the temporary folder's volume keeps no inode generations";
    EXPECT_TRUE(read.matches(withoutBirthTime()));
    ASSERT_TRUE(QFile::remove(tree.path(u"a"_s)));
    tree.fileWithContents(u"a"_s, "new a");
    FileIdentity reused = withoutBirthTime();
    ASSERT_EQ(reused.birthKind, FileIdentity::Birth::Generation);
    reused.birth = read.birth;
    const FileIdentity now = withoutBirthTime();
    EXPECT_FALSE(reused.matches(now)) << "generations " << read.birth << " and " << now.birth;
    EXPECT_EQ(FileIdentity::fromText(read.toText()).birthKind, FileIdentity::Birth::Generation);
}

// The stored form of an identity keeps its birth; older texts without one still read.
TEST(ItemRenamerTest, AnIdentityKeepsItsBirthInItsText)
{
    using Birth = FileIdentity::Birth;
    const struct {
        FileIdentity identity;
        const char16_t* text;
    } cases[] = {
        {{dev_t(2049), ino_t(12), Birth::Time, 1797296190702197197}, u"2049:12:b1797296190702197197"},
        {{dev_t(2049), ino_t(12), Birth::Time, -1500000000}, u"2049:12:b-1500000000"},
        {{dev_t(7), ino_t(9), Birth::Generation, 546621435}, u"7:9:g546621435"},
        {{dev_t(7), ino_t(9)}, u"7:9"},
        {{dev_t(7), ino_t(0), Birth::Time, 5}, u""},
    };
    for (const auto& row : cases) {
        const QString text = row.identity.toText();
        EXPECT_EQ(text, QString::fromUtf16(row.text));
        const FileIdentity back = FileIdentity::fromText(text);
        if (!row.identity.isKnown()) {
            EXPECT_FALSE(back.isKnown());
            continue;
        }
        EXPECT_EQ(back, row.identity);
        EXPECT_EQ(back.birthKind, row.identity.birthKind);
        EXPECT_EQ(back.birth, row.identity.birth);
    }
    // A birth that cannot be read is left unchecked; the device and inode still count.
    const FileIdentity damaged = FileIdentity::fromText(u"7:9:x12"_s);
    EXPECT_EQ(damaged, (FileIdentity{dev_t(7), ino_t(9)}));
    EXPECT_EQ(damaged.birthKind, Birth::Unknown);
    EXPECT_FALSE(FileIdentity::fromText(u"7:z:b12"_s).isKnown());
}

// Where hard links stand in for the rename flags, an old or new name that cannot be removed ends the
// item's rename with a reason that says so and names the second name; no later method takes the
// second name for another file.
TEST(ItemRenamerTest, ANameThatCannotBeUnlinkedIsReportedAndNoLaterMethodRuns)
{
    for (const bool undoFails : {false, true}) {
        SCOPED_TRACE(undoFails ? "neither name can be removed" : "the new name is removed again");
        test::TempTree tree;
        makeFiles(tree, {{u"old.txt"_s, "O"}});
        FakeDiskScope scope(/*refuseFlags=*/true);
        FakeDisk::failUnlink = [undoFails](const QByteArray& name) {
            return name == "old.txt" || (undoFails && name == "new.txt") ? EIO : 0;
        };
        ItemRenamer renamer(/*renameMode=*/1);
        EXPECT_FALSE(renamer.renameCurrentName(u"old.txt"_s, tree.path(u"old.txt"_s), u"new.txt"_s, true));
        EXPECT_EQ(FakeDisk::plainRenameCalls, 0);
        const QString reason = renamer.failureReasonString();
        EXPECT_NE(reason, ItemRenamer::alreadyExistsReasonText());
        EXPECT_TRUE(reason.contains(u"could not be removed"_s)) << reason.toStdString();
        EXPECT_TRUE(reason.contains(u"input/output error"_s)) << reason.toStdString();
        EXPECT_TRUE(reason.contains(u"'old.txt'"_s) && reason.contains(u"'new.txt'"_s))
            << reason.toStdString();
        if (undoFails) {
            EXPECT_TRUE(reason.contains(u"two names"_s)) << reason.toStdString();
            EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"old.txt"_s, "O"}, {u"new.txt"_s, "O"}}));
        } else {
            EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"old.txt"_s, "O"}}));
        }
        EXPECT_EQ(renamer.actuallyRenamedCounter(), 0u);
        EXPECT_TRUE(renamer.pendingSourceItemChanges().isEmpty());
        FakeDisk::failUnlink = nullptr;
    }
}

// Errors that say more than "no access" give their own reason.
TEST(ItemRenamerTest, DiskErrorsGiveTheirOwnReasons)
{
    const struct {
        int error;
        const char* says;
    } cases[] = {
        {EIO, "input/output error"},  {ENOSPC, "volume is full"}, {EDQUOT, "volume is full"},
        {EXDEV, "different volumes"}, {EROFS, "read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        for (const bool refuseFlags : {false, true}) {
            test::TempTree tree;
            makeFiles(tree, {{u"a"_s, "A"}});
            FakeDiskScope scope(refuseFlags, /*refuseLinks=*/true);
            FakeDisk::failMove = [&c](const QByteArray&, const QByteArray&) { return c.error; };
            ItemRenamer renamer;
            EXPECT_FALSE(renamer.renameCurrentName(u"a"_s, tree.path(u"a"_s), u"b"_s, false));
            EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::reasonForError(c.error));
            EXPECT_TRUE(renamer.failureReasonString().contains(QString::fromUtf8(c.says)))
                << renamer.failureReasonString().toStdString();
            EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"a"_s, "A"}}));
        }
    }
    EXPECT_TRUE(ItemRenamer::reasonForError(EACCES).isEmpty());
}

// Where only a plain rename is left, the item must be found under its new name afterwards: a driver
// that answers yes without moving it is caught, and the stand-in made for the name goes again.
TEST(ItemRenamerTest, APlainRenameIsCheckedAfterwards)
{
    test::TempTree tree;
    makeFiles(tree, {{u"a"_s, "A"}});
    FakeDiskScope scope(/*refuseFlags=*/true, /*refuseLinks=*/true);
    FakeDisk::plainRenameDoesNothing = true;
    ItemRenamer renamer;
    EXPECT_FALSE(renamer.renameCurrentName(u"a"_s, tree.path(u"a"_s), u"b"_s, false));
    EXPECT_EQ(renamer.failureReasonString(), ItemRenamer::nameNotAcceptedReasonText());
    EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"a"_s, "A"}}));

    FakeDisk::plainRenameDoesNothing = false;
    EXPECT_TRUE(renamer.renameCurrentName(u"a"_s, tree.path(u"a"_s), u"b"_s, false));
    EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"b"_s, "A"}}));
}

// Where only a plain rename is left, the new name is first taken by an empty stand-in. When the rename
// fails and so does the stand-in's removal, the reason names the placeholder left behind; a removal
// that fails once is tried again and leaves nothing.
TEST(ItemRenamerTest, AStandInThatCannotBeRemovedIsNamedInTheReason)
{
    for (const int unlinkFailures : {1, 2}) {
        SCOPED_TRACE(unlinkFailures);
        test::TempTree tree;
        makeFiles(tree, {{u"a"_s, "A"}});
        FakeDiskScope scope(/*refuseFlags=*/true, /*refuseLinks=*/true);
        FakeDisk::failMove = [](const QByteArray&, const QByteArray& to) { return to == "b" ? EIO : 0; };
        int failures = unlinkFailures;
        FakeDisk::failUnlink = [&failures](const QByteArray& name) {
            return name == "b" && failures-- > 0 ? EIO : 0;
        };
        ItemRenamer renamer;
        EXPECT_FALSE(renamer.renameCurrentName(u"a"_s, tree.path(u"a"_s), u"b"_s, false));
        const QString reason = renamer.failureReasonString();
        EXPECT_TRUE(reason.startsWith(ItemRenamer::reasonForError(EIO))) << reason.toStdString();
        if (unlinkFailures == 1) {
            EXPECT_EQ(reason, ItemRenamer::reasonForError(EIO));
            EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"a"_s, "A"}}));
        } else {
            EXPECT_TRUE(reason.contains(u"empty placeholder"_s) && reason.contains(tree.path(u"b"_s)))
                << reason.toStdString();
            EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{u"a"_s, "A"}, {u"b"_s, ""}}));
        }
        FakeDisk::failUnlink = nullptr;
    }
}

// A temporary name holds 255 bytes: of a longer original it keeps the beginning, and the journal of
// cut names keeps the whole, so the report of a name left behind gives the right original, or says
// that it was cut.
TEST(ItemRenamerTest, ALongOriginalNameIsFoundAgainOrSaidToBeCut)
{
    test::TempTree tree;
    const QString longName = QString(250, u'n') + u".txt"_s; // 254 bytes
    tree.fileWithContents(longName, "L");
    FakeDiskScope scope(/*refuseFlags=*/true, /*refuseLinks=*/true);
    // The case change cannot take its new name, and cannot go back either: it stays under the
    // placeholder, as after a kill.
    FakeDisk::failMove = [&](const QByteArray& from, const QByteArray& to) {
        return from.startsWith("_temp_") && (to == longName.toUpper().toUtf8() || to == longName.toUtf8())
                   ? EACCES
                   : 0;
    };
    ItemRenamer renamer;
    EXPECT_FALSE(renamer.renameCurrentName(longName, tree.path(longName), longName.toUpper(), false));
    const QStringList left = namesIn(tree.root());
    ASSERT_EQ(left.size(), 1);
    const QString leftover = tree.path(left.front());
    EXPECT_EQ(QFile::encodeName(left.front()).size(), ItemRenamer::kMaximumNameBytes);

    const auto origin = ItemRenamer::originOfTemporaryItem(leftover);
    ASSERT_TRUE(origin);
    EXPECT_TRUE(origin->whole);
    EXPECT_EQ(origin->name, longName);

    // Without the journal the name says it was cut and gives its beginning.
    ASSERT_TRUE(
        QFile::remove(folderPath(StandardFolder::ApplicationSupport) + u"/temporary names.journal"_s));
    const auto cut = ItemRenamer::originOfTemporaryItem(leftover);
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->whole);
    EXPECT_TRUE(longName.startsWith(cut->name) && cut->name.size() >= 200) << cut->name.toStdString();

    // A name that fits is whole by itself.
    const auto whole = ItemRenamer::originOfTemporaryItem(tree.path(u"_temp_ab12cd34_holiday.jpg"_s));
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->whole);
    EXPECT_EQ(whole->name, u"holiday.jpg"_s);
    EXPECT_FALSE(ItemRenamer::originOfTemporaryItem(tree.path(u"holiday.jpg"_s)));
    ASSERT_TRUE(QFile::remove(leftover));
}

// A FIFO in the journal's place is neither read nor written: the name left behind is told as cut, and
// a rename that would note a long name goes on.
TEST(ItemRenamerTest, AFifoInPlaceOfTheJournalHangsNothing)
{
    const QString journal = folderPath(StandardFolder::ApplicationSupport) + u"/temporary names.journal"_s;
    QFile::remove(journal);
    ASSERT_TRUE(QDir().mkpath(folderPath(StandardFolder::ApplicationSupport)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    test::TempTree tree;
    const QString longName = QString(250, u'n') + u".txt"_s;
    const QString cutName = u"_temp_ab12cd34~"_s + longName.left(240);
    const auto origin = ItemRenamer::originOfTemporaryItem(tree.path(cutName));
    ASSERT_TRUE(origin);
    EXPECT_FALSE(origin->whole);

    tree.fileWithContents(longName, "L");
    ItemRenamer renamer;
    EXPECT_TRUE(renamer.renameCurrentName(longName, tree.path(longName), longName.toUpper(), false));
    EXPECT_EQ(treeContents(tree.root()), (RenamerContents{{longName.toUpper(), "L"}}));
    ASSERT_TRUE(QFile::remove(journal));
}

// A FAT volume through FUSE: case-insensitive, with an inode number for each spelling, and a driver
// that drops a file renamed to a name it refuses.
TEST(ItemRenamerTest, OnAFuseFatVolumeACaseChangeWorksAndARefusedNameLosesNothing)
{
    test::FuseFatVolume fat;
    if (!fat.isMounted())
        GTEST_SKIP() << fat.skipReason().toStdString();
    QFile file(fat.path(u"x.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("X"), 1);
    file.close();

    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ItemRenamer renamer(mode);
        const QString current = namesIn(fat.root()).value(0);
        const QString other = current == u"x.txt"_s ? u"X.txt"_s : u"x.txt"_s;
        EXPECT_TRUE(renamer.renameCurrentName(current, fat.path(current), other, false))
            << renamer.failureReasonString().toStdString();
        EXPECT_EQ(namesIn(fat.root()), QStringList{other});

        // ":" ("/" as shown) and the other characters FAT refuses.
        for (const QString& refused : {u"a/b.txt"_s, u"what?.txt"_s, u"star*.txt"_s, u"quote\".txt"_s}) {
            EXPECT_FALSE(renamer.renameCurrentName(other, fat.path(other), refused, false))
                << refused.toStdString();
            EXPECT_EQ(namesIn(fat.root()), QStringList{other});
        }
    }
    QFile kept(fat.path(namesIn(fat.root()).value(0)));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "X");
}

} // namespace corvantis
