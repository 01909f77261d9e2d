/*
 * Tests how the preview table shares its width between regular columns and capture columns. First
 * come the static helpers, with specs giving each column's least, greatest and current width:
 * handing out a leftover, fitting with a capture share, fitting in proportion, and equalising the
 * capture columns. Then a fixture drives a live 600-point table through
 * updateWithRegExColumnCount. It checks how many capture columns are shown and what widths result,
 * that regular widths come back once the captures go, and that a manual resize is equalised only
 * when two or more captures are shown.
 */
#include "window/ui/PreviewTableColumnLayout.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace corvantis {
namespace {

using Spec = PreviewTableColumnLayout::ColumnSpec;
using Widths = std::vector<double>;

// A regular column may be 100 to 1000 points wide, and a capture column 20 to 200.
Spec regular(double width) { return Spec{100, 1000, width}; }
Spec capture(double width) { return Spec{20, 200, width}; }

TEST(PreviewColumnWidths, LeftoverGoesPointByPointFromTheRightAndTheFractionToTheLastThatCanGrow)
{
    struct Case {
        const char* what;
        Widths widths;
        std::vector<Spec> specs;
        double amount;
        Widths expected;
    };
    // Points go one at a time from the right and the fraction goes last. With 2.5 over three
    // columns, the right column gets 1, the middle 1, then the right the 0.5, giving 100, 101,
    // 101.5. With 3 and a full middle column, the right gets 1, the left 1, the right 1 more,
    // giving 101, 1000, 102.
    const Case cases[] = {
        {"2.5 over three growable columns", {100, 100, 100}, {regular(100), regular(100), regular(100)}, 2.5,
         {100, 101, 101.5}},
        {"a full column is passed over", {100, 1000, 100}, {regular(100), regular(1000), regular(100)}, 3,
         {101, 1000, 102}},
        {"what nobody can take stays out", {1000, 1000}, {regular(1000), regular(1000)}, 4, {1000, 1000}},
        {"nothing to hand out", {150}, {regular(150)}, -3, {150}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewTableColumnLayout::handOutLeftover(c.widths, c.specs, c.amount), c.expected) << c.what;
}

TEST(PreviewColumnWidths, RegularColumnsTakeTwiceTheShareOfCaptureColumnsAndNewNamesAReadableWidth)
{
    // Regular columns weigh 2 and captures 1, so 600 over 2+2+1+1 shares gives 200, 200, 100, 100.
    EXPECT_EQ(PreviewTableColumnLayout::fitWithCaptureShare({regular(200), regular(200)}, {capture(40), capture(40)},
                                                            600),
              (Widths{200, 200, 100, 100}));
    // The capture columns' limit keeps them at 200; the regular columns absorb the rest from the right.
    EXPECT_EQ(PreviewTableColumnLayout::fitWithCaptureShare({regular(200)}, {capture(40)}, 900),
              (Widths{700, 200}));
    // Six capture columns in a narrow table: the new names keep their readable width, the captures share
    // the rest.
    Spec newNames = regular(200);
    newNames.readableWidth = 180;
    // With 180 for the new names, 600 leaves 420. The six captures take 50 each (300) and the
    // first regular column gets the remaining 120.
    EXPECT_EQ(PreviewTableColumnLayout::fitWithCaptureShare({regular(200), newNames},
                                                            std::vector<Spec>(6, capture(40)), 600),
              (Widths{120, 180, 50, 50, 50, 50, 50, 50}));
    // Too narrow for that: the captures keep their least width and the new names take what is left.
    EXPECT_EQ(PreviewTableColumnLayout::fitWithCaptureShare({regular(200), newNames},
                                                            std::vector<Spec>(6, capture(40)), 350),
              (Widths{100, 130, 20, 20, 20, 20, 20, 20}));
    // Without capture columns the regular ones scale in proportion, the odd point going to the right.
    EXPECT_EQ(PreviewTableColumnLayout::fitWithCaptureShare({regular(200), regular(100)}, {}, 601),
              (Widths{400, 201}));
}

TEST(PreviewColumnWidths, ProportionalFitFloorsClampsAndKeepsTheTotal)
{
    // 500 points scaled to 751 give 300.4, 300.4, 75.1, 75.1. Flooring totals 750, and the one
    // point left lands on the second regular column.
    const Widths widths =
        PreviewTableColumnLayout::fitProportionally({regular(200), regular(200)}, {capture(50), capture(50)}, 751);
    EXPECT_EQ(widths, (Widths{300, 301, 75, 75}));
    // Below the minimums the columns stay at their minimum and the table scrolls.
    EXPECT_EQ(PreviewTableColumnLayout::fitProportionally({regular(200), regular(200)}, {}, 50),
              (Widths{100, 100}));
}

TEST(PreviewColumnWidths, CaptureColumnsAreEqualisedAndTheTotalKept)
{
    // The three captures total 180, so each becomes 60 and the regular columns keep 200.
    const auto widths = PreviewTableColumnLayout::equalizedCaptureWidths({capture(50), capture(60), capture(70)},
                                                                        {regular(200), regular(200)});
    ASSERT_TRUE(widths);
    EXPECT_EQ(*widths, (Widths{60, 60, 60, 200, 200}));
    // An odd total leaves a point for the regular columns.
    EXPECT_EQ(*PreviewTableColumnLayout::equalizedCaptureWidths({capture(50), capture(51)}, {regular(200)}),
              (Widths{50, 50, 201}));
    // Nothing is returned when the captures are already equal or when there is only one.
    EXPECT_FALSE(PreviewTableColumnLayout::equalizedCaptureWidths({capture(60), capture(60)}, {regular(200)}));
    EXPECT_FALSE(PreviewTableColumnLayout::equalizedCaptureWidths({capture(60)}, {regular(200)}));
}

// A table of two regular columns and six capture columns, 600 points wide.
class PreviewColumnLayoutTable : public ::testing::Test {
protected:
    QStandardItemModel model{0, 8};
    QTableView table;
    std::unique_ptr<PreviewTableColumnLayout> layout;

    void SetUp() override
    {
        table.setModel(&model);
        table.setFrameShape(QFrame::NoFrame);
        table.verticalHeader()->hide();
        table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table.resize(600, 300);
        table.show();
        // Columns 2 to 7 are the capture columns handed to the layout.
        layout = std::make_unique<PreviewTableColumnLayout>(&table, std::vector<int>{2, 3, 4, 5, 6, 7});
        for (int column = 0; column < 8; ++column) {
            const bool isCapture = column >= 2;
            // All capture columns start hidden at 40; the two regular columns start at 200.
            layout->setColumnLimits(column, isCapture ? 20 : 100, isCapture ? 200 : 1000);
            table.setColumnWidth(column, isCapture ? 40 : 200);
            table.setColumnHidden(column, isCapture);
        }
    }

    std::vector<int> widths(int count) const
    {
        std::vector<int> result;
        for (int column = 0; column < count; ++column)
            result.push_back(table.columnWidth(column));
        return result;
    }
    int shownCaptures() const
    {
        int shown = 0;
        for (int column = 2; column < 8; ++column)
            shown += table.isColumnHidden(column) ? 0 : 1;
        return shown;
    }
};

TEST_F(PreviewColumnLayoutTable, CaptureColumnsComeAndGoByCountAndRegularWidthsComeBack)
{
    ASSERT_EQ(table.viewport()->width(), 600);
    table.setColumnWidth(0, 250);
    table.setColumnWidth(1, 150);
    // A negative count shows no captures. 250 and 150 of 400 are scaled to 600, giving 375 and
    // 225.
    layout->updateWithRegExColumnCount(-4);
    EXPECT_EQ(shownCaptures(), 0);
    EXPECT_EQ(widths(2), (std::vector<int>{375, 225})); // re-fitted in proportion only

    layout->updateWithRegExColumnCount(2);
    EXPECT_EQ(shownCaptures(), 2);
    // With two captures shown, the 600 points are split by the two-to-one share: 200, 200, 100,
    // 100.
    EXPECT_EQ(widths(4), (std::vector<int>{200, 200, 100, 100}));

    layout->updateWithRegExColumnCount(9);
    EXPECT_EQ(shownCaptures(), 6);
    // A count of 9 is clamped to the six capture columns.
    EXPECT_EQ(layout->shownRegExColumnCount(), 6);

    layout->updateWithRegExColumnCount(0);
    EXPECT_EQ(shownCaptures(), 0);
    // The widths from before the first capture column (375 and 225) come back and fill the table.
    EXPECT_EQ(widths(2), (std::vector<int>{375, 225}));
}

TEST_F(PreviewColumnLayoutTable, TheSameCountTouchesNothingUntilTheTableIsResized)
{
    layout->updateWithRegExColumnCount(1);
    const auto before = widths(3);
    // Setting a column to its current width is not treated as a manual resize.
    table.setColumnWidth(0, before[0]); // no change
    layout->updateWithRegExColumnCount(1);
    EXPECT_EQ(widths(3), before);

    table.resize(900, 300); // the viewport's resize re-fits the columns in proportion
    QCoreApplication::processEvents();
    const auto after = widths(3);
    // After the resize, the two regular columns and the one capture column shown fill the full 900
    // points.
    EXPECT_EQ(after[0] + after[1] + after[2], 900);
    EXPECT_GT(after[0], before[0]);
}

TEST_F(PreviewColumnLayoutTable, AManualResizeEqualisesTheCaptureColumnsWhenTwoOrMoreAreShown)
{
    layout->updateWithRegExColumnCount(1);
    table.setColumnWidth(2, 70);
    QCoreApplication::processEvents();
    // With only one capture shown, a manual width of 70 is kept and no equalising is queued.
    EXPECT_FALSE(layout->equalizePending());
    EXPECT_EQ(table.columnWidth(2), 70);

    layout->updateWithRegExColumnCount(3);
    table.setColumnWidth(2, 50);
    table.setColumnWidth(3, 60);
    table.setColumnWidth(4, 70);
    // Equalising is queued rather than done at once and runs once events are processed.
    EXPECT_TRUE(layout->equalizePending());
    const int regularBefore = table.columnWidth(0) + table.columnWidth(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(layout->equalizePending());
    // The three captures total 180, so each becomes 60. The even total leaves no point over, so
    // the regular columns keep their sum.
    EXPECT_EQ(widths(5), (std::vector<int>{table.columnWidth(0), table.columnWidth(1), 60, 60, 60}));
    EXPECT_EQ(table.columnWidth(0) + table.columnWidth(1), regularBefore);
}

} // namespace
} // namespace corvantis
