// The data list's moves and drops, and the release and appearance answers.
#include "toolkit/DataList.h"
#include "toolkit/SystemAppearance.h"
#include "toolkit/commons/StraightVariable.h"

#include "support/RowDrag.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

using Letters = QList<QString>;

// One string per byte of the text, read as Latin-1: "ABCDE" becomes A, B, C, D, E.
Letters letters(const char* text)
{
    Letters list;
    for (const char* c = text; *c; ++c)
        list << QString(QLatin1Char(*c));
    return list;
}

// The variable holds the list, the adapter exposes it as a model with optional dragging, and the
// controller builds the table and its cells.
struct ListFixture {
    std::shared_ptr<StraightReadWriteVariable<Letters>> variable = makeVariable(letters("ABCDE"));
    std::shared_ptr<GenericListDataAdapter<QString>> adapter;
    std::unique_ptr<GenericDataListTableViewController<QString>> controller;

    // draggable false leaves the drag config empty, so the adapter offers no drag data; the MIME
    // type is the marker a drop is checked against.
    explicit ListFixture(bool draggable = true, DataListTableControllerConfiguration config = {})
    {
        std::optional<DataListDragAndDropConfig> drag;
        if (draggable)
            drag = DataListDragAndDropConfig{QStringLiteral("application/x-corvantis-test-row"), std::nullopt};
        adapter = std::make_shared<GenericListDataAdapter<QString>>(variable, drag);
        controller = std::make_unique<GenericDataListTableViewController<QString>>(
            adapter,
            [this](QTableView*, int row) { return new QLabel(adapter->item(row)); }, config);
    }

    // A drag of the rows out of the list and its drop above `dropRow`, as the table runs them.
    bool dragAndDrop(const std::vector<int>& rows, int dropRow)
    {
        QModelIndexList indexes;
        for (int row : rows)
            indexes << adapter->index(row, 0);
        // The caller owns the data mimeData returns, so unique_ptr frees it after the drop.
        std::unique_ptr<QMimeData> data(adapter->mimeData(indexes));
        // An invalid parent with a row number is a drop between rows, above dropRow.
        return adapter->dropMimeData(data.get(), Qt::CopyAction, dropRow, 0, QModelIndex());
    }
};

TEST(DataList, MovesKeepTheDraggedRowsInOrder)
{
    struct Case {
        std::vector<int> rows;
        int dropRow;
        const char* expected;
    };
    // Rows {0, 3} dropped above row 2: A and D leave B C E and are placed before C, giving BADCE;
    // {1, 2} above 2 changes nothing; {0} above 5 goes to the end.
    const Case cases[] = {{{0, 3}, 2, "BADCE"}, {{1, 2}, 2, "ABCDE"}, {{4}, 0, "EABCD"}, {{0}, 5, "BCDEA"}};
    for (const Case& c : cases) {
        ListFixture list;
        EXPECT_TRUE(list.dragAndDrop(c.rows, c.dropRow));
        EXPECT_EQ(list.variable->value(), letters(c.expected)) << c.expected;
        // A move leaves the row count at 5, with no row copied or lost.
        EXPECT_EQ(list.controller->tableView()->model()->rowCount(), 5);
    }
}

TEST(DataList, DropsOntoRowsStaleDragsAndOtherListsMoveNothing)
{
    ListFixture list;
    ListFixture other;
    QModelIndexList first{list.adapter->index(0, 0)};
    std::unique_ptr<QMimeData> data(list.adapter->mimeData(first));
    // A valid parent with row −1 is a drop onto row 2 itself, which is refused.
    EXPECT_FALSE(list.adapter->canDropMimeData(data.get(), Qt::CopyAction, -1, -1, list.adapter->index(2, 0)));
    // The other list's drop carries this list's marker type but not its rows.
    EXPECT_FALSE(other.adapter->dropMimeData(data.get(), Qt::CopyAction, 3, 0, QModelIndex()));
    EXPECT_EQ(other.variable->value(), letters("ABCDE"));
    // Dropping A above row 2 (C) gives BACDE.
    EXPECT_TRUE(list.adapter->dropMimeData(data.get(), Qt::CopyAction, 2, 0, QModelIndex()));
    EXPECT_EQ(list.variable->value(), letters("BACDE"));
    // The same drag data again: the rows were forgotten with the first drop.
    EXPECT_FALSE(list.adapter->dropMimeData(data.get(), Qt::CopyAction, 5, 0, QModelIndex()));
    EXPECT_EQ(list.variable->value(), letters("BACDE"));

    ListFixture fixed(false);
    // With no drag config the adapter has no drag data to give.
    EXPECT_EQ(fixed.adapter->mimeData(first), nullptr);
}

