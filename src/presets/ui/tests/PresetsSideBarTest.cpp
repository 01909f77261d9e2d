#include "presets/ui/PresetsMenuManager.h"
#include "presets/ui/PresetTableCellView.h"
#include "presets/ui/PresetsSideBar.h"
#include "presets/ui/tests/PresetsUiTestSupport.h"
#include "support/ShownText.h"
#include "support/TabChain.h"
#include "toolkit/Buttons.h"
#include "toolkit/Label.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/tests/LayoutIssues.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QToolButton>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// A mouse event at a point of the widget, sent as the window system would.
void sendMouse(QWidget* widget, QEvent::Type type, Qt::KeyboardModifiers modifiers = {})
{
    const QPointF at(5, 5);
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

void clickAt(QWidget* widget, Qt::KeyboardModifiers modifiers = {})
{
    sendMouse(widget, QEvent::MouseButtonPress, modifiers);
    sendMouse(widget, QEvent::MouseButtonRelease, modifiers);
}

// The presets tab as the main window installs it: the strip and the table in one container.
class SideBarTest : public PresetsUiFixture {
protected:
    void SetUp() override
    {
        PresetsUiFixture::SetUp();
        table = std::make_unique<PresetsTableViewController>(*store);
        sideBar = std::make_unique<PresetsSideBarViewController>(*table);
        container = std::make_unique<QWidget>();
        container->resize(240, 300);
        sideBar->installIn(container.get());
        table->installIn(container.get());
        container->show();
        window.selection = [this] { return table->selectionIndexes(); };
    }

    void TearDown() override
    {
        sideBar.reset();
        table.reset();
        container.reset();
        PresetsUiFixture::TearDown();
    }

    [[nodiscard]] QStringList orderNames() const
    {
        QStringList list;
        for (const QString& line : orderText().split(u'\n', Qt::SkipEmptyParts)) {
            list.append(QFileInfo(line).completeBaseName());
        }
        return list;
    }

    [[nodiscard]] QLineEdit* editor() const { return table->tableView()->findChild<QLineEdit*>(); }

    std::unique_ptr<QWidget> container;
    std::unique_ptr<PresetsTableViewController> table;
    std::unique_ptr<PresetsSideBarViewController> sideBar;
};

// The presets tab with its strip, light and dark: the layout validator finds nothing, and the strip's
// buttons sit in it, the new and delete buttons at the left, import and export at the right.
TEST_F(SideBarTest, TheLayoutValidatorFindsNoIssueInThePresetsTab)
{
    putPresets({QStringLiteral("Work"), QStringLiteral("Home")});
    table->reload();
    inLightAndDark([&](bool dark) {
        const QStringList issues = layoutIssues(container.get());
        EXPECT_TRUE(issues.isEmpty()) << (dark ? "dark: " : "light: ") << issues.join(u"; ").toStdString();
    });
    const QRect strip = sideBar->controlWall()->geometry();
    EXPECT_EQ(strip.height(), 23);
    EXPECT_EQ(strip.bottom(), container->height() - 1);
    EXPECT_EQ(strip.width(), container->width());
    EXPECT_EQ(sideBar->newButton()->geometry(), QRect(0, 2, 20, 20));
    EXPECT_EQ(sideBar->deleteButton()->geometry(), QRect(23, 2, 20, 20));
    EXPECT_EQ(sideBar->exportButton()->geometry(), QRect(strip.width() - 23, 2, 20, 20));
    EXPECT_EQ(sideBar->importButton()->geometry(), QRect(strip.width() - 51, 2, 20, 20));

    // The table covers the tab down to the strip, over the side bar's view, and follows the tab's size.
    container->resize(260, 340);
    QApplication::processEvents();
    EXPECT_EQ(table->mainWall()->geometry(), QRect(0, 0, 260, 340 - 23));
    EXPECT_EQ(QRect(table->tableView()->mapTo(container.get(), QPoint(0, 0)), table->tableView()->size()),
              QRect(0, 0, 260, 340 - 23));
    EXPECT_EQ(sideBar->mainWall()->geometry(), QRect(0, 0, 260, 340));
    EXPECT_EQ(sideBar->controlWall()->geometry().bottom(), 339);
    EXPECT_EQ(table->cellView(1)->geometry(),
              table->tableView()->visualRect(table->tableView()->model()->index(1, 0)));
}

// Each row is a cell view built with the bricks factory: the name 24 points in, the pull-down with the
// row's commands only while the pointer is over the row. A row passes the layout validator light and
// dark, with and without its pull-down.
TEST_F(SideBarTest, RowsAreCellViewsThatPassTheLayoutValidator)
{
    putPresets({QStringLiteral("Work"), QStringLiteral("Home")});
    table->reload();
    PresetTableCellView* cell = table->cellView(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nameLabel()->stringValue(), QStringLiteral("Home"));
    EXPECT_EQ(cell->geometry(), table->tableView()->visualRect(table->tableView()->model()->index(1, 0)));
    EXPECT_FALSE(cell->pullDownButton()->isVisible());
    inLightAndDark([&](bool dark) {
        for (const bool hovered : {false, true}) {
            hovered ? cell->showPullDownButton() : cell->hidePullDownButton();
            const QStringList issues = layoutIssues(cell);
            EXPECT_TRUE(issues.isEmpty()) << (dark ? "dark" : "light") << (hovered ? ", hovered: " : ": ")
                                          << issues.join(u"; ").toStdString();
        }
    });

    cell->showPullDownButton();
    QApplication::processEvents();
    const QRect button = cell->pullDownButton()->geometry();
    EXPECT_EQ(button.width(), 34);
    EXPECT_EQ(button.x() + button.width(), cell->width() - 8);
    const QRect name = cell->nameLabel()->geometry();
    EXPECT_EQ(name.x(), 24);
    EXPECT_EQ(name.x() + name.width(), button.x());
    QStringList titles;
    const QList<QAction*> items = cell->pullDownButton()->menu()->actions();
    for (qsizetype i = 1; i < items.size(); ++i) {
        titles.append(items[i]->text());
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Load Action(s) from Preset"),
                                   QStringLiteral("Save Current Action(s) into Preset"),
                                   QStringLiteral("Edit name"), QStringLiteral("Delete")}));
}

