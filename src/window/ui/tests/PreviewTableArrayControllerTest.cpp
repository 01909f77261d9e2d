/*
 * Tests the preview table's row controller against an in-memory store, together with the table
 * view's keyboard handling. The fixture adds files "/f/0" and up with a manual order and marks the
 * even ones as root, meaning added by the user. It saves the store and refreshes the controller
 * with a fetch sorted by manual order. The tests then read rows, which are loaded lazily page by
 * page. They also reorder rows, drag rows out or drop onto the table, and watch the hooks, the
 * prompter's alerts and pagesRead.
 */
#include "window/ui/InfoPane.h"
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableView.h"

#include "store/tests/StoreTestSupport.h"
#include "support/ScriptedPrompter.h"

#include <QItemSelection>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QUrl>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::addFile;
using test::expectOk;
using test::valueOf;

TEST(PreviewRowHeight, FollowsTheStepsTheIntermediateColumnAndTheFilterConditions)
{
    struct Case {
        int steps;
        bool intermediate;
        bool filter;
        int conditions;
        int height;
    };
    // One step gives 20 whatever the other inputs. Two steps with the intermediate column give 40,
    // but 24 once the filter is on with no conditions. Three steps with the filter and three
    // conditions give 84.
    const Case cases[] = {
        {1, true, true, 3, 20}, {2, false, false, 0, 20}, {2, true, false, 0, 40}, {3, true, true, 3, 84},
        {2, true, true, 0, 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewTableArrayController::rowHeight(c.steps, c.intermediate, c.filter, c.conditions), c.height)
            << c.steps << " steps, " << c.conditions << " conditions";
}

// A store of files "/f/0" to "/f/<n-1>" in manual order; the odd ones lie inside an added folder.
class PreviewRowsTest : public ::testing::Test {
protected:
    test::StoreFixture store{true};
    PreviewTableArrayController rows;
    FetchRequest request{Entity::File, Predicate(), {SortDescriptor::by(u"manualOrder"_s)}};

    void addFiles(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto file = addFile(store.main(), u"/f/%1"_s.arg(i));
            // Even files are root (added by the user). Odd files count as lying inside an added
            // folder.
            file->setRoot(i % 2 == 0);
            file->setManualOrder(quint64(i));
        }
        expectOk(store.main().save());
        // The refresh comes after the save, so the fetch sees the saved files.
        rows.refresh(store.main(), request);
    }
    QStringList names()
    {
        QStringList result;
        for (int row = 0; row < rows.rowCount(); ++row)
            result.append(rows.data(rows.index(row, PreviewTableArrayController::NameColumn)).toString());
        return result;
    }
};

TEST_F(PreviewRowsTest, RowsAreReadOnePageAtATimeWhenFirstShown)
{
    addFiles(600);
    EXPECT_EQ(rows.rowCount(), 600);
    // A refresh only counts the rows; no page is read until a row's data is asked for.
    EXPECT_EQ(rows.pagesRead(), 0);
    EXPECT_EQ(rows.data(rows.index(300, PreviewTableArrayController::NameColumn)).toString(), u"300"_s);
    EXPECT_EQ(rows.data(rows.index(511, PreviewTableArrayController::PathColumn)).toString(), u"/f/511"_s);
    // Rows 300 and 511 are served by a single page read.
    EXPECT_EQ(rows.pagesRead(), 1);
    const PreviewRow* first = rows.rowAt(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->root);
    // Reading row 0 needs another page, so it lies outside the page that held rows 300 and 511.
    EXPECT_EQ(rows.pagesRead(), 2);
    // Row 600 is one past the end and gives null rather than reading a page.
    EXPECT_EQ(rows.rowAt(600), nullptr);
}

