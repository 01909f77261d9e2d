/*
 * Tests StageFlagCounter, which hands out four-digit stamp texts through a context: a new counter
 * starts at 0002, a counter built with a number hands out the next one, and 9999 is followed by
 * 0000. At the wrap to 0000 during a run begun with beginRun, it saves the context's unsaved
 * changes and clears stageFlag and secondaryStageFlag to empty text, except where a record carries
 * the stamp handed out earlier in that run. Outside a run the wrap clears those stamps too.
 */
#include "store/StageFlagCounter.h"
#include "store/tests/StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::addFile;
using test::addGhost;
using test::expectOk;
using test::valueOf;

// Gathers stamps in the order handed out; a failed call adds an empty text through valueOf.
QStringList stampsHandedOut(StageFlagCounter& counter, StoreContext& context, int count)
{
    QStringList stamps;
    for (int i = 0; i < count; ++i)
        stamps << valueOf(counter.nextStageFlagCounter(context));
    return stamps;
}

// Counts Node records, which here include the ghost and its three files, hence the totals of 4
// below.
qint64 countWhere(StoreContext& context, const Predicate& predicate)
{
    return valueOf(context.count(FetchRequest(Entity::Node, predicate)));
}

TEST(StoreStampTest, StampsStartAt0002AndWrapFrom9999To0000)
{
    test::StoreFixture store;
    StageFlagCounter counter;
    EXPECT_EQ(stampsHandedOut(counter, store.main(), 2), (QStringList{u"0002"_s, u"0003"_s}));
    StageFlagCounter nearTheEnd(9997);
    // Built with 9997, the counter's first stamp is 9998, and the count goes on past 9999 through
    // 0000 to 0001.
    EXPECT_EQ(stampsHandedOut(nearTheEnd, store.main(), 4),
              (QStringList{u"9998"_s, u"9999"_s, u"0000"_s, u"0001"_s}));
}

TEST(StoreStampTest, AtTheWrapStaleStampsAreClearedAndTheRunningPipelineKeepsItsOwn)
{
    test::StoreFixture store;
    StoreContext& context = store.main();
    auto ghost = addGhost(context, u"/w"_s);
    ghost->setStageFlag(u"0000"_s);          // stale: 10,000 passes ago
    ghost->setSecondaryStageFlag(u"0000"_s); // stale per-folder mark
    addFile(context, u"/w/stale"_s, ghost.get())->setStageFlag(u"0001"_s);
    addFile(context, u"/w/never"_s, ghost.get());
    expectOk(context.save());

    // Starting at 9997 puts the wrap on the third call, after 9998 and 9999.
    StageFlagCounter counter(9997);
    counter.beginRun();
    const QString earlier = valueOf(counter.nextStageFlagCounter(context)); // "9998"
    auto visited = addFile(context, u"/w/visited"_s, ghost.get());
    visited->setStageFlag(earlier);
    visited->setSecondaryStageFlag(earlier);
    // Unsaved work of the pass is saved along, not lost.
    (void)stampsHandedOut(counter, context, 1); // "9999"
    // This is the wrapping call; no changes remain afterwards, so visited's unsaved stamps were
    // saved with it.
    EXPECT_EQ(valueOf(counter.nextStageFlagCounter(context)), u"0000"_s);
    EXPECT_FALSE(context.hasChanges());

    // A pass stamped "0000" now finds every record it has not handled.
    EXPECT_EQ(countWhere(context, Predicate::notEqual(u"stageFlag"_s, u"0000"_s)), 4);
    EXPECT_EQ(countWhere(context, Predicate::notEqual(u"secondaryStageFlag"_s, u"0000"_s)), 4);
    EXPECT_EQ(countWhere(context, Predicate::equal(u"stageFlag"_s, u""_s)), 3);
    // Cleared stamps are empty texts, not null, so this matches no record.
    EXPECT_EQ(countWhere(context, Predicate::equal(u"stageFlag"_s, nullptr)), 0);
    EXPECT_EQ(countWhere(context, Predicate::equal(u"stageFlag"_s, earlier) &&
                                      Predicate::equal(u"secondaryStageFlag"_s, earlier)),
              1);
    // Loaded records show the cleared stamps too.
    EXPECT_EQ(ghost->stageFlag(), u""_s);
    EXPECT_EQ(visited->stageFlag(), earlier);

    // Outside a run nothing is kept.
    counter.endRun();
    // A counter that never began a run keeps no stamp at its wrap, so visited is cleared as well
    // and empty stamps rise from 3 to 4.
    StageFlagCounter idle(9999);
    EXPECT_EQ(valueOf(idle.nextStageFlagCounter(context)), u"0000"_s);
    EXPECT_EQ(countWhere(context, Predicate::equal(u"stageFlag"_s, u""_s)), 4);
}

} // namespace
} // namespace corvantis
