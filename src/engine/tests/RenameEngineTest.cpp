/*
 * Tests for the rename engine's request queue and its static helpers. Most tests drive a
 * TestEngine through a RecordingHost: the host writes the shell calls it receives into an
 * EventLog, and each ScriptedStage writes its own name there and may run a callback. Stage lists
 * are given as factories, so every pipeline the engine builds gets fresh stages. Two latches hold
 * a renaming inside its stage while later requests queue behind it. The last tests cover the
 * engine-control record, the file counts, a full preview through HeadlessEngineHost and the
 * mapping from sort modes to sort descriptors.
 */
#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/ClassicActions.h"
#include "store/EngineControl.h"
#include "engine/HeadlessEngineHost.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/SourceItemManager.h"
#include "engine/tests/EngineTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempTree.h"

#include <QCoreApplication>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class RenameEngineTest : public ::testing::Test {
protected:
    // Runs after all members are built, so it cannot protect the host from a null stack; it only
    // stops each test early when the store has no stack.
    void SetUp() override { ASSERT_TRUE(store.stack); }

    // A stage list of one logging stage.
    TestEngine::StageList logging(const QString& name)
    {
        // Gives a factory rather than a list, because the engine calls the factory once for each
        // pipeline it builds.
        return [this, name] { return stageList(std::make_unique<ScriptedStage>(name, log)); };
    }

    // Starts a renaming (that then continues) whose only stage holds the engine lock until `release`
    // opens, and returns once that stage runs; previews run the stage "preview".
    void startBlockedRenaming(const QString& name)
    {
        // The stage opens `entered` and then blocks on `release`. Waiting for `entered` at the end
        // means the worker is already inside the stage before the test queues anything, so every
        // later request has to wait behind the renaming.
        engine.renamingStages = [this, name] {
            return stageList(std::make_unique<ScriptedStage>(name, log, [this](ScriptedStage&) {
                entered.open();
                release.wait();
                return true;
            }));
        };
        engine.previewStages = logging(u"preview"_s);
        engine.processRenamingPipelineThenContinue(&progress);
        entered.wait();
    }

    // Members are built in declaration order and destroyed in reverse, so the engine is destroyed
    // first and the host, log and store it uses are still alive when it goes.
    Latch entered;
    Latch release;
    FreshDefaults defaults;
    StoreFixture store;
    EventLog log;
    RecordingHost host{store.stack.get(), log};
    // Made before the engine, so it outlives the engine's workers.
    ProgressInfo progress;
    TestEngine engine{host};
};

TEST_F(RenameEngineTest, ASinglePreviewRunsItsPipelineThenRefreshesTheWindow)
{
    engine.previewStages = logging(u"preview"_s);
    engine.processPreviewPipeline(&progress);
    engine.waitUntilIdle();
    // The snapshot is taken before the stage runs; the window refresh and the stats come after it.
    EXPECT_EQ(log.events(), (QStringList{u"snapshot"_s, u"preview"_s, u"refreshPreview"_s, u"showStats"_s}));
    EXPECT_EQ(engine.previewPipelinesWaiting(), 0);
}

TEST_F(RenameEngineTest, PreviewsQueuedBehindARenamingRunOnePipeline)
{
    startBlockedRenaming(u"rename"_s);
    for (int i = 0; i < 3; ++i)
        engine.processPreviewPipeline(&progress);
    // All three previews are still queued, because the blocked renaming holds the engine.
    EXPECT_EQ(engine.previewPipelinesWaiting(), 3);
    release.open();
    engine.waitUntilIdle();

    // Two pipelines in all, the renaming and one preview: the three queued preview requests are
    // served by a single preview run.
    EXPECT_EQ(engine.pipelinesBuilt.load(), 2);
    EXPECT_EQ(log.count(u"preview"_s), 1);
    EXPECT_EQ(log.count(u"refreshPreview"_s), 1);
    EXPECT_EQ(engine.previewPipelinesWaiting(), 0);
}

TEST_F(RenameEngineTest, RequestsAreServedInTheOrderTheyWereMade)
{
    startBlockedRenaming(u"first rename"_s);
    engine.processPreviewPipeline(&progress);
    engine.renamingStages = logging(u"second rename"_s);
    engine.processRenamingPipelineThenClearList(&progress);
    release.open();
    engine.waitUntilIdle();

    QStringList stages;
    for (const QString& event : log.events()) {
        if (event.contains(u"rename"_s) || event == u"preview"_s)
            stages.append(event);
    }
    // The second renaming was asked for after the preview, so it must run after it.
    EXPECT_EQ(stages, (QStringList{u"first rename"_s, u"preview"_s, u"second rename"_s}));
}