// The list as a person meets it: rows dragged with the mouse, under the default configuration, which
// allows no selection and no keyboard focus.
TEST(DataList, RowsDraggedWithTheMouseMoveWithoutASelection)
{
    struct Case {
        int row;
        int above;
        const char* expected;
    };
    // Row 1 dropped above row 3 puts B before D, giving ACBDE; row 2 above itself changes nothing.
    const Case cases[] = {{4, 0, "EABCD"}, {0, 5, "BCDEA"}, {1, 3, "ACBDE"}, {2, 2, "ABCDE"}};
    for (const Case& c : cases) {
        ListFixture list;
        QWidget* shown = list.controller->view();
        shown->resize(240, 400);
        shown->show();
        QTableView* table = list.controller->tableView();
        // ASSERT ends this case if selection were allowed, since the point is a drag with no
        // selection.
        ASSERT_EQ(table->selectionMode(), QAbstractItemView::NoSelection);
        test::dragRow(*table, c.row, c.above);
        EXPECT_EQ(list.variable->value(), letters(c.expected)) << c.row << " above " << c.above;
        // Row 0's cell shows the new first letter, so the cells follow the move.
        EXPECT_EQ(table->indexWidget(table->model()->index(0, 0))->property("text"), QString(QLatin1Char(c.expected[0])))
            << "the cells follow the new order";
    }

    // A list without dragging keeps its order; so does a drag let go outside the list.
    ListFixture fixed(false);
    fixed.controller->view()->resize(240, 400);
    fixed.controller->view()->show();
    // The same drag that gives EABCD above moves nothing here.
    test::dragRow(*fixed.controller->tableView(), 4, 0);
    EXPECT_EQ(fixed.variable->value(), letters("ABCDE"));
    ListFixture list;
    list.controller->view()->resize(240, 400);
    list.controller->view()->show();
    QTableView* table = list.controller->tableView();
    QWidget* viewport = table->viewport();
    // Press on row 1, move 40 px down to start a drag, then release 30 px below the viewport,
    // outside the list.
    const QPoint start = table->visualRect(table->model()->index(1, 0)).center();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(viewport, start + QPoint(0, 40));
    QTest::mouseMove(viewport, QPoint(start.x(), viewport->height() + 30));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(start.x(), viewport->height() + 30));
    EXPECT_EQ(list.variable->value(), letters("ABCDE"));
}

TEST(DataList, AdapterChangesAnimateRowsAndOtherChangesReload)
{
    DataListTableControllerConfiguration config;
    ListFixture list(true, config);
    // The count before any change, so the next checks measure only the reloads they cause.
    const int reloads = list.adapter->reloadCount;
    // A change made through the adapter updates the variable without a reload: F lands at index 1.
    list.adapter->insert(QStringLiteral("F"), 1);
    EXPECT_EQ(list.adapter->reloadCount, reloads);
    EXPECT_EQ(list.variable->value(), letters("AFBCDE"));
    // A change made to the variable directly reaches the table as one full reload.
    list.variable->setValue(letters("X"));
    EXPECT_EQ(list.adapter->reloadCount, reloads + 1);
    // Under the default config the last row cannot be removed, so "X" stays.
    list.adapter->removeItem(0);
    EXPECT_EQ(list.variable->value(), letters("X"));
    EXPECT_FALSE(list.controller->shouldSelectRow(0));
    EXPECT_EQ(list.controller->tableView()->focusPolicy(), Qt::NoFocus);

    // Allowing an empty list and selection reverses both results.
    config.allowsEmptyList = true;
    config.disallowsSelection = false;
    ListFixture empty(true, config);
    empty.variable->setValue(letters("X"));
    empty.adapter->removeItem(0);
    EXPECT_TRUE(empty.variable->value().isEmpty());
    EXPECT_TRUE(empty.controller->shouldSelectRow(0));
}

