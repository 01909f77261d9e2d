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

using Contents = QMap<QString, QByteArray>;

// A host whose answers the test chooses; it notes every request ("rename <old name>", "swap <old
// name>", "cycle <folder>", "problem <title>", "itunes", "iphoto").
class ScriptedHost : public EngineHost {
public:
    explicit ScriptedHost(StoreStack* stack)
        : m_stack(stack)
    {
    }
    StoreStack* storeStack() override { return m_stack; }
    EngineSnapshot takeSnapshot() override { return {}; }
    ConfirmationChoice confirmRename(const QVariantMap& info) override
    {
        return ask(u"rename "_s + info.value(u"oldName"_s).toString());
    }
    ConfirmationChoice confirmSwap(const QVariantMap& info) override
    {
        return ask(u"swap "_s + info.value(u"oldName"_s).toString());
    }
    ConfirmationChoice confirmNameCycle(const QVariantMap& info) override
    {
        return ask(u"cycle "_s + info.value(u"fullPath"_s).toString().section(u'/', -1));
    }
    ConfirmationChoice reportProblem(const QVariantMap& info) override
    {
        messages.append(info.value(u"message"_s).toString());
        return ask(u"problem "_s + info.value(u"title"_s).toString());
    }
    void itemsRenamed(const QList<RenamedItem>& items, quint64) override
    {
        for (const RenamedItem& item : items)
            renamed.append(QString::fromUtf8(item.oldName + "->" + item.newName));
    }
    ConfirmationChoice showITunesWarning() override { return ask(u"itunes"_s); }
    ConfirmationChoice showIPhotoWarning() override { return ask(u"iphoto"_s); }

    std::function<ConfirmationChoice(const QString& request)> answer;
    QStringList requests;
    QStringList messages;
    // "old->new" for every item the host was told of, in the order told.
    QStringList renamed;

private:
    ConfirmationChoice ask(const QString& request)
    {
        requests.append(request);
        return remember(answer ? answer(request) : ConfirmationChoice::ThisOne);
    }

    StoreStack* m_stack;
};

class RenamingStagesTest : public StagesTest {
protected:
    void SetUp() override
    {
        StagesTest::SetUp();
        settings.setValue(u"processSubfolders"_s, 1);
    }
    void TearDown() override
    {
        VolumeCaseSensitivity::setForcedAnswerForTesting(std::nullopt);
        StagesTest::TearDown();
    }

    // Makes the files (relative path -> contents), adds `added` to the list and reads it.
    void readTree(const Contents& files, const QStringList& added)
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            tree.fileWithContents(it.key(), it.value());
        for (const QString& relative : added)
            add(tree.path(relative));
        ReadItemsIntoDatabaseStage reader;
        ASSERT_TRUE(run(reader));
    }

    // Gives items new names, as the name computation would (relative path -> final name); an empty
    // name keeps the current one.
    void rename(const QMap<QString, QString>& finalNames)
    {
        auto context = store.newContext();
        for (auto it = finalNames.cbegin(); it != finalNames.cend(); ++it) {
            auto node = nodeAt(*context, it.key());
            ASSERT_TRUE(node) << it.key().toStdString();
            node->setFinalName(it.value().isEmpty() ? node->name() : it.value());
            node->setDiff(!it.value().isEmpty());
        }
        expectOk(context->save());
    }

    std::shared_ptr<Node> nodeAt(StoreContext& context, const QString& relative) const
    {
        auto found = valueOf(context.fetch<Node>(
            FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, tree.path(relative)))));
        return found.empty() ? nullptr : found.front();
    }

    // The rename order, then the renames, as the renaming pipeline runs them.
    void renameOnDisk(PerformRenameStage& stage)
    {
        PrepareForRenamingStage prepare;
        prepare.setEngine(&engine);
        ASSERT_TRUE(run(prepare));
        stage.setEngine(&engine);
        ASSERT_TRUE(run(stage));
    }
    void renameOnDisk()
    {
        PerformRenameStage stage;
        renameOnDisk(stage);
    }

    Contents contents() const { return treeContents(tree.root()); }

    quint64 renamedCount() const
    {
        auto reader = store.newContext();
        return RenameEngine::numberOfActuallyRenamedFiles(*reader);
    }

    ScriptedHost host{store.stack.get()};
    RenameEngine engine{host};
};

TEST_F(RenamingStagesTest, OrderMarksDepthsSwapsAndItemsThatWaitForASibling)
{
    readTree({{u"top/mid/inner/x"_s, "0"},
              {u"top/mid/swap-a"_s, "1"},
              {u"top/mid/swap-b"_s, "2"},
              {u"top/mid/waits"_s, "3"},
              {u"top/mid/frees"_s, "4"},
              {u"top/mid/report.txt"_s, "5"},
              {u"top/mid/unchanged"_s, "6"},
              {u"top/mid/upper"_s, "7"}},
             {u"top/mid"_s});
    rename({{u"top/mid/swap-a"_s, u"swap-b"_s},
            {u"top/mid/swap-b"_s, u"swap-a"_s},
            {u"top/mid/waits"_s, u"frees"_s},
            {u"top/mid/frees"_s, u"free name"_s},
            {u"top/mid/report.txt"_s, u"Report.txt"_s},
            {u"top/mid/upper"_s, u"UNCHANGED"_s}});

    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    auto reader = store.newContext();
    const auto at = [&](const char16_t* relative) { return nodeAt(*reader, QString::fromUtf16(relative)); };

    EXPECT_EQ(at(u"top")->depth(), 0) << "the ghost of the added folder's parent";
    EXPECT_EQ(at(u"top/mid")->depth(), 1);
    EXPECT_EQ(at(u"top/mid/inner")->depth(), 2);

    for (const char16_t* member : {u"top/mid/swap-a", u"top/mid/swap-b"}) {
        EXPECT_TRUE(at(member)->mustBeSwapped());
        EXPECT_FALSE(at(member)->canBeRenamedIndependently());
    }
    EXPECT_EQ(at(u"top/mid/swap-a")->mustBeRenamedBefore()->name(), u"swap-b"_s);
    EXPECT_EQ(at(u"top/mid/swap-b")->mustBeRenamedBefore()->name(), u"swap-a"_s);

    EXPECT_FALSE(at(u"top/mid/waits")->canBeRenamedIndependently());
    EXPECT_FALSE(at(u"top/mid/waits")->mustBeSwapped());
    EXPECT_EQ(at(u"top/mid/waits")->cannotBeRenamedBefore()->name(), u"frees"_s);
    EXPECT_TRUE(at(u"top/mid/frees")->canBeRenamedIndependently());
    EXPECT_EQ(at(u"top/mid/frees")->mustBeRenamedBefore()->name(), u"waits"_s);

    // A change of case is not blocked by the item itself; an unchanged item blocks nothing; and in a
    // case-sensitive folder "UNCHANGED" is not the name "unchanged".
    for (const char16_t* free : {u"top/mid/report.txt", u"top/mid/unchanged", u"top/mid/upper"}) {
        EXPECT_TRUE(at(free)->canBeRenamedIndependently()) << QString::fromUtf16(free).toStdString();
        EXPECT_FALSE(at(free)->cannotBeRenamedBefore());
    }
}

