/*
 * Tests for the stages that order and then carry out a batch of renames, checked against a real
 * temporary tree and a scratch store. Most tests follow the same order: readTree fills the store
 * from files on disk and from the folders added to the list, rename gives chosen items a final
 * name, a PrepareForRenamingStage fills in depths and which sibling must go first or must wait,
 * and a PerformRenameStage or renameOnDisk makes the changes. Then contents(), host.requests,
 * errorPaths() and SourceItemManager::pathArray() are compared with what should follow.
 * FakeDiskScope, from the support header, passes each change call through to the real system calls
 * while recording names, failing chosen moves or refusing flags and links. Because the fake disk's
 * settings are static, every scope resets them on entry and exit, so each test starts clean.
 */
#include "engine/tests/RenamingStagesTestSupport.h"

#include "store/EngineControl.h"
#include "store/ProcessingError.h"
#include "engine/PerformRenameStage.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/ResolveFileNameConflictsStage.h"
#include "core/CaseFolding.h"
#include "core/VolumeCaseSensitivity.h"
#include "engine/tests/RenameTestSupport.h"
#include "engine/tests/StagesTestSupport.h"
#include "platform/Folders.h"
#include "platform/WorkerThreads.h"
#include "support/FuseFatVolume.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// One prepared folder holds each kind of ordering: a swap, a name freed by a sibling, a change of
// case, an unchanged item and a name that differs from another only in case.
TEST_F(RenamingStagesTest, OrderMarksDepthsSwapsAndItemsThatWaitForASibling)
{
    // Only "top/mid" is added to the list, so "top" is read as the added folder's parent and
    // "top/mid/inner" as a subfolder.
    readTree({{u"top/mid/inner/x"_s, "0"},
              {u"top/mid/swap-a"_s, "1"},
              {u"top/mid/swap-b"_s, "2"},
              {u"top/mid/waits"_s, "3"},
              {u"top/mid/frees"_s, "4"},
              {u"top/mid/report.txt"_s, "5"},
              {u"top/mid/unchanged"_s, "6"},
              {u"top/mid/upper"_s, "7"}},
             {u"top/mid"_s});
    // Final names are bare names within the same folder; "frees" is taken by "waits" only after
    // "frees" itself becomes "free name".
    rename({{u"top/mid/swap-a"_s, u"swap-b"_s},
            {u"top/mid/swap-b"_s, u"swap-a"_s},
            {u"top/mid/waits"_s, u"frees"_s},
            {u"top/mid/frees"_s, u"free name"_s},
            {u"top/mid/report.txt"_s, u"Report.txt"_s},
            {u"top/mid/upper"_s, u"UNCHANGED"_s}});

    // Only the preparation runs here, so the checks read its stored fields without anything being
    // renamed.
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    // A fresh context reads what the stage saved, not objects cached by the worker that ran it.
    auto reader = store.newContext();
    // Wraps the char16_t path for nodeAt, which takes a QString path relative to the tree.
    const auto at = [&](const char16_t* relative) { return nodeAt(*reader, QString::fromUtf16(relative)); };

    // Depth counts down from the added folder's parent: top 0, top/mid 1, top/mid/inner 2.
    EXPECT_EQ(at(u"top")->depth(), 0) << "the ghost of the added folder's parent";
    EXPECT_EQ(at(u"top/mid")->depth(), 1);
    EXPECT_EQ(at(u"top/mid/inner")->depth(), 2);

    // Each member of a two-item swap wants the other's name, so neither can go alone and each must
    // be renamed before the other.
    for (const char16_t* member : {u"top/mid/swap-a", u"top/mid/swap-b"}) {
        EXPECT_TRUE(at(member)->mustBeSwapped());
        EXPECT_FALSE(at(member)->canBeRenamedIndependently());
    }
    EXPECT_EQ(at(u"top/mid/swap-a")->mustBeRenamedBefore()->name(), u"swap-b"_s);
    EXPECT_EQ(at(u"top/mid/swap-b")->mustBeRenamedBefore()->name(), u"swap-a"_s);

    // "waits" wants "frees", which leaves its name, so "waits" is held back until "frees" has
    // moved while "frees" itself can go at once.
    EXPECT_FALSE(at(u"top/mid/waits")->canBeRenamedIndependently());
    EXPECT_FALSE(at(u"top/mid/waits")->mustBeSwapped());
    EXPECT_EQ(at(u"top/mid/waits")->cannotBeRenamedBefore()->name(), u"frees"_s);
    EXPECT_TRUE(at(u"top/mid/frees")->canBeRenamedIndependently());
    EXPECT_EQ(at(u"top/mid/frees")->mustBeRenamedBefore()->name(), u"waits"_s);

    // A change of case is not blocked by the item itself; an unchanged item blocks nothing; and in a
    // case-sensitive folder "UNCHANGED" is not the name "unchanged".
    for (const char16_t* free : {u"top/mid/report.txt", u"top/mid/unchanged", u"top/mid/upper"}) {
        // The streamed path names the failing item in the test output.
        EXPECT_TRUE(at(free)->canBeRenamedIndependently()) << QString::fromUtf16(free).toStdString();
        EXPECT_FALSE(at(free)->cannotBeRenamedBefore());
    }
}

// Builds two nodes that are each other's parent, so any walk up the folders would loop for ever
// unless it stops.
TEST_F(RenamingStagesTest, TheWalkUpTheFoldersStopsOnACycle)
{
    auto context = store.newContext();
    // "first" starts with no parent; "second" hangs under it, then the next line closes the loop.
    auto first = addFile(*context, u"/x/a"_s, nullptr, true);
    auto second = addFile(*context, u"/x/a/b"_s, first.get(), true);
    first->setParent(second.get());
    // Expected depth 1 for a node in a two-node cycle shows the walk stopped after one step
    // instead of looping.
    EXPECT_EQ(PrepareForRenamingStage::getDepthFor(*second), 1);
    // Printing the tree must also end on the cycle; the test only needs the call to return.
    RenameEngineUtilities::printOneNodeHierarchyTree(*context, *first, 0);
    auto below = addFile(*context, u"/x/a/b/c"_s, second.get(), true);
    PrepareForRenamingStage prepare;
    // The nodes are saved before the stage runs, because the stage reads through its own context.
    expectOk(context->save());
    EXPECT_TRUE(run(prepare)) << "the order is prepared and the run ends";
    auto reader = store.newContext();
    // Reads each node again by object id, so the depth comes from what the stage saved.
    const auto depthOf = [&](const std::shared_ptr<Node>& node) {
        return valueOf(reader->objectsWithIds<Node>(Entity::Node, {node->objectId()})).front()->depth();
    };
    // Both cycle members get depth 1 and the child below them 2, one more than its parent.
    EXPECT_EQ(depthOf(first), 1);
    EXPECT_EQ(depthOf(second), 1);
    EXPECT_EQ(depthOf(below), 2);
}