// Clicks land on the cell views and still reach the table: a click selects, Ctrl+click adds a row, the
// edit key edits the current row's name, a double-click loads the preset.
TEST_F(SideBarTest, ClicksOnTheRowsSelectAndADoubleClickLoads)
{
    putPresets({QStringLiteral("A"), QStringLiteral("B")});
    table->reload();
    QApplication::processEvents();
    clickAt(table->cellView(1)->nameLabel());
    EXPECT_EQ(table->selectionIndexes(), QList<int>{1});
    EXPECT_TRUE(table->cellView(1)->isSelected());
    EXPECT_FALSE(table->cellView(0)->isSelected());
    clickAt(table->cellView(0), Qt::ControlModifier);
    EXPECT_EQ(table->selectionIndexes(), (QList<int>{0, 1}));
    EXPECT_TRUE(table->cellView(0)->isSelected());

    // The edit key opens the current row's name in its cell view; Escape closes it unchanged.
    pressKey(table->tableView(), Qt::Key_F2);
    EXPECT_EQ(table->tableView()->editedRow(), 0);
    ASSERT_NE(editor(), nullptr);
    editor()->insert(QStringLiteral("dropped"));
    pressKey(editor(), Qt::Key_Escape);
    EXPECT_EQ(table->tableView()->editedRow(), -1);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    clickAt(table->cellView(0));
    sendMouse(table->cellView(0), QEvent::MouseButtonPress);
    sendMouse(table->cellView(0), QEvent::MouseButtonDblClick);
    sendMouse(table->cellView(0), QEvent::MouseButtonRelease);
    EXPECT_EQ(table->selectionIndexes(), QList<int>{0});
    EXPECT_EQ(window.actionList.value(QStringLiteral("marker")), QStringLiteral("A"));
}

// A long list makes cell views only for the rows in sight, and for the others as they scroll in.
TEST_F(SideBarTest, ALongListMakesCellViewsForTheRowsInSight)
{
    QStringList many;
    for (int i = 0; i < 300; ++i) {
        many.append(QStringLiteral("Preset %1").arg(i, 3, 10, QLatin1Char('0')));
    }
    putPresets(many);
    table->reload();
    QApplication::processEvents();
    ASSERT_NE(table->cellView(0), nullptr);
    EXPECT_EQ(table->cellView(299), nullptr);
    QScrollBar* bar = table->tableView()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_NE(table->cellView(299), nullptr);
    EXPECT_EQ(table->cellView(299)->nameLabel()->stringValue(), QStringLiteral("Preset 299"));
}

