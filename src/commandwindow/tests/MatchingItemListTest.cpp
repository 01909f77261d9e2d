/*
 * Tests MatchingItemList through PlainList, which feeds it PlainItems and the four string
 * evaluators. The fixture opens the list in the same order the pop-up uses (items, evaluators,
 * reset) and counts every change notification. The tests cover paging and selection, an empty
 * result, search editing with combining characters, drilling along group paths, delegate callbacks
 * around execution, the numeric encoding of item kinds, and the abort when a base list is asked
 * for criteria.
 */
#include "commandwindow/Evaluator.h"
#include "commandwindow/MatchingItemList.h"
#include "commandwindow/tests/CommandWindowTestSupport.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// A list over plain items with the string evaluators of the command window.
class PlainList : public MatchingItemList {
public:
    // Copied into the list by prepareMatchingItems, so tests assign it before open.
    std::vector<MatchingItemPtr> items;

    void prepareMatchingItems() override { setAllMatchingOptionsAsMatchingItems(items); }
    void prepareEvaluators() override
    {
        // The prefix evaluator weighs five times the other three; FinishingEvaluator comes last,
        // after every scoring evaluator.
        itemScoreEvaluator().setEvaluators(
            {{std::make_shared<PrefixPreciseStringMatchingEvaluator>(), 5.0},
             {std::make_shared<PartialPreciseStringMatchEvaluator>(), 1.0},
             {std::make_shared<NonContiguousPreciseMatchingStringEvaluator>(), 1.0},
             {std::make_shared<FinishingEvaluator>(), 1.0}});
    }
    // The criteria carry only the current search string.
    MatchingCriteria prepareMatchingCriteria() override { return MatchingCriteria(currentSearchString()); }

    // The order matters: evaluators must exist before resetSearch ranks the items.
    void open()
    {
        prepareMatchingItems();
        prepareEvaluators();
        resetSearch();
    }
};

class MatchingItemListTest : public ::testing::Test {
protected:
    // Declared before the list, so it is constructed first and destroyed last, and still catches
    // trace lines written while the list is destroyed.
    TraceCapture trace;
    std::shared_ptr<PlainList> list = std::make_shared<PlainList>();
    int notifications = 0;

    void SetUp() override
    {
        // A cold listener counts every change the list publishes; tests reset the counter before
        // the step they measure.
        list->updatePublisher()->addColdListener([this](const MatchingItemListChange&) { ++notifications; });
    }

    void openWithNumberedItems(int count)
    {
        for (int i = 0; i < count; ++i)
            list->items.push_back(std::make_shared<PlainItem>(u"item %1"_s.arg(i, 2, 10, QChar(u'0'))));
        list->open();
    }

    void expectPage(qint64 sel, qint64 first)
    {
        EXPECT_EQ(list->selectedMatchedItemIndex(), sel);
        EXPECT_EQ(list->indexOfFirstResultBeingShown(), first);
    }
};

// The expectations imply eight rows per page. Selection 10 with the first row at 3 shows rows 3 to
// 10, with the selection on the bottom row.
TEST_F(MatchingItemListTest, ArrowsKeepTheSelectionOnThePage)
{
    openWithNumberedItems(20);
    for (int i = 0; i < 10; ++i)
        list->selectNext();
    expectPage(10, 3);
    for (int i = 0; i < 8; ++i)
        list->selectPrevious();
    // Moving up past the top row scrolls the page, so selection 2 becomes the first row shown.
    expectPage(2, 2);
    for (int i = 0; i < 6; ++i)
        list->selectNext();
    expectPage(8, 2);
    EXPECT_EQ(list->selectedItem()->title(), u"item 08"_s);

    // Thirty steps overshoot 20 items; the selection stops at 19 and the page at 12, and the page
    // 12 to 19 is the last full one.
    for (int i = 0; i < 30; ++i)
        list->selectNext();
    expectPage(19, 12);
    EXPECT_FALSE(list->canScrollDown());
    for (int i = 0; i < 30; ++i)
        list->selectPrevious();
    expectPage(0, 0);
    EXPECT_FALSE(list->canScrollUp());
}