TEST_F(PreviewRowsTest, AManualReorderGivesADenseOrderAndRefreshes)
{
    addFiles(5);
    int refreshed = 0;
    // The hooks are, in order, files to add, rows removed, and a refresh. Only the refresh hook is
    // set here.
    rows.setHooks({{}, {}, [&] { ++refreshed; }});
    EXPECT_TRUE(rows.insertManualIndices({3, 1}, 0));
    EXPECT_EQ(refreshed, 1);
    rows.refresh(store.main(), request);
    // Rows 3 and 1 go to the front in table order, not in the order given: 1, 3, then the others.
    EXPECT_EQ(names(), (QStringList{u"1"_s, u"3"_s, u"0"_s, u"2"_s, u"4"_s}));
    // Moving to the end, and past it, puts the rows last.
    EXPECT_TRUE(rows.insertManualIndices({0}, 99));
    rows.refresh(store.main(), request);
    EXPECT_EQ(names(), (QStringList{u"3"_s, u"0"_s, u"2"_s, u"4"_s, u"1"_s}));
}

TEST_F(PreviewRowsTest, RowsDraggedOutAreRemovedWhenAddedByTheUserWithAnAlertForTheOthers)
{
    addFiles(4);
    test::ScriptedPrompter prompter;
    QList<int> removed;
    rows.setPrompter(&prompter);
    rows.setHooks({{}, [&](const QList<int>& r) { removed = r; }, {}});

    // The two indexes in row 1 collapse into one dragged row, giving rows 0 and 1.
    std::unique_ptr<QMimeData> drag(rows.mimeData({rows.index(0, 0), rows.index(1, 0), rows.index(1, 2)}));
    ASSERT_TRUE(drag);
    EXPECT_TRUE(rows.shouldDeleteRows());
    EXPECT_EQ(rows.draggedIndexes(), (QList<int>{0, 1}));
    EXPECT_TRUE(rows.deleteRowsIfAppropriate());
    // Only row 0 is root and is removed. Row 1 lies in a folder, stays, and triggers the single
    // alert.
    EXPECT_EQ(removed, QList<int>{0});
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].messageText, u"Some items could not be removed."_s);
    EXPECT_EQ(prompter.alerts[0].informativeText, u"Items in subfolders cannot be removed individually."_s);
    // The dragged rows are cleared once the drag has been handled.
    EXPECT_TRUE(rows.draggedIndexes().isEmpty());

    // Only items inside a folder: nothing is removed and the drag ends without the removal effect.
    removed.clear();
    drag.reset(rows.mimeData({rows.index(3, 0)}));
    EXPECT_FALSE(rows.deleteRowsIfAppropriate());
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(prompter.alerts.size(), 2);
    const auto rowsSelected = [&](std::initializer_list<int> picked) {
        QItemSelection selection;
        for (int row : picked)
            selection.select(rows.index(row, 0), rows.index(row, 2));
        return selection;
    };
    // A selection passes if it holds at least one root row: {1,3} has none, {1,2} has row 2.
    EXPECT_FALSE(rows.canRemove(rowsSelected({1, 3})));
    EXPECT_TRUE(rows.canRemove(rowsSelected({1, 2})));
}

TEST_F(PreviewRowsTest, ALongSelectionIsJudgedByTheAddedRowsWithoutReadingItsPages)
{
    // The rows of a folder, with one file added by the user among them.
    for (int i = 0; i < 2000; ++i) {
        auto file = addFile(store.main(), u"/f/%1"_s.arg(i));
        file->setRoot(i == 1500);
        file->setManualOrder(quint64(i));
    }
    expectOk(store.main().save());
    rows.refresh(store.main(), request);
    const auto span = [&](int top, int bottom) {
        return QItemSelection(rows.index(top, 0), rows.index(bottom, PreviewTableArrayController::PathColumn));
    };
    // Each span's answer depends only on whether it contains row 1500. The merged selection
    // contains it through 1400 to 1600.
    EXPECT_TRUE(rows.canRemove(span(1, 1999)));
    EXPECT_FALSE(rows.canRemove(span(1, 1499)));
    EXPECT_FALSE(rows.canRemove(span(1501, 1999)));
    QItemSelection twoSpans = span(0, 700);
    twoSpans.merge(span(1400, 1600), QItemSelectionModel::Select);
    EXPECT_TRUE(rows.canRemove(twoSpans));
    // Only the first rows of each question were read from their pages.
    EXPECT_LE(rows.pagesRead(), 3);

    // Once the rows are read again, the added rows are too.
    auto added = store.main().objectsWithIds<FileMO>(Entity::File, {rows.idAt(1200)});
    ASSERT_TRUE(added && added.value().size() == 1);
    added.value().front()->setRoot(true);
    expectOk(store.main().save());
    rows.refresh(store.main(), request);
    // After the refresh, row 1200 counts as added, so a span without row 1500 can now be removed.
    EXPECT_TRUE(rows.canRemove(span(1, 1499)));
}

