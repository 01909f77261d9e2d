/*
 * Drives the table model built over the editor, and the view that shows it, checking colour
 * groups, row heights, drag payloads, drops and painted pixels. The fixture adds an
 * ActionListController to the shared list fixture. Drags come from its mimeData and are dropped
 * either through dropMimeData or through synthetic drag events on a shown ActionTableView. Each
 * accepted move must be one undo step, while stale, foreign or malformed payloads move nothing.
 * View tests show a real widget, lay it out and read geometry or grabbed pixels, processing events
 * wherever the model relays a change later.
 */
#include "actions/modern/ModernTextActions.h"
#include "processing/DynamicConditionEditorModel.h"
#include "processing/FilterAction.h"
#include "processing/ui/ActionListController.h"
#include "processing/ui/ActionTableStyle.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/FilterActionCellView.h"

#include "processing/ui/tests/ActionListTestSupport.h"

#include "support/ShownText.h"
#include <QMimeData>
#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Step names passed to setSteps; the filter and options kinds change grouping, heights and drag
// rules.
const QString kFrontStep = u"Add to front"_s;
const QString kEndStep = u"Add to end"_s;
const QString kFilterStep = u"Filter"_s;
const QString kOptionsStep = u"Advanced Options"_s;

class ActionListTableTest : public test::ActionListTest {
protected:
    void SetUp() override
    {
        test::ActionListTest::SetUp();
        // Built only after the base SetUp, because its constructor needs editor().
        m_controller = std::make_unique<ActionListController>(editor());
    }
    void TearDown() override
    {
        // Released before the base TearDown, reversing the order of SetUp, so it is gone before
        // the base fixture tears down.
        m_controller.reset();
        test::ActionListTest::TearDown();
    }

    ActionListController& controller() { return *m_controller; }

    // Colour group index of each row in list order, so a whole list can be compared at once.
    [[nodiscard]] QList<int> groups()
    {
        QList<int> result;
        for (int row = 0; row < list().count(); ++row)
            result.append(controller().colorIndexForRow(row));
        return result;
    }

    std::unique_ptr<QMimeData> drag(int row)
    {
        // Qt's mimeData hands a new object to the caller, so it is wrapped in unique_ptr to be
        // freed after the drop.
        return std::unique_ptr<QMimeData>(controller().mimeData({controller().index(row)}));
    }

    void dropAbove(const QMimeData& data, int row)
    {
        // A row with an invalid parent is Qt's form for a drop between rows, here above row.
        controller().dropMimeData(&data, Qt::MoveAction, row, 0, {});
    }

private:
    std::unique_ptr<ActionListController> m_controller;
};