TEST_F(MatchingItemListTest, PagingArrowsCarryTheSelectionAtTheEdges)
{
    openWithNumberedItems(20);
    // Scrolling moves the page, and a selection that would fall off the top is carried along: 0
    // becomes 1.
    list->scrollDown();
    expectPage(1, 1);
    EXPECT_TRUE(list->canScrollUp());
    // Selection 8 lies below page 0 to 7, so scrolling up to page 0 pulls it to the bottom row, 7.
    // A second scrollUp at the top changes nothing.
    list->setSelectedMatchedItemIndex(8);
    list->scrollUp();
    expectPage(7, 0);
    list->scrollUp();
    expectPage(7, 0);
    for (int i = 0; i < 20; ++i)
        list->scrollDown();
    expectPage(12, 12);
}

// With no matches the selection is -1, no index is valid, the list reports
// dismiss-before-execution as true, and executing does nothing; resetSearch brings back the page
// at 0.
TEST_F(MatchingItemListTest, SearchWithoutMatchesSelectsNothing)
{
    list->items = {std::make_shared<PlainItem>(u"Alpha"_s)};
    list->open();
    ASSERT_TRUE(list->hasMatches());
    list->appendToSearchString(u"xyz"_s);
    EXPECT_FALSE(list->hasMatches());
    EXPECT_EQ(list->selectedItem(), nullptr);
    EXPECT_FALSE(list->canScrollUp());
    EXPECT_FALSE(list->canScrollDown());
    EXPECT_FALSE(list->isValidIndex(0));
    list->selectNext();
    EXPECT_EQ(list->selectedMatchedItemIndex(), -1);
    EXPECT_EQ(list->selectedItem(), nullptr);
    EXPECT_TRUE(list->selectedItemShouldDismissBeforeExecution());
    list->executeSelectedItem(false);
    list->resetSearch();
    expectPage(0, 0);
    EXPECT_EQ(list->selectedItem()->title(), u"Alpha"_s);
}

TEST_F(MatchingItemListTest, EditingTheSearchRanksAgainAndNotifies)
{
    // The term ends in e plus a combining acute, which matches the composed é in Café but not the
    // plain e of Cafeteria.
    list->items = {std::make_shared<PlainItem>(u"Caf\u00e9"_s), std::make_shared<PlainItem>(u"Cafeteria"_s)};
    list->open();
    notifications = 0;
    list->appendToSearchString(u"cafe\u0301"_s);
    // One append produces exactly three notifications.
    EXPECT_EQ(notifications, 3);
    ASSERT_EQ(list->matchingItems().size(), 1u);
    EXPECT_EQ(list->matchingItems()[0]->title(), u"Caf\u00e9"_s);

    // The decomposed é goes in one step.
    list->deleteLastSearchCharacter();
    EXPECT_EQ(list->currentSearchString(), u"caf"_s);
    EXPECT_EQ(list->matchingItems().size(), 2u);

    list->clearSearchString();
    EXPECT_EQ(list->matchingItems().size(), 2u);
    // Deleting from an empty search leaves it empty.
    list->deleteLastSearchCharacter();
    EXPECT_EQ(list->currentSearchString(), u""_s);

    notifications = 0;
    // Setting the row count to its current value still notifies once.
    list->setNumberOfDisplayedMatches(list->numberOfDisplayedMatches());
    EXPECT_EQ(notifications, 1);
}