// Folder count for each combination of the three selection switches, after a fresh preparation.
TEST_F(RenamingStagesTest, TheFoldersCountedAreThoseTheSelectionTakes)
{
    readTree({{u"top/a/x"_s, "x"}, {u"top/b/y"_s, "y"}}, {u"top"_s});
    // One row per selection: the three switches and the number of folders the engine should then
    // count.
    struct Case {
        bool files;
        bool folders;
        bool subfolders;
        quint64 counted;
    };
    // The folders are the added one, its two subfolders and the ghost of its parent.
    for (const Case& each : {Case{true, true, true, 4}, Case{true, false, true, 0},
                             Case{false, true, true, 4}, Case{true, true, false, 1}}) {
        // The switches are stored as 1 or 0 in settings, which run() hands to the stage through
        // its snapshot.
        settings.setValue(u"processFiles"_s, each.files ? 1 : 0);
        settings.setValue(u"processFolders"_s, each.folders ? 1 : 0);
        settings.setValue(u"processSubfolders"_s, each.subfolders ? 1 : 0);
        PrepareForRenamingStage prepare;
        // Each case reprepares the same stored tree, so a count depends only on that row's
        // switches.
        ASSERT_TRUE(run(prepare));
        auto reader = store.newContext();
        // Worked rows: files off but folders on still gives 4; folders off gives 0; subfolders off
        // leaves only the added folder, 1.
        EXPECT_EQ(RenameEngine::numberOfFolders(*reader), each.counted)
            << each.files << each.folders << each.subfolders;
    }
}

// The same renames as in the first test, but the volume is taken as ignoring case.
TEST_F(RenamingStagesTest, OnCaseInsensitiveVolumesANameDifferingOnlyInCaseBlocks)
{
    // Forces the case check, so "UNCHANGED" now meets the existing "unchanged" and blocks "upper".
    VolumeCaseSensitivity::setForcedAnswerForTesting(true);
    readTree({{u"d/upper"_s, "1"}, {u"d/unchanged"_s, "2"}, {u"d/report.txt"_s, "3"}}, {u"d"_s});
    rename({{u"d/upper"_s, u"UNCHANGED"_s}, {u"d/report.txt"_s, u"REPORT.TXT"_s}});
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    auto reader = store.newContext();
    // "upper" must wait for "unchanged", which keeps its name here, so it stays blocked.
    EXPECT_EQ(nodeAt(*reader, u"d/upper"_s)->cannotBeRenamedBefore()->name(), u"unchanged"_s);
    // A change of case of the item's own name never waits on itself, whatever the volume.
    EXPECT_TRUE(nodeAt(*reader, u"d/report.txt"_s)->canBeRenamedIndependently());
}

// Every kind of dependency goes through one real renaming run, with the fake disk only recording
// names.
TEST_F(RenamingStagesTest, SwapsChainsRingsCaseChangesAndNestedFoldersInOneRun)
{
    // Five folders are added, one for each kind: swap, chain, ring, case change and nested renamed
    // folders.
    readTree({{u"swap/a"_s, "swap a"},
              {u"swap/b"_s, "swap b"},
              {u"chain/one"_s, "chain 1"},
              {u"chain/two"_s, "chain 2"},
              {u"chain/three"_s, "chain 3"},
              {u"ring/a"_s, "ring a"},
              {u"ring/b"_s, "ring b"},
              {u"ring/c"_s, "ring c"},
              {u"ring/s"_s, "ring sibling"},
              {u"ring/u"_s, "ring untouched"},
              {u"case/report.txt"_s, "report"},
              {u"top/sub/f.txt"_s, "nested"}},
             {u"swap"_s, u"chain"_s, u"ring"_s, u"case"_s, u"top"_s});
    // A ring of three (a to b, b to c, c to a) can only be done by moving one member to a
    // temporary name first.
    rename({{u"swap/a"_s, u"b"_s},
            {u"swap/b"_s, u"a"_s},
            {u"chain/one"_s, u"two"_s},
            {u"chain/two"_s, u"three"_s},
            {u"chain/three"_s, u"four"_s},
            {u"ring/a"_s, u"b"_s},
            {u"ring/b"_s, u"c"_s},
            {u"ring/c"_s, u"a"_s},
            {u"ring/s"_s, u"t"_s}, // renamed earlier in the same batch than the ring
            {u"case/report.txt"_s, u"Report.txt"_s},
            {u"top"_s, u"top2"_s},
            {u"top/sub"_s, u"sub2"_s},
            {u"top/sub/f.txt"_s, u"g/h.txt"_s}});

    // The fake disk here refuses nothing; it only records the names each change call was given.
    FakeDiskScope disk;
    renameOnDisk();

    // In "chain" the names are freed from the end: three to four, then two to three, then one to
    // two.
    const Contents expected{{u"swap"_s, "<dir>"},
                            {u"swap/b"_s, "swap a"},
                            {u"swap/a"_s, "swap b"},
                            {u"chain"_s, "<dir>"},
                            {u"chain/two"_s, "chain 1"},
                            {u"chain/three"_s, "chain 2"},
                            {u"chain/four"_s, "chain 3"},
                            {u"ring"_s, "<dir>"},
                            {u"ring/b"_s, "ring a"},
                            {u"ring/c"_s, "ring b"},
                            {u"ring/a"_s, "ring c"},
                            {u"ring/t"_s, "ring sibling"},
                            {u"ring/u"_s, "ring untouched"},
                            {u"case"_s, "<dir>"},
                            {u"case/Report.txt"_s, "report"},
                            {u"top2"_s, "<dir>"},
                            {u"top2/sub2"_s, "<dir>"},
                            {u"top2/sub2/g:h.txt"_s, "nested"}};
    // "g/h.txt" is expected on disk as "g:h.txt": the slash inside a final name is not taken as a
    // folder.
    EXPECT_EQ(contents(), expected);
    // The ring moved its members only.
    for (const QByteArray& name : FakeDisk::namesSeen) {
        // "u" is never moved, and any temporary name ends in a ring member's name, so only a, b
        // and c went through placeholders.
        EXPECT_NE(name, "u");
        EXPECT_FALSE(name.startsWith("_temp_") && !name.endsWith("_a") && !name.endsWith("_b") &&
                     !name.endsWith("_c"))
            << name.constData();
    }
    // 13 equals the number of entries given to rename(), each counted once, swap and ring members
    // included.
    EXPECT_EQ(renamedCount(), 13u);
    // The ring is reported through a "cycle" request naming its folder.
    EXPECT_TRUE(host.requests.contains(u"cycle ring"_s));
    EXPECT_TRUE(errorPaths().isEmpty());
    // The list follows the renamed folder it holds.
    EXPECT_EQ(SourceItemManager::pathArray(),
              (QStringList{tree.path(u"swap"_s), tree.path(u"chain"_s), tree.path(u"ring"_s),
                           tree.path(u"case"_s), tree.path(u"top2"_s)}));
}