TEST_F(ActionListTableTest, FilterStepsStartColourGroupsThatCycle)
{
    setSteps({kFrontStep, kFilterStep, kEndStep, kFilterStep, u"Insert at position"_s});
    // Each filter after row 0 opens a new group, and the rows after it share that group: {Front,
    // Filter, End, Filter, Insert} gives 0, 1, 1, 2, 2. Rows 1 and 2 therefore share a colour, and
    // row 3 does not.
    EXPECT_EQ(groups(), (QList<int>{0, 1, 1, 2, 2}));
    EXPECT_EQ(controller().highlightBackgroundColorForRow(2), controller().highlightBackgroundColorForRow(1));
    EXPECT_NE(controller().highlightBackgroundColorForRow(3), controller().highlightBackgroundColorForRow(1));

    setSteps({kFilterStep, kFrontStep, kFilterStep, kFrontStep});
    EXPECT_EQ(groups(), (QList<int>{0, 0, 1, 1})) << "a filter first starts no group";

    setSteps({kFrontStep, kFilterStep, kFilterStep, kFilterStep, kFilterStep, kFilterStep});
    // Groups cycle through four: the fifth filter wraps back to 0, and the sixth to 1.
    EXPECT_EQ(groups(), (QList<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(controller().highlightFrameColorForRow(4), controller().highlightFrameColorForRow(0));
    // Row 40 counts all five filters in the list, and 5 wraps to 1.
    EXPECT_EQ(controller().colorIndexForRow(40), 1) << "a row beyond the list counts the whole list";
}

TEST_F(ActionListTableTest, RowHeightsFollowTheKindOfStep)
{
    setSteps({kFrontStep, kFilterStep, kOptionsStep});
    const int width = 240;
    // A row index past the list and the options step each get a fixed height at this width, 50 and
    // 30 here.
    EXPECT_EQ(controller().heightOfRow(7, width), 50);
    EXPECT_EQ(controller().heightOfRow(2, width), 30);

    // An ordinary step makes room for the fragment sample under its description.
    const int ordinary = controller().heightOfRow(0, width);
    EXPECT_GT(ordinary, 14 + 22);

    // An inactive filter shows its first text only, whatever its conditions say.
    Action* filter = list().actionAtIndex(1);
    // A condition whose text repeats eight times, so it needs many lines if it is ever laid out.
    const QVariantMap condition{{u"selector"_s, u"FileName"_s},
                                {u"subSelector"_s, u"StartsWith"_s},
                                {u"text"_s, u"a rather long text "_s.repeated(8)}};
    filter->setIsActive(false);
    // Measured while inactive and before any conditions exist; adding three long conditions must
    // leave this height unchanged.
    const int inactive = controller().heightOfRow(1, width);
    QVariantMap parameters = filter->parameterList();
    parameters.insert(u"conditions"_s, QVariantList{condition, condition, condition});
    filter->setParameterList(parameters);
    EXPECT_EQ(controller().heightOfRow(1, width), inactive);
    filter->setIsActive(true);
    // Switched on, the filter lays out its three conditions and grows well beyond the inactive
    // height.
    EXPECT_GT(controller().heightOfRow(1, width), inactive + 3 * 13)
        << "an active filter shows its conditions";

    // A narrower table wraps the description onto more lines.
    list().actionAtIndex(0)->setParameterList({{u"text"_s, QString(u"word "_s.repeated(40))}});
    // Forty words of description wrap onto more lines at 120 than at 600.
    EXPECT_GT(controller().heightOfRow(0, 120), controller().heightOfRow(0, 600));
}

TEST_F(ActionListTableTest, DraggingMovesOneStepAsOneUndoStep)
{
    setSteps({kFrontStep, kEndStep, kFilterStep, kFrontStep});
    const QVariantMap before = list().getFlatParameterList();
    auto data = drag(1);
    // The payload must carry the controller's own drag type, and a drop above row 3 must be
    // accepted before it is performed.
    ASSERT_TRUE(data && data->hasFormat(ActionListController::kDragType));
    ASSERT_TRUE(controller().canDropMimeData(data.get(), Qt::MoveAction, 3, 0, {}));
    dropAbove(*data, 3);
    // End is taken from row 1 and placed before the last Front, giving {Front, Filter, End,
    // Front}; a row count of 4 shows a move, not a copy.
    EXPECT_EQ(names(), (QStringList{kFrontStep, kFilterStep, kEndStep, kFrontStep}));
    EXPECT_EQ(controller().rowCount(), 4);
    ASSERT_EQ(undo().count(), 1);
    undo().undo();
    EXPECT_EQ(list().getFlatParameterList(), before);

    // A drop onto a row is a drop above it.
    auto onto = drag(3);
    // After the undo the list is {Front, End, Filter, Front} again; row 3's Front, dropped with
    // row -1 onto index 0, lands above row 0.
    controller().dropMimeData(onto.get(), Qt::MoveAction, -1, -1, controller().index(0));
    EXPECT_EQ(names(), (QStringList{kFrontStep, kFrontStep, kEndStep, kFilterStep}));
}

// A drag from another window or from before the list last changed, or one with a damaged payload,
// never moves steps.
TEST_F(ActionListTableTest, StaleAndForeignDragsMoveNothing)
{
    setSteps({kFrontStep, kEndStep, kFilterStep});
    // Taken before addAction changes the list, so it must be refused even though its row still
    // exists.
    auto stale = drag(0);
    editor().addAction();
    const QStringList afterAdd = names();

    // A second controller over the same editor stands in for another window; its payload does not
    // belong to this controller.
    ActionListController other(editor());
    auto foreign = std::unique_ptr<QMimeData>(other.mimeData({other.index(0)}));
    QMimeData damaged;
    // Carries the drag type but bytes that do not form a payload, while text carries plain text
    // without the drag type.
    damaged.setData(ActionListController::kDragType, "\xff\x00garbage");
    QMimeData text;
    text.setText(u"0"_s);

    // Each payload is both checked and dropped outright, so a refusal cannot depend on the view
    // calling canDropMimeData first.
    for (const QMimeData* data : {stale.get(), foreign.get(), &damaged, &text}) {
        EXPECT_FALSE(controller().canDropMimeData(data, Qt::MoveAction, 3, 0, {}));
        controller().dropMimeData(data, Qt::MoveAction, 3, 0, {});
    }
    EXPECT_EQ(names(), afterAdd);
    // The single entry is the addAction; none of the four drops recorded anything.
    EXPECT_EQ(undo().count(), 1);
}

TEST_F(ActionListTableTest, TheOptionsStepStaysFirst)
{
    setSteps({kOptionsStep, kFrontStep, kEndStep});
    // Only the options row is denied dragging; ordinary rows can be dragged.
    EXPECT_FALSE(controller().flags(controller().index(0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_TRUE(controller().flags(controller().index(1)).testFlag(Qt::ItemIsDragEnabled));
    auto data = drag(2);
    // Dropping above row 0, or onto index 0, would put a step over the options step, so both drops
    // are refused with no change and no entry.
    EXPECT_FALSE(controller().canDropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
    controller().dropMimeData(data.get(), Qt::MoveAction, 0, 0, {});
    controller().dropMimeData(data.get(), Qt::MoveAction, -1, -1, controller().index(0));
    EXPECT_EQ(names(), (QStringList{kOptionsStep, kFrontStep, kEndStep}));
    EXPECT_EQ(undo().count(), 0);

    // The same payload still works because the list has not changed; above row 1 moves End
    // directly under the options step.
    controller().dropMimeData(data.get(), Qt::MoveAction, 1, 0, {});
    EXPECT_EQ(names(), (QStringList{kOptionsStep, kEndStep, kFrontStep}));
}

TEST_F(ActionListTableTest, TheFragmentSampleBoxesTheSelectedPart)
{
    const QString sample = u"file name.txt"_s;
    const std::vector<std::pair<int, QString>> cases{
        {0, u"file name.txt"_s}, {1, u"file name"_s}, {2, u"txt"_s}, {3, u".txt"_s}, {9, u"f"_s}};
    for (const auto& [mode, part] : cases) {
        // Each range is cut from the sample with mid(start, length), so start and length are
        // tested as offsets; mode 9 cuts only the first character here.
        const auto [start, length] = ActionTableDelegate::fragmentRange(sample, mode);
        EXPECT_EQ(sample.mid(start, length), part) << mode;
    }
    const auto [start, length] = ActionTableDelegate::fragmentRange(u"noext"_s, 2);
    // Mode 2 on a name with no dot gives the whole name rather than an empty part.
    EXPECT_EQ(u"noext"_s.mid(start, length), u"noext"_s) << "a sample without a dot stays whole";
}

// The table follows the list's selection and edits it: selecting a row selects the step, the check box
// switches the step on and off, and an undone edit shows at once.
TEST_F(ActionListTableTest, TheViewFollowsAndEditsTheList)
{
    setSteps({kFrontStep, kEndStep, kFilterStep}, 1);
    ActionTableView view(controller());
    view.resize(260, 300);
    view.show();
    view.doItemsLayout();
    // The view starts on the list's current step, 1.
    EXPECT_EQ(view.currentIndex().row(), 1);

    view.setCurrentIndex(controller().index(2));
    // Selecting in the view writes the list's current index.
    EXPECT_EQ(current(), 2);
    editor().addAction();
    // The added step comes after step 2 and is selected; the undo removes it, and the view's
    // current row returns to 2.
    EXPECT_EQ(view.currentIndex().row(), 3);
    undo().undo();
    EXPECT_EQ(controller().rowCount(), 3);
    EXPECT_EQ(view.currentIndex().row(), 2);

    // Row 0's rectangle is kept to place the click and to compare heights later.
    const QRect row = view.visualRect(controller().index(0));
    ASSERT_TRUE(list().actionAtIndex(0)->isActive());
    int heard = 0;
    // Counts change notices on the step's "active" parameter.
    list().actionAtIndex(0)->addObserver(u"active"_s,
                                         [&heard](const QString&, const QVariant&, const QVariant&) { ++heard; });
    const QPointF at = ActionTableDelegate::checkBoxRect(row).center();
    // A press with the left button held, then a release with none held, sent to the viewport where
    // the view takes mouse events, make one click on the check box.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(view.viewport(), &click);
    }
    EXPECT_FALSE(list().actionAtIndex(0)->isActive());
    // One toggle must give exactly one notice.
    EXPECT_EQ(heard, 1) << "the preview hears of it";

    // A longer description makes its row taller at the next layout, without a reload of the list.
    list().actionAtIndex(0)->setParameterList({{u"string"_s, u"a rather long prefix "_s.repeated(6)}});
    // Lets the queued relayout run before the geometry is read.
    QApplication::processEvents();
    EXPECT_GT(view.visualRect(controller().index(0)).height(), row.height());
    // Row 1 starts at or below row 0's new bottom, so the grown row does not overlap its
    // neighbour.
    EXPECT_GE(view.visualRect(controller().index(1)).top(), view.visualRect(controller().index(0)).bottom());
}

// A newer step whose stored parameters cannot be used says so in its row, as a step this version
// cannot run does, until an edit gives it usable ones.
TEST_F(ActionListTableTest, AStepWithDamagedParametersIsMarked)
{
    // Registers the text actions so that "Make uppercase" resolves to a step type.
    registerModernTextActions(registry());
    // Two steps of one type: the first stores "mode" as 7, and the second stores no parameters.
    const QVariantList steps{
        QVariantMap{{u"action name"_s, u"Make uppercase"_s},
                    {u"action parameter list"_s, QVariantMap{{u"mode"_s, qint64(7)}}}},
        QVariantMap{{u"action name"_s, u"Make uppercase"_s}, {u"action parameter list"_s, QVariantMap{}}},
    };
    // The flat form takes the current index and the step array, the same shape
    // getFlatParameterList produces.
    list().setFlatParameterList(
        QVariantMap{{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, steps}});
    ActionTableView view(controller());
    view.resize(260, 300);
    view.show();
    view.doItemsLayout();
    const QString damaged = controller().data(controller().index(0), Qt::DisplayRole).toString();
    // The damaged row's text names the stored parameter with its value, and states what the step
    // does instead.
    EXPECT_TRUE(damaged.contains(u"\"mode\" = 7"_s)) << damaged.toStdString();
    EXPECT_TRUE(damaged.contains(u"leaves names unchanged"_s)) << damaged.toStdString();
    // shownToolTip gives the tooltip as it would be shown, and it must match the row text.
    EXPECT_EQ(test::shownToolTip(controller().data(controller().index(0), Qt::ToolTipRole).toString()), damaged);
    const QString sound = controller().data(controller().index(1), Qt::DisplayRole).toString();
    // The second step, with no stored parameters, is not marked.
    EXPECT_FALSE(sound.contains(u"cannot be used"_s)) << sound.toStdString();
    EXPECT_GT(view.visualRect(controller().index(0)).height(),
              view.visualRect(controller().index(1)).height());

    // An edit of step 0, here switching it off, leaves it with usable parameters, after which its
    // text matches row 1.
    list().actionAtIndex(0)->setIsActive(false);
    QApplication::processEvents();
    EXPECT_EQ(controller().data(controller().index(0), Qt::DisplayRole).toString(), sound);
}

// A filter's row follows its step: its toggle switches the step off for everyone who listens, and an
// edit of the conditions is measured and drawn at once. Unselected, the summary stands on a band of the
// group's frame colour; selected, the whole row takes the group's colour.
TEST_F(ActionListTableTest, TheFilterRowFollowsItsStep)
{
    setSteps({kFrontStep, kFilterStep, kEndStep}, 0);
    auto* filter = dynamic_cast<FilterAction*>(list().actionAtIndex(1));
    // The cast reaches conditionsEditor; the assertion stops the test if the step is not a
    // FilterAction.
    ASSERT_NE(filter, nullptr);
    int heard = 0;
    filter->addObserver(u"active"_s, [&heard](const QString&, const QVariant&, const QVariant&) { ++heard; });
    ActionTableView view(controller());
    view.resize(260, 400);
    view.show();
    view.doItemsLayout();
    const QModelIndex index = controller().index(1);
    // Processes pending events first, so any deferred relayout after a conditions edit is
    // measured.
    const auto rowHeight = [&] {
        QApplication::processEvents();
        return view.visualRect(index).height();
    };
    // Grabbed with step 0 current, so row 1 is drawn unselected.
    const QImage unselected = view.viewport()->grab().toImage();
    const int oneCondition = rowHeight();

    const QRect row = view.visualRect(index);
    // Unselected, the probe near the top right falls on the frame-coloured band, and the probe
    // near the bottom does not.
    EXPECT_EQ(unselected.pixelColor(row.right() - 4, row.top() + 12).rgb(),
              controller().highlightFrameColorForRow(1).rgb());
    EXPECT_NE(unselected.pixelColor(row.right() - 4, row.bottom() - 3).rgb(),
              controller().highlightFrameColorForRow(1).rgb());

    int rowChanged = 0;
    // Counts dataChanged only where it starts at row 1; the view as context ends the connection
    // with the view.
    QObject::connect(&controller(), &QAbstractItemModel::dataChanged, &view,
                     [&rowChanged](const QModelIndex& top) { rowChanged += top.row() == 1 ? 1 : 0; });
    // A second condition gives one change notice and a taller row.
    filter->conditionsEditor().addLineItemAfter(0);
    EXPECT_EQ(rowChanged, 1);
    EXPECT_GT(rowHeight(), oneCondition);
    // Choosing between any and all gives one more notice.
    filter->conditionsEditor().chooseAnyOrAllItem(1);
    EXPECT_EQ(rowChanged, 2);

    // The filter cell has its own check box rectangle, taken from FilterActionCellView rather than
    // the delegate.
    const QPointF at = FilterActionCellView::checkBoxRect(view.visualRect(index)).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(view.viewport(), &click);
    }
    EXPECT_FALSE(filter->isActive());
    EXPECT_EQ(heard, 1);
    // The toggle adds at least one more notice for row 1.
    EXPECT_GE(rowChanged, 3);
    EXPECT_LT(rowHeight(), oneCondition) << "an inactive filter shows its summary only";
    // The click also makes the filter the current step.
    EXPECT_EQ(current(), 1);

    const QImage selected = view.viewport()->grab().toImage();
    // Now selected, the bottom-right corner takes the group's background colour.
    EXPECT_EQ(selected.pixelColor(view.visualRect(index).right() - 6, view.visualRect(index).bottom() - 4).rgb(),
              controller().highlightBackgroundColorForRow(1).rgb());
}

// A numbering step's description keeps its sentences on lines of their own, the second as readable on
// the selected row as the first, and a long one ends above the fragment sample at any width.
TEST_F(ActionListTableTest, ADescriptionKeepsItsLinesAndEndsAboveTheSample)
{
    setSteps({u"Add number to start"_s, kEndStep}, 1);
    // Words too long for a line break anywhere.
    list().actionAtIndex(1)->setParameterList(
        QVariantMap{{u"string"_s, QString(u"a long text "_s.repeated(4) + u"x"_s.repeated(90))}});
    // Counts pixels with a grey value below 60 inside band, edges included.
    const auto darkPixels = [](const QImage& image, const QRect& band) {
        int found = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                found += qGray(image.pixel(x, y)) < 60 ? 1 : 0;
        return found;
    };
    // One description line's height, used to place the probe for the second line.
    const int line = QFontMetrics(ActionTableStyle::descriptionFont()).height();
    // Widths from wide to narrow, each in a fresh view laid out at that width.
    for (const int width : {1400, 420, 260, 180}) {
        SCOPED_TRACE(width);
        ActionTableView view(controller());
        view.resize(width, 900);
        view.show();
        view.doItemsLayout();
        for (const int row : {0, 1}) {
            // Each row is checked while it is the selected one.
            view.setCurrentIndex(controller().index(row));
            const QImage image = view.viewport()->grab().toImage();
            const QRect rect = view.visualRect(controller().index(row));
            // Left of the sample, in the strip it stands in: nothing of the description.
            const QRect strip(rect.left() + ActionTableStyle::kTextLeft, rect.bottom() - 20, 30, 16);
            EXPECT_EQ(darkPixels(image, strip), 0) << row;
            if (row == 0 && width == 1400) {
                // The sorting sentence starts the second line, in the first one's colour when selected.
                const QRect secondLine(rect.left() + ActionTableStyle::kTextLeft, rect.top() + 6 + line, 40, line);
                EXPECT_GT(darkPixels(image, secondLine), 20);
            }
        }
    }
}

// A drop on the table goes where the pointer is: just below a row's top edge is above that row.
TEST_F(ActionListTableTest, DroppingOnTheTableMovesTheStepWhereThePointerIs)
{
    setSteps({kFrontStep, kEndStep, kFilterStep, kFrontStep});
    ActionTableView view(controller());
    view.resize(260, 400);
    view.show();
    view.doItemsLayout();
    auto data = drag(1);
    // Two pixels below row 3's top edge and 60 in from its left.
    const QPoint at = view.visualRect(controller().index(3)).topLeft() + QPoint(60, 2);
    // Enter, move, then drop, in the order a real drag delivers them; the result must equal the
    // earlier dropAbove(3).
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &move);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &drop);
    EXPECT_EQ(names(), (QStringList{kFrontStep, kFilterStep, kEndStep, kFrontStep}));
    EXPECT_EQ(undo().count(), 1);
}

// The selected row is drawn in its group colour, in the light and the dark appearance alike.
TEST_F(ActionListTableTest, TheSelectedRowShowsItsGroupColourLightAndDark)
{
    setSteps({kFrontStep, kFilterStep, kEndStep}, 2);
    // A dark palette setting only window, base and text colours.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
    dark.setColor(QPalette::Base, QColor(0x2b, 0x2b, 0x2d));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    const QPalette original = QApplication::palette();
    for (const QPalette& palette : {original, dark}) {
        QApplication::setPalette(palette);
        // A fresh view is made after each setPalette, so it paints with that palette.
        ActionTableView view(controller());
        view.resize(260, 300);
        view.show();
        view.doItemsLayout();
        const QImage image = view.viewport()->grab().toImage();
        const QRect selected = view.visualRect(controller().index(2));
        const QRect other = view.visualRect(controller().index(0));
        // Right of the check box and the text, above the fragment sample.
        const QPoint probe(selected.right() - 8, selected.top() + 4);
        EXPECT_EQ(image.pixelColor(probe).rgb(), controller().highlightBackgroundColorForRow(2).rgb());
        // The unselected row 0 is not painted in its group's background colour.
        EXPECT_NE(image.pixelColor(other.right() - 8, other.top() + 4).rgb(),
                  controller().highlightBackgroundColorForRow(0).rgb());
    }
    // Restores the application palette so later tests paint with the original.
    QApplication::setPalette(original);
}

} // namespace
} // namespace corvantis