TEST_F(MatchingItemListTest, DrillingFollowsTheGroupPath)
{
    auto times = std::make_shared<PlainItem>(u"Times"_s, QStringList{}, MatchingItemKind::group);
    auto formats =
        std::make_shared<PlainItem>(u"Formats"_s, QStringList{u"Times"_s}, MatchingItemKind::group);
    auto year = std::make_shared<PlainItem>(u"Year"_s, QStringList{u"Times"_s});
    auto iso = std::make_shared<PlainItem>(u"ISO"_s, QStringList{u"Times"_s, u"Formats"_s});
    auto name = std::make_shared<PlainItem>(u"Name"_s);
    list->items = {name, year, iso, formats, times};
    list->open();

    // Logs the three delegate callbacks, so the test can check which of them drilling triggers.
    struct Recorder : MatchingItemListDelegate {
        QStringList log;
        void willExecute(MatchingItem& item) override { log.append(u"will "_s + item.title()); }
        void didExecute(MatchingItem& item) override { log.append(u"did "_s + item.title()); }
        void didDrillInto(MatchingItem& item) override { log.append(u"into "_s + item.title()); }
    };
    auto recorder = std::make_shared<Recorder>();
    list->setDelegate(recorder);

    // Not a group: nothing changes.
    list->appendToSearchString(u"a"_s);
    ASSERT_EQ(list->selectedItem(), name);
    list->drillIn();
    EXPECT_TRUE(list->currentlyActiveBreadCrumbs().isEmpty());
    EXPECT_EQ(list->currentSearchString(), u"a"_s);

    list->resetSearch();
    list->setSelectedMatchedItemIndex(3);
    ASSERT_EQ(list->selectedItem(), times);
    list->drillIn();
    EXPECT_EQ(list->currentlyActiveBreadCrumbs(), QStringList{u"Times"_s});
    EXPECT_EQ(list->currentSearchString(), u""_s);
    // Inside Times the list holds every item whose path starts with Times, including ISO, which
    // sits two levels down. Equal scores order them by title.
    EXPECT_EQ(list->matchingItems(), (std::vector<MatchingItemPtr>{formats, iso, year}));

    list->drillIn();
    EXPECT_EQ(list->currentlyActiveBreadCrumbs(), (QStringList{u"Times"_s, u"Formats"_s}));
    EXPECT_EQ(list->matchingItems(), std::vector<MatchingItemPtr>{iso});
    // The context lists the path from the innermost group outward, joined by a left arrow.
    EXPECT_EQ(iso->contextDescription(), u"Formats \u2190 Times"_s);

    // Leaving a group selects that group again in the outer list, here Formats, then Times at
    // index 3.
    list->drillOut();
    EXPECT_EQ(list->selectedItem(), formats);
    list->drillOut();
    expectPage(3, 0);
    EXPECT_EQ(list->selectedItem(), times);
    // Only drilling reached the delegate; willExecute and didExecute never ran.
    EXPECT_EQ(recorder->log, (QStringList{u"into Times"_s, u"into Formats"_s}));

    // Drilling out at the top level keeps no selection: the page and the selection return to 0.
    list->setSelectedMatchedItemIndex(3);
    list->drillOut();
    expectPage(0, 0);
}

// A plain execute yields will, execute, did. The shift variant adds the follow-up after
// didExecute.
TEST_F(MatchingItemListTest, ExecutionTellsTheDelegateAroundTheItem)
{
    QStringList log;
    auto item = std::make_shared<PlainItem>(u"Go"_s);
    item->onExecute = [&] { log.append(u"execute"_s); };
    item->onShiftFollowUp = [&] { log.append(u"shift"_s); };
    list->items = {item};
    list->open();
    struct Recorder : MatchingItemListDelegate {
        QStringList* log;
        void willExecute(MatchingItem&) override { log->append(u"will"_s); }
        void didExecute(MatchingItem&) override { log->append(u"did"_s); }
        void didDrillInto(MatchingItem&) override { log->append(u"into"_s); }
    };
    auto recorder = std::make_shared<Recorder>();
    recorder->log = &log;
    list->setDelegate(recorder);
    list->executeSelectedItem(false);
    list->executeSelectedItem(true);
    EXPECT_EQ(
        log, (QStringList{u"will"_s, u"execute"_s, u"did"_s, u"will"_s, u"execute"_s, u"did"_s, u"shift"_s}));
    // The list forwards the selected PlainItem's answer, which is false.
    EXPECT_FALSE(list->selectedItemShouldDismissBeforeExecution());
}

TEST(MatchingItemKindTest, EncodesAsItsPosition)
{
    // The encoding is the position in the enum; 18 for seventhAction is the last valid code, so 19
    // and -1 both decode to nullopt.
    EXPECT_EQ(encodeMatchingItemKind(MatchingItemKind::seventhAction), 18);
    EXPECT_EQ(decodeMatchingItemKind(5), MatchingItemKind::firstAlternative);
    EXPECT_EQ(decodeMatchingItemKind(19), std::nullopt);
    EXPECT_EQ(decodeMatchingItemKind(-1), std::nullopt);
    // Any action kind describes itself as "Action" whatever its path; an item with no path has an
    // empty description.
    EXPECT_EQ(PlainItem(u"x"_s, {u"a"_s}, MatchingItemKind::thirdAction).contextDescription(), u"Action"_s);
    EXPECT_EQ(PlainItem(u"x"_s).contextDescription(), u""_s);
}

TEST(MatchingItemListDeathTest, BaseListCannotMakeCriteria)
{
    // The threadsafe style re-runs the test binary for the death statement rather than only
    // forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MatchingItemList list;
    EXPECT_DEATH((void)list.prepareMatchingCriteria(), "need to override prepareMatchingCriteria");
}

} // namespace