TEST_F(RenameEngineTest, APreviewAskedBeforeARenamingRunsBeforeIt)
{
    // P1, R, P2 queued: P1 must not step aside for P2, or R would rename with older names.
    startBlockedRenaming(u"first rename"_s);
    engine.processPreviewPipeline(&progress);
    engine.renamingStages = logging(u"second rename"_s);
    engine.processRenamingPipelineThenContinue(&progress);
    engine.processPreviewPipeline(&progress);
    engine.processPreviewPipeline(&progress);
    engine.saveListStages = logging(u"save"_s);
    // The list save is queued last, and the path is never written, since the save stage only logs.
    engine.processFileListPipeline(&progress, 0, false, u"/nonexistent/list.txt"_s);
    release.open();
    engine.waitUntilIdle();

    QStringList stages;
    for (const QString& event : log.events()) {
        if (event.contains(u"rename"_s) || event == u"preview"_s || event == u"save"_s)
            stages.append(event);
    }
    // P1 runs before R. P2 and P3, both queued after R, are served by one preview, and the save
    // comes after that preview.
    EXPECT_EQ(stages, (QStringList{u"first rename"_s, u"preview"_s, u"second rename"_s, u"preview"_s,
                                   u"save"_s}));
    EXPECT_EQ(engine.previewPipelinesWaiting(), 0);
}

