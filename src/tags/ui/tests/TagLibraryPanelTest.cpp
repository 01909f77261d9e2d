/*
 * Tests the tag library panels against a settings store kept in a temporary folder. SetUp installs
 * a fresh UserDefaults there and registers the two tab-index defaults, as the program does at
 * launch. The tests build the general and music panels and check three things: that each panel's
 * tab bar, table rows and stored default stay in step; that a drag exports one row as plain text
 * while nothing can be dropped onto the table; and that the table is one stop in the window's Tab
 * chain. TearDown uninstalls the store, so no test sees another's settings.
 */
#include "platform/UserDefaults.h"
#include "support/TabChain.h"
#include "tags/TagItem.h"
#include "tags/ui/TagArrayController.h"

#include <QLineEdit>
#include <QMimeData>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

class TagLibraryPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the test stops here, before any store is
        // installed.
        ASSERT_TRUE(m_folder.isValid());
        // Pointing the store at a file in the temporary folder keeps each test's writes out of the
        // user's real settings and away from other tests.
        UserDefaults::installStandard(new UserDefaults(m_folder.filePath(u"defaults.plist"_s)));
        // As the program registers them at launch.
        UserDefaults::standard().registerDefaults(
            {{u"tagLibraryTabIndex"_s, qint64(0)}, {u"mp3TagLibraryTabIndex2"_s, qint64(4)}});
    }
    // Runs after every test, and the next SetUp installs its own store over a new temporary file.
    void TearDown() override { UserDefaults::installStandard(nullptr); }

    // Collects the distinct categories of the controller's rows in order of first appearance; rows
    // music, music, misc give {music, misc}, so a one-entry list means every row shares that
    // category.
    static QStringList categories(const TagArrayController& rows)
    {
        QStringList seen;
        for (const TagItem* item : rows.content()) {
            if (!seen.contains(item->category()))
                seen.append(item->category());
        }
        return seen;
    }

private:
    // Holds the folder for defaults.plist, which the store reads and writes during one test.
    QTemporaryDir m_folder;
};

TEST_F(TagLibraryPanelTest, EachPanelShowsTheTabItsOwnDefaultKeeps)
{
    // The two panels read different default keys, so general opens at tab 0 and music at tab 4,
    // the values registered in SetUp.
    auto general = TagLibraryPanel::makeTagLibraryView();
    auto music = TagLibraryPanel::makeMP3TagLibraryView();
    EXPECT_EQ(general->controller().rowCount(), 240);
    EXPECT_EQ(general->tabBar()->currentIndex(), 0);
    EXPECT_EQ(music->controller().rowCount(), 59);
    EXPECT_EQ(categories(music->controller()), QStringList{u"music"_s});
    EXPECT_EQ(music->tabBar()->currentIndex(), 4);
    EXPECT_EQ(general->tableView()->columnWidth(TagArrayController::NameColumn), 220);

    // Picking a tab stores it and refills only its own panel.
    general->tabBar()->setCurrentIndex(2);
    EXPECT_EQ(UserDefaults::standard().integer(u"tagLibraryTabIndex"_s), 2);
    EXPECT_EQ(categories(general->controller()), QStringList{u"camera"_s});
    EXPECT_EQ(music->controller().rowCount(), 59);

    // A default changed elsewhere (a second window, a reset) moves the tab too.
    UserDefaults::standard().setObject(u"mp3TagLibraryTabIndex2"_s, qint64(6));
    // The default is written directly, with no click, yet the tab bar must move to 6 and the rows
    // must be refilled from the misc category.
    EXPECT_EQ(music->tabBar()->currentIndex(), 6);
    EXPECT_EQ(categories(music->controller()), QStringList{u"misc"_s});

    // An index past the last tab shows nothing.
    UserDefaults::standard().setObject(u"tagLibraryTabIndex"_s, qint64(7));
    EXPECT_EQ(general->controller().rowCount(), 0);
}

TEST_F(TagLibraryPanelTest, OnlyTheFirstDraggedRowTravelsAndNothingDropsOntoTheTable)
{
    auto panel = TagLibraryPanel::makeTagLibraryView();
    TagArrayController& rows = panel->controller();
    const QString first = rows.content().at(1)->name();
    // The indexes name rows 5, 1 and 3, with row 1 given in column 1, and the expected text is row
    // 1's name, so the exported row is not the first index in the list.
    std::unique_ptr<QMimeData> dragged(rows.mimeData({rows.index(5, 0), rows.index(1, 1), rows.index(3, 0)}));
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->formats(), QStringList{u"text/plain"_s});
    EXPECT_EQ(dragged->text(), first);
    EXPECT_TRUE(rows.flags(rows.index(1, 0)).testFlag(Qt::ItemIsDragEnabled));
    EXPECT_FALSE(rows.flags(rows.index(1, 0)).testFlag(Qt::ItemIsEditable));

    const int before = rows.rowCount();
    // The drop is refused both by canDropMimeData and by dropMimeData, and the view itself accepts
    // no drops, so the row count must stay at its earlier value.
    EXPECT_FALSE(rows.canDropMimeData(dragged.get(), Qt::CopyAction, 0, 0, {}));
    EXPECT_FALSE(rows.dropMimeData(dragged.get(), Qt::CopyAction, 0, 0, {}));
    EXPECT_FALSE(panel->tableView()->acceptDrops());
    EXPECT_EQ(rows.rowCount(), before);
}

// The table is one stop of the window's Tab chain: Tab and Shift-Tab go on to the controls around it.
TEST_F(TagLibraryPanelTest, TabLeavesTheTableAndTheArrowsMoveInsideIt)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The line edits above and below the panel give Tab and Shift-Tab somewhere to go.
    layout->addWidget(new QLineEdit);
    auto panel = TagLibraryPanel::makeTagLibraryView();
    layout->addWidget(panel.get());
    layout->addWidget(new QLineEdit);
    window.show();
    window.activateWindow();
    // Key events reach only the active window, so the test waits for activation and stops if it
    // never comes.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    test::expectTabLeavesAndArrowsMoveInside(*panel->tableView());
}

} // namespace
} // namespace corvantis