TEST_F(PreviewRowsTest, DropsReorderBetweenRowsRefuseRowsAndAddOutsideFiles)
{
    addFiles(3);
    QStringList added;
    rows.setHooks({[&](const QStringList& paths) { added = paths; }, {}, {}});

    std::unique_ptr<QMimeData> drag(rows.mimeData({rows.index(2, 0)}));
    // A drop onto a row (a valid parent index, with row -1) is refused for a row move.
    EXPECT_FALSE(rows.canDropMimeData(drag.get(), Qt::MoveAction, -1, -1, rows.index(0, 0)));
    rows.dropMimeData(drag.get(), Qt::MoveAction, 0, 0, {});
    // After the drop is accepted, the dragged rows are no longer marked for removal.
    EXPECT_FALSE(rows.shouldDeleteRows());
    EXPECT_FALSE(rows.deleteRowsIfAppropriate()); // an accepted drag removes nothing
    rows.refresh(store.main(), request);
    // Dropping file "2" at row 0 puts it first.
    EXPECT_EQ(names(), (QStringList{u"2"_s, u"0"_s, u"1"_s}));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(u"/tmp/a b.txt"_s), QUrl(u"https://example.org/x"_s)});
    EXPECT_TRUE(rows.canDropMimeData(&files, Qt::CopyAction, -1, -1, rows.index(1, 0)));
    EXPECT_TRUE(rows.dropMimeData(&files, Qt::CopyAction, -1, -1, rows.index(1, 0)));
    // Only the local file reaches the add hook; the https URL is left out.
    EXPECT_EQ(added, QStringList{u"/tmp/a b.txt"_s});
}

// The table is one stop of the window's Tab chain: Tab and Shift-Tab go on to the controls beside it,
// the arrows move the current cell inside it.
TEST(PreviewTableKeys, TabLeavesTheTableAndTheArrowsMoveInsideIt)
{
    // The store keeps the files alive for the table, which reads them through the refresh below.
    test::StoreFixture store{true};
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* table = new PreviewTableView;
    auto* after = new QPushButton(u"After"_s);
    layout->addWidget(before);
    layout->addWidget(table);
    layout->addWidget(after);
    for (int i = 0; i < 3; ++i)
        addFile(store.main(), u"/f/%1"_s.arg(i))->setManualOrder(quint64(i));
    expectOk(store.main().save());
    table->rows().refresh(store.main(), FetchRequest{Entity::File, Predicate(), {SortDescriptor::by(u"manualOrder"_s)}});
    window.show();
    window.activateWindow();
    // Key clicks only reach the table once the window is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const int name = PreviewTableArrayController::NameColumn;
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, name));
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Right);
    EXPECT_EQ(table->currentIndex().row(), 1);
    // Right moves to the next cell instead of being swallowed by the table.
    EXPECT_NE(table->currentIndex().column(), name) << "Right moves to the next cell";
    EXPECT_TRUE(table->hasFocus());

    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus());
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());
    // Shift-Tab moves focus to the line edit before the table, and the table keeps its current
    // row.
    EXPECT_EQ(table->currentIndex().row(), 1) << "leaving the table keeps its current row";

    // The info pane's table beside it lets Tab go on too.
    auto* pane = new InfoPane;
    // The pane goes between the table and the button, so Tab from its table has a next control to
    // reach.
    layout->insertWidget(2, pane);
    pane->show();
    auto* values = pane->findChild<QTableView*>();
    ASSERT_NE(values, nullptr);
    values->setFocus();
    ASSERT_TRUE(values->hasFocus());
    QTest::keyClick(values, Qt::Key_Tab);
    EXPECT_FALSE(values->hasFocus());
}

} // namespace
} // namespace corvantis