TEST_F(RenamingStagesTest, TheWalkUpTheFoldersStopsOnACycle)
{
    auto context = store.newContext();
    auto first = addFile(*context, u"/x/a"_s, nullptr, true);
    auto second = addFile(*context, u"/x/a/b"_s, first.get(), true);
    first->setParent(second.get());
    EXPECT_EQ(PrepareForRenamingStage::getDepthFor(*second), 1);
    RenameEngineUtilities::printOneNodeHierarchyTree(*context, *first, 0);
    auto below = addFile(*context, u"/x/a/b/c"_s, second.get(), true);
    PrepareForRenamingStage prepare;
    expectOk(context->save());
    EXPECT_TRUE(run(prepare)) << "the order is prepared and the run ends";
    auto reader = store.newContext();
    const auto depthOf = [&](const std::shared_ptr<Node>& node) {
        return valueOf(reader->objectsWithIds<Node>(Entity::Node, {node->objectId()})).front()->depth();
    };
    EXPECT_EQ(depthOf(first), 1);
    EXPECT_EQ(depthOf(second), 1);
    EXPECT_EQ(depthOf(below), 2);
}

TEST_F(RenamingStagesTest, TheFoldersCountedAreThoseTheSelectionTakes)
{
    readTree({{u"top/a/x"_s, "x"}, {u"top/b/y"_s, "y"}}, {u"top"_s});
    struct Case {
        bool files;
        bool folders;
        bool subfolders;
        quint64 counted;
    };
    // The folders are the added one, its two subfolders and the ghost of its parent.
    for (const Case& each : {Case{true, true, true, 4}, Case{true, false, true, 0}, Case{false, true, true, 4},
                             Case{true, true, false, 1}}) {
        settings.setValue(u"processFiles"_s, each.files ? 1 : 0);
        settings.setValue(u"processFolders"_s, each.folders ? 1 : 0);
        settings.setValue(u"processSubfolders"_s, each.subfolders ? 1 : 0);
        PrepareForRenamingStage prepare;
        ASSERT_TRUE(run(prepare));
        auto reader = store.newContext();
        EXPECT_EQ(RenameEngine::numberOfFolders(*reader), each.counted)
            << each.files << each.folders << each.subfolders;
    }
}

TEST_F(RenamingStagesTest, OnCaseInsensitiveVolumesANameDifferingOnlyInCaseBlocks)
{
    VolumeCaseSensitivity::setForcedAnswerForTesting(true);
    readTree({{u"d/upper"_s, "1"}, {u"d/unchanged"_s, "2"}, {u"d/report.txt"_s, "3"}}, {u"d"_s});
    rename({{u"d/upper"_s, u"UNCHANGED"_s}, {u"d/report.txt"_s, u"REPORT.TXT"_s}});
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    auto reader = store.newContext();
    EXPECT_EQ(nodeAt(*reader, u"d/upper"_s)->cannotBeRenamedBefore()->name(), u"unchanged"_s);
    EXPECT_TRUE(nodeAt(*reader, u"d/report.txt"_s)->canBeRenamedIndependently());
}

TEST_F(RenamingStagesTest, SwapsChainsRingsCaseChangesAndNestedFoldersInOneRun)
{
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

    FakeDiskScope disk;
    renameOnDisk();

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
    EXPECT_EQ(contents(), expected);
    // The ring moved its members only.
    for (const QByteArray& name : FakeDisk::namesSeen) {
        EXPECT_NE(name, "u");
        EXPECT_FALSE(name.startsWith("_temp_") && !name.endsWith("_a") && !name.endsWith("_b") &&
                     !name.endsWith("_c"))
            << name.constData();
    }
    EXPECT_EQ(renamedCount(), 13u);
    EXPECT_TRUE(host.requests.contains(u"cycle ring"_s));
    EXPECT_TRUE(errorPaths().isEmpty());
    // The list follows the renamed folder it holds.
    EXPECT_EQ(SourceItemManager::pathArray(),
              (QStringList{tree.path(u"swap"_s), tree.path(u"chain"_s), tree.path(u"ring"_s),
                           tree.path(u"case"_s), tree.path(u"top2"_s)}));
}

TEST_F(RenamingStagesTest, TheListFollowsItemsRenamedOntoEachOthersNames)
{
    readTree({{u"chain/one"_s, "1"}, {u"chain/two"_s, "2"}, {u"chain/three"_s, "3"}, {u"swap/a"_s, "a"},
              {u"swap/b"_s, "b"}},
             {u"chain/one"_s, u"chain/two"_s, u"chain/three"_s, u"swap/a"_s, u"swap/b"_s});
    rename({{u"chain/one"_s, u"two"_s},
            {u"chain/two"_s, u"three"_s},
            {u"chain/three"_s, u"four"_s},
            {u"swap/a"_s, u"b"_s},
            {u"swap/b"_s, u"a"_s}});
    FakeDiskScope disk;
    renameOnDisk();
    EXPECT_EQ(renamedCount(), 5u);
    QStringList listed = SourceItemManager::pathArray();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{tree.path(u"chain/four"_s), tree.path(u"chain/three"_s),
                                   tree.path(u"chain/two"_s), tree.path(u"swap/a"_s), tree.path(u"swap/b"_s)}));
}

TEST_F(RenamingStagesTest, ARunThatEndsWithItsRenameLeavesTheListAsItWas)
{
    readTree({{u"top/a"_s, "a"}, {u"single"_s, "s"}}, {u"top"_s, u"single"_s});
    rename({{u"top"_s, u"top2"_s}, {u"top/a"_s, u"a2"_s}, {u"single"_s, u"single2"_s}});
    listOutlivesRename = false;
    FakeDiskScope disk;
    renameOnDisk();
    EXPECT_EQ(renamedCount(), 3u);
    EXPECT_EQ(contents(), (Contents{{u"top2"_s, "<dir>"}, {u"top2/a2"_s, "a"}, {u"single2"_s, "s"}}));
    QStringList listed = SourceItemManager::pathArray();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{tree.path(u"single"_s), tree.path(u"top"_s)}));
}

TEST_F(RenamingStagesTest, AFolderGivenDirectlyAndThroughALinkIsSwappedOnce)
{
    tree.fileWithContents(u"real/a"_s, "A");
    tree.fileWithContents(u"real/b"_s, "B");
    ASSERT_EQ(::symlink("real", QFile::encodeName(tree.path(u"link"_s)).constData()), 0);
    readTree({}, {u"link"_s, u"real"_s});
    rename({{u"link/a"_s, u"b"_s}, {u"link/b"_s, u"a"_s}});
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    // Renamed through the link the user gave.
    EXPECT_EQ(contents().value(u"real/a"_s), "B");
    EXPECT_EQ(contents().value(u"real/b"_s), "A");
    EXPECT_EQ(renamedCount(), 2u);
    EXPECT_TRUE(errorPaths().isEmpty());
}