TEST_F(RenameEngineTest, RenamingEndsWithTheShellCallsOfItsEnding)
{
    struct Row {
        const char* name;
        // A pointer to a member function, so each row picks which ending of the renaming it
        // requests.
        void (RenameEngine::*request)(ProgressInfo*);
        QStringList calls;
    };
    const Row rows[] = {
        {"then quit",
         &RenameEngine::processRenamingPipelineThenQuit,
         {u"stopProgressWindow"_s, u"notifyFinishedProcessing"_s, u"showCompletionDialog"_s, u"terminate"_s}},
        {"then continue",
         &RenameEngine::processRenamingPipelineThenContinue,
         {u"stopProgressWindow"_s, u"reloadPreview"_s, u"notifyFinishedProcessing"_s,
          u"showCompletionDialog"_s}},
        {"then clear list",
         &RenameEngine::processRenamingPipelineThenClearList,
         {u"stopProgressWindow"_s, u"notifyFinishedProcessing"_s, u"showCompletionDialog"_s, u"clearList"_s}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EventLog calls;
        // A host, log and engine of its own for each row, so the log holds only that row's calls.
        // The engine is declared after the host, so it is destroyed first.
        RecordingHost rowHost(store.stack.get(), calls);
        TestEngine rowEngine(rowHost);
        rowEngine.renamingStages = [&calls] {
            return stageList(std::make_unique<ScriptedStage>(u"rename"_s, calls));
        };
        (rowEngine.*row.request)(&progress);
        rowEngine.waitUntilIdle();
        // Delivers events already posted to the main thread before the log is read.
        QCoreApplication::processEvents();
        // Every ending shares the first three calls. Only the calls after the renaming stage
        // differ, for example `reloadPreview` for "then continue" and `terminate` for "then quit".
        EXPECT_EQ(calls.events(),
                  QStringList({u"snapshot"_s, u"startProgressWindow"_s, u"rename"_s}) + row.calls);
    }
}

TEST_F(RenameEngineTest, SavingTheListReportsToTheRequestsProgressAndConfirmsTheSave)
{
    ProgressInfo listProgress;
    // Filled by the stage with the progress object it was given. It must be `listProgress`, not
    // the fixture's `progress`.
    ProgressInfo* seen = nullptr;
    engine.saveListStages = [&] {
        return stageList(std::make_unique<ScriptedStage>(u"save"_s, log, [&seen](ScriptedStage& self) {
            seen = self.progressInfo();
            return true;
        }));
    };
    engine.processFileListPipeline(&listProgress, 2, true, u"/tmp/list.txt"_s);
    engine.waitUntilIdle();
    EXPECT_EQ(seen, &listProgress);
    // The count 2 passed with the request shows up in the confirmation event's text.
    EXPECT_EQ(log.events(),
              (QStringList{u"snapshot"_s, u"startProgressWindow"_s, u"save"_s, u"stopProgressWindow"_s,
                           u"refreshPreview"_s, u"showFileListSavingCompletionDialog 2"_s}));
}

TEST_F(RenameEngineTest, AFailedListSaveIsReportedAndNotConfirmed)
{
    engine.saveListStages = [&] {
        // The stage throws instead of returning, which fails the save pipeline from inside a
        // stage.
        return stageList(std::make_unique<ScriptedStage>(
            u"save"_s, log, [](ScriptedStage&) -> bool { throw std::runtime_error("disk full"); }));
    };
    engine.processFileListPipeline(&progress, 0, false, u"/tmp/list.txt"_s);
    engine.waitUntilIdle();
    // The failure is reported once, and the confirmation for count 0 never appears.
    EXPECT_EQ(log.count(u"reportPipelineFailure"_s), 1);
    EXPECT_EQ(log.count(u"showFileListSavingCompletionDialog 0"_s), 0);
    ASSERT_TRUE(host.lastFailure);
    EXPECT_EQ(host.lastFailure->kind, PipelineKind::SaveList);
}

TEST_F(RenameEngineTest, AWorkerThatThrowsOutsideItsStagesEndsCleanlyAndFreesTheLock)
{
    LogCapture captured;
    int builds = 0;
    // Only the first build throws, and it does so before any stage exists. The second request then
    // checks that the engine was released and previews still run.
    engine.previewStages = [&]() -> std::vector<std::unique_ptr<ProcessingStage>> {
        if (++builds == 1)
            throw std::runtime_error("cannot build");
        return stageList(std::make_unique<ScriptedStage>(u"preview"_s, log));
    };
    engine.processPreviewPipeline(&progress);
    engine.waitUntilIdle();
    EXPECT_TRUE(captured.contains(u"cannot build"_s));

    engine.processPreviewPipeline(&progress);
    engine.waitUntilIdle();
    EXPECT_EQ(log.count(u"preview"_s), 1);
    EXPECT_EQ(engine.previewPipelinesWaiting(), 0);
}

TEST_F(RenameEngineTest, ShutdownLetsARunningRenamingFinishAndStartsNoMorePreviews)
{
    startBlockedRenaming(u"rename"_s);
    engine.processPreviewPipeline(&progress);
    // Released from the main loop that `shutdown` serves while it waits.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { release.open(); }, Qt::QueuedConnection);
    // `shutdown` waits for the running renaming to finish, including its completion dialog, and
    // drops the preview queued behind it.
    engine.shutdown();

    EXPECT_EQ(engine.runningWorkerCount(), 0);
    EXPECT_EQ(log.count(u"rename"_s), 1);
    EXPECT_EQ(log.count(u"showCompletionDialog"_s), 1);
    EXPECT_EQ(log.count(u"preview"_s), 0);

    // After shutdown a new request starts no worker at all.
    engine.processPreviewPipeline(&progress);
    EXPECT_EQ(engine.runningWorkerCount(), 0);
    EXPECT_EQ(log.count(u"preview"_s), 0);
}

TEST_F(RenameEngineTest, TheControlRecordMustBeUnique)
{
    auto context = store.newContext();
    // With exactly one control record, the setter and getter round-trip the value 7.
    EXPECT_NO_THROW(RenameEngine::setTotalNumberOfFiles(7, *context));
    EXPECT_EQ(RenameEngine::totalNumberOfFiles(*context), 7u);

    (void)context->insertEngineControl();
    try {
        (void)RenameEngine::getEngineControlForContext(*context);
        ADD_FAILURE() << "two records were accepted";
    } catch (const ProcessingException& exception) {
        EXPECT_EQ(exception.reason(), u"EngineControl count different from one! Actual count: 2"_s);
    }

    // Deleting every record takes the getter down its other failure path, the one for no record.
    context->reset();
    EXPECT_TRUE(context->deleteAll(FetchRequest(Entity::EngineControl)).ok());
    try {
        (void)RenameEngine::getEngineControlForContext(*context);
        ADD_FAILURE() << "no record was accepted";
    } catch (const ProcessingException& exception) {
        EXPECT_EQ(exception.reason(), u"no EngineControl found!"_s);
    }
}

TEST_F(RenameEngineTest, CountsFollowTheSelection)
{
    auto context = store.newContext();
    // Folder `/a` is a root and contains `one` and `two`; only `one` is marked by `setDiff`.
    auto folder = addFile(*context, u"/a"_s, nullptr, true);
    folder->setRoot(true);
    addFile(*context, u"/a/one"_s, folder.get())->setDiff(true);
    addFile(*context, u"/a/two"_s, folder.get());
    const Predicate onlyRoots = Predicate::equal(u"root"_s, true);

    // Only the total is restricted to roots, giving 1. The other counts see all three files: 3
    // selected or not, 1 to rename (`one`) and 1 folder (`/a`).
    RenameEngine::computeTotalNumberOfFilesForContext(*context, onlyRoots);
    RenameEngine::computeTotalNumberOfFilesSelectedOrNotForContext(*context);
    RenameEngine::computeNumberOfFilesThatNeedRenaming(*context, Predicate());
    RenameEngine::computeNumberOfFolders(*context, Predicate());
    EXPECT_EQ(RenameEngine::totalNumberOfFiles(*context), 1u);
    EXPECT_EQ(RenameEngine::totalNumberOfFilesSelectedOrNot(*context), 3u);
    EXPECT_EQ(RenameEngine::numberOfFilesThatNeedRenaming(*context), 1u);
    EXPECT_EQ(RenameEngine::numberOfFolders(*context), 1u);
}

TEST(RenameEnginePreviewTest, ReadsTheItemsAndComputesTheirNamesFromTheSnapshot)
{
    FreshDefaults defaults;
    StoreFixture store;
    ASSERT_TRUE(store.stack);
    TempTree tree;
    tree.file(u"photos/a.txt"_s);
    tree.file(u"photos/b.txt"_s);
    registerClassicActions(ActionList::sharedActionList());

    EngineSnapshot snapshot;
    // Subfolders are read but folders are not renamed, so `photos` keeps its name.
    snapshot.globalSettings.setValue(u"processSubfolders"_s, qint64(1));
    snapshot.globalSettings.setValue(u"processFolders"_s, qint64(0));
    // One active "Add to end" step with the string "-x" turns `a.txt` into `a-x.txt`.
    snapshot.flatParameterList = FlatParameterList::make(
        {FlatParameterListStep{u"Add to end"_s, {{u"string"_s, u"-x"_s}, {u"active"_s, qint64(1)}}}}, 0);
    HeadlessEngineHost host(store.stack.get(), snapshot);
    QString written;
    QTextStream errors(&written);
    // The stats line is written to this stream, which is checked at the end of the test.
    host.setErrorStream(&errors);
    ProgressInfo progress;
    RenameEngine engine(host);
    ASSERT_TRUE(SourceItemManager::addSourceItem(tree.path(u"photos"_s)));

    engine.processPreviewPipeline(&progress);
    // The worker reads its copy: changing the host's settings now changes nothing for this run.
    host.setSnapshot(EngineSnapshot{});
    engine.waitUntilIdle();

    QMap<QString, QString> finalNames;
    for (const auto& file : valueOf(store.main().fetch<FileMO>(FetchRequest(Entity::File))))
        finalNames.insert(file->name(), file->finalName());
    EXPECT_EQ(finalNames,
              (QMap<QString, QString>{
                  {u"photos"_s, u"photos"_s}, {u"a.txt"_s, u"a-x.txt"_s}, {u"b.txt"_s, u"b-x.txt"_s}}));
    // Three items are read (the folder and its two files); only the two files are selected and
    // renamed.
    EXPECT_EQ(written, u"3 items read, 2 selected, 2 to be renamed, 0 folders\n"_s);
}

TEST(RenameEngineUtilitiesTest, SortDescriptorsOfTheSortModes)
{
    struct Row {
        int mode;
        const char* key; // none: no descriptor
        bool ascending;
        bool caseInsensitive;
    };
    // Modes 14 and -1 have no descriptor; every other row fixes the key, direction and case
    // handling.
    const Row rows[] = {
        {0, "name", true, true},        {1, "name", false, true},     {2, "modDate", true, false},
        {5, "crDate", false, false},    {7, "size", false, false},    {8, "exif", true, false},
        {11, "smartName", false, true}, {12, "random", false, false}, {13, "manualOrder", true, false},
        {14, nullptr, false, false},    {-1, nullptr, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const auto descriptor = RenameEngineUtilities::sortDescriptorForMode(row.mode);
        ASSERT_EQ(descriptor.has_value(), row.key != nullptr);
        if (!descriptor)
            continue;
        EXPECT_EQ(descriptor->key, QString::fromLatin1(row.key));
        EXPECT_EQ(descriptor->ascending, row.ascending);
        EXPECT_EQ(descriptor->caseInsensitive, row.caseInsensitive);
    }
    // A primary mode with no descriptor gives an empty list even when the secondary mode (2 here)
    // has one.
    EXPECT_EQ(RenameEngineUtilities::sortDescriptorsForModes(14, 2).size(), 0);
    // An unknown secondary mode (99) drops out and leaves just the primary descriptor.
    EXPECT_EQ(RenameEngineUtilities::sortDescriptorsForModes(2, 99).size(), 1);
    // Two valid modes give two descriptors.
    EXPECT_EQ(RenameEngineUtilities::sortDescriptorsForModes(2, 3).size(), 2);
}

} // namespace
} // namespace corvantis::test
