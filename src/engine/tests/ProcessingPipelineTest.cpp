/*
 * Tests ProcessingPipeline with a fixture that builds each pipeline against one shared
 * ProgressInfo and a TestEngine wrapping a RecordingHost. The stages are ScriptedStage objects
 * whose bodies return whether the run goes on, and the expected logs show each stage's name
 * followed by host calls such as updatePreview. The tests cover stage order and the stop at the
 * first stage that answers no, the context each stage works in and the saving of its work, the
 * retry of a throwing preview after the store moves into memory, the failure record of a throwing
 * renaming run, a run with no store, and the exception report text.
 */
#include "store/ProcessingError.h"
#include "engine/ProgressInfo.h"
#include "store/SourceItem.h"
#include "engine/tests/EngineTestSupport.h"

#include <QCoreApplication>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class ProcessingPipelineTest : public ::testing::Test {
protected:
    // A null stack here would leave the host with no store; only the storeless test does that
    // deliberately, with its own host.
    void SetUp() override { ASSERT_TRUE(store.stack); }

    // Preview is the default kind, and the retry tests rely on it; the renaming test asks for its
    // kind explicitly.
    std::unique_ptr<ProcessingPipeline> pipeline(PipelineKind kind = PipelineKind::Preview)
    {
        auto made = std::make_unique<ProcessingPipeline>(kind);
        made->setProgressInfo(&progress);
        made->setEngine(&engine);
        return made;
    }

    // Every stage made here writes into the fixture's log, so its entries interleave with the
    // host's in one sequence.
    std::unique_ptr<ScriptedStage> stage(const QString& name, std::function<bool(ScriptedStage&)> body = {})
    {
        return std::make_unique<ScriptedStage>(name, log, std::move(body));
    }

    // Runs queued main-thread work (the progress model's state, calls posted without waiting).
    static void drainMainThread() { QCoreApplication::processEvents(); }

    FreshDefaults defaults;
    StoreFixture store;
    EventLog log;
    // Members are built in declaration order, so the host gets the stack only after the store
    // fixture has made it.
    RecordingHost host{store.stack.get(), log};
    // Made before the engine, so it outlives the engine's workers.
    ProgressInfo progress;
    // Declared last, so it is destroyed first, before the progress, host and store it uses.
    TestEngine engine{host};
};