// Files of one folder given by two paths (a link to it first) take and swap each other's names, and
// the list knows each under the path it was given by.
TEST_F(RenamingStagesTest, FilesOfOneFolderGivenByTwoPathsKeepTheirPathsInTheList)
{
    tree.fileWithContents(u"real/a"_s, "A");
    tree.fileWithContents(u"real/b"_s, "B");
    tree.fileWithContents(u"real/c"_s, "C");
    ASSERT_EQ(::symlink("real", QFile::encodeName(tree.path(u"link"_s)).constData()), 0);
    readTree({}, {u"link/a"_s, u"real/b"_s, u"real/c"_s});
    rename({{u"link/a"_s, u"b"_s}, {u"real/b"_s, u"a"_s}, {u"real/c"_s, u"d"_s}});
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    EXPECT_EQ(contents().value(u"real/a"_s), "B");
    EXPECT_EQ(contents().value(u"real/b"_s), "A");
    EXPECT_EQ(contents().value(u"real/d"_s), "C");
    EXPECT_EQ(renamedCount(), 3u);
    EXPECT_TRUE(errorPaths().isEmpty());
    QStringList listed = SourceItemManager::pathArray();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{tree.path(u"link/b"_s), tree.path(u"real/a"_s), tree.path(u"real/d"_s)}));
}

// Two runs prepared on the same tree before either renames, as two instances would: the later one
// renames nothing that the first one changed under it and says why for each item.
TEST_F(RenamingStagesTest, TwoRunsOnOneTreeRenameEachItemOnce)
{
    readTree({{u"ring/x"_s, "x"}, {u"ring/y"_s, "y"}, {u"ring/z"_s, "z"}, {u"plain/p"_s, "p"}, {u"pair/a"_s, "a"},
              {u"pair/b"_s, "b"}},
             {u"ring"_s, u"plain"_s, u"pair"_s});
    const QMap<QString, QString> finalNames{{u"ring/x"_s, u"y"_s}, {u"ring/y"_s, u"z"_s}, {u"ring/z"_s, u"x"_s},
                                            {u"plain/p"_s, u"q"_s}, {u"pair/a"_s, u"b"_s},  {u"pair/b"_s, u"a"_s}};
    rename(finalNames);
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));

    // The second run: its own store, read and prepared from the same tree.
    StoreFixture otherStore;
    auto otherWorker = otherStore.newContext();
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
        CurrentContextScope scope(&otherStore.main());
        ASSERT_TRUE(SourceItemManager::addSourceItem(tree.path(u"ring"_s)));
        ASSERT_TRUE(SourceItemManager::addSourceItem(tree.path(u"plain"_s)));
        ASSERT_TRUE(SourceItemManager::addSourceItem(tree.path(u"pair"_s)));
    }
    ReadItemsIntoDatabaseStage otherReader;
    ASSERT_TRUE(runOther(otherReader));
    for (auto it = finalNames.cbegin(); it != finalNames.cend(); ++it) {
        auto node = valueOf(otherWorker->fetch<Node>(
            FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, tree.path(it.key()))))).front();
        node->setFinalName(it.value());
        node->setDiff(true);
    }
    expectOk(otherWorker->save());
    PrepareForRenamingStage otherPrepare;
    ASSERT_TRUE(runOther(otherPrepare));

    PerformRenameStage first;
    first.setEngine(&engine);
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    ASSERT_TRUE(run(first));
    EXPECT_EQ(first.actuallyRenamedCounter(), 6u);
    const Contents renamed = contents();

    PerformRenameStage second; // no host: its failures are recorded
    ASSERT_TRUE(runOther(second));
    EXPECT_EQ(second.actuallyRenamedCounter(), 0u);
    EXPECT_EQ(contents(), renamed);
    EXPECT_EQ(renamed.value(u"ring/y"_s), "x");
    EXPECT_EQ(renamed.value(u"plain/q"_s), "p");

    QStringList reasons;
    for (const auto& error : valueOf(otherWorker->fetch<ProcessingError>(FetchRequest(Entity::ProcessingError))))
        reasons.append(error->message());
    ASSERT_EQ(reasons.size(), 3) << "the ring, the pair and the plain item";
    EXPECT_EQ(reasons.count(ItemRenamer::changedSinceThePreviewReasonText()), 2);
    EXPECT_TRUE(reasons.contains(ItemRenamer::noLongerExistsReasonText()));
}

TEST_F(RenamingStagesTest, AFolderReplacedByALinkAfterThePreviewIsNotRenamedThrough)
{
    tree.fileWithContents(u"outside/sub/victim"_s, "outside");
    readTree({{u"shared/sub/victim"_s, "inside"}}, {u"shared"_s});
    rename({{u"shared/sub/victim"_s, u"renamed"_s}});
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    ASSERT_TRUE(QFile::rename(tree.path(u"shared/sub"_s), tree.path(u"shared/old-sub"_s)));
    ASSERT_EQ(::symlink("../outside/sub", QFile::encodeName(tree.path(u"shared/sub"_s)).constData()), 0);

    PerformRenameStage perform;
    ASSERT_TRUE(run(perform));
    EXPECT_EQ(contents().value(u"outside/sub/victim"_s), "outside");
    EXPECT_EQ(contents().value(u"shared/old-sub/victim"_s), "inside");
    EXPECT_EQ(perform.actuallyRenamedCounter(), 0u);
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"shared/sub/victim"_s)});
}

TEST_F(RenamingStagesTest, ACaseChangeOntoAnotherFileIsRefusedAndNothingIsLost)
{
    tree.fileWithContents(u"clash/REPORT.txt"_s, "the other file");
    readTree({{u"clash/report.txt"_s, "mine"}}, {u"clash/report.txt"_s});
    rename({{u"clash/report.txt"_s, u"REPORT.txt"_s}});
    const Contents before = contents();
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    EXPECT_EQ(contents(), before);
    EXPECT_EQ(host.requests,
              (QStringList{u"rename report.txt"_s, u"problem Could not change a file name"_s}));
    EXPECT_EQ(renamedCount(), 0u);
    EXPECT_EQ(SourceItemManager::pathArray(), QStringList{tree.path(u"clash/report.txt"_s)});
}

TEST_F(RenamingStagesTest, ConfirmationAnswersSteerTheRun)
{
    readTree({{u"f/1"_s, "1"}, {u"f/2"_s, "2"}, {u"f/3"_s, "3"}}, {u"f"_s});
    rename({{u"f/1"_s, u"one"_s}, {u"f/2"_s, u"two"_s}, {u"f/3"_s, u"three"_s}});

    // 1 for the first, then "skip" (any other answer), then "all": the third goes without asking.
    int asked = 0;
    host.answer = [&asked](const QString&) {
        const ConfirmationChoice answers[] = {ConfirmationChoice::ThisOne, ConfirmationChoice(7),
                                              ConfirmationChoice::ThisAndAllLater};
        return answers[asked++];
    };
    renameOnDisk();
    EXPECT_EQ(host.requests, (QStringList{u"rename 1"_s, u"rename 2"_s, u"rename 3"_s}));
    EXPECT_EQ(contents(),
              (Contents{{u"f"_s, "<dir>"}, {u"f/one"_s, "1"}, {u"f/2"_s, "2"}, {u"f/three"_s, "3"}}));
    EXPECT_EQ(renamedCount(), 2u);
}