TEST_F(SideBarTest, NewButtonAddsAnUntitledPresetFirstAndInEditing)
{
    putPresets({QStringLiteral("Work")});
    click(sideBar->newButton());
    ASSERT_EQ(names(), (QStringList{QStringLiteral("Untitled"), QStringLiteral("Work")}));
    EXPECT_EQ(table->selectionIndexes(), QList<int>{0});
    EXPECT_EQ(table->tableView()->editedRow(), 0);
    // The field starts with the name, all of it selected, so that typing replaces it.
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QStringLiteral("Untitled"));
    EXPECT_EQ(editor()->selectedText(), QStringLiteral("Untitled"));
    EXPECT_EQ(window.presetPanelShows, 1);

    click(sideBar->newButton());
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Untitled 1"), QStringLiteral("Untitled"), QStringLiteral("Work")}));
    EXPECT_EQ(table->tableView()->editedRow(), 0);
    EXPECT_TRUE(QFileInfo::exists(store->pathForPresetNamed(QStringLiteral("Untitled 1"))));
}

TEST_F(SideBarTest, TypedNameIsSanitisedAndRenamesTheFileOnce)
{
    putPresets({QStringLiteral("Work"), QStringLiteral("Old")});
    table->editName(1);
    ASSERT_NE(editor(), nullptr);
    editor()->selectAll();
    editor()->insert(QStringLiteral("a/b.c"));
    pressKey(editor(), Qt::Key_Return);

    EXPECT_EQ(names(), (QStringList{QStringLiteral("Work"), QStringLiteral("a:b_c")}));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Work.cvts_preset"), QStringLiteral("a:b_c.cvts_preset")}));
    EXPECT_EQ(orderNames(), (QStringList{QStringLiteral("Work"), QStringLiteral("a:b_c")}));
}

TEST_F(SideBarTest, ConfirmingTheSameNameOrATakenOneNeverLosesAFile)
{
    putPresets({QStringLiteral("Work"), QStringLiteral("Home")});
    // Unchanged: nothing moves (no "Work 1").
    EXPECT_FALSE(table->renamePreset(0, QStringLiteral("Work")));
    // Taken by another preset: made unique, the other file is untouched.
    EXPECT_TRUE(table->renamePreset(0, QStringLiteral("Home")));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Home 1.cvts_preset"), QStringLiteral("Home.cvts_preset")}));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Home 1"), QStringLiteral("Home")}));
    // An empty name keeps the old one.
    EXPECT_FALSE(table->renamePreset(1, QStringLiteral("  ")));
    EXPECT_FALSE(table->renamePreset(7, QStringLiteral("Beyond the list")));
}

TEST_F(SideBarTest, DraggingRowsReordersTheTableAndTheOrderFile)
{
    putPresets({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    table->reload();
    auto* model = table->tableView()->model();
    std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(0, 0), model->index(1, 0)}));

    // A drop onto a row (not between rows) is refused.
    EXPECT_FALSE(model->canDropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model->index(2, 0)));
    model->dropMimeData(dragged.get(), Qt::MoveAction, 3, 0, {});

    const QStringList expected{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")};
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(orderNames(), expected);
    QStringList shown;
    for (int row = 0; row < model->rowCount(); ++row) {
        shown.append(model->index(row, 0).data().toString());
    }
    EXPECT_EQ(shown, expected);

    // The finished drag is forgotten, and data from elsewhere never reorders.
    EXPECT_FALSE(model->canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {}));
    QMimeData foreign;
    foreign.setData(PresetsTableViewController::presetPasteboardType(), "dummy");
    (void)model->mimeData({model->index(3, 0)});
    EXPECT_FALSE(model->dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(names(), expected);
}

TEST_F(SideBarTest, DeleteAsksFirstAndOnlyDeleteDeletes)
{
    putPresets({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    table->reload();
    EXPECT_FALSE(sideBar->deleteButton()->isEnabled());
    table->setSelectionIndexes({0, 2});
    EXPECT_TRUE(sideBar->deleteButton()->isEnabled());
    EXPECT_TRUE(sideBar->exportButton()->isEnabled());

    prompter.alertAnswers = {1}; // "Cancel"
    click(sideBar->deleteButton());
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().messageText, QStringLiteral("Are you sure you want to delete the selected preset(s)?"));
    EXPECT_EQ(prompter.alerts.first().buttons, (QStringList{QStringLiteral("Delete"), QStringLiteral("Cancel")}));
    EXPECT_EQ(files().size(), 3);

    prompter.alertAnswers = {0};
    click(sideBar->deleteButton());
    EXPECT_EQ(files(), QStringList{QStringLiteral("B.cvts_preset")});
    // The selection never points past the shortened list.
    EXPECT_TRUE(table->selectionIndexes().isEmpty());
    EXPECT_FALSE(sideBar->deleteButton()->isEnabled());
}

TEST_F(SideBarTest, RowMenuDeleteCancelledKeepsTheFileAndDoubleClickAppliesOneRowOnly)
{
    putPresets({QStringLiteral("A"), QStringLiteral("B")});
    table->reload();
    std::unique_ptr<QMenu> menu(table->makeRowMenu(1, nullptr));
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions().at(3)->text(), QStringLiteral("Delete"));
    prompter.alertAnswers = {1};
    menu->actions().at(3)->trigger();
    EXPECT_EQ(files().size(), 2);

    table->setSelectionIndexes({0, 1});
    table->applyCurrentPreset();
    EXPECT_EQ(window.actionList.value(QStringLiteral("marker")), QStringLiteral("current"));
    table->setSelectionIndexes({1});
    table->applyCurrentPreset();
    EXPECT_EQ(window.actionList.value(QStringLiteral("marker")), QStringLiteral("B"));
}