TEST_F(ProcessingPipelineTest, RunsStagesInOrderAndStopsAtTheFirstThatAnswersNo)
{
    struct Row {
        const char* name;
        std::vector<bool> answers;
        QStringList ran;
        bool result;
    };
    // Answers are what the stages A, B and C return, in order. For "second stops", A answers true
    // and B false, so C never runs, the log holds A and B, and process returns false. With no
    // stages, process returns true.
    const Row rows[] = {
        {"no stages", {}, {}, true},
        {"all go on", {true, true, true}, {u"A"_s, u"B"_s, u"C"_s}, true},
        {"first stops", {false, true}, {u"A"_s}, false},
        {"second stops", {true, false, true}, {u"A"_s, u"B"_s}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own log so that names from earlier rows do not mix in.
        EventLog ran;
        auto run = pipeline();
        const QStringList names{u"A"_s, u"B"_s, u"C"_s};
        for (size_t i = 0; i < row.answers.size(); ++i) {
            const bool answer = row.answers[i];
            run->addStage(std::make_unique<ScriptedStage>(names[qsizetype(i)], ran,
                                                          [answer](ScriptedStage&) { return answer; }));
        }
        EXPECT_EQ(run->process(), row.result);
        EXPECT_EQ(ran.events(), row.ran);
        EXPECT_EQ(run->attempts(), 1);
        // Progress changes are posted to the main thread; draining and then forcing an update
        // publishes them, so every row, stopped or not, ends as Done.
        drainMainThread();
        progress.forceUpdate();
        EXPECT_TRUE(progress.isDone());
        EXPECT_EQ(progress.stageText(), u"Done."_s);
        EXPECT_EQ(progress.currentActionDescription(), u"Done."_s);
    }
}

TEST_F(ProcessingPipelineTest, EachStageWorksInTheRunContextAndItsWorkIsSavedAfterIt)
{
    auto run = pipeline();
    StoreContext* seenByFirst = nullptr;
    run->addStage(stage(u"A"_s, [&](ScriptedStage& self) {
        seenByFirst = self.context();
        // While it runs, a stage's context is the current one.
        EXPECT_EQ(StoreContext::current(), self.context());
        self.addErrorWithTitle(u"Title"_s, u"Message"_s, u"/a/b"_s);
        return true;
    }));
    run->addStage(stage(u"B"_s, [&](ScriptedStage& self) {
        EXPECT_EQ(self.context(), seenByFirst);
        // The error of the stage before was saved, and this stage finds it in its own context.
        EXPECT_EQ(valueOf(self.context()->count(FetchRequest(Entity::ProcessingError))), 1);
        return true;
    }));
    // The main context starts with no errors and ends with the one the first stage added, so that
    // stage's work reached the store.
    EXPECT_FALSE(ProcessingErrorsManager::areThereErrors(store.main()));
    EXPECT_TRUE(run->process());
    ASSERT_NE(seenByFirst, nullptr);
    EXPECT_TRUE(ProcessingErrorsManager::areThereErrors(store.main()));
    // After the run, the current context is the main one again.
    EXPECT_EQ(StoreContext::current(), &store.main());
}

TEST_F(ProcessingPipelineTest, PreviewThatThrowsMovesTheStoreIntoMemoryAndRunsOnceMore)
{
    {
        // Seeds an item already marked as read, with a file record, so the second attempt can tell
        // a fresh store from this one.
        auto& main = store.main();
        auto item = main.insertSourceItem();
        item->setPath(u"/photos"_s);
        item->setReadInRoot(true);
        addFile(main, u"/photos"_s, nullptr, true);
        expectOk(main.save());
    }
    // Counts down from 1, so B throws on the first attempt only.
    int throws = 1;
    bool sawFreshStore = false;
    auto run = pipeline();
    run->addStage(stage(u"A"_s, [&](ScriptedStage& self) {
        if (throws == 0) {
            // The second attempt finds the items to be read again and no file records.
            auto items = valueOf(self.context()->fetch<SourceItem>(FetchRequest(Entity::SourceItem)));
            sawFreshStore = items.size() == 1 && !items.front()->readInRoot() &&
                            valueOf(self.context()->count(FetchRequest(Entity::Node))) == 0;
        }
        return true;
    }));
    run->addStage(stage(u"B"_s, [&](ScriptedStage&) {
        if (throws > 0) {
            --throws;
            throw std::runtime_error("disk gone");
        }
        return true;
    }));
    run->addStage(stage(u"C"_s));

    EXPECT_TRUE(run->process());
    // updatePreview falls between the two attempts, and C runs only in the second.
    EXPECT_EQ(log.events(), (QStringList{u"A"_s, u"B"_s, u"updatePreview"_s, u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(run->attempts(), 2);
    EXPECT_FALSE(run->failure());
    EXPECT_TRUE(sawFreshStore);
    EXPECT_TRUE(store.stack->isInMemory());
    EXPECT_EQ(UserDefaults::standard().integer(u"store"_s), 1);
}

TEST_F(ProcessingPipelineTest, PreviewThatThrowsAgainIsNotTriedAThirdTime)
{
    auto run = pipeline();
    run->addStage(stage(u"A"_s));
    run->addStage(stage(
        u"B"_s, [](ScriptedStage&) -> bool { ProcessingException::raise(u"no EngineControl found!"_s); }));

    EXPECT_FALSE(run->process());
    drainMainThread();
    // The second failure finds the store in memory already: the user is told and the application ends,
    // without asking for yet another preview.
    EXPECT_EQ(log.events(), (QStringList{u"A"_s, u"B"_s, u"updatePreview"_s, u"A"_s, u"B"_s,
                                         u"showGenericErrorMessage"_s, u"terminate"_s}));
    EXPECT_EQ(run->attempts(), 2);
    ASSERT_TRUE(run->failure());
    EXPECT_EQ(run->failure()->stageName, u"B"_s);
    EXPECT_EQ(run->failure()->reason, u"no EngineControl found!"_s);
    EXPECT_FALSE(run->failure()->storeMovedToMemory);
}

TEST_F(ProcessingPipelineTest, RenamingThatThrowsRecordsItsRenamesAndEndsWithAFailure)
{
    // A renaming run is not retried, so attempts stays at 1.
    auto run = pipeline(PipelineKind::Renaming);
    run->addStage(stage(u"A"_s));
    run->addStage(stage(u"PerformRename"_s, [](ScriptedStage& self) -> bool {
        // Set before the throw; it comes back as itemsRenamed and in the failure message.
        self.renamed = 3;
        throw std::logic_error("broken link");
    }));
    run->addStage(stage(u"C"_s));

    EXPECT_FALSE(run->process());
    // The host records the renames of the failed stage before updatePreview.
    EXPECT_EQ(log.events(), (QStringList{u"A"_s, u"PerformRename"_s, u"PerformRename records its renames"_s,
                                         u"updatePreview"_s}));
    EXPECT_EQ(run->attempts(), 1);
    ASSERT_TRUE(run->failure());
    EXPECT_EQ(run->failure()->stageName, u"PerformRename"_s);
    EXPECT_EQ(run->failure()->exceptionName, u"std::logic_error"_s);
    EXPECT_EQ(run->failure()->itemsRenamed, 3u);
    EXPECT_TRUE(run->failure()->storeMovedToMemory);
    EXPECT_TRUE(run->failure()->message().contains(u"PerformRename"_s));
    EXPECT_TRUE(run->failure()->message().contains(u"3 items had been renamed"_s));
    EXPECT_TRUE(store.stack->isInMemory());
}

TEST_F(ProcessingPipelineTest, NoStoreEndsTheRunWithoutTouchingTheProgress)
{
    // The host has a null stack, so process returns false before any stage runs, and the progress
    // is never marked done.
    RecordingHost storeless(nullptr, log);
    TestEngine storelessEngine(storeless);
    auto run = pipeline();
    run->setEngine(&storelessEngine);
    run->addStage(stage(u"A"_s));
    EXPECT_FALSE(run->process());
    EXPECT_TRUE(log.events().isEmpty());
    drainMainThread();
    EXPECT_FALSE(progress.isDone());
}

TEST(ProcessingPipelineReport, CarriesAStackTraceSectionOnlyWhenThereIsATrace)
{
    // The arguments are the stage, exception name, reason, key-value pairs and trace. The trace
    // section follows only a non-empty trace, and each pair is written as "key = value".
    const QString withTrace =
        ProcessingPipeline::exceptionReportText(u"B"_s, u"Name"_s, u"Reason"_s, {}, u"frame 1\nframe 2"_s);
    EXPECT_TRUE(
        withTrace.startsWith(u"Exception caught in the B stage of ProcessingPipeline:\nName: Reason\n"_s));
    EXPECT_TRUE(withTrace.endsWith(u"\n\n\n*** Stack Trace ****\n\nframe 1\nframe 2"_s));

    const QString withoutTrace =
        ProcessingPipeline::exceptionReportText(u"B"_s, u"Name"_s, u"Reason"_s, {{u"key"_s, u"value"_s}}, {});
    EXPECT_FALSE(withoutTrace.contains(u"Stack Trace"_s));
    EXPECT_TRUE(withoutTrace.contains(u"key = value"_s));
}

} // namespace
} // namespace corvantis::test