TEST_F(RenamingStagesTest, StopEndsTheRunAfterCommittingTheBatch)
{
    readTree({{u"f/1"_s, "1"}, {u"f/2"_s, "2"}, {u"f/3"_s, "3"}}, {u"f/1"_s, u"f/2"_s, u"f/3"_s});
    rename({{u"f/1"_s, u"one"_s}, {u"f/2"_s, u"two"_s}, {u"f/3"_s, u"three"_s}});
    host.answer = [](const QString& request) {
        return request == u"rename 2"_s ? ConfirmationChoice::Stop : ConfirmationChoice::ThisOne;
    };
    renameOnDisk();
    EXPECT_EQ(host.requests, (QStringList{u"rename 1"_s, u"rename 2"_s}));
    EXPECT_EQ(contents(), (Contents{{u"f"_s, "<dir>"}, {u"f/one"_s, "1"}, {u"f/2"_s, "2"}, {u"f/3"_s, "3"}}));
    EXPECT_EQ(renamedCount(), 1u);
    EXPECT_EQ(SourceItemManager::pathArray(),
              (QStringList{tree.path(u"f/2"_s), tree.path(u"f/3"_s), tree.path(u"f/one"_s)}));
}

TEST_F(RenamingStagesTest, AfterARingNothingIsAskedAndFailuresFollowTheReportAnswer)
{
    // Two failing renames (their names are taken by files outside the list) around a ring.
    for (const char* name : {"x-taken", "y-taken"})
        tree.fileWithContents(u"f/"_s + QString::fromLatin1(name), "outside");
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
        return request.startsWith(u"problem"_s) ? ConfirmationChoice::ThisAndAllLater
                                                : ConfirmationChoice::ThisOne;
    };
    renameOnDisk();

    EXPECT_EQ(host.requests, (QStringList{u"rename x"_s, u"problem Could not change a file name"_s,
                                          u"rename y"_s, u"rename z"_s, u"cycle f"_s}))
        << "independent items first, by name; the ring last, and nothing asked after it";
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"f/y"_s)});
    EXPECT_EQ(renamedCount(), 4u);
}

TEST_F(RenamingStagesTest, AStopInsideARingLeavesNoTemporaryName)
{
    readTree({{u"f/a"_s, "a"}, {u"f/b"_s, "b"}, {u"f/c"_s, "c"}}, {u"f"_s});
    rename({{u"f/a"_s, u"b"_s}, {u"f/b"_s, u"c"_s}, {u"f/c"_s, u"a"_s}});
    const Contents before = contents();
    FakeDiskScope disk;
    FakeDisk::failMove = [](const QByteArray& from, const QByteArray&) { return from == "b" ? EACCES : 0; };
    host.answer = [](const QString& request) {
        return request.startsWith(u"problem"_s) ? ConfirmationChoice::Stop : ConfirmationChoice::ThisOne;
    };
    renameOnDisk();
    EXPECT_EQ(host.requests.constLast(),
              u"problem Could not undo a temporary rename while resolving a dependency chain."_s);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(renamedCount(), 0u);
}

// --- Folders of one depth shared out among threads (parameter: the items a level needs for that; 0
// keeps the default, which these small trees never reach).

class SharedRenamingTest : public RenamingStagesTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        RenamingStagesTest::SetUp();
        PerformRenameStage::setParallelMinimumForTesting(GetParam());
        // Five folders with a swap and a plain rename each, a chain in d1, names that are taken in d2 and
        // d3; d4 itself is renamed after its contents.
        Contents files;
        QMap<QString, QString> finalNames;
        for (int i = 0; i < 5; ++i) {
            const QString folder = u"top/d"_s + QString::number(i) + u'/';
            for (const char* name : {"a", "b", "c"})
                files.insert(folder + QString::fromLatin1(name), (folder + QString::fromLatin1(name)).toUtf8());
            finalNames.insert(folder + u"a"_s, u"b"_s);
            finalNames.insert(folder + u"b"_s, u"a"_s);
            finalNames.insert(folder + u"c"_s, u"c2"_s);
        }
        files.insert(u"top/d1/p"_s, "top/d1/p");
        files.insert(u"top/d1/q"_s, "top/d1/q");
        finalNames.insert(u"top/d1/p"_s, u"q"_s);
        finalNames.insert(u"top/d1/q"_s, u"r"_s);
        for (const char* name : {"x", "y"}) {
            const QString folder = name[0] == 'x' ? u"top/d2/"_s : u"top/d3/"_s;
            files.insert(folder + QString::fromLatin1(name), (folder + QString::fromLatin1(name)).toUtf8());
            files.insert(folder + QString::fromLatin1(name) + u"-taken"_s, "outside");
            finalNames.insert(folder + QString::fromLatin1(name), QString::fromLatin1(name) + u"-taken"_s);
        }
        finalNames.insert(u"top/d4"_s, u"e4"_s);
        readTree(files, {u"top"_s});
        rename(finalNames);
    }
    void TearDown() override
    {
        PerformRenameStage::setParallelMinimumForTesting(0);
        RenamingStagesTest::TearDown();
    }
};

TEST_P(SharedRenamingTest, ThreadsGiveTheOutcomeOfOneThread)
{
    // As `rename --yes` answers: the first question and the first failure turn asking off.
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    EXPECT_EQ(host.requests, (QStringList{u"swap a"_s, u"problem Could not change a file name"_s}));
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"top/d3/y"_s)});
    EXPECT_EQ(renamedCount(), 18u);
    const Contents after = contents();
    for (const QString& folder : {u"top/d0/"_s, u"top/d1/"_s, u"top/d2/"_s, u"top/d3/"_s, u"top/e4/"_s}) {
        const QString was = folder == u"top/e4/"_s ? u"top/d4/"_s : folder;
        EXPECT_EQ(after.value(folder + u"a"_s), (was + u"b"_s).toUtf8());
        EXPECT_EQ(after.value(folder + u"b"_s), (was + u"a"_s).toUtf8());
        EXPECT_EQ(after.value(folder + u"c2"_s), (was + u"c"_s).toUtf8());
    }
    EXPECT_EQ(after.value(u"top/d1/q"_s), "top/d1/p");
    EXPECT_EQ(after.value(u"top/d1/r"_s), "top/d1/q");
    EXPECT_EQ(after.value(u"top/d2/x"_s), "top/d2/x");
    EXPECT_EQ(after.value(u"top/d3/y"_s), "top/d3/y");
    EXPECT_EQ(SourceItemManager::pathArray(), QStringList{tree.path(u"top"_s)});
}

