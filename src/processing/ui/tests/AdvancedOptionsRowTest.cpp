/*
 * Tests the cell widget that ActionTableView places in the row of an Advanced Options step. The
 * table is driven by an ActionListController over the fixture's list editor. The tests cover
 * layout in light and dark, the binding between the row's switch and the step's active flag,
 * rebinding when the list is loaded anew, and the selected row's colour and geometry.
 */
#include "processing/ui/AdvancedOptionsRow.h"

#include "processing/AdvancedOptionsAction.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/tests/ActionListTestSupport.h"
#include "toolkit/Buttons.h"
#include "toolkit/tests/LayoutIssues.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class AdvancedOptionsRowTest : public ActionListTest {
protected:
    void SetUp() override
    {
        ActionListTest::SetUp();
        // The controller wraps the fixture's editor and the table is built on the controller;
        // TearDown frees them in the reverse order.
        controller = std::make_unique<ActionListController>(editor());
        table = std::make_unique<ActionTableView>(*controller);
        // A fixed size keeps the height, text start and pixel checks repeatable.
        table->resize(300, 300);
        table->show();
    }
    void TearDown() override
    {
        table.reset();
        controller.reset();
        ActionListTest::TearDown();
    }

    [[nodiscard]] AdvancedOptionsActionTableCellView* optionsRow(int row = 0) const
    {
        // `qobject_cast` yields null when the row has no cell widget or a widget of another kind,
        // which is how the tests check that a row carries no options view.
        return qobject_cast<AdvancedOptionsActionTableCellView*>(table->indexWidget(controller->index(row)));
    }

    std::unique_ptr<ActionListController> controller;
    std::unique_ptr<ActionTableView> table;
};

// The options row, light and dark: the layout validator finds nothing. (The filter rows are drawn,
// not built of views.)
TEST_F(AdvancedOptionsRowTest, TheLayoutValidatorFindsNoIssueInTheOptionsRow)
{
    setSteps({u"Advanced Options"_s, u"Filter"_s, u"Add to beginning"_s}, 1);
    inLightAndDark([&](bool dark) {
        ASSERT_TRUE(optionsRow());
        const QStringList issues = layoutIssues(optionsRow());
        EXPECT_TRUE(issues.isEmpty()) << (dark ? "dark: " : "light: ") << issues.join(u"; "_s).toStdString();
    });
}

TEST_F(AdvancedOptionsRowTest, TheSwitchAndTheStepsActiveFlagFollowEachOther)
{
    setSteps({u"Advanced Options"_s, u"Add to beginning"_s}, 1);
    AdvancedOptionsActionTableCellView* row = optionsRow();
    ASSERT_TRUE(row);
    // The "Add to beginning" row gets no options view.
    EXPECT_FALSE(optionsRow(1));
    Action& step = *list().actionAtIndex(0);
    // The row's object value is the very step at index 0, not a copy.
    EXPECT_EQ(row->objectValue(), dynamic_cast<AdvancedOptionsAction*>(&step));
    EXPECT_TRUE(row->toggle()->isChecked());

    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    EXPECT_FALSE(step.isActive());
    // A change made on the step reaches the switch.
    step.setIsActive(true);
    EXPECT_TRUE(row->toggle()->isChecked());

    // A row that shows no step any more leaves the step alone.
    row->setObjectValue(nullptr);
    // Once detached, a click on the switch leaves the step active.
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    EXPECT_TRUE(step.isActive());

    // A list loaded anew (an undo, a preset) brings new steps; the row shows the new one.
    setSteps({u"Advanced Options"_s, u"Add to end"_s}, 1);
    // The row is fetched again after the reload, and it must point at the newly created step.
    row = optionsRow();
    ASSERT_TRUE(row);
    Action& loaded = *list().actionAtIndex(0);
    EXPECT_EQ(static_cast<Action*>(row->objectValue()), &loaded);
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    EXPECT_FALSE(loaded.isActive());

    // Without the step, no row carries the view.
    setSteps({u"Add to beginning"_s});
    EXPECT_FALSE(optionsRow());
}

TEST_F(AdvancedOptionsRowTest, ASelectedRowIsFilledWithItsGroupsFrameColourAndTheNameStartsAfterTheSwitch)
{
    setSteps({u"Advanced Options"_s, u"Add to beginning"_s}, 1);
    AdvancedOptionsActionTableCellView* row = optionsRow();
    ASSERT_TRUE(row);
    // Making another row current must leave this one unselected.
    table->setCurrentIndex(controller->index(1));
    EXPECT_FALSE(row->isSelected());
    table->setCurrentIndex(controller->index(0));
    EXPECT_TRUE(row->isSelected());
    EXPECT_EQ(row->textColor(), CVTSVersion10StyleKit::actionTableTextMainColorSelected());
    EXPECT_EQ(row->height(), 30);
    // The name starts 37 points in, past the switch's right edge.
    EXPECT_EQ(row->textRect().left(), 37);
    EXPECT_GE(row->textRect().left(), row->toggle()->geometry().right());

    // The row paints its fill over the whole row.
    const QImage picture = row->grab().toImage();
    // A pixel three points in from the bottom-right corner must carry the highlight frame colour
    // of row 0.
    EXPECT_EQ(QColor(picture.pixel(row->width() - 3, row->height() - 3)).rgb(),
              controller->highlightFrameColorForRow(0).rgb());
}

} // namespace
} // namespace corvantis::test