// Each item is itself in the list, and each takes a name another listed item gives up.
TEST_F(RenamingStagesTest, TheListFollowsItemsRenamedOntoEachOthersNames)
{
    readTree({{u"chain/one"_s, "1"},
              {u"chain/two"_s, "2"},
              {u"chain/three"_s, "3"},
              {u"swap/a"_s, "a"},
              {u"swap/b"_s, "b"}},
             {u"chain/one"_s, u"chain/two"_s, u"chain/three"_s, u"swap/a"_s, u"swap/b"_s});
    // chain: one to two, two to three, three to four; swap: a and b exchange names.
    rename({{u"chain/one"_s, u"two"_s},
            {u"chain/two"_s, u"three"_s},
            {u"chain/three"_s, u"four"_s},
            {u"swap/a"_s, u"b"_s},
            {u"swap/b"_s, u"a"_s}});
    FakeDiskScope disk;
    renameOnDisk();
    // Five renames, each item counted once though its target name was taken when the run began.
    EXPECT_EQ(renamedCount(), 5u);
    // The list order after renaming is not fixed by the test, so it is sorted before comparing.
    QStringList listed = SourceItemManager::pathArray();
    listed.sort();
    EXPECT_EQ(listed,
              (QStringList{tree.path(u"chain/four"_s), tree.path(u"chain/three"_s), tree.path(u"chain/two"_s),
                           tree.path(u"swap/a"_s), tree.path(u"swap/b"_s)}));
}

// With listOutlivesRename off the list is left holding the paths it had before the run.
TEST_F(RenamingStagesTest, ARunThatEndsWithItsRenameLeavesTheListAsItWas)
{
    readTree({{u"top/a"_s, "a"}, {u"single"_s, "s"}}, {u"top"_s, u"single"_s});
    rename({{u"top"_s, u"top2"_s}, {u"top/a"_s, u"a2"_s}, {u"single"_s, u"single2"_s}});
    // Fixture switch; the test expects renames to be made while the list keeps its old paths.
    listOutlivesRename = false;
    FakeDiskScope disk;
    renameOnDisk();
    EXPECT_EQ(renamedCount(), 3u);
    // The folder and its child are both renamed: top/a ends as top2/a2.
    EXPECT_EQ(contents(), (Contents{{u"top2"_s, "<dir>"}, {u"top2/a2"_s, "a"}, {u"single2"_s, "s"}}));
    QStringList listed = SourceItemManager::pathArray();
    listed.sort();
    // Sorted, since only the set of listed paths matters here.
    EXPECT_EQ(listed, (QStringList{tree.path(u"single"_s), tree.path(u"top"_s)}));
}

// "link" points at "real" and both are added, so the same two files are reached by two paths.
TEST_F(RenamingStagesTest, AFolderGivenDirectlyAndThroughALinkIsSwappedOnce)
{
    // Files are made directly on disk before readTree, so they exist when both folders are read.
    tree.fileWithContents(u"real/a"_s, "A");
    tree.fileWithContents(u"real/b"_s, "B");
    // A relative target, so "link" resolves to "real" beside it inside the tree.
    ASSERT_EQ(::symlink("real", QFile::encodeName(tree.path(u"link"_s)).constData()), 0);
    readTree({}, {u"link"_s, u"real"_s});
    // Renames are given through the link; if each path were swapped separately, the two swaps
    // would cancel out.
    rename({{u"link/a"_s, u"b"_s}, {u"link/b"_s, u"a"_s}});
    // "This and all later" answers the first question for the rest of the run, so no further ones
    // stop it.
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    // Renamed through the link the user gave.
    EXPECT_EQ(contents().value(u"real/a"_s), "B");
    // One swap happened: a has B's contents and b has A's.
    EXPECT_EQ(contents().value(u"real/b"_s), "A");
    // Two, not four: the pair reached through the folder's two paths is renamed once.
    EXPECT_EQ(renamedCount(), 2u);
    EXPECT_TRUE(errorPaths().isEmpty());
}

// Files of one folder given by two paths (a link to it first) take and swap each other's names, and
// the list knows each under the path it was given by.
TEST_F(RenamingStagesTest, FilesOfOneFolderGivenByTwoPathsKeepTheirPathsInTheList)
{
    // Three files in one folder; "a" is listed through the link and "b" and "c" through the real
    // path.
    tree.fileWithContents(u"real/a"_s, "A");
    tree.fileWithContents(u"real/b"_s, "B");
    tree.fileWithContents(u"real/c"_s, "C");
    ASSERT_EQ(::symlink("real", QFile::encodeName(tree.path(u"link"_s)).constData()), 0);
    // The list keeps the exact strings given here, which the final check relies on.
    readTree({}, {u"link/a"_s, u"real/b"_s, u"real/c"_s});
    // link/a and real/b swap names although they were listed under different folders.
    rename({{u"link/a"_s, u"b"_s}, {u"real/b"_s, u"a"_s}, {u"real/c"_s, u"d"_s}});
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    // Contents are read through the real folder, where the swap and c to d show.
    EXPECT_EQ(contents().value(u"real/a"_s), "B");
    EXPECT_EQ(contents().value(u"real/b"_s), "A");
    EXPECT_EQ(contents().value(u"real/d"_s), "C");
    EXPECT_EQ(renamedCount(), 3u);
    EXPECT_TRUE(errorPaths().isEmpty());
    QStringList listed = SourceItemManager::pathArray();
    listed.sort();
    // Each listed item keeps the folder path it was listed by: link/b for the one given through
    // link, real/a and real/d for the others.
    EXPECT_EQ(listed, (QStringList{tree.path(u"link/b"_s), tree.path(u"real/a"_s), tree.path(u"real/d"_s)}));
}