TEST_P(SharedRenamingTest, AStopAtAFailureEndsTheRunAtThatItem)
{
    host.answer = [](const QString& request) {
        return request.startsWith(u"problem"_s) ? ConfirmationChoice::Stop : ConfirmationChoice::ThisAndAllLater;
    };
    const QMap<QByteArray, int> before = [this] {
        QMap<QByteArray, int> counts;
        for (const QByteArray& value : contents())
            ++counts[value];
        return counts;
    }();
    renameOnDisk();

    EXPECT_EQ(host.requests, (QStringList{u"swap a"_s, u"problem Could not change a file name"_s}));
    const Contents after = contents();
    // A failure another thread met after the stopping one is kept on record, never shown.
    const QStringList errors = errorPaths();
    EXPECT_TRUE(errors.isEmpty() || errors == QStringList{tree.path(u"top/d3/y"_s)}) << errors.join(u' ').toStdString();
    // Everything before the failure in the run's order is renamed, the failed item and the folders'
    // own renames are not; folders that other threads had reached may be renamed too.
    EXPECT_EQ(after.value(u"top/d1/r"_s), "top/d1/q");
    EXPECT_EQ(after.value(u"top/d2/a"_s), "top/d2/b");
    EXPECT_EQ(after.value(u"top/d2/c2"_s), "top/d2/c");
    EXPECT_EQ(after.value(u"top/d2/x"_s), "top/d2/x");
    EXPECT_TRUE(after.contains(u"top/d4/a"_s));
    quint64 renamedOnDisk = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() != "<dir>" && it.value() != "outside" && it.key().toUtf8() != it.value())
            ++renamedOnDisk;
    }
    EXPECT_EQ(renamedCount(), renamedOnDisk) << "the count follows what the threads did";
    QMap<QByteArray, int> counts;
    for (const QByteArray& value : after)
        ++counts[value];
    EXPECT_EQ(counts, before) << "no file lost";
}

INSTANTIATE_TEST_SUITE_P(OneAndSeveralThreads, SharedRenamingTest, ::testing::Values(0, 1));

// --- The items of one large folder renamed on several threads (parameter: the items a folder needs
// for that; 0 keeps the default, which these small folders never reach, so one thread renames them).

// Notes on which thread each move of the renamer was made.
struct MoveThreads {
    static inline std::mutex mutex;
    static inline QList<std::pair<std::thread::id, QByteArray>> moves; // the thread, "from->to"

    static int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned flags)
    {
        {
            const std::lock_guard lock(mutex);
            moves.append({std::this_thread::get_id(), QByteArray(oldpath) + "->" + newpath});
        }
        return ItemRenamer::realSystemCalls().renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
    }
};

class SlicedRenamingTest : public RenamingStagesTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        RenamingStagesTest::SetUp();
        if (GetParam() > 0 && workerThreadCount(4) < 2)
            GTEST_SKIP() << "one processor: nothing is shared out";
        PerformRenameStage::setSliceMinimumForTesting(GetParam());
        PerformRenameStage::setParallelMinimumForTesting(GetParam());
        // Asked first, the way `rename --yes` answers: for all later questions.
        settings.setValue(u"interactiveMode"_s, 1);
        host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
        MoveThreads::moves.clear();
        m_calls = ItemRenamer::realSystemCalls();
        m_calls.renameat2 = &MoveThreads::renameat2;
        ItemRenamer::setSystemCallsForTesting(&m_calls);
    }
    void TearDown() override
    {
        ItemRenamer::setSystemCallsForTesting(nullptr);
        PerformRenameStage::setSliceMinimumForTesting(0);
        PerformRenameStage::setParallelMinimumForTesting(0);
        RenamingStagesTest::TearDown();
    }
    // The name of the plain item i: "p07" (or with another prefix, "n07").
    static QString plain(int i, const char16_t* prefix = u"p")
    {
        return QString::fromUtf16(prefix) + QString::number(i).rightJustified(2, u'0');
    }
    // The plain items p00.. in `folder`, each to be named n00..
    static void addPlainItems(const QString& folder, Contents& files, QMap<QString, QString>& finalNames)
    {
        for (int i = 0; i < kPlain; ++i) {
            files.insert(folder + plain(i), plain(i).toUtf8());
            finalNames.insert(folder + plain(i), plain(i, u"n"));
        }
    }
    // Whether moves of items other than those named were made on another thread than the run's.
    static bool sharedOut()
    {
        return std::any_of(MoveThreads::moves.cbegin(), MoveThreads::moves.cend(),
                           [](const auto& move) { return move.first != std::this_thread::get_id(); });
    }

    static constexpr int kPlain = 30;

private:
    ItemRenamer::SystemCalls m_calls{};
};

TEST_P(SlicedRenamingTest, SlicesGiveTheOutcomeOfOneThread)
{
    // Around plain items: a swap, a chain (c1 waits for c2), a ring, a refused name, a name taken by
    // a file left alone, two items given one name, and two given names that meet when case is folded.
    Contents files;
    QMap<QString, QString> finalNames;
    addPlainItems(u"top/big/"_s, files, finalNames);
    const QList<std::pair<const char*, const char*>> others{
        {"s1", "s2"},   {"s2", "s1"}, {"c1", "c2"},    {"c2", "c3"},     {"r1", "r2"},
        {"r2", "r3"},   {"r3", "r1"}, {"bad", ".bad"}, {"t", "t-taken"}, {"d1", "same"},
        {"d2", "same"}, {"e1", "E"},  {"e2", "e"}};
    for (const auto& [from, to] : others) {
        files.insert(u"top/big/"_s + QString::fromLatin1(from), from);
        finalNames.insert(u"top/big/"_s + QString::fromLatin1(from), QString::fromLatin1(to));
    }
    files.insert(u"top/big/t-taken"_s, "outside");
    // A question and a failure in a deeper folder come first; both answered for all later ones, the
    // rest of the failures are recorded.
    files.insert(u"top/big/sub/x"_s, "x");
    files.insert(u"top/big/sub/x-taken"_s, "outside");
    finalNames.insert(u"top/big/sub/x"_s, u"x-taken"_s);
    // Two small folders beside it, shared out among threads before it.
    for (const QString& folder : {u"top/a1/"_s, u"top/a2/"_s}) {
        files.insert(folder + u"f"_s, folder.toUtf8());
        finalNames.insert(folder + u"f"_s, u"g"_s);
    }
    readTree(files, {u"top"_s});
    rename(finalNames);
    renameOnDisk();

    EXPECT_EQ(host.requests, (QStringList{u"rename x"_s, u"problem Could not change a file name"_s}));
    EXPECT_EQ(errorPaths(), (QStringList{tree.path(u"top/big/bad"_s), tree.path(u"top/big/d2"_s),
                                         tree.path(u"top/big/t"_s)}));
    // The small folders; then in "big" the swap, the items that go at once by name (a chain's head
    // brings its waiter), and the ring.
    QStringList order{u"f->g"_s,   u"f->g"_s,     u"s1->s2"_s, u"s2->s1"_s, u"c2->c3"_s,
                      u"c1->c2"_s, u"d1->same"_s, u"e1->E"_s,  u"e2->e"_s};
    for (int i = 0; i < kPlain; ++i)
        order.append(plain(i) + u"->"_s + plain(i, u"n"));
    order += QStringList{u"r1->r2"_s, u"r2->r3"_s, u"r3->r1"_s};
    EXPECT_EQ(host.renamed, order);
    EXPECT_EQ(renamedCount(), quint64(order.size()));

    const Contents after = contents();
    for (int i = 0; i < kPlain; ++i)
        EXPECT_EQ(after.value(u"top/big/"_s + plain(i, u"n")), plain(i).toUtf8());
    // Each name in "big" and what it held before.
    const QList<std::pair<const char*, const char*>> held{
        {"s1", "s2"},   {"s2", "s1"}, {"c2", "c1"},   {"c3", "c2"}, {"r1", "r3"}, {"r2", "r1"}, {"r3", "r2"},
        {"bad", "bad"}, {"t", "t"},   {"same", "d1"}, {"d2", "d2"}, {"E", "e1"},  {"e", "e2"}};
    for (const auto& [name, was] : held)
        EXPECT_EQ(after.value(u"top/big/"_s + QString::fromLatin1(name)), QByteArray(was)) << name;
    EXPECT_EQ(after.value(u"top/a1/g"_s), "top/a1/");
    EXPECT_EQ(after.value(u"top/a2/g"_s), "top/a2/");

    // Only the items whose names no other item touches ever leave the run's thread.
    const QRegularExpression plainMove(u"^(p\\d\\d->n\\d\\d|t->t-taken|f->g)$"_s);
    for (const auto& [thread, move] : std::as_const(MoveThreads::moves)) {
        if (thread != std::this_thread::get_id()) {
            EXPECT_TRUE(plainMove.match(QString::fromUtf8(move)).hasMatch()) << move.toStdString();
        }
    }
    EXPECT_EQ(sharedOut(), GetParam() > 0);
}