// Which commands of the presets menu are enabled, by selection.
TEST_F(SideBarTest, MenuCommandsFollowTheSelection)
{
    putPresets({QStringLiteral("A"), QStringLiteral("B")});
    table->reload();
    PresetsMenuManager manager(*store, *table);
    QMenu menu;
    struct Case {
        QList<int> selection;
        bool save;
        bool deleteAndExport;
    };
    for (const Case& c : {Case{{}, false, false}, Case{{1}, true, true}, Case{{0, 1}, false, true}}) {
        table->setSelectionIndexes(c.selection);
        manager.rebuildMenu(&menu);
        const QList<QAction*> items = menu.actions();
        ASSERT_EQ(items.size(), 11);
        EXPECT_TRUE(items[0]->isEnabled());
        EXPECT_TRUE(items[1]->isSeparator());
        EXPECT_EQ(items[2]->isEnabled(), c.save);
        EXPECT_EQ(items[3]->isEnabled(), c.deleteAndExport);
        EXPECT_TRUE(items[5]->isEnabled());
        EXPECT_EQ(items[6]->isEnabled(), c.deleteAndExport);
        EXPECT_TRUE(items[7]->isEnabled());
        EXPECT_TRUE(items[8]->isSeparator());
        EXPECT_EQ(items[9]->text(), QStringLiteral("A"));
        EXPECT_TRUE(items[10]->isEnabled());
    }
    menu.actions().at(10)->trigger();
    EXPECT_EQ(window.actionList.value(QStringLiteral("marker")), QStringLiteral("B"));

    // Saving into the one selected preset writes the current actions into its file.
    window.actionList = {{QStringLiteral("marker"), QStringLiteral("saved")}};
    table->setSelectionIndexes({0});
    manager.rebuildMenu(&menu);
    menu.actions().at(2)->trigger();
    EXPECT_EQ(PresetsManager::readCompositeAction(store->pathForPresetNamed(QStringLiteral("A")))->value(QStringLiteral("marker")),
              QStringLiteral("saved"));

    // An empty list ends with the separator after the reveal command.
    QFile::remove(store->pathForPresetNamed(QStringLiteral("A")));
    QFile::remove(store->pathForPresetNamed(QStringLiteral("B")));
    store->loadPresets();
    table->reload();
    manager.rebuildMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 9);
    EXPECT_TRUE(menu.actions().last()->isSeparator());
}

// A preset's name is data: the menu shows every "&" of it and the table's tool tip shows markup as text.
TEST_F(SideBarTest, PresetNamesShowAsTheyAre)
{
    const QStringList names{QStringLiteral("Tom & Jerry"),
                            QStringLiteral("<img src=\"x\" width=\"400\"> & <b>bold<b>")};
    putPresets(names);
    table->reload();
    PresetsMenuManager manager(*store, *table);
    QMenu menu;
    manager.rebuildMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 11);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_EQ(menu.actions()[9 + i]->text(), QString(names[i]).replace(u'&', QStringLiteral("&&")));
        const QModelIndex index = table->tableView()->model()->index(i, 0);
        EXPECT_EQ(shownToolTip(index.data(Qt::ToolTipRole).toString()), names[i]);
    }
}

// The table is one stop of the side bar's Tab chain, as the preview table is of the window's.
TEST_F(SideBarTest, TabLeavesTheTableAndTheArrowsMoveInsideIt)
{
    putPresets({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    table->reload();
    auto* field = new QLineEdit(container.get());
    field->show();
    container->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(container.get()));
    expectTabLeavesAndArrowsMoveInside(*table->tableView());
}

} // namespace
