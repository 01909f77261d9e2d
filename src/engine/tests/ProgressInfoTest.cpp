/*
 * Tests ProgressInfo, whose update calls, made from any thread, only set pending values until
 * fireBindings publishes them and emits one change signal for each published field. The fixture
 * swaps the clock for a settable number of seconds and counts the item and stage signals. The
 * tests also cover descriptions given as a format, item text while indeterminate, and when a run
 * counts as long.
 */
#include "engine/ProgressInfo.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class ProgressInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time moves only when a test adds to clock.
        progress.setTimeSource([this] { return clock; });
        QObject::connect(&progress, &ProgressInfo::currentItemNumberChanged, [this] { ++itemSignals; });
        QObject::connect(&progress, &ProgressInfo::stageTextChanged, [this] { ++stageSignals; });
    }

    double clock = 1000.0;
    ProgressInfo progress;
    int itemSignals = 0;
    int stageSignals = 0;
};

TEST_F(ProgressInfoTest, WorkerUpdatesWaitForTheTimerAndOnlyTheLastOnesArePublished)
{
    std::thread worker([this] {
        progress.updateStageText(u"Reading"_s);
        progress.updateStageText(u"Computing"_s);
        for (quint64 item = 1; item <= 5; ++item)
            progress.updateCurrentItemNumber(item);
    });
    worker.join();
    // Until fireBindings runs, the published values keep their initial empty text and zero.
    EXPECT_EQ(progress.stageText(), u""_s);
    EXPECT_EQ(progress.currentItemNumber(), 0u);

    progress.fireBindings();
    EXPECT_EQ(progress.stageText(), u"Computing"_s);
    EXPECT_EQ(progress.currentItemNumber(), 5u);
    // Two stage updates and five item updates collapse into one signal each.
    EXPECT_EQ(stageSignals, 1);
    EXPECT_EQ(itemSignals, 1);

    // Nothing new: nothing announced. The same text set again is announced again.
    progress.fireBindings();
    progress.updateStageText(u"Computing"_s);
    progress.fireBindings();
    EXPECT_EQ(stageSignals, 2);
    EXPECT_EQ(itemSignals, 1);
}

// A description given as a format and its arguments reads as the text they make; the last one given,
// of either kind, is what is shown.
TEST_F(ProgressInfoTest, DescriptionsFromAFormatReadAsTheirText)
{
    // Each %@ is filled with the next argument, in order.
    progress.updateCurrentActionDescription(u"Renaming %@ to %@"_s, u"/a/b.txt"_s, u"c.txt"_s);
    EXPECT_EQ(progress.pendingCurrentActionDescription(), u"Renaming /a/b.txt to c.txt"_s);
    progress.fireBindings();
    EXPECT_EQ(progress.currentActionDescription(), u"Renaming /a/b.txt to c.txt"_s);

    progress.updateCurrentActionDescription(u"Processing: %@"_s, u"/a/d.txt"_s);
    progress.updateCurrentActionDescription(u"Processing: %@"_s, u"/a/e.txt"_s);
    progress.fireBindings();
    EXPECT_EQ(progress.currentActionDescription(), u"Processing: /a/e.txt"_s);

    progress.updateCurrentActionDescription(u"Processing: %@"_s, u"/a/f.txt"_s);
    progress.updateCurrentActionDescription(u"Done."_s);
    progress.fireBindings();
    EXPECT_EQ(progress.currentActionDescription(), u"Done."_s);
    progress.updateCurrentActionDescription(u"Processing: %@"_s, u"/a/g.txt"_s);
    EXPECT_EQ(progress.pendingCurrentActionDescription(), u"Processing: /a/g.txt"_s);
}

TEST_F(ProgressInfoTest, ItemTextIsEmptyWhileIndeterminate)
{
    std::thread worker([this] {
        progress.setNumberOfItems(10);
        progress.updateCurrentItemNumber(5);
    });
    worker.join();
    // Both event processing and fireBindings run before the reads, so the worker's values are
    // published whichever path they take.
    QCoreApplication::processEvents();
    progress.fireBindings();
    EXPECT_EQ(progress.numberOfItems(), 10u);
    EXPECT_EQ(progress.itemText(), u"5 out of 10 items"_s);

    // Read back without fireBindings; the item text turns empty even though the numbers are kept.
    progress.updateIsIndeterminate(true);
    EXPECT_TRUE(progress.isIndeterminate());
    EXPECT_EQ(progress.itemText(), u""_s);
}

TEST_F(ProgressInfoTest, ARunBecomesLongAfterThreeSecondsOrSoonAfterTheQuickSwitch)
{
    // A done run never becomes long: 100 seconds later it still is not.
    progress.updateIsDone(true);
    clock += 100;
    EXPECT_FALSE(progress.isLong());

    progress.updateIsDone(false);
    // After the restart, 2.9 seconds is not long, but 3.1 is.
    clock += 2.9;
    EXPECT_FALSE(progress.isLong());
    clock += 0.2;
    EXPECT_TRUE(progress.isLong());

    progress.updateIsDone(false);
    // After the quick switch the run is still not long at once, but it is 0.25 seconds later.
    progress.signalQuickSwitchToLongProcessingMode();
    EXPECT_FALSE(progress.isLong());
    clock += 0.25;
    EXPECT_TRUE(progress.isLong());
}

} // namespace
} // namespace corvantis::test