TEST(SystemVersion, ReleasesFromSystemVersions)
{
    struct Case {
        int major;
        int minor;
        MacOSVersionType expected;
    };
    // 10.8 and 10.16 give catalina just as 10.15 does, while 10.9 and 10.14 get releases of their
    // own; 26.0 lies past every named release.
    const Case cases[] = {{10, 15, MacOSVersionType::catalina}, {10, 8, MacOSVersionType::catalina},
                          {10, 16, MacOSVersionType::catalina}, {10, 9, MacOSVersionType::mavericks},
                          {10, 14, MacOSVersionType::mojave},   {11, 0, MacOSVersionType::bigSur},
                          {15, 1, MacOSVersionType::sequoia},   {17, 0, MacOSVersionType::goldenGate},
                          {26, 0, MacOSVersionType::asYetUnknownLaterVersion}};
    for (const Case& c : cases)
        EXPECT_EQ(versionTypeFor(c.major, c.minor), c.expected) << c.major << "." << c.minor;
    // Raw values 8 and 24 yield no value, while 21 yields tahoe.
    EXPECT_FALSE(enumFromRawValue<MacOSVersionType>(8));
    EXPECT_FALSE(enumFromRawValue<MacOSVersionType>(24));
    EXPECT_EQ(enumFromRawValue<MacOSVersionType>(21), MacOSVersionType::tahoe);

    // The emulated release is later than every named one.
    EXPECT_TRUE(MacOSVersion::isAtLeast(MacOSVersionType::goldenGate));
    EXPECT_FALSE(MacOSVersion::isExactly(MacOSVersionType::tahoe));
    EXPECT_FALSE(MacOSVersion::isEarlierThan(MacOSVersionType::sequoia));
}

TEST(Appearance, AChangeReachesListenersHalfASecondLaterAndWorkersReadTheFlag)
{
    MacOSVersion& version = MacOSVersion::singleton();
    const QPalette before = QApplication::palette();
    std::vector<bool> heard;
    bool calledNow = false;
    // Both listeners are registered with context, a local QObject.
    QObject context;
    version.addDarkModeChangeListenerCallingNow([&](bool) { calledNow = true; }, &context);
    EXPECT_TRUE(calledNow);
    QEventLoop loop;
    version.addDarkModeChangeListener(
        [&](bool dark) {
            heard.push_back(dark);
            loop.quit();
        },
        &context);

    QElapsedTimer clock;
    clock.start();
    // The setting and the application palette change at once; the listener is not called yet.
    version.setAppearanceSetting(AppearanceSetting::dark);
    EXPECT_TRUE(version.isInDarkMode());
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_TRUE(heard.empty());
    // Blocks until the listener quits the loop; at least 450 ms must have passed, half a second
    // less some tolerance.
    loop.exec();
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(heard, std::vector<bool>{true});

    bool fromWorker = false;
    // The flag is read from another thread, outside the event loop.
    std::thread worker([&] { fromWorker = version.isInDarkMode(); });
    worker.join();
    EXPECT_TRUE(fromWorker);

    version.setAppearanceSetting(AppearanceSetting::light);
    loop.exec();
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // Back to the system setting and the saved palette, so later tests start from the state this
    // one found.
    version.setAppearanceSetting(AppearanceSetting::system);
    QApplication::setPalette(before);
}

} // namespace