// Two runs prepared on the same tree before either renames, as two instances would: the later one
// renames nothing that the first one changed under it and says why for each item.
TEST_F(RenamingStagesTest, TwoRunsOnOneTreeRenameEachItemOnce)
{
    // Three sets: a ring of three, one plain rename and a swap, all prepared before anything is
    // renamed.
    readTree({{u"ring/x"_s, "x"},
              {u"ring/y"_s, "y"},
              {u"ring/z"_s, "z"},
              {u"plain/p"_s, "p"},
              {u"pair/a"_s, "a"},
              {u"pair/b"_s, "b"}},
             {u"ring"_s, u"plain"_s, u"pair"_s});
    // Kept as a map so the second store can be given the very same final names.
    const QMap<QString, QString> finalNames{{u"ring/x"_s, u"y"_s}, {u"ring/y"_s, u"z"_s},
                                            {u"ring/z"_s, u"x"_s}, {u"plain/p"_s, u"q"_s},
                                            {u"pair/a"_s, u"b"_s}, {u"pair/b"_s, u"a"_s}};
    rename(finalNames);
    PrepareForRenamingStage prepare;
    // The first store is prepared now and renamed only later, after the second store is prepared
    // too.
    ASSERT_TRUE(run(prepare));

    // The second run: its own store, read and prepared from the same tree.
    StoreFixture otherStore;
    // A separate store and worker stand for a second instance that reads the same tree
    // independently.
    auto otherWorker = otherStore.newContext();
    // Runs a stage against the second store, saving and resetting its worker after each stage like
    // run() does for the first.
    const auto runOther = [&](ProcessingStage& stage) {
        auto snapshot = std::make_shared<EngineSnapshot>();
        snapshot->globalSettings = settings;
        stage.setSnapshot(snapshot);
        stage.setManagedObjectContext(otherWorker.get());
        CurrentContextScope scope(otherWorker.get());
        const bool answer = stage.process();
        expectOk(otherWorker->save());
        otherWorker->reset();
        return answer;
    };
    {
        // Adding the folders needs the second store's main context to be current, or they would go
        // to the first store's list.
        CurrentContextScope scope(&otherStore.main());
        ASSERT_TRUE(SourceItemManager::addSourceItem(tree.path(u"ring"_s)));
        ASSERT_TRUE(SourceItemManager::addSourceItem(tree.path(u"plain"_s)));
        ASSERT_TRUE(SourceItemManager::addSourceItem(tree.path(u"pair"_s)));
    }
    ReadItemsIntoDatabaseStage otherReader;
    ASSERT_TRUE(runOther(otherReader));
    // Looks up each node by its full path in the second store and gives it the same final name,
    // marked as changed.
    for (auto it = finalNames.cbegin(); it != finalNames.cend(); ++it) {
        auto node = valueOf(otherWorker->fetch<Node>(FetchRequest(
                                Entity::Node, Predicate::equal(u"fullPath"_s, tree.path(it.key())))))
                        .front();
        node->setFinalName(it.value());
        node->setDiff(true);
    }
    // Saved before preparing, so the preparation sees the final names.
    expectOk(otherWorker->save());
    PrepareForRenamingStage otherPrepare;
    ASSERT_TRUE(runOther(otherPrepare));

    // The first run renames all six items, with one confirmation answered for all.
    PerformRenameStage first;
    first.setEngine(&engine);
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    ASSERT_TRUE(run(first));
    EXPECT_EQ(first.actuallyRenamedCounter(), 6u);
    // Snapshot of the tree after the first run, to show the second run changes nothing.
    const Contents renamed = contents();

    PerformRenameStage second; // no host: its failures are recorded
    // The second run finds every item changed under it and renames none.
    ASSERT_TRUE(runOther(second));
    EXPECT_EQ(second.actuallyRenamedCounter(), 0u);
    EXPECT_EQ(contents(), renamed);
    // ring/y now holds the former x, so the ring went round once and not twice.
    EXPECT_EQ(renamed.value(u"ring/y"_s), "x");
    EXPECT_EQ(renamed.value(u"plain/q"_s), "p");

    // Collects the message of each recorded processing error from the second store.
    QStringList reasons;
    for (const auto& error :
         valueOf(otherWorker->fetch<ProcessingError>(FetchRequest(Entity::ProcessingError))))
        reasons.append(error->message());
    // One error per set, not per item: three in all.
    ASSERT_EQ(reasons.size(), 3) << "the ring, the pair and the plain item";
    // Two sets are reported as changed since the preview and one as no longer there; the test does
    // not say which is which.
    EXPECT_EQ(reasons.count(ItemRenamer::changedSinceThePreviewReasonText()), 2);
    EXPECT_TRUE(reasons.contains(ItemRenamer::noLongerExistsReasonText()));
}

// A folder on the previewed path is replaced by a link to a folder outside the list between
// preparing and renaming.
TEST_F(RenamingStagesTest, AFolderReplacedByALinkAfterThePreviewIsNotRenamedThrough)
{
    // A file with the same relative name under "outside", so a rename through the link would hit
    // it.
    tree.fileWithContents(u"outside/sub/victim"_s, "outside");
    readTree({{u"shared/sub/victim"_s, "inside"}}, {u"shared"_s});
    rename({{u"shared/sub/victim"_s, u"renamed"_s}});
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    // The real folder is moved aside, not deleted, so its file can still be checked afterwards.
    ASSERT_TRUE(QFile::rename(tree.path(u"shared/sub"_s), tree.path(u"shared/old-sub"_s)));
    // The link takes the old folder's name and resolves to outside/sub from within "shared".
    ASSERT_EQ(::symlink("../outside/sub", QFile::encodeName(tree.path(u"shared/sub"_s)).constData()), 0);

    PerformRenameStage perform;
    ASSERT_TRUE(run(perform));
    // Neither file moves: the outside one keeps its name and the original sits unchanged under
    // old-sub.
    EXPECT_EQ(contents().value(u"outside/sub/victim"_s), "outside");
    EXPECT_EQ(contents().value(u"shared/old-sub/victim"_s), "inside");
    EXPECT_EQ(perform.actuallyRenamedCounter(), 0u);
    // The one item is recorded as an error under its previewed path.
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"shared/sub/victim"_s)});
}