TEST_P(SlicedRenamingTest, AFileChangedSinceThePreviewIsReportedAndTheRestRenamed)
{
    Contents files;
    QMap<QString, QString> finalNames;
    addPlainItems(u"big/"_s, files, finalNames);
    readTree(files, {u"big"_s});
    rename(finalNames);
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));
    // Made again while the first is kept elsewhere, so it cannot have the first one's inode.
    ASSERT_TRUE(QFile::rename(tree.path(u"big/p17"_s), tree.path(u"p17-before"_s)));
    tree.fileWithContents(u"big/p17"_s, "made again");
    PerformRenameStage perform;
    perform.setEngine(&engine);
    ASSERT_TRUE(run(perform));

    // The answer to the first question lets the rest of the folder go to the threads.
    EXPECT_EQ(host.requests, (QStringList{u"rename p00"_s, u"problem Could not change a file name"_s}));
    EXPECT_EQ(host.messages, QStringList{ItemRenamer::changedSinceThePreviewReasonText()});
    QStringList order;
    for (int i = 0; i < kPlain; ++i) {
        if (i != 17)
            order.append(plain(i) + u"->"_s + plain(i, u"n"));
    }
    EXPECT_EQ(host.renamed, order);
    EXPECT_EQ(renamedCount(), quint64(kPlain - 1));
    const Contents after = contents();
    EXPECT_EQ(after.value(u"big/p17"_s), "made again");
    EXPECT_FALSE(after.contains(u"big/n17"_s));
    for (int i = 0; i < kPlain; ++i) {
        if (i != 17) {
            EXPECT_EQ(after.value(u"big/"_s + plain(i, u"n")), plain(i).toUtf8());
        }
    }
    EXPECT_EQ(sharedOut(), GetParam() > 0);
}

INSTANTIATE_TEST_SUITE_P(OneAndSeveralThreads, SlicedRenamingTest, ::testing::Values(0, 1));

TEST_F(RenamingStagesTest, LibraryWarningIsGivenOnceAndDecliningStopsBeforeTheItem)
{
    readTree({{u"Music/ITUNES Media/a"_s, "a"}, {u"Music/ITUNES Media/b"_s, "b"}}, {u"Music"_s});
    rename({{u"Music/ITUNES Media/a"_s, u"a2"_s}, {u"Music/ITUNES Media/b"_s, u"b2"_s}});
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();
    EXPECT_EQ(host.requests, (QStringList{u"itunes"_s, u"rename a"_s}));
    EXPECT_TRUE(contents().contains(u"Music/ITUNES Media/b2"_s));

    rename({{u"Music/ITUNES Media/a"_s, u"a3"_s}});
    host.requests.clear();
    host.answer = [](const QString& request) {
        return request == u"itunes"_s ? ConfirmationChoice::Stop : ConfirmationChoice::ThisOne;
    };
    renameOnDisk();
    EXPECT_EQ(host.requests, QStringList{u"itunes"_s});
    EXPECT_TRUE(contents().contains(u"Music/ITUNES Media/a2"_s));
}

TEST_F(RenamingStagesTest, AFolderHoldingALibraryIsNotSharedOutSoItsWarningIsStillGiven)
{
    // Once the first answer was for all, the rest of the level would go to other threads, which ask
    // nothing: the folder whose item is named like a library stays on the run's thread.
    PerformRenameStage::setParallelMinimumForTesting(1);
    const auto restore = qScopeGuard([] { PerformRenameStage::setParallelMinimumForTesting(0); });
    Contents files;
    QMap<QString, QString> finalNames;
    for (const char* folder : {"d0", "d1", "d2", "d3"}) {
        const QString path = u"top/"_s + QString::fromLatin1(folder) + u"/a"_s;
        files.insert(path, path.toUtf8());
        finalNames.insert(path, u"a2"_s);
    }
    files.insert(u"top/d2/itunes Library.xml"_s, "library");
    finalNames.insert(u"top/d2/itunes Library.xml"_s, u"itunes Library 2.xml"_s);
    readTree(files, {u"top"_s});
    rename(finalNames);
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    EXPECT_EQ(host.requests, (QStringList{u"rename a"_s, u"itunes"_s}));
    EXPECT_EQ(contents().value(u"top/d2/itunes Library 2.xml"_s), "library");
    EXPECT_EQ(renamedCount(), 5u);
}

TEST_F(RenamingStagesTest, ItemsWithoutAParentFolderAreRenamedByTheirPaths)
{
    readTree({{u"f/a"_s, "a"}, {u"f/b"_s, "b"}, {u"g/c"_s, "c"}, {u"g/d"_s, "d"}}, {u"f"_s, u"g"_s});
    rename({{u"f/a"_s, u"a2"_s}, {u"f/b"_s, u"b2"_s}, {u"g/c"_s, u"c2"_s}, {u"g/d"_s, u"d2"_s}});
    {
        auto context = store.newContext();
        for (const QString& path : {u"g/c"_s, u"f/b"_s, u"f/a"_s})
            nodeAt(*context, path)->setParent(nullptr);
        expectOk(context->save());
    }
    renameOnDisk();

    const Contents after = contents();
    for (const char* renamed : {"f/a2", "f/b2", "g/c2", "g/d2"})
        EXPECT_EQ(after.value(QString::fromLatin1(renamed)), QByteArray(renamed).mid(2, 1));
    EXPECT_EQ(host.renamed, (QStringList{u"d->d2"_s, u"a->a2"_s, u"b->b2"_s, u"c->c2"_s}));
    EXPECT_EQ(renamedCount(), 4u);
}

TEST_F(RenamingStagesTest, SilentDropletsAndRunsWithoutAHostAskNothing)
{
    readTree({{u"f/a"_s, "a"}, {u"f/b"_s, "b"}}, {u"f"_s});
    rename({{u"f/a"_s, u"a2"_s}});
    auto snapshot = std::make_shared<EngineSnapshot>();
    snapshot->globalSettings = settings;
    snapshot->isSilentDroplet = true;
    PerformRenameStage stage;
    stage.setSnapshot(snapshot);
    stage.setEngine(&engine);
    stage.setManagedObjectContext(worker.get());
    ASSERT_TRUE(stage.process());
    expectOk(worker->save());
    worker->reset();
    EXPECT_TRUE(host.requests.isEmpty());

    // Without an engine nobody can answer: failures become processing errors.
    tree.fileWithContents(u"f/taken"_s, "outside");
    rename({{u"f/a"_s, u""_s}, {u"f/b"_s, u"taken"_s}});
    PerformRenameStage alone;
    ASSERT_TRUE(run(alone));
    EXPECT_EQ(errorPaths(), QStringList{tree.path(u"f/b"_s)});
    EXPECT_EQ(contents().value(u"f/a2"_s), "a");
}

