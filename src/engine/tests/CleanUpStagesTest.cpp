/*
 * Tests the two clean-up stages against a store fixture. Each stage runs on a worker context with
 * a progress object, and the worker is then saved and reset, so counts taken through a fresh
 * context see only what reached the store. Processing errors go in batches of 2000 with a save
 * after each, and a failed save ends the stage. The file clean-up removes every node but keeps the
 * source items and the control record.
 */
#include "engine/CleanUpFilesStage.h"
#include "engine/CleanUpProcessingErrorsStage.h"
#include "store/EngineControl.h"
#include "store/ProcessingError.h"
#include "engine/ProgressInfo.h"
#include "store/SourceItem.h"
#include "store/tests/StoreTestSupport.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// Counts the saves between batches, or makes them fail without saving.
template <class Stage> class CountedStage : public Stage {
public:
    // Every save attempt is counted, failed ones included, so a failing run shows how many batches
    // were tried before the stage stopped.
    bool saveAndRefaultObjects() override
    {
        ++saves;
        return failSaves ? false : Stage::saveAndRefaultObjects();
    }
    int saves = 0;
    bool failSaves = false;
};

class CleanUpStagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.stack);
        worker = store.newContext();
    }

    template <class Stage> bool run(Stage& stage)
    {
        stage.setProgressInfo(&progress);
        stage.setManagedObjectContext(worker.get());
        const bool answer = stage.process();
        expectOk(worker->save());
        // Resetting drops the objects the worker has loaded, so the next step of the test starts
        // from what was saved.
        worker->reset();
        return answer;
    }

    qint64 count(Entity entity) const { return valueOf(store.newContext()->count(FetchRequest(entity))); }

    StoreFixture store;
    std::unique_ptr<StoreContext> worker;
    ProgressInfo progress;
};

TEST_F(CleanUpStagesTest, AnEmptyStoreNeedsNoBatch)
{
    CountedStage<CleanUpProcessingErrorsStage> stage;
    EXPECT_TRUE(run(stage));
    // With no errors there is no batch and so no save, and the description stays at its opening
    // "Preparing..".
    EXPECT_EQ(stage.saves, 0);
    EXPECT_EQ(progress.pendingCurrentActionDescription(), u"Preparing.."_s);
}

TEST_F(CleanUpStagesTest, ErrorsGoInBatchesOf2000)
{
    for (int i = 0; i < 4500; ++i)
        worker->insertProcessingError()->setPath(u"/p/"_s + QString::number(i));
    expectOk(worker->save());
    worker->reset();

    CountedStage<CleanUpProcessingErrorsStage> stage;
    EXPECT_TRUE(run(stage));
    // 4500 errors make batches of 2000, 2000 and 500, so there are three saves.
    EXPECT_EQ(stage.saves, 3);
    EXPECT_EQ(progress.pendingCurrentActionDescription(), u"4500 errors cleaned up. Committing.."_s);
    EXPECT_EQ(count(Entity::ProcessingError), 0);
}

TEST_F(CleanUpStagesTest, FileCleanUpLeavesSourceItemsAndTheControlRecord)
{
    worker->insertSourceItem()->setPath(u"/a"_s);
    auto ghost = addGhost(*worker, u"/"_s);
    auto folder = addFile(*worker, u"/a"_s, ghost.get(), true);
    addFile(*worker, u"/a/b"_s, folder.get());
    expectOk(worker->save());
    worker->reset();

    CleanUpFilesStage stage;
    EXPECT_TRUE(run(stage));
    // The ghost at "/" goes too, so no node of any kind is left.
    EXPECT_EQ(count(Entity::Node), 0);
    EXPECT_EQ(count(Entity::SourceItem), 1);
    EXPECT_EQ(count(Entity::EngineControl), 1);
}

TEST_F(CleanUpStagesTest, AFailedSaveEndsTheStage)
{
    for (int i = 0; i < 10; ++i)
        (void)worker->insertProcessingError();
    expectOk(worker->save());
    worker->reset();

    CountedStage<CleanUpProcessingErrorsStage> stage;
    stage.failSaves = true;
    EXPECT_TRUE(run(stage));
    EXPECT_EQ(stage.saves, 1);
    // Even though `run` saves the worker afterwards, all 10 errors are expected to remain in the
    // store.
    EXPECT_EQ(count(Entity::ProcessingError), 10);
}

} // namespace
} // namespace corvantis::test