// Another file already holds the target spelling, so a change of case would land on it.
TEST_F(RenamingStagesTest, ACaseChangeOntoAnotherFileIsRefusedAndNothingIsLost)
{
    // Made before reading, so on a case-sensitive volume both report.txt and REPORT.txt exist.
    tree.fileWithContents(u"clash/REPORT.txt"_s, "the other file");
    readTree({{u"clash/report.txt"_s, "mine"}}, {u"clash/report.txt"_s});
    rename({{u"clash/report.txt"_s, u"REPORT.txt"_s}});
    // Taken before the run so the check can prove the disk is left exactly as it was.
    const Contents before = contents();
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    EXPECT_EQ(contents(), before);
    // The question is asked, then the failure is reported as a problem.
    EXPECT_EQ(host.requests,
              (QStringList{u"rename report.txt"_s, u"problem Could not change a file name"_s}));
    EXPECT_EQ(renamedCount(), 0u);
    // Nothing was renamed, so the list keeps the original path.
    EXPECT_EQ(SourceItemManager::pathArray(), QStringList{tree.path(u"clash/report.txt"_s)});
}

// Three confirmations with three different answers, checking how each affects the rest of the run.
TEST_F(RenamingStagesTest, ConfirmationAnswersSteerTheRun)
{
    readTree({{u"f/1"_s, "1"}, {u"f/2"_s, "2"}, {u"f/3"_s, "3"}}, {u"f"_s});
    rename({{u"f/1"_s, u"one"_s}, {u"f/2"_s, u"two"_s}, {u"f/3"_s, u"three"_s}});

    // 1 for the first, then "skip" (any other answer), then "all": the third goes without asking.
    int asked = 0;
    // Answers are served in order from the array as the counter rises, so a fourth question would
    // read past the three answers.
    host.answer = [&asked](const QString&) {
        const ConfirmationChoice answers[] = {ConfirmationChoice::ThisOne, ConfirmationChoice(7),
                                              ConfirmationChoice::ThisAndAllLater};
        return answers[asked++];
    };
    renameOnDisk();
    // All three are asked: the third request is still made, and its "all" answer lets it through.
    EXPECT_EQ(host.requests, (QStringList{u"rename 1"_s, u"rename 2"_s, u"rename 3"_s}));
    // "2" keeps its name because its answer is neither "this one" nor "all"; 1 and 3 are renamed.
    EXPECT_EQ(contents(),
              (Contents{{u"f"_s, "<dir>"}, {u"f/one"_s, "1"}, {u"f/2"_s, "2"}, {u"f/three"_s, "3"}}));
    EXPECT_EQ(renamedCount(), 2u);
}

// An item whose new name the rename refuses is not asked about: it is reported, as its row foretold.
TEST_F(RenamingStagesTest, ARefusedItemIsReportedWithoutAQuestion)
{
    // A name starting with a dot is expected to be refused by the renamer.
    readTree({{u"f/1"_s, "1"}, {u"f/2"_s, "2"}}, {u"f"_s});
    rename({{u"f/1"_s, u".hidden"_s}, {u"f/2"_s, u"two"_s}});
    host.answer = [](const QString&) { return ConfirmationChoice::ThisOne; };
    renameOnDisk();
    // The refused item is never put to the host; the other one is.
    EXPECT_FALSE(host.requests.contains(u"rename 1"_s)) << host.requests.join(u", "_s).toStdString();
    EXPECT_TRUE(host.requests.contains(u"rename 2"_s)) << host.requests.join(u", "_s).toStdString();
    // The refusal shows up as a problem report instead of a question.
    EXPECT_TRUE(host.requests.contains(u"problem Could not change a file name"_s))
        << host.requests.join(u", "_s).toStdString();
    EXPECT_EQ(contents(), (Contents{{u"f"_s, "<dir>"}, {u"f/1"_s, "1"}, {u"f/two"_s, "2"}}));
}

// Stop at the second item leaves it and the third unrenamed but keeps the first rename.
TEST_F(RenamingStagesTest, StopEndsTheRunAfterCommittingTheBatch)
{
    // Each file is itself a list entry, so the list shows which ones were renamed.
    readTree({{u"f/1"_s, "1"}, {u"f/2"_s, "2"}, {u"f/3"_s, "3"}}, {u"f/1"_s, u"f/2"_s, u"f/3"_s});
    rename({{u"f/1"_s, u"one"_s}, {u"f/2"_s, u"two"_s}, {u"f/3"_s, u"three"_s}});
    // Answers this one to every request except the one about "2".
    host.answer = [](const QString& request) {
        return request == u"rename 2"_s ? ConfirmationChoice::Stop : ConfirmationChoice::ThisOne;
    };
    renameOnDisk();
    // Nothing is asked after the stop.
    EXPECT_EQ(host.requests, (QStringList{u"rename 1"_s, u"rename 2"_s}));
    EXPECT_EQ(contents(), (Contents{{u"f"_s, "<dir>"}, {u"f/one"_s, "1"}, {u"f/2"_s, "2"}, {u"f/3"_s, "3"}}));
    EXPECT_EQ(renamedCount(), 1u);
    // f/1 becomes f/one in the list; the items left are still under their old paths.
    EXPECT_EQ(SourceItemManager::pathArray(),
              (QStringList{tree.path(u"f/2"_s), tree.path(u"f/3"_s), tree.path(u"f/one"_s)}));
}

// Mixes a ring, two renames onto names already taken, and a plain rename in one folder.
TEST_F(RenamingStagesTest, AfterARingNothingIsAskedAndFailuresFollowTheReportAnswer)
{
    // Two failing renames (their names are taken by files outside the list) around a ring.
    for (const char* name : {"x-taken", "y-taken"})
        tree.fileWithContents(u"f/"_s + QString::fromLatin1(name), "outside");
    // Every item is its own list entry; the taken names are outside the list.
    readTree({{u"f/a"_s, "a"},
              {u"f/b"_s, "b"},
              {u"f/c"_s, "c"},
              {u"f/x"_s, "x"},
              {u"f/y"_s, "y"},
              {u"f/z"_s, "z"}},
             {u"f/a"_s, u"f/b"_s, u"f/c"_s, u"f/x"_s, u"f/y"_s, u"f/z"_s});
    rename({{u"f/a"_s, u"b"_s},
            {u"f/b"_s, u"c"_s},
            {u"f/c"_s, u"a"_s},
            {u"f/x"_s, u"x-taken"_s},
            {u"f/y"_s, u"y-taken"_s},
            {u"f/z"_s, u"z2"_s}});
    // "All" to the first failure report: the second failure is recorded instead of shown.
    host.answer = [](const QString& request) {
        // Failure reports are answered "all", every rename question "this one".
        return request.startsWith(u"problem"_s) ? ConfirmationChoice::ThisAndAllLater
                                                : ConfirmationChoice::ThisOne;
    };
    renameOnDisk();

    // Expected order: x is asked and fails, then y and z are asked; y's failure is recorded
    // without a report because of the earlier "all", and the ring comes last with nothing asked
    // for it.
    EXPECT_EQ(host.requests, (QStringList{u"rename x"_s, u"problem Could not change a file name"_s,
                                          u"rename y"_s, u"rename z"_s, u"cycle f"_s}))
        << "independent items first, by name; the ring last, and nothing asked after it";
    // Only y's failure is recorded as an error; x's was shown to the host.
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"f/y"_s)});
    // a, b, c and z are renamed: 4.
    EXPECT_EQ(renamedCount(), 4u);
}