TEST_F(RenamingStagesTest, RenameModeTwoBecomesZeroOnlyOnce)
{
    readTree({{u"f/a"_s, "a"}}, {u"f"_s});
    settings.setValue(u"renameMode"_s, 2);
    PerformRenameStage first;
    ASSERT_TRUE(run(first));
    EXPECT_EQ(first.renamer()->renameMode(), 0);
    const GlobalSettings stored = GlobalSettings::fromUserDefaults(UserDefaults::standard());
    EXPECT_EQ(stored.getRenameMode(), 0);

    PerformRenameStage second;
    ASSERT_TRUE(run(second));
    EXPECT_EQ(second.renamer()->renameMode(), 2) << "the user chose 2 again";
}

TEST_F(RenamingStagesTest, AFailedSaveEndsTheRunAndTheListStillFollowsTheRenames)
{
    readTree({{u"f/a"_s, "a"}, {u"f/b"_s, "b"}}, {u"f/a"_s, u"f/b"_s});
    rename({{u"f/a"_s, u"a2"_s}, {u"f/b"_s, u"b2"_s}});
    PrepareForRenamingStage prepare;
    ASSERT_TRUE(run(prepare));

    CountedSaves<PerformRenameStage> stage;
    stage.failSaves = true;
    auto snapshot = std::make_shared<EngineSnapshot>();
    snapshot->globalSettings = settings;
    stage.setSnapshot(snapshot);
    stage.setManagedObjectContext(worker.get());
    {
        CurrentContextScope scope(worker.get());
        EXPECT_THROW((void)stage.process(), ProcessingException);
    }
    EXPECT_EQ(stage.saves, 1) << "the loop ended at the first failed save";
    worker->reset();
    stage.recordCompletedWorkAfterException(*worker);
    EXPECT_EQ(stage.numberOfItemsRenamed(), 2u);
    EXPECT_EQ(SourceItemManager::pathArray(), (QStringList{tree.path(u"f/a2"_s), tree.path(u"f/b2"_s)}));
}

// Files deleted and made again between the preview and the rename (ext4 gives the new file the inode
// number just freed) are not renamed as if they were the files read: not alone, not in a swap, not in
// a ring.
TEST_F(RenamingStagesTest, AFileMadeAgainSinceThePreviewIsNotRenamed)
{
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
    for (const QString& again : {u"plain/p"_s, u"pair/a"_s, u"ring/y"_s}) {
        ASSERT_TRUE(QFile::remove(tree.path(again)));
        tree.fileWithContents(again, "made again");
    }
    const Contents before = contents();

    PerformRenameStage perform; // no host: its failures are recorded
    ASSERT_TRUE(run(perform));
    EXPECT_EQ(perform.actuallyRenamedCounter(), 0u);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(errorPaths().size(), 3) << "the plain item, the pair and the ring";
}

// A FAT volume mounted through FUSE compares names without regard to case, though its type does not
// say so and each spelling has an inode number of its own: names that differ only in case are told
// apart, and a change of case is made through the placeholder.
TEST_F(RenamingStagesTest, OnAFuseFatVolumeNamesThatDifferInCaseMeetAndACaseChangeIsMade)
{
    FuseFatVolume fat;
    if (!fat.isMounted())
        GTEST_SKIP() << fat.skipReason().toStdString();
    const Contents files{{u"A.txt"_s, "a"}, {u"b.txt"_s, "b"}, {u"c.txt"_s, "c"}};
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(fat.path(it.key()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(it.value()), it.value().size());
    }
    add(fat.root());
    ReadItemsIntoDatabaseStage reader;
    ASSERT_TRUE(run(reader));
    {
        const QMap<QString, QString> finalNames{
            {u"A.txt"_s, u"X.txt"_s}, {u"b.txt"_s, u"x.txt"_s}, {u"c.txt"_s, u"C.txt"_s}};
        auto context = store.newContext();
        for (auto it = finalNames.cbegin(); it != finalNames.cend(); ++it) {
            auto nodes = valueOf(context->fetch<Node>(
                FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, fat.path(it.key())))));
            ASSERT_EQ(nodes.size(), 1u) << it.key().toStdString();
            nodes.front()->setFinalName(it.value());
            nodes.front()->setDiff(true);
        }
        expectOk(context->save());
    }
    ResolveFileNameConflictsStage resolve;
    ASSERT_TRUE(run(resolve));
    host.answer = [](const QString&) { return ConfirmationChoice::ThisAndAllLater; };
    renameOnDisk();

    const Contents after = treeContents(fat.root());
    EXPECT_EQ(after.value(u"C.txt"_s), "c");
    QSet<QString> folded;
    QSet<QByteArray> kept;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        folded.insert(caseFolded(it.key()));
        kept.insert(it.value());
        EXPECT_TRUE(it.key().startsWith(u'x', Qt::CaseInsensitive) || it.key() == u"C.txt"_s)
            << it.key().toStdString();
    }
    EXPECT_EQ(after.size(), 3);
    EXPECT_EQ(folded.size(), 3);
    EXPECT_EQ(kept, (QSet<QByteArray>{"a", "b", "c"}));
    EXPECT_EQ(renamedCount(), 3u);
    EXPECT_TRUE(host.requests.filter(u"problem"_s).isEmpty()) << host.requests.join(u", "_s).toStdString();
}

// A temporary name left behind keeps only the beginning of a long original name: the report of the
// next reading gives the whole original from the journal of cut names, or says that it was cut.
TEST_F(RenamingStagesTest, ALeftoverTemporaryNameOfALongNameIsReportedWithItsWholeOriginal)
{
    const QString longName = QString(250, u'n') + u".txt"_s;
    tree.fileWithContents(u"long/"_s + longName, "L");
    {
        // The change of case can neither be finished nor undone, as when the run is killed.
        FakeDiskScope disk(/*refuseFlags=*/true, /*refuseLinks=*/true);
        FakeDisk::failMove = [](const QByteArray& from, const QByteArray&) {
            return from.startsWith("_temp_") ? EACCES : 0;
        };
        ItemRenamer renamer;
        ASSERT_FALSE(
            renamer.renameCurrentName(longName, tree.path(u"long/"_s + longName), longName.toUpper(), false));
    }
    const auto messages = [this] {
        QStringList all;
        auto reader = store.newContext();
        for (const auto& error :
             valueOf(reader->fetch<ProcessingError>(FetchRequest(Entity::ProcessingError))))
            all.append(error->message());
        return all;
    };
    readTree({}, {u"long"_s});
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().front().contains(u'"' + longName + u'"')) << messages().front().toStdString();

    // Without the journal the report says that the name was cut.
    ASSERT_TRUE(
        QFile::remove(folderPath(StandardFolder::ApplicationSupport) + u"/temporary names.journal"_s));
    readTree({}, {});
    const QStringList cut = messages().filter(u"too long to be kept whole"_s);
    ASSERT_EQ(cut.size(), 1) << messages().join(u'\n').toStdString();
    EXPECT_TRUE(cut.front().contains(u"began with \""_s + QString(200, u'n'))) << cut.front().toStdString();
    EXPECT_FALSE(cut.front().contains(longName));
}