// A failure part-way through a ring, answered by stop, must put every member back.
TEST_F(RenamingStagesTest, AStopInsideARingLeavesNoTemporaryName)
{
    readTree({{u"f/a"_s, "a"}, {u"f/b"_s, "b"}, {u"f/c"_s, "c"}}, {u"f"_s});
    rename({{u"f/a"_s, u"b"_s}, {u"f/b"_s, u"c"_s}, {u"f/c"_s, u"a"_s}});
    // Kept to prove that after the stop each file has its own name again.
    const Contents before = contents();
    FakeDiskScope disk;
    // Names are matched as the bare name the call is given, so any move whose source is "b" fails
    // with a permission error.
    FakeDisk::failMove = [](const QByteArray& from, const QByteArray&) { return from == "b" ? EACCES : 0; };
    // Any problem report is answered by stop; every question, this one.
    host.answer = [](const QString& request) {
        return request.startsWith(u"problem"_s) ? ConfirmationChoice::Stop : ConfirmationChoice::ThisOne;
    };
    renameOnDisk();
    // The last report says the temporary rename could not be undone; the ring is abandoned at that
    // point.
    EXPECT_EQ(host.requests.constLast(),
              u"problem Could not undo a temporary rename while resolving a dependency chain."_s);
    // Despite that report, no member is left under a placeholder name.
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(renamedCount(), 0u);
}

// --- Folders of one depth shared out among threads (parameter: the items a level needs for that; 0
// keeps the default, which these small trees never reach).

TEST_F(RenamingStagesTest, LibraryWarningIsGivenOnceAndDecliningStopsBeforeTheItem)
{
    // The folder name matches a media library name in upper case, so the match ignores case.
    readTree({{u"Music/ITUNES Media/a"_s, "a"}, {u"Music/ITUNES Media/b"_s, "b"}}, {u"Music"_s});
    rename({{u"Music/ITUNES Media/a"_s, u"a2"_s}, {u"Music/ITUNES Media/b"_s, u"b2"_s}});
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();
    // "itunes" is asked only once, before the first item, and the "all" answer covers b too.
    EXPECT_EQ(host.requests, (QStringList{u"itunes"_s, u"rename a"_s}));
    EXPECT_TRUE(contents().contains(u"Music/ITUNES Media/b2"_s));

    // A second run on a2, which is still a2 on disk from the first run.
    rename({{u"Music/ITUNES Media/a"_s, u"a3"_s}});
    host.requests.clear();
    host.answer = [](const QString& request) {
        // Declining the library warning with stop ends the run before the item is asked about.
        return request == u"itunes"_s ? ConfirmationChoice::Stop : ConfirmationChoice::ThisOne;
    };
    renameOnDisk();
    EXPECT_EQ(host.requests, QStringList{u"itunes"_s});
    // a2 is not renamed to a3.
    EXPECT_TRUE(contents().contains(u"Music/ITUNES Media/a2"_s));
}

// Folders of one depth may be handed to other threads, which ask nothing, so the folder holding a
// library file must stay on the run's thread.
TEST_F(RenamingStagesTest, AFolderHoldingALibraryIsNotSharedOutSoItsWarningIsStillGiven)
{
    // Once the first answer was for all, the rest of the level would go to other threads, which ask
    // nothing: the folder whose item is named like a library stays on the run's thread.
    PerformRenameStage::setParallelMinimumForTesting(1);
    // Restores the default when the test ends, even after a failed assertion.
    const auto restore = qScopeGuard([] { PerformRenameStage::setParallelMinimumForTesting(0); });
    Contents files;
    QMap<QString, QString> finalNames;
    // Four sibling folders d0 to d3 at one depth, each with a file "a" renamed to "a2".
    for (const char* folder : {"d0", "d1", "d2", "d3"}) {
        const QString path = u"top/"_s + QString::fromLatin1(folder) + u"/a"_s;
        // Each file's contents are its own relative path, so each one can be traced after the run.
        files.insert(path, path.toUtf8());
        finalNames.insert(path, u"a2"_s);
    }
    // Only d2 holds a file named like a library.
    files.insert(u"top/d2/itunes Library.xml"_s, "library");
    finalNames.insert(u"top/d2/itunes Library.xml"_s, u"itunes Library 2.xml"_s);
    readTree(files, {u"top"_s});
    rename(finalNames);
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    // The library warning is still asked after the first "all", which shows d2 was kept on the
    // run's thread.
    EXPECT_EQ(host.requests, (QStringList{u"rename a"_s, u"itunes"_s}));
    EXPECT_EQ(contents().value(u"top/d2/itunes Library 2.xml"_s), "library");
    // Four "a" files and the library file: 5.
    EXPECT_EQ(renamedCount(), 5u);
}

// Some nodes lose their parent, so they must be renamed by their stored paths.
TEST_F(RenamingStagesTest, ItemsWithoutAParentFolderAreRenamedByTheirPaths)
{
    readTree({{u"f/a"_s, "a"}, {u"f/b"_s, "b"}, {u"g/c"_s, "c"}, {u"g/d"_s, "d"}}, {u"f"_s, u"g"_s});
    rename({{u"f/a"_s, u"a2"_s}, {u"f/b"_s, u"b2"_s}, {u"g/c"_s, u"c2"_s}, {u"g/d"_s, u"d2"_s}});
    {
        auto context = store.newContext();
        // Parents are cleared in reverse path order; the expected rename order below does not
        // follow it.
        for (const QString& path : {u"g/c"_s, u"f/b"_s, u"f/a"_s})
            nodeAt(*context, path)->setParent(nullptr);
        // Saved so that the rename stage sees the nodes without parents.
        expectOk(context->save());
    }
    renameOnDisk();

    const Contents after = contents();
    for (const char* renamed : {"f/a2", "f/b2", "g/c2", "g/d2"})
        EXPECT_EQ(after.value(QString::fromLatin1(renamed)), QByteArray(renamed).mid(2, 1));
    // g/d, which still has its parent, is renamed first, then the parentless items in path order
    // f/a, f/b, g/c.
    EXPECT_EQ(host.renamed, (QStringList{u"d->d2"_s, u"a->a2"_s, u"b->b2"_s, u"c->c2"_s}));
    EXPECT_EQ(renamedCount(), 4u);
}

// A silent droplet asks the host nothing, and a stage with no engine has nobody to ask.
TEST_F(RenamingStagesTest, SilentDropletsAndRunsWithoutAHostAskNothing)
{
    readTree({{u"f/a"_s, "a"}, {u"f/b"_s, "b"}}, {u"f"_s});
    rename({{u"f/a"_s, u"a2"_s}});
    // Builds the stage by hand because run() would not set the silent droplet flag.
    auto snapshot = std::make_shared<EngineSnapshot>();
    snapshot->globalSettings = settings;
    snapshot->isSilentDroplet = true;
    PerformRenameStage stage;
    stage.setSnapshot(snapshot);
    stage.setEngine(&engine);
    stage.setManagedObjectContext(worker.get());
    // The stage is still given the engine, so any quiet comes from the flag.
    ASSERT_TRUE(stage.process());
    expectOk(worker->save());
    worker->reset();
    EXPECT_TRUE(host.requests.isEmpty());

    // Without an engine nobody can answer: failures become processing errors.
    tree.fileWithContents(u"f/taken"_s, "outside");
    // An empty final name for f/a; f/b is aimed at a name taken on disk.
    rename({{u"f/a"_s, u""_s}, {u"f/b"_s, u"taken"_s}});
    PerformRenameStage alone;
    // run() attaches no engine, so the failure cannot be shown and is stored.
    ASSERT_TRUE(run(alone));
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"f/b"_s)});
    // f/a2 from the first part is left as it was.
    EXPECT_EQ(contents().value(u"f/a2"_s), "a");
}

// Rename mode 2 is turned into 0 after one run and is stored that way, but a new setting of 2 is
// taken again.
TEST_F(RenamingStagesTest, RenameModeTwoBecomesZeroOnlyOnce)
{
    readTree({{u"f/a"_s, "a"}}, {u"f"_s});
    // Stored in the test's settings, which the run passes on in the snapshot.
    settings.setValue(u"renameMode"_s, 2);
    PerformRenameStage first;
    ASSERT_TRUE(run(first));
    EXPECT_EQ(first.renamer()->renameMode(), 0);
    // Reads the settings back from user defaults to show the 0 was saved, not only held by the
    // renamer.
    const GlobalSettings stored = GlobalSettings::fromUserDefaults(UserDefaults::standard());
    EXPECT_EQ(stored.getRenameMode(), 0);

    // The test's settings still hold 2, so the next run starts with 2.
    PerformRenameStage second;
    ASSERT_TRUE(run(second));
    EXPECT_EQ(second.renamer()->renameMode(), 2) << "the user chose 2 again";
}

// A failed save inside the perform stage throws, yet the work already done is recorded afterwards.
TEST_F(RenamingStagesTest, AFailedSaveEndsTheRunAndTheListStillFollowsTheRenames)
{
    readTree({{u"f/a"_s, "a"}, {u"f/b"_s, "b"}}, {u"f/a"_s, u"f/b"_s});
    rename({{u"f/a"_s, u"a2"_s}, {u"f/b"_s, u"b2"_s}});
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));

    // CountedSaves counts save calls; failSaves makes each of them fail.
    CountedSaves<PerformRenameStage> stage;
    stage.failSaves = true;
    auto snapshot = std::make_shared<EngineSnapshot>();
    snapshot->globalSettings = settings;
    stage.setSnapshot(snapshot);
    stage.setManagedObjectContext(worker.get());
    {
        // The worker must be the current context while the stage runs, since the stage is not
        // started through run().
        CurrentContextScope scope(worker.get());
        EXPECT_THROW((void)stage.process(), ProcessingException);
    }
    // The stage does not keep going after a failed save: exactly one attempt.
    EXPECT_EQ(stage.saves, 1) << "the loop ended at the first failed save";
    // Throws away the worker's unsaved changes before the completed work is recorded.
    worker->reset();
    stage.recordCompletedWorkAfterException(*worker);
    // Both files were renamed on disk before the save failed, so both count.
    EXPECT_EQ(stage.numberOfItemsRenamed(), 2u);
    // The list follows the two renames although the batch was never saved.
    EXPECT_EQ(SourceItemManager::pathArray(), (QStringList{tree.path(u"f/a2"_s), tree.path(u"f/b2"_s)}));
}

// Files deleted and made again between the preview and the rename (ext4 gives the new file the inode
// number just freed) are not renamed as if they were the files read: not alone, not in a swap, not in
// a ring.
TEST_F(RenamingStagesTest, AFileMadeAgainSinceThePreviewIsNotRenamed)
{
    // A plain item, a swap and a ring, each with one file recreated after the preview.
    readTree({{u"plain/p"_s, "p"},
              {u"pair/a"_s, "a"},
              {u"pair/b"_s, "b"},
              {u"ring/x"_s, "x"},
              {u"ring/y"_s, "y"},
              {u"ring/z"_s, "z"}},
             {u"plain"_s, u"pair"_s, u"ring"_s});
    rename({{u"plain/p"_s, u"q"_s},
            {u"pair/a"_s, u"b"_s},
            {u"pair/b"_s, u"a"_s},
            {u"ring/x"_s, u"y"_s},
            {u"ring/y"_s, u"z"_s},
            {u"ring/z"_s, u"x"_s}});
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    // Deleting and recreating a file gives it new contents, and possibly a reused inode number,
    // under the same name.
    for (const QString& again : {u"plain/p"_s, u"pair/a"_s, u"ring/y"_s}) {
        ASSERT_TRUE(QFile::remove(tree.path(again)));
        tree.fileWithContents(again, "made again");
    }
    const Contents before = contents();

    PerformRenameStage perform; // no host: its failures are recorded
    // No host: each refusal is stored as an error.
    ASSERT_TRUE(run(perform));
    // Not one of the six items is renamed, not even the unchanged members of the pair and the
    // ring.
    EXPECT_EQ(perform.actuallyRenamedCounter(), 0u);
    EXPECT_EQ(contents(), before);
    // One error per set, as in the two-runs test.
    EXPECT_EQ(errorPaths().size(), 3) << "the plain item, the pair and the ring";
}