TEST_F(RenamingStagesTest, AFailedSaveWhilePreparingEndsTheRun)
{
    readTree({{u"f/a"_s, "a"}}, {u"f"_s});
    CountedSaves<PrepareForRenamingStage> prepare;
    prepare.failSaves = true;
    EXPECT_THROW((void)run(prepare, false), ProcessingException);
    EXPECT_EQ(prepare.saves, 1);
}

// --- A renaming run killed at any moment loses no file.

// Swaps, rings, chains, case changes, plain renames and renamed nested folders; every file's contents
// are its original relative path.
struct KillPlan {
    Contents files;
    QMap<QString, QString> finalNames;

    KillPlan()
    {
        const auto file = [this](const QString& path, const QString& finalName) {
            files.insert(path, path.toUtf8());
            finalNames.insert(path, finalName);
        };
        for (int i = 0; i < 10; ++i) {
            const QString n = QString::number(i);
            file(u"pairs/s"_s + n + u'a', u"s"_s + n + u'b');
            file(u"pairs/s"_s + n + u'b', u"s"_s + n + u'a');
            file(u"case/file"_s + n, u"FILE"_s + n);
            file(u"plain/p"_s + n, u"q"_s + n);
        }
        for (int i = 0; i < 5; ++i) {
            const QString n = QString::number(i);
            for (const char16_t* step : {u"x|y", u"y|z", u"z|x"}) {
                const QString pair = QString::fromUtf16(step);
                file(u"rings/r"_s + n + pair.left(1), u"r"_s + n + pair.right(1));
            }
            for (int link = 1; link <= 4; ++link)
                file(u"chains/c"_s + n + u'_' + QString::number(link),
                     u"c"_s + n + u'_' + QString::number(link + 1));
        }
        for (int i = 0; i < 5; ++i)
            file(u"n1/n2/f"_s + QString::number(i), u"g"_s + QString::number(i));
        finalNames.insert(u"n1/n2"_s, u"m2"_s);
        finalNames.insert(u"n1"_s, u"m1"_s);
    }
};

// The contents of every regular file below `folder`, each with the number of files holding it.
QMap<QByteArray, int> contentCounts(const QString& folder)
{
    QMap<QByteArray, int> counts;
    const Contents all = treeContents(folder);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.value() != "<dir>")
            ++counts[it.value()];
    }
    return counts;
}

// Runs in the child process: a store of its own, the folder read with its contents, the plan's new
// names, the rename order and the renames. Every change call writes a byte to `progressFd`; after the
// `killAfter`-th the process kills itself.
int renameInChild(const QString& folder, const KillPlan& plan, int killAfter, int progressFd)
{
    try {
        FakeDiskScope disk;
        int changes = 0;
        FakeDisk::afterChange = [&] {
            const char byte = 'x';
            (void)!::write(progressFd, &byte, 1);
            if (++changes == killAfter)
                ::kill(::getpid(), SIGKILL);
        };
        // A killed child cannot remove its store: it goes into the test's tree, which the parent removes.
        const QString storeParent = folder + u"-store"_s;
        if (!QDir().mkpath(storeParent))
            return 2;
        qputenv("TMPDIR", QFile::encodeName(storeParent));
        StoreFixture childStore;
        if (!childStore.stack || !SourceItemManager::addSourceItem(folder))
            return 2;
        auto worker = childStore.newContext();
        auto snapshot = std::make_shared<EngineSnapshot>();
        snapshot->globalSettings.setValue(u"processSubfolders"_s, 1);
        const auto runStage = [&](ProcessingStage& stage) {
            stage.setSnapshot(snapshot);
            stage.setManagedObjectContext(worker.get());
            CurrentContextScope scope(worker.get());
            (void)stage.process();
            (void)worker->save();
            worker->reset();
        };
        ReadItemsIntoDatabaseStage reader;
        runStage(reader);
        for (auto it = plan.finalNames.cbegin(); it != plan.finalNames.cend(); ++it) {
            auto nodes = worker->fetch<Node>(FetchRequest(
                Entity::Node, Predicate::equal(u"fullPath"_s, QString(folder + u'/' + it.key()))));
            if (!nodes || nodes.value().size() != 1)
                return 3;
            nodes.value().front()->setFinalName(it.value());
            nodes.value().front()->setDiff(true);
        }
        if (!worker->save())
            return 4;
        PrepareForRenamingStage prepare;
        runStage(prepare);
        PerformRenameStage perform;
        runStage(perform);
        return perform.actuallyRenamedCounter() == quint64(plan.finalNames.size()) ? 0 : 5;
    } catch (...) {
        return 6;
    }
}

TEST(RenamingKillTest, ARunKilledAtAnyMomentLosesNoFile)
{
    const KillPlan plan;
    TempTree tree;
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    int totalChanges = 0;

    for (int run = 0; run < 12; ++run) {
        const QString folder = tree.path(u"run"_s + QString::number(run));
        for (auto it = plan.files.cbegin(); it != plan.files.cend(); ++it)
            tree.fileWithContents(folder.section(u'/', -1) + u'/' + it.key(), it.value());
        const QMap<QByteArray, int> before = contentCounts(folder);
        // The first run goes to its end and counts the change calls; the others die after a random one.
        const int killAfter =
            run == 0 ? -1 : std::uniform_int_distribution<int>(1, std::max(1, totalChanges))(random);
        SCOPED_TRACE("run " + std::to_string(run) + ", killed after change " + std::to_string(killAfter));

        int progress[2];
        ASSERT_EQ(::pipe2(progress, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            ::_exit(renameInChild(folder, plan, killAfter, progress[1]));
        }
        ::close(progress[1]);
        int changes = 0;
        char buffer[256];
        for (ssize_t got; (got = ::read(progress[0], buffer, sizeof buffer)) != 0;) {
            if (got > 0)
                changes += int(got);
        }
        ::close(progress[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        if (run == 0) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            totalChanges = changes;
            const Contents renamed = treeContents(folder);
            EXPECT_EQ(renamed.value(u"m1/m2/g3"_s), "n1/n2/f3");
            EXPECT_EQ(renamed.value(u"rings/r0y"_s), "rings/r0x");
            EXPECT_EQ(renamed.value(u"pairs/s0b"_s), "pairs/s0a");
            EXPECT_EQ(renamed.value(u"chains/c0_5"_s), "chains/c0_4");
            EXPECT_EQ(renamed.value(u"case/FILE0"_s), "case/file0");
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
            EXPECT_EQ(changes, killAfter);
        }
        // Every original file's contents exist, under exactly one name.
        EXPECT_EQ(contentCounts(folder), before);
    }
    EXPECT_GT(totalChanges, 80);
}

} // namespace