// A FAT volume mounted through FUSE compares names without regard to case, though its type does not
// say so and each spelling has an inode number of its own: names that differ only in case are told
// apart, and a change of case is made through the placeholder.
TEST_F(RenamingStagesTest, OnAFuseFatVolumeNamesThatDifferInCaseMeetAndACaseChangeIsMade)
{
    // Tests are skipped where no FUSE FAT volume can be mounted.
    FuseFatVolume fat;
    if (!fat.isMounted())
        GTEST_SKIP() << fat.skipReason().toStdString();
    // A.txt is to become X.txt while b.txt becomes x.txt: two targets that differ only in case.
    const Contents files{{u"A.txt"_s, "a"}, {u"b.txt"_s, "b"}, {u"c.txt"_s, "c"}};
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(fat.path(it.key()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Write must report every byte written, or the file was not made whole.
        ASSERT_EQ(file.write(it.value()), it.value().size());
    }
    // The volume's root is added directly, so paths are relative to it.
    add(fat.root());
    ReadItemsIntoDatabaseStage reader;
    ASSERT_TRUE(run(reader));
    {
        const QMap<QString, QString> finalNames{
            {u"A.txt"_s, u"X.txt"_s}, {u"b.txt"_s, u"x.txt"_s}, {u"c.txt"_s, u"C.txt"_s}};
        auto context = store.newContext();
        for (auto it = finalNames.cbegin(); it != finalNames.cend(); ++it) {
            // Each item is fetched by full path and must be found exactly once.
            auto nodes = valueOf(context->fetch<Node>(
                FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, fat.path(it.key())))));
            ASSERT_EQ(nodes.size(), 1u) << it.key().toStdString();
            nodes.front()->setFinalName(it.value());
            nodes.front()->setDiff(true);
        }
        expectOk(context->save());
    }
    // Conflicts are resolved before renaming, so the clash between X.txt and x.txt gets a distinct
    // name.
    ResolveFileNameConflictsStage resolve;
    ASSERT_TRUE(run(resolve));
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    // Contents are read from the FAT root, not the test tree.
    const Contents after = treeContents(fat.root());
    // The case change c.txt to C.txt is done and shows under the new spelling.
    EXPECT_EQ(after.value(u"C.txt"_s), "c");
    QSet<QString> folded;
    QSet<QByteArray> kept;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // Folding each name catches two entries that the volume would treat as one.
        folded.insert(caseFolded(it.key()));
        kept.insert(it.value());
        EXPECT_TRUE(it.key().startsWith(u'x', Qt::CaseInsensitive) || it.key() == u"C.txt"_s)
            << it.key().toStdString();
    }
    EXPECT_EQ(after.size(), 3);
    // Three distinct folded names for three files: no name was lost to a clash of case.
    EXPECT_EQ(folded.size(), 3);
    // Each original contents survives exactly once.
    EXPECT_EQ(kept, (QSet<QByteArray>{"a", "b", "c"}));
    EXPECT_EQ(renamedCount(), 3u);
    EXPECT_TRUE(host.requests.filter(u"problem"_s).isEmpty()) << host.requests.join(u", "_s).toStdString();
}

// A temporary name left behind keeps only the beginning of a long original name: the report of the
// next reading gives the whole original from the journal of cut names, or says that it was cut.
TEST_F(RenamingStagesTest, ALeftoverTemporaryNameOfALongNameIsReportedWithItsWholeOriginal)
{
    // 250 'n' characters plus ".txt" make a 254-character name, longer than what a temporary name
    // keeps whole.
    const QString longName = QString(250, u'n') + u".txt"_s;
    tree.fileWithContents(u"long/"_s + longName, "L");
    {
        // The change of case can neither be finished nor undone, as when the run is killed.
        FakeDiskScope disk(/*refuseFlags=*/true, /*refuseLinks=*/true);
        // Moves out of a temporary name fail, so the change can neither finish nor be undone.
        FakeDisk::failMove = [](const QByteArray& from, const QByteArray&) {
            return from.startsWith("_temp_") ? EACCES : 0;
        };
        // The renamer is used directly, under the fake disk, outside any stage.
        ItemRenamer renamer;
        // The call must fail, leaving the temporary name on disk.
        ASSERT_FALSE(
            renamer.renameCurrentName(longName, tree.path(u"long/"_s + longName), longName.toUpper(), false));
    }
    // Gathers every recorded error message from a fresh context.
    const auto messages = [this] {
        QStringList all;
        auto reader = store.newContext();
        for (const auto& error :
             valueOf(reader->fetch<ProcessingError>(FetchRequest(Entity::ProcessingError))))
            all.append(error->message());
        return all;
    };
    // Reading the folder again finds the leftover and reports it.
    readTree({}, {u"long"_s});
    ASSERT_EQ(messages().size(), 1);
    // The whole original name appears in quotes in the report.
    EXPECT_TRUE(messages().front().contains(u'"' + longName + u'"')) << messages().front().toStdString();

    // Without the journal the report says that the name was cut.
    ASSERT_TRUE(
        QFile::remove(folderPath(StandardFolder::ApplicationSupport) + u"/temporary names.journal"_s));
    // A second reading with nothing added still reports the leftover.
    readTree({}, {});
    const QStringList cut = messages().filter(u"too long to be kept whole"_s);
    ASSERT_EQ(cut.size(), 1) << messages().join(u'\n').toStdString();
    // Only the first 200 characters are given, all of them 'n'.
    EXPECT_TRUE(cut.front().contains(u"began with \""_s + QString(200, u'n'))) << cut.front().toStdString();
    // The full 254-character name is no longer known, so it is absent.
    EXPECT_FALSE(cut.front().contains(longName));
}

// A failed save during preparation throws and stops at once.
TEST_F(RenamingStagesTest, AFailedSaveWhilePreparingEndsTheRun)
{
    readTree({{u"f/a"_s, "a"}}, {u"f"_s});
    CountedSaves<PrepareForRenamingStage> prepare;
    prepare.failSaves = true;
    // The stage's exception reaches the caller.
    EXPECT_THROW((void)run(prepare, false), ProcessingException);
    // One save attempt only.
    EXPECT_EQ(prepare.saves, 1);
}

// --- A renaming run killed at any moment loses no file.

} // namespace
