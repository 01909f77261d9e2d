/*
 * Drives the main window's controller end to end under GoogleTest, through the same actions,
 * menus, keys, mouse events and drops a user would use. Each test of MainControllerTest gets a
 * newly built and launched controller whose only step is "Add to front" with "x_", files made in a
 * temporary tree, and a scripted prompter that records every alert, open panel and save panel and
 * answers them from queued answers. Tests change the steps, the list or the settings, call
 * settle() so the delayed preview and the engine finish, then read the preview table, the undo
 * stack, the recorded alerts and the names on disk. The free helpers build flat parameter lists,
 * read menus, choose from pop-ups and answer the program's real message boxes. DropletWindowTest
 * builds on the same fixture and starts the controller from a droplet hand-over stored in the user
 * defaults.
 */
#include "droplets/DropletFile.h"
#include "app/DropletManager.h"
#include "app/HelpManager.h"
#include "app/GenericDontShowAgainDialogController.h"
#include "window/FileListController.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/PreferencesController.h"
#include "window/ui/InfoPane.h"
#include "window/ui/PreviewSplitView.h"
#include "window/ui/PreviewTableArrayController.h"
#include "window/ui/PreviewTableView.h"
#include "app/SoftwareUpdater.h"
#include "window/ProcessingErrorDialog.h"
#include "window/SaveListWindowController.h"
#include "window/WidgetPrompter.h"
#include "actions/classic/ActionList.h"
#include "actions/modern/ModernReplaceTextAction.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/ReplaceTextRows.h"
#include "actions/ui/ParameterPanel.h"
#include "processing/ui/ActionTableView.h"
#include "processing/ui/CategoryArrowView.h"
#include "processing/ui/FragmentSelectionView.h"
#include "processing/ui/StackedView.h"
#include "commandwindow/MatchingItemList.h"
#include "commandwindow/ui/CommandWindowHelper.h"
#include "presets/PresetsManager.h"
#include "presets/Preset.h"
#include "presets/ui/PresetsPopUpMenu.h"
#include "presets/ui/PresetTableCellView.h"
#include "presets/ui/PresetsSideBar.h"
#include "engine/CVTSGlobalPreferencesPseudoAction.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "news/ReviewPrompter.h"
#include "options/AutoIncrementCounterManager.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "store/ProcessingError.h"
#include "tags/TagLibraryHelper.h"
#include "tags/TagItem.h"
#include "tags/ui/QVMixedTokenField.h"
#include "tags/ui/TagArrayController.h"
#include "news/tests/LoopbackFeedServer.h"
#include "support/Contrast.h"
#include "support/MediaFixtures.h"
#include "support/ServeUntil.h"
#include "support/HostileNames.h"
#include "support/ScriptedPrompter.h"
#include "support/ShownText.h"
#include "support/ShownTokens.h"
#include "support/TempTree.h"
#include "support/UnwritableFolder.h"
#include "toolkit/Buttons.h"
#include "toolkit/Label.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/SystemAppearance.h"
#include "toolkit/TextField.h"
#include "toolkit/commons/DefaultsStorage.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMap>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Builds the flat parameter list that setFlatParameterList and the preset files take: a one-step
// list, "Add to front" with `text`, selected. SetUp uses it with "x_", which is why most expected
// new names begin "x_": a.txt previews as x_a.txt.
QVariantMap addToFront(const QString& text)
{
    // The keys "action name" and "action parameter list" are the ones every step map in this file
    // carries; "string" is the text the step puts in front.
    const QVariantMap step{{u"action name"_s, u"Add to front"_s},
                           {u"action parameter list"_s, QVariantMap{{u"string"_s, text}}}};
    // The selected index is a qint64, as in every list this file builds, and the steps go under
    // "composite actions array".
    return {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{step}}};
}

// The text of the first step of a flat parameter list.
QString firstText(const QVariantMap& list)
{
    // Walks the same path addToFront builds: the first step, its parameter list, then "string".
    // QList::value and QVariantMap::value return empty values for a missing index or key, so a
    // list without steps, or a first step without a string, gives an empty string and not a crash.
    return list.value(u"composite actions array"_s).toList().value(0).toMap()
        .value(u"action parameter list"_s).toMap().value(u"string"_s).toString();
}

using test::serveUntil;

// The texts of a menu's items.
QStringList itemTexts(const QMenu& menu)
{
    // Separators are actions too, so the list holds one entry for each entry of menu.actions(), in
    // the same order.
    QStringList texts;
    for (QAction* item : menu.actions())
        texts.append(item->text());
    return texts;
}

// The text of the menu's marked item; empty when none is marked.
QString markedText(const QMenu& menu)
{
    // Returns the first checked item. The kind and category menus check exactly one item, so this
    // reads which action or category the menu marks.
    for (QAction* item : menu.actions()) {
        if (item->isChecked())
            return item->text();
    }
    return {};
}

// Exact text match, first hit wins. Returns null when no item has the title, and callers assert on
// that.
QAction* itemTitled(const QMenu& menu, const QString& title)
{
    for (QAction* item : menu.actions()) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

// Answers every message box the window runs modally, as it appears: notes its text, ticks its
// do-not-show-again box as told and presses its OK button.
class MessageBoxAnswerer : public QObject {
public:
    // Installing the filter on the application object routes every object's events through
    // eventFilter, so the answerer sees the Show event of any message box, also one run modally
    // deep inside the code under test. It answers from construction until destruction, so tests
    // scope it in a block.
    explicit MessageBoxAnswerer(bool tick)
        : m_tick(tick)
    {
        qApp->installEventFilter(this);
    }
    // Removing the filter on destruction stops the answering, so a later box in the same test
    // shows unanswered unless another answerer exists.
    ~MessageBoxAnswerer() override { qApp->removeEventFilter(this); }

    // The main text of every box shown, in order of showing.
    QStringList texts;
    // Counts only the boxes that came with a do-not-show-again check box, so a test can tell the
    // notice appeared with its box.
    int withBox = 0;

protected:
    // Always returns false, so the Show event goes on and the box appears as usual; the filter
    // only watches.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a Show event whose target is a QMessageBox counts; any other event or widget leaves
        // at once.
        auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(watched) : nullptr;
        if (!box)
            return false;
        // Noted at show time, before any answer, so a box answered by the click below is recorded
        // once.
        texts.append(box->text());
        withBox += box->checkBox() ? 1 : 0;
        // The answer is deferred with a zero timer so it runs once the box's own modal loop is
        // running; given the box as context, the queued call is dropped if the box is deleted
        // first.
        QTimer::singleShot(0, box, [this, box] {
            // Clicks only when the box's state differs from m_tick, so the box ends ticked exactly
            // as told; a real mouse click goes through the check box's own toggling and signals,
            // unlike setChecked.
            if (box->checkBox() && box->checkBox()->isChecked() != m_tick)
                QTest::mouseClick(box->checkBox(), Qt::LeftButton);
            // Falls back to the default button for boxes that have no OK button of their own.
            QAbstractButton* ok = box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok) : box->defaultButton();
            ok->click();
        });
        return false;
    }

private:
    // Whether the do-not-show-again box should end up ticked.
    bool m_tick;
};

// The action's category index.
int categoryOf(const QString& name)
{
    // Two steps of lookup: the action's place in the kind pop-up first, then the category that
    // place belongs to. The tests compare menus by this index.
    const ActionList& registry = ActionList::sharedActionList();
    return registry.translateActionIndexToCategoryIndex(registry.popUpMenuIndexForName(name));
}

// Puts the action into the selected step as the user does: its category from the category menu when the
// step is of another, then the action from the kind menu.
void chooseFromMenus(MainWindow& w, const QString& name)
{
    // The category the user must pick for this action, as the category button shows it.
    const ActionList& registry = ActionList::sharedActionList();
    const QString category = registry.categoryNameForActionName(name);
    // The category menu is only used when the step is in another category: choosing the step's own
    // category again records nothing, while choosing another puts that category's first action
    // into the step as its own undo step.
    if (w.categoryButton->text() != category) {
        QAction* item = itemTitled(*w.categoryMenu, category);
        ASSERT_NE(item, nullptr) << category.toStdString();
        item->trigger();
    }
    // The kind menu is filled when it is about to show, so the signal is emitted first, as opening
    // it would; the item searched for then belongs to the current category.
    Q_EMIT w.actionTypeMenu->aboutToShow();
    // Menu items carry the pop-up title of the action, not its registry name, so the title is
    // looked up from the name.
    QAction* item = itemTitled(*w.actionTypeMenu, registry.popUpMenuItemStringForName(name));
    ASSERT_NE(item, nullptr) << name.toStdString();
    item->trigger();
}

// Every test gets its own temporary tree, a prompter whose recorded alerts start empty, and a
// launched controller with one "x_" step; `terminations` counts how often the program asked to
// end.
class MainControllerTest : public ::testing::Test {
protected:
    // Order matters: the controller is built, launched, given the one known step, and only then
    // settled, so the first preview each test sees is for "x_".
    void SetUp() override
    {
        // Builds the controller without launching it; launching follows on the next line.
        startAgain();
        controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        // Replaces whatever steps the defaults held with the single "x_" step, so expected names
        // do not depend on earlier runs.
        controller->compositeAction().setFlatParameterList(addToFront(u"x_"_s));
        settle();
    }

    // The controller goes first, while the defaults it may still write to exist; then the
    // persistent domain is removed so the next test starts from empty defaults.
    void TearDown() override
    {
        controller.reset();
        UserDefaults::standard().removePersistentDomain();
    }

    // A new program, not yet launched: files may still come with its start.
    void startAgain()
    {
        // The previous controller is destroyed before the new one is constructed, so two
        // controllers never live at once in this helper.
        controller.reset();
        // The presets folder lies inside the test's tree, so presets written by one test are not
        // seen by the next; the prompter is passed by reference and outlives every controller of
        // the fixture.
        controller = std::make_unique<MainController>(
            prompter, UserDefaults::standard(),
            MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
        // The program is not ended; each request to end only raises the counter, which tests
        // compare before and after a run.
        controller->setTerminateHandler([this] { ++terminations; });
    }

    // Lets the pending preview run and the engine finish.
    void settle()
    {
        // serveUntil pumps events, so the delayed preview timer can fire and the worker adding
        // files can report back; only once both are done does the engine get waited on. Without
        // the pumping the pending preview would never start.
        ASSERT_TRUE(serveUntil([this] { return !controller->isPreviewPending() && !controller->isAddingFiles(); }));
        // Blocks until the engine's workers are finished, so the table and the disk hold the
        // results of the last run.
        controller->engine().waitUntilIdle();
    }

    // The window 1,280 points wide on screen; answers its step column and preview.
    QSplitter* showWindowAt1280()
    {
        // Width 1,280 and height 760 are the size the column tests measure against; showing and
        // waiting for exposure gives the widgets real geometry.
        MainWindow& w = controller->window();
        w.resize(1280, 760);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        // The step column and the preview share this splitter; the cast gives null if the widget
        // is of another kind, and callers assert on that.
        return qobject_cast<QSplitter*>(w.parameterAndPreviewView);
    }

    QStringList namesIn(const QString& folder) const
    {
        // Files only, sorted by name, so folders never appear and comparisons do not depend on the
        // order the disk lists entries in.
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }

    // Members are destroyed in reverse order, so the prompter, declared first, outlives a
    // controller that still holds it.
    test::ScriptedPrompter prompter;
    std::unique_ptr<MainController> controller;
    test::TempTree tree;
    // Raised by the terminate handler set in startAgain.
    int terminations = 0;
};

// The new names come from the "x_" step of SetUp: a.txt becomes x_a.txt and b.jpg becomes x_b.jpg.
TEST_F(MainControllerTest, OpenedFilesAreListedWithTheirNewNames)
{
    const QString a = tree.file(u"a.txt"_s);
    const QString b = tree.file(u"b.jpg"_s);
    controller->applicationOpenFiles({a, b});
    settle();

    // The table's model, read cell by cell through its named columns.
    const PreviewTableArrayController& model = controller->window().nodeController();
    ASSERT_EQ(model.rowCount(), 2);
    QStringList rows;
    for (int row = 0; row < 2; ++row)
        rows.append(model.index(row, PreviewTableArrayController::NameColumn).data().toString() + u" -> "_s +
                    model.index(row, PreviewTableArrayController::FinalNameColumn).data().toString());
    // Sorted because the test checks names and not the order the preview lists rows in.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{u"a.txt -> x_a.txt"_s, u"b.jpg -> x_b.jpg"_s}));
    // Both files change name, so both count as needing a rename.
    EXPECT_EQ(controller->statsText(), u"2 out of 2 items need renaming."_s);
    EXPECT_TRUE(prompter.alerts.isEmpty());
}

// One step added, typed into, undone twice and redone twice; the names follow each step: x_a.txt,
// x_x_a.txt, y_x_a.txt and back.
TEST_F(MainControllerTest, AStepAddedInTheWindowIsEditedInItsPanelAndUndone)
{
    // One file, so the first row of the table is always a.txt.
    controller->applicationOpenFiles({tree.file(u"a.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    // Reads the new name of the only row each time it is called, after whatever settle came
    // before.
    const auto newName = [&] { return w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString(); };
    ASSERT_EQ(newName(), u"x_a.txt"_s);

    // The new step comes after the selected one with its last text, and its panel is shown.
    ASSERT_TRUE(w.addStepButton->isEnabled());
    // The new step goes after the selected one and copies its text "x_", so a.txt goes through
    // "x_" twice: x_x_a.txt.
    w.addStepButton->click();
    ASSERT_EQ(list.count(), 2);
    // The new step becomes the selected one.
    ASSERT_EQ(list.getCurrentActionIndexAsInt(), 1);
    QWidget* panel = parameterWidgetOf(*list.actionAtIndex(1));
    ASSERT_NE(panel, nullptr);
    // The panel is hosted after the selection change is processed, hence the wait; the first
    // step's panel must leave the host at the same time.
    ASSERT_TRUE(serveUntil([&] { return w.panelHost->isAncestorOf(panel); }));
    EXPECT_FALSE(w.panelHost->isAncestorOf(parameterWidgetOf(*list.actionAtIndex(0))));
    settle();
    EXPECT_EQ(newName(), u"x_x_a.txt"_s);

    // Typing into the panel reaches the preview once, after the delay.
    auto* field = panel->findChild<QLineEdit*>(u"string"_s);
    ASSERT_NE(field, nullptr);
    // Selecting all makes the typed "y_" replace the copied "x_" instead of adding to it.
    field->selectAll();
    // The preview counter before typing; two keys must raise it by exactly one, as the delay
    // merges them.
    const int before = controller->previewRequestCount();
    QTest::keyClicks(field, u"y_"_s);
    // Right after the keys the preview is only scheduled, not run.
    EXPECT_TRUE(controller->isPreviewPending());
    settle();
    EXPECT_EQ(controller->previewRequestCount(), before + 1);
    // The second step now adds "y_" in front of "x_a.txt", the first step's result.
    EXPECT_EQ(newName(), u"y_x_a.txt"_s);
    EXPECT_TRUE(w.removeStepButton->isEnabled());

    // Undo takes back the typing, then the added step; the preview and the panel follow, redo brings both.
    ASSERT_TRUE(w.undoAction->isEnabled());
    // The first undo takes back both typed keys at once, the step stays.
    w.undoAction->trigger();
    ASSERT_EQ(list.count(), 2);
    settle();
    EXPECT_EQ(newName(), u"x_x_a.txt"_s);
    // The second undo removes the added step; with one step left the remove button turns off.
    w.undoAction->trigger();
    ASSERT_EQ(list.count(), 1);
    EXPECT_FALSE(w.removeStepButton->isEnabled());
    settle();
    EXPECT_EQ(newName(), u"x_a.txt"_s);
    QWidget* first = parameterWidgetOf(*list.actionAtIndex(0));
    // The first step's panel is shown again once its step is selected; the pointer is checked for
    // null inside the wait.
    ASSERT_TRUE(serveUntil([&] { return first && w.panelHost->isAncestorOf(first); }));
    // Two redos bring back the step and then the typing, in that order.
    w.redoAction->trigger();
    w.redoAction->trigger();
    settle();
    EXPECT_EQ(newName(), u"y_x_a.txt"_s);
    EXPECT_TRUE(prompter.alerts.isEmpty());
}

// The step commands of the Edit menu answer their key combinations over the window; every change of the
// list is one undo step, a change of selection is none.
TEST_F(MainControllerTest, TheStepCommandsAnswerTheirKeysAndUndoTakesThemBack)
{
    // Each Edit-menu command is sent through its own shortcut, must change the list as expected,
    // add one undo step, and be undone; selecting steps adds none.
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    QVariantList steps;
    // Three steps a_, b_, c_, the middle one selected, so both move commands are enabled.
    for (const QString& text : {u"a_"_s, u"b_"_s, u"c_"_s})
        steps.append(QVariantMap{{u"action name"_s, u"Add to front"_s},
                                 {u"action parameter list"_s, QVariantMap{{u"string"_s, text}}}});
    list.setFlatParameterList(
        QVariantMap{{u"currentActionIndex"_s, qint64(1)}, {u"composite actions array"_s, steps}});
    settle();
    w.show();
    w.activateWindow();
    // Key events reach the window's shortcuts only while it is the active window, hence the wait.
    ASSERT_TRUE(serveUntil([&] { return w.isActiveWindow(); }));
    // The texts of all steps in list order, read from the steps themselves rather than from the
    // table.
    const auto texts = [&] {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out.append(list.actionAtIndex(i)->parameterList().value(u"string"_s).toString());
        return out;
    };
    // The first shortcut of the action is sent to the window as a key press with its modifiers, so
    // the test checks the key routing and not just the action.
    const auto press = [&](QAction* action) {
        const QKeyCombination key = action->shortcut()[0];
        QTest::keyClick(&w, key.key(), key.keyboardModifiers());
    };
    const QStringList start{u"a_"_s, u"b_"_s, u"c_"_s};

    struct Case {
        const char* label;
        QAction* action;
        QStringList after;
        int selectedAfter;
    };
    // Reset gives the selected step its default text; the assertion below makes sure that text
    // differs from "b_", or reset would look like nothing.
    const QString defaultText =
        list.actionAtIndex(1)->defaultParameters().value(u"string"_s).toString();
    ASSERT_NE(defaultText, u"b_"_s);
    // From a_, b_, c_ with b_ selected: move up gives b_, a_, c_ with b_ now at 0; move down gives
    // a_, c_, b_ with b_ at 2; clear keeps only the selected step; reset keeps places and changes
    // only b_.
    const std::vector<Case> cases{
        {"move up", w.moveStepUpAction, {u"b_"_s, u"a_"_s, u"c_"_s}, 0},
        {"move down", w.moveStepDownAction, {u"a_"_s, u"c_"_s, u"b_"_s}, 2},
        {"clear", w.clearStepsAction, {u"b_"_s}, 0},
        {"reset", w.resetStepAction, {u"a_"_s, defaultText, u"c_"_s}, 1},
    };
    // Each case starts from the same list and selection, which the assertions at its top check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(texts(), start);
        ASSERT_EQ(list.getCurrentActionIndexAsInt(), 1);
        // The undo stack's index, so exactly one new undo step can be counted.
        const int undoSteps = w.undoStack->index();
        ASSERT_TRUE(c.action->isEnabled());
        press(c.action);
        EXPECT_EQ(texts(), c.after);
        EXPECT_EQ(list.getCurrentActionIndexAsInt(), c.selectedAfter);
        ASSERT_EQ(w.undoStack->index(), undoSteps + 1);
        // One undo must bring back the full start list, whatever the command did.
        w.undoAction->trigger();
        EXPECT_EQ(texts(), start);
        // Undo restores the texts, but selection changes are no undo steps, so the middle step is
        // selected again by hand before the next case.
        list.setCurrentActionIndex(1);
    }

    // From here only the selection moves, and the undo index must stay where it is.
    const int undoSteps = w.undoStack->index();
    press(w.selectNextStepAction);
    EXPECT_EQ(list.getCurrentActionIndexAsInt(), 2);
    // With the last step selected nothing can move down.
    EXPECT_FALSE(w.moveStepDownAction->isEnabled());
    press(w.selectPreviousStepAction);
    press(w.selectPreviousStepAction);
    EXPECT_EQ(list.getCurrentActionIndexAsInt(), 0);
    // With the first step selected nothing can move up.
    EXPECT_FALSE(w.moveStepUpAction->isEnabled());
    EXPECT_EQ(w.undoStack->index(), undoSteps);
    EXPECT_EQ(texts(), start);
    EXPECT_TRUE(prompter.alerts.isEmpty());
}

// A second Advanced Options step is refused with a notice; the existing one is selected, nothing is recorded.
TEST_F(MainControllerTest, ASecondAdvancedOptionsStepIsRefusedWithANotice)
{
    // The options step may appear only once; a second request selects the existing one, records no
    // undo step and tells why in one informational alert.
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    // The first request adds the step, making two.
    w.addAdvancedOptionsAction->trigger();
    ASSERT_EQ(list.count(), 2);
    ASSERT_NE(list.advancedOptionsAction(), nullptr);
    EXPECT_TRUE(prompter.alerts.isEmpty());
    // The refused second request below selects index 0, so the existing options step sits there;
    // selecting 1 first makes that change of selection visible.
    list.setCurrentActionIndex(1);
    // The undo stack's size before the refusal, which must stay unchanged.
    const int undoSteps = w.undoStack->count();

    w.addAdvancedOptionsAction->trigger();
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.getCurrentActionIndexAsInt(), 0);
    EXPECT_EQ(w.undoStack->count(), undoSteps);
    ASSERT_EQ(prompter.alerts.size(), 1);
    const AlertRequest& alert = prompter.alerts.first();
    // Informational, with one OK button, as the following checks require.
    EXPECT_EQ(alert.style, AlertRequest::Style::Informational);
    EXPECT_EQ(alert.messageText, u"Advanced Options Already Present"_s);
    EXPECT_TRUE(alert.informativeText.endsWith(u"The existing Advanced Options action has been selected for you."_s));
    EXPECT_EQ(alert.buttons, QStringList{u"OK"_s});
}

// The filter's panel is shown like any step's, and what is typed into a condition reaches the preview.
TEST_F(MainControllerTest, AFilterIsEditedInItsPanelAndThePreviewFollows)
{
    // Two files so that the filter can let one pass and stop the other.
    controller->applicationOpenFiles({tree.file(u"a.txt"_s), tree.file(u"b.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    // A filter step with an empty parameter list, placed between two "Add to front" steps.
    const QVariant filter = QVariantMap{{u"action name"_s, u"Filter"_s}, {u"action parameter list"_s, QVariantMap{}}};
    QVariantMap steps = addToFront(u"x_"_s);
    QVariantList array = steps.value(u"composite actions array"_s).toList();
    array.append(filter);
    // Appends the single "y_" step that addToFront builds, after the filter.
    array.append(addToFront(u"y_"_s).value(u"composite actions array"_s).toList());
    steps.insert(u"composite actions array"_s, array);
    // The filter, at index 1, is selected so its panel is the one shown.
    steps.insert(u"currentActionIndex"_s, qint64(1));
    list.setFlatParameterList(steps);
    ASSERT_TRUE(list.getCurrentAction().isFilter());
    QWidget* panel = nullptr;
    // Waits until the filter's panel exists and is hosted; `panel` keeps it for the field lookup
    // below.
    ASSERT_TRUE(serveUntil([&] {
        panel = parameterWidgetOf(list.getCurrentAction());
        return panel && w.panelHost->isAncestorOf(panel);
    }));
    settle();
    const auto newNames = [&] {
        QStringList names;
        for (int row = 0; row < w.previewRowCount(); ++row)
            names.append(w.nodeController().index(row, PreviewTableArrayController::FinalNameColumn).data().toString());
        names.sort();
        return names;
    };
    // An empty filter lets every name pass, so both go through "x_" and then "y_".
    EXPECT_EQ(newNames(), (QStringList{u"y_x_a.txt"_s, u"y_x_b.txt"_s}));

    // Only names starting with "x_a" pass to the step after the filter.
    auto* field = panel->findChild<QLineEdit*>(u"textField"_s);
    ASSERT_NE(field, nullptr);
    // At the filter, a.txt is already x_a.txt and b.txt is x_b.txt; only the first starts with
    // "x_a", so only it reaches the "y_" step.
    QTest::keyClicks(field, u"x_a"_s);
    EXPECT_TRUE(controller->isPreviewPending());
    settle();
    // b.txt keeps the "x_" of the step before the filter but misses the one after it.
    EXPECT_EQ(newNames(), (QStringList{u"x_b.txt"_s, u"y_x_a.txt"_s}));
}

// A line edit shows a pasted line break as nothing, so it would reach the new names unseen: every text
// field of the window, the older steps' plain ones included, takes the first line of a paste or a drop.
TEST_F(MainControllerTest, PastedAndDroppedLinesReachTheNamesAsTheirFirstLineOnly)
{
    // One file, so the first row shows the effect of the pasted texts.
    controller->applicationOpenFiles({tree.file(u"a.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    // A step whose panel has two plain line edits, "prefix" and "suffix".
    const QVariantMap numbered{{u"action name"_s, u"Produce numbered list"_s},
                               {u"action parameter list"_s, QVariantMap{}}};
    list.setFlatParameterList(QVariantMap{{u"currentActionIndex"_s, qint64(0)},
                                          {u"composite actions array"_s, QVariantList{numbered}}});
    QWidget* panel = nullptr;
    // Waits for the numbered step's panel to be hosted before looking for its fields.
    ASSERT_TRUE(serveUntil([&] {
        panel = parameterWidgetOf(list.getCurrentAction());
        return panel && w.panelHost->isAncestorOf(panel);
    }));
    settle();
    auto* before = panel->findChild<QLineEdit*>(u"prefix"_s);
    auto* after = panel->findChild<QLineEdit*>(u"suffix"_s);
    ASSERT_TRUE(before && after);

    // Focus and selection so the paste replaces the field's content, as with a user's paste.
    before->setFocus();
    before->selectAll();
    // A two-line clipboard: only "Trip", before the break, may enter the field.
    QApplication::clipboard()->setText(u"Trip\nDay_"_s);
    QTest::keySequence(before, QKeySequence::Paste);
    EXPECT_EQ(before->text(), u"Trip"_s);
    QMimeData dropped;
    // A CRLF break counts as a break too: only "_end" may be taken.
    dropped.setText(u"_end\r\nmore"_s);
    // The drop is preceded by its enter event, as in a real drag, and both go straight to the
    // field.
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(after, &enter);
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(after, &drop);
    EXPECT_EQ(after->text(), u"_end"_s);
    settle();

    // Reads the stored parameters back from the controller's list, so the check covers what the
    // rename will use and not only what the field shows.
    const QVariantMap parameters = controller->getFlatParameterList()
                                       .value(u"composite actions array"_s)
                                       .toList()
                                       .value(0)
                                       .toMap()
                                       .value(u"action parameter list"_s)
                                       .toMap();
    EXPECT_EQ(parameters.value(u"prefix"_s).toString(), u"Trip"_s);
    EXPECT_EQ(parameters.value(u"suffix"_s).toString(), u"_end"_s);
    const QString newName =
        w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString();
    // The new name must start with the prefix and carry no line break from the clipboard.
    EXPECT_TRUE(newName.startsWith(u"Trip"_s)) << newName.toStdString();
    EXPECT_FALSE(newName.contains(u'\n')) << newName.toStdString();

    // Any other line edit of the program, in this window or a dialog of it, does the same.
    QLineEdit other(&w);
    // U+2028, the Unicode line separator, also ends the first line.
    QApplication::clipboard()->setText(u"one\u2028two"_s);
    QTest::keySequence(&other, QKeySequence::Paste);
    EXPECT_EQ(other.text(), u"one"_s);
    // So do the editors of an editable combo box and a spin box, which take the keys themselves, and
    // the Paste of the menu that the combo box makes of its editor's.
    QComboBox combo(&w);
    // An editable combo box takes the paste through its own line edit.
    combo.setEditable(true);
    QApplication::clipboard()->setText(u"left\nright"_s);
    QTest::keySequence(&combo, QKeySequence::Paste);
    EXPECT_EQ(combo.currentText(), u"left"_s);
    QSpinBox spin(&w);
    // Selecting all makes the paste replace the spin box's value; "12\n34" must give 12.
    spin.selectAll();
    QApplication::clipboard()->setText(u"12\n34"_s);
    QTest::keySequence(&spin, QKeySequence::Paste);
    EXPECT_EQ(spin.value(), 12);
    // Emptied so the context-menu paste below starts from nothing.
    combo.setEditText(QString());
    QApplication::clipboard()->setText(u"top\nbottom"_s);
    // A right click on the combo box's line edit opens the line edit's standard context menu,
    // which becomes the active pop-up.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), combo.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(combo.lineEdit(), &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* item : menu->actions()) {
        // The item is found by the text QLineEdit translates for "&Paste"; startsWith because the
        // shown text can carry the shortcut after a tab.
        if (item->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste")))
            item->trigger();
    }
    // The menu is closed by hand, as triggering the item from code does not close it.
    menu->close();
    EXPECT_EQ(combo.currentText(), u"top"_s);
}

// Runs the alert in the program's real message box (or question box, for the questions of a run) and
// answers what its two texts show.
std::pair<QString, QString> shownAlert(const AlertRequest& request)
{
    // Stays empty when no modal dialog appears.
    std::pair<QString, QString> shown;
    // The zero timer runs once the alert's modal loop is running, while the dialog is the active
    // modal widget.
    QTimer::singleShot(0, [&shown] {
        auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!question)
            return;
        // Questions asked during a run are plain dialogs, not message boxes; anything else is a
        // QMessageBox.
        auto* box = qobject_cast<QMessageBox*>(question);
        if (!box) {
            // Plain text views: their text is what they show.
            if (auto* text = question->findChild<QPlainTextEdit*>(u"messageText"_s))
                shown.first = text->toPlainText();
            if (auto* informative = question->findChild<QPlainTextEdit*>(u"informativeText"_s))
                shown.second = informative->toPlainText();
            // Rejecting closes the question so runAlert returns.
            question->reject();
            return;
        }
        // Qt's message box names its two labels "qt_msgbox_label" and
        // "qt_msgbox_informativelabel"; shownText gives what the label displays, after any
        // rich-text rendering.
        if (auto* text = box->findChild<QLabel*>(u"qt_msgbox_label"_s))
            shown.first = test::shownText(*text);
        if (auto* informative = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s))
            shown.second = test::shownText(*informative);
        // The escape button closes the box the way Escape would.
        box->escapeButton()->click();
    });
    WidgetPrompter widgets;
    (void)widgets.runAlert(request);
    return shown;
}

// Button titles with "&" ("Import & Load", a preset named "R&D") show the ampersand and make no keyboard
// mnemonic of the letter after it.
TEST_F(MainControllerTest, AlertButtonTitlesShowTheirAmpersands)
{
    // Three buttons: two titles with an ampersand and one without.
    AlertRequest request;
    request.messageText = u"Import?"_s;
    request.buttons = {u"Import & Load"_s, u"R&D_2026"_s, u"Load"_s};
    QStringList shown;
    QStringList mnemonics;
    // Runs inside the box's modal loop, reads every button, then presses the escape button.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons()) {
            // A shown "&" is stored as "&&" in a button's text; turning it back gives the title
            // the user sees.
            shown.append(QString(button->text()).replace(u"&&"_s, u"&"_s));
            // QKeySequence::mnemonic returns an empty sequence when the text defines no mnemonic,
            // so three empty entries mean no letter became a keyboard shortcut.
            mnemonics.append(QKeySequence::mnemonic(button->text()).toString());
        }
        box->escapeButton()->click();
    });
    WidgetPrompter widgets;
    // Escape answers with the index of the third button, "Load".
    EXPECT_EQ(widgets.runAlert(request), 2);
    // Sorted because the box may lay out its buttons in another order than requested.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{u"Import & Load"_s, u"Load"_s, u"R&D_2026"_s}));
    EXPECT_EQ(mnemonics, (QStringList{QString(), QString(), QString()}));
}

// Names, metadata and feed texts that look like markup show as they are: in the preview's tool tips, in
// the question before a rename and in the update alert (no picture, no link hiding the name).
TEST_F(MainControllerTest, OutsideTextsShowAsTheyAreNeverAsMarkup)
{
    // On disk ":" stands for the "/" the names show.
    const QStringList names{u"<img src=\":usr:share:pixmaps:debian-logo.png\" width=\"400\">.txt"_s,
                            u"<a href=\"https:::example.invalid\">holiday.txt<:a> real.txt"_s,
                            u"Tom &amp; Jerry & co.txt"_s, u"&lt;b&gt;bold.txt"_s, u"<b>bold<:b>.txt"_s};
    // Each name is created on disk; the names use ":" where they are meant to show "/".
    QStringList paths;
    for (const QString& name : names)
        paths.append(tree.file(name));
    controller->applicationOpenFiles(paths);
    settle();
    const PreviewTableArrayController& model = controller->window().nodeController();
    ASSERT_EQ(model.rowCount(), names.size());
    // For both name columns of every row, the tool tip must show exactly the cell's text, so no
    // markup in a name is rendered.
    for (int row = 0; row < model.rowCount(); ++row) {
        for (const int column : {int(PreviewTableArrayController::NameColumn),
                                 int(PreviewTableArrayController::FinalNameColumn)}) {
            const QModelIndex index = model.index(row, column);
            const QString name = index.data().toString();
            SCOPED_TRACE(name.toStdString());
            // Guards that the text checked still holds a markup character, so the comparison is
            // not trivially plain.
            ASSERT_TRUE(name.contains(u'<') || name.contains(u'&'));
            EXPECT_EQ(test::shownToolTip(index.data(Qt::ToolTipRole).toString()), name);
        }
    }

    for (const QString& name : names) {
        // The name as the question shows it: each ":" of the disk name turned into "/".
        const QString shownName = QString(name).replace(u':', u'/');
        SCOPED_TRACE(shownName.toStdString());
        (void)controller->confirmRename(QVariantMap{{u"oldName"_s, shownName},
                                                    {u"newName"_s, QString(u"x_"_s + shownName)},
                                                    {u"path"_s, tree.root()},
                                                    {u"fullPath"_s, QString(tree.root() + u'/' + name)}});
        // The question is taken off the recorded alerts, which confirmRename fills through the
        // prompter.
        ASSERT_FALSE(prompter.alerts.isEmpty());
        const AlertRequest question = prompter.alerts.takeLast();
        // Asked as the disk holds it.
        ASSERT_TRUE(question.messageText.contains(name));
        // The real box must show its two texts character for character, so nothing in them was
        // read as markup.
        const auto [text, informative] = shownAlert(question);
        EXPECT_EQ(text, question.messageText);
        EXPECT_EQ(informative, question.informativeText);
    }

    // A feed whose version carries markup.
    const QString version = u"99.1<img src=\"/usr/share/pixmaps/debian-logo.png\" width=\"400\">"_s;
    // A local feed server; its body is an RSS item whose version holds the markup.
    test::LoopbackFeedServer feed;
    // The version is HTML-escaped inside the XML, so after parsing the feed's version is the raw
    // markup string itself.
    feed.body = "<rss><channel><item><version>" + version.toHtmlEscaped().toUtf8() +
                "</version><link>https://example.invalid/</link></item></channel></rss>";
    // Points the updater at the local server for this check.
    UserDefaults::standard().setObject(app::SoftwareUpdater::kFeedUrlKey, feed.url().toString());
    app::SoftwareUpdater& updater = controller->softwareUpdater();
    // The update alert is answered with its second button.
    prompter.alertAnswers = {1}; // "Later"
    // The check is asynchronous; the loop runs until checkFinished quits it.
    QEventLoop loop;
    QObject::connect(&updater, &app::SoftwareUpdater::checkFinished, &loop, &QEventLoop::quit);
    updater.checkForUpdates();
    loop.exec();
    ASSERT_FALSE(prompter.alerts.isEmpty());
    const AlertRequest update = prompter.alerts.takeLast();
    // The alert's informative text carries the version with its markup unchanged.
    ASSERT_TRUE(update.informativeText.contains(version)) << update.informativeText.toStdString();
    EXPECT_EQ(shownAlert(update).second, update.informativeText);
}

// The kind menu offers the actions of the step's category alone, with the step's own marked.
TEST_F(MainControllerTest, TheKindMenuReplacesTheSelectedStepAndTheNewerPanelsAreShown)
{
    // One file, so the first row shows each chosen action's result.
    controller->applicationOpenFiles({tree.file(u"a.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    const ActionList& registry = ActionList::sharedActionList();
    // The menu is filled for the step's category, as when it is about to open.
    Q_EMIT w.actionTypeMenu->aboutToShow();
    EXPECT_EQ(itemTexts(*w.actionTypeMenu), registry.getItemNamesForCategory(categoryOf(u"Add to front"_s)));
    EXPECT_EQ(markedText(*w.actionTypeMenu), registry.popUpMenuItemStringForName(u"Add to front"_s));
    // "Make uppercase" is not in the category of "Add to front", so the menu does not offer it.
    EXPECT_EQ(itemTitled(*w.actionTypeMenu, registry.popUpMenuItemStringForName(u"Make uppercase"_s)),
              nullptr);

    // Two choices: the category first, which puts that category's first action into the step, then
    // "Make uppercase" itself.
    chooseFromMenus(w, u"Make uppercase"_s);
    EXPECT_EQ(list.getCurrentAction().actionName(), u"Make uppercase"_s);
    EXPECT_EQ(w.actionTypeButton->text(), registry.popUpMenuItemStringForName(u"Make uppercase"_s));
    EXPECT_EQ(itemTexts(*w.actionTypeMenu),
              registry.getItemNamesForCategory(categoryOf(u"Make uppercase"_s)));
    // The marked item and the button always show the same action.
    EXPECT_EQ(markedText(*w.actionTypeMenu), w.actionTypeButton->text());
    // A newer action's panel is made on first show and hosted like the older ones.
    ASSERT_TRUE(serveUntil([&] {
        QWidget* panel = parameterWidgetOf(list.getCurrentAction());
        return panel && w.panelHost->isAncestorOf(panel);
    }));
    settle();
    // "Make uppercase" replaced "Add to front", so no "x_" remains and a.txt becomes A.txt.
    EXPECT_EQ(w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString(), u"A.txt"_s);
    // The category's first action, then the action: an undo step each; the menus follow both.
    w.undoAction->trigger();
    EXPECT_EQ(list.getCurrentAction().actionName(), u"Make lowercase"_s);
    EXPECT_EQ(markedText(*w.actionTypeMenu), registry.popUpMenuItemStringForName(u"Make lowercase"_s));
    w.undoAction->trigger();
    EXPECT_EQ(list.getCurrentAction().actionName(), u"Add to front"_s);
    EXPECT_EQ(itemTexts(*w.actionTypeMenu), registry.getItemNamesForCategory(categoryOf(u"Add to front"_s)));
}

TEST_F(MainControllerTest, TheCategoryPopUpFollowsTheStepAndItsChoiceTakesTheCategorysFirstAction)
{
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    const ActionList& registry = ActionList::sharedActionList();
    QStringList titles;
    int separators = 0;
    // Counts separators apart from titled entries; their sum must match the registry's list of
    // category pop-up items.
    for (QAction* item : w.categoryMenu->actions()) {
        if (item->isSeparator())
            ++separators;
        else
            titles.append(item->text());
    }
    EXPECT_EQ(titles.size() + separators, registry.categoryPopUpMenuItems().size());
    // The category menu holds exactly three separators.
    EXPECT_EQ(separators, 3);
    EXPECT_TRUE(titles.contains(u"Numbers"_s));
    EXPECT_EQ(w.categoryButton->text(), registry.categoryNameForActionName(u"Add to front"_s));
    // The arrow view beside the category button is shown in the window.
    EXPECT_TRUE(w.categoryArrowView->isVisibleTo(&w));

    QAction* numbers = itemTitled(*w.categoryMenu, u"Numbers"_s);
    ASSERT_NE(numbers, nullptr);
    // Choosing a category puts its first action into the selected step.
    numbers->trigger();
    // The item's data holds the category index, from which the registry gives the pop-up index of
    // that category's first action.
    const int first = registry.getFirstActionIndexForCategoryIndex(numbers->data().toInt());
    EXPECT_EQ(list.getCurrentAction().actionName(), registry.nameForPopUpIndex(first));
    EXPECT_EQ(w.categoryButton->text(), u"Numbers"_s);
    EXPECT_TRUE(numbers->isChecked());
    EXPECT_EQ(w.actionTypeButton->text(),
              registry.popUpMenuItemStringForName(registry.nameForPopUpIndex(first)));
    // The kind menu now lists the category's actions, its first marked.
    EXPECT_EQ(itemTexts(*w.actionTypeMenu), registry.getItemNamesForCategory(numbers->data().toInt()));
    EXPECT_EQ(markedText(*w.actionTypeMenu), w.actionTypeButton->text());
    // Choosing the step's own category or action again records nothing and keeps both marks.
    const int edits = w.undoStack->count();
    numbers->trigger();
    w.actionTypeMenu->actions().constFirst()->trigger();
    EXPECT_EQ(w.undoStack->count(), edits);
    EXPECT_TRUE(numbers->isChecked());
    EXPECT_EQ(markedText(*w.actionTypeMenu), w.actionTypeButton->text());

    // The command window puts an action of another category into the step: both menus follow.
    controller->commandWindowHost()->setCurrentAction(u"Make uppercase"_s);
    EXPECT_EQ(w.categoryButton->text(), registry.categoryNameForActionName(u"Make uppercase"_s));
    EXPECT_FALSE(numbers->isChecked());
    EXPECT_EQ(itemTexts(*w.actionTypeMenu),
              registry.getItemNamesForCategory(categoryOf(u"Make uppercase"_s)));
    EXPECT_EQ(markedText(*w.actionTypeMenu), registry.popUpMenuItemStringForName(u"Make uppercase"_s));
    // A filter has no category: the pop-up steps aside and keeps its place.
    w.addFilterAction->trigger();
    ASSERT_TRUE(list.getCurrentAction().isFilter());
    EXPECT_FALSE(w.categoryButton->isVisibleTo(&w));
    EXPECT_FALSE(w.actionTypeButton->isEnabled());
    // Two undos: the first removes the filter, the second takes back the command window's change,
    // leaving the first Numbers action with its category shown again.
    w.undoAction->trigger();
    w.undoAction->trigger();
    EXPECT_EQ(list.getCurrentAction().actionName(), registry.nameForPopUpIndex(first));
    EXPECT_EQ(w.categoryButton->text(), u"Numbers"_s);
    EXPECT_EQ(itemTexts(*w.actionTypeMenu), registry.getItemNamesForCategory(numbers->data().toInt()));
}

// One step of a flat parameter list, selected.
QVariantMap oneStep(const QString& name, const QVariantMap& parameters)
{
    // Like addToFront, but with any action and any parameters.
    const QVariantMap step{{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
    return {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{step}}};
}

// A step given another action from the menu keeps its tick and its "Apply to" choice, and takes every other
// value from the new action itself (what was last set for it, else its defaults), never the former action's.
TEST_F(MainControllerTest, AnotherActionForAStepKeepsItsPartOfTheNameAndStartsFromItsOwnValues)
{
    // The file's name has an extension, so the part of the name each step works on shows in the
    // result.
    controller->applicationOpenFiles({tree.file(u"tea.jpeg"_s)});
    settle();
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    const ActionList& registry = ActionList::sharedActionList();
    // Chooses the action through the menus, checks it took, and waits for the preview.
    const auto choose = [&](const QString& name) {
        chooseFromMenus(w, name);
        ASSERT_EQ(list.getCurrentAction().actionName(), name);
        settle();
    };
    // The selected step's "string" parameter, the text the add steps use.
    const auto text = [&] { return list.getCurrentAction().parameterList().value(u"string"_s).toString(); };
    const auto newName = [&] {
        return w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString();
    };
    // "Add to front" with "x_" and part 0 of the name chosen.
    list.setFlatParameterList(
        oneStep(u"Add to front"_s, {{u"string"_s, u"x_"_s}, {u"fragmentSelection"_s, qint64(0)}}));
    settle();
    ASSERT_EQ(newName(), u"x_tea.jpeg"_s);

    // A fresh backend of "Add to end" gives the text the step should start from, since nothing was
    // set for that action before.
    const QString ownDefault =
        registry.newActionBackendForName(u"Add to end"_s)->parameterList().value(u"string"_s).toString();
    choose(u"Add to end"_s);
    // The step takes the new action's own default, never the "x_" of the action it had.
    EXPECT_EQ(text(), ownDefault);
    EXPECT_EQ(list.getCurrentAction().fragmentSelectionMode(), 0);
    EXPECT_TRUE(serveUntil([&] { return w.fragmentSelectionView->selection() == 0; }));
    // Part 0 is the whole name, so the default text lands after the extension.
    EXPECT_EQ(newName(), u"tea.jpeg"_s + ownDefault);

    // Each action comes back with what was last set for it; the tick and the choice stay with the step.
    QWidget* panel = parameterWidgetOf(list.getCurrentAction());
    ASSERT_TRUE(serveUntil([&] { return panel && w.panelHost->isAncestorOf(panel); }));
    auto* field = panel->findChild<QLineEdit*>(u"string"_s);
    ASSERT_NE(field, nullptr);
    // Selecting all makes "_y" replace the default text.
    field->selectAll();
    QTest::keyClicks(field, u"_y"_s);
    // The step is unticked before it changes action, to show the tick stays with the step.
    list.getCurrentAction().setIsActive(false);
    // Back to "Add to front": its text is the "x_" last set for it, and the step is still
    // unticked.
    choose(u"Add to front"_s);
    EXPECT_EQ(text(), u"x_"_s);
    EXPECT_FALSE(list.getCurrentAction().isActive());
    EXPECT_EQ(list.getCurrentAction().fragmentSelectionMode(), 0);
    // Ticked again so the preview shows the next action's work.
    list.getCurrentAction().setIsActive(true);
    choose(u"Add to end"_s);
    // "Add to end" comes back with the "_y" typed into it above.
    EXPECT_EQ(text(), u"_y"_s);
    EXPECT_EQ(newName(), u"tea.jpeg_y"_s);
    // A newer action takes the choice alike.
    choose(u"Make uppercase"_s);
    EXPECT_EQ(list.getCurrentAction().fragmentSelectionMode(), 0);
    // The fragment control is hosted for the newer action and shows part 0.
    EXPECT_TRUE(serveUntil([&] {
        return w.panelHost->isAncestorOf(w.fragmentSelectionView) &&
               w.fragmentSelectionView->selection() == 0;
    }));
    EXPECT_EQ(newName(), u"TEA.JPEG"_s);
}

TEST_F(MainControllerTest, ATagTypedPastedOrDroppedIntoAPatternBecomesATokenAndCopiesOutWithBrackets)
{
    // The field must be shown and exposed to take focus, keys and clipboard paste.
    MainWindow& w = controller->window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    CompositeRenameAction& list = controller->compositeAction();
    // A tag step whose pattern starts with the plain text "IMG_".
    controller->setFlatParameterList(oneStep(u"Rename from tag"_s, {{u"pattern"_s, u"IMG_"_s}}));
    QVMixedTokenField* field = nullptr;
    // Waits until the step's panel is hosted and its pattern field is visible; `field` keeps it.
    ASSERT_TRUE(serveUntil([&] {
        QWidget* panel = parameterWidgetOf(list.getCurrentAction());
        field = panel && w.panelHost->isAncestorOf(panel) ? panel->findChild<QVMixedTokenField*>(u"pattern"_s)
                                                          : nullptr;
        return field && field->isVisible();
    }));
    // The pattern as stored in the step's parameters, which keeps the tokens as bracketed text.
    const auto pattern = [&] {
        return list.getCurrentAction().parameterList().value(u"pattern"_s).toString();
    };
    const auto tokens = [&] { return test::shownTokens(*field); };
    field->setFocus();
    // The cursor goes to the end, so typed and pasted text is added after "IMG_".
    field->moveCursor(QTextCursor::End);

    // A typed bracketed tag becomes one token, and is stored with its brackets.
    QTest::keyClicks(field, u"<Year>"_s);
    EXPECT_EQ(tokens(), QStringList{u"<Year>"_s});
    EXPECT_EQ(pattern(), u"IMG_<Year>"_s);

    // Only the bracketed part becomes a token; the underscore stays plain text.
    QApplication::clipboard()->setText(u"_<Artist>"_s);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(tokens(), (QStringList{u"<Year>"_s, u"<Artist>"_s}));
    EXPECT_EQ(pattern(), u"IMG_<Year>_<Artist>"_s);

    // Text dropped from elsewhere, not from the library.
    QMimeData dropped;
    dropped.setText(u"<Song>"_s);
    // A point 40 pixels right of the cursor, past the end of the content, so the drop is added at
    // the end.
    const QPoint end = field->cursorRect(field->textCursor()).center() + QPoint(40, 0);
    QDragEnterEvent enter(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // Enter, move and drop go to the viewport, the widget of the field that takes drops.
    QApplication::sendEvent(field->viewport(), &enter);
    QDragMoveEvent move(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field->viewport(), &move);
    QDropEvent drop(end, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field->viewport(), &drop);
    EXPECT_EQ(tokens(), (QStringList{u"<Year>"_s, u"<Artist>"_s, u"<Song>"_s}));
    // The dropped tag follows "<Artist>" with no separator, as dropped.
    EXPECT_EQ(pattern(), u"IMG_<Year>_<Artist><Song>"_s);

    // A token copies out as its name with its brackets.
    field->setFocus();
    // From the start, four Right keys pass "IMG_"; the shift-Right then selects one character,
    // which is the token, so a token counts as one character.
    field->moveCursor(QTextCursor::Start);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    // The copied token gives its name with brackets.
    EXPECT_EQ(QApplication::clipboard()->text(), u"<Year>"_s);
}

// A tag that makes up the whole piece being edited turns too: alone in the field, or right after a token.
TEST_F(MainControllerTest, AWholeTagTypedPastedOrDraggedFromTheLibraryBecomesAToken)
{
    MainWindow& w = controller->window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    CompositeRenameAction& list = controller->compositeAction();
    // The pattern starts empty, so the first tag typed is the whole content.
    controller->setFlatParameterList(oneStep(u"Rename from tag"_s, {{u"pattern"_s, QString()}}));
    QVMixedTokenField* field = nullptr;
    TagLibraryPanel* library = nullptr;
    // Waits for the pattern field and for a visible tag library panel; the last visible panel
    // found is kept.
    ASSERT_TRUE(serveUntil([&] {
        QWidget* panel = parameterWidgetOf(list.getCurrentAction());
        field = panel && w.panelHost->isAncestorOf(panel) ? panel->findChild<QVMixedTokenField*>(u"pattern"_s)
                                                          : nullptr;
        // Only a visible library panel can be the one the user drags from.
        for (TagLibraryPanel* shown : w.findChildren<TagLibraryPanel*>()) {
            if (shown->isVisible())
                library = shown;
        }
        return field && field->isVisible() && library;
    }));
    const auto pattern = [&] {
        return list.getCurrentAction().parameterList().value(u"pattern"_s).toString();
    };
    // Clears the field with select-all and Backspace, and asserts it is empty before the next
    // case.
    const auto empty = [&] {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        ASSERT_TRUE(field->content().isEmpty());
    };
    // Drags a tag out of the library: finds its row by name, asks the library's model for the drag
    // data, then sends enter, move and drop to the field's viewport centre.
    const auto dropFromLibrary = [&](const QString& tag) {
        TagArrayController& rows = library->controller();
        int row = 0;
        // Stops at the first row whose tag name matches, or past the end when none does.
        while (row < rows.rowCount() && rows.content().at(row)->name() != tag)
            ++row;
        ASSERT_LT(row, rows.rowCount()) << tag.toStdString();
        // The model's mimeData returns a new object owned by the caller, so the unique_ptr deletes
        // it after the drop.
        std::unique_ptr<QMimeData> dragged(rows.mimeData({rows.index(row, 0)}));
        const QPoint at = field->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &move);
        QDropEvent drop(at, Qt::CopyAction, dragged.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field->viewport(), &drop);
    };

    // A tag typed alone in the empty field turns into a token.
    empty();
    QTest::keyClicks(field, u"<Dpi>"_s);
    EXPECT_EQ(test::shownTokens(*field), QStringList{u"<Dpi>"_s});
    EXPECT_EQ(pattern(), u"<Dpi>"_s);

    // A tag typed right after a token also turns, with no text between them.
    QTest::keyClicks(field, u"<Year>"_s);
    EXPECT_EQ(test::shownTokens(*field), (QStringList{u"<Dpi>"_s, u"<Year>"_s}));
    EXPECT_EQ(pattern(), u"<Dpi><Year>"_s);

    empty();
    // A whole tag pasted alone turns as well.
    QApplication::clipboard()->setText(u"<Year>"_s);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(test::shownTokens(*field), QStringList{u"<Year>"_s});
    EXPECT_EQ(pattern(), u"<Year>"_s);

    empty();
    // And a whole tag dropped from the library.
    dropFromLibrary(u"<Dpi>"_s);
    EXPECT_EQ(test::shownTokens(*field), QStringList{u"<Dpi>"_s});
    EXPECT_EQ(pattern(), u"<Dpi>"_s);
}

TEST_F(MainControllerTest, TheFragmentControlChoosesThePartOfTheNameAsOneUndoableEdit)
{
    // The name "tea.jpeg" makes each part of the name differ: "tea" without the extension, "jpeg"
    // the extension.
    controller->applicationOpenFiles({tree.file(u"tea.jpeg"_s)});
    settle();
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    // The only row's new name.
    const auto newName = [&] { return w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString(); };
    struct Case {
        const char* family;
        QVariantMap steps;
        int shown;
        QString before;
        int chosen;
        QString after;
    };
    // Older: "Add to end" on part 1 gives tea_x.jpeg; part 0, the whole name, gives tea.jpeg_x.
    // Newer: "Remove vowels" on part 1 gives t.jpeg; part 2, the extension, gives tea.jpg.
    const Case cases[] = {
        {"older", oneStep(u"Add to end"_s, {{u"string"_s, u"_x"_s}, {u"fragmentSelection"_s, qint64(1)}}), 1,
         u"tea_x.jpeg"_s, 0, u"tea.jpeg_x"_s},
        {"newer", oneStep(u"Remove vowels"_s, {{u"fragmentSelection"_s, qint64(1)}}), 1, u"t.jpeg"_s, 2,
         u"tea.jpg"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        list.setFlatParameterList(c.steps);
        settle();
        // The fragment control is only hosted with the panels of steps that work on a part of the
        // name.
        ASSERT_TRUE(serveUntil([&] { return w.panelHost->isAncestorOf(w.fragmentSelectionView); }));
        // The control shows the part stored in the step.
        EXPECT_EQ(w.fragmentSelectionView->selection(), c.shown);
        EXPECT_EQ(newName(), c.before);

        // The undo stack's size, so the click can be counted as exactly one edit.
        const int edits = w.undoStack->count();
        // A click on the part's button changes the step's part, adds one undo step and schedules a
        // preview.
        w.fragmentSelectionView->button(c.chosen)->click();
        EXPECT_EQ(w.undoStack->count(), edits + 1);
        EXPECT_EQ(list.getCurrentAction().fragmentSelectionMode(), c.chosen);
        EXPECT_TRUE(controller->isPreviewPending());
        settle();
        EXPECT_EQ(newName(), c.after);

        // Undo restores both the name and the control's shown part; redo brings back the chosen
        // part in both.
        w.undoAction->trigger();
        settle();
        EXPECT_EQ(newName(), c.before);
        EXPECT_EQ(w.fragmentSelectionView->selection(), c.shown);
        w.redoAction->trigger();
        settle();
        EXPECT_EQ(newName(), c.after);
        EXPECT_EQ(w.fragmentSelectionView->selection(), c.chosen);
    }

    // A filter works on no part of the name: its panel comes without the control.
    list.setFlatParameterList(QVariantMap{
        {u"currentActionIndex"_s, qint64(1)},
        {u"composite actions array"_s,
         QVariantList{QVariantMap{{u"action name"_s, u"Add to end"_s}}, QVariantMap{{u"action name"_s, u"Filter"_s}}}}});
    // With the filter selected, no fragment control stays hosted, not even the condensed ones.
    ASSERT_TRUE(serveUntil([&] { return !w.panelHost->isAncestorOf(w.fragmentSelectionView); }));
    for (FragmentSelectionView* fragment : {w.condensedFragmentSelectionView, w.condensedMiniFragmentSelectionView})
        EXPECT_FALSE(w.panelHost->isAncestorOf(fragment));
}

TEST_F(MainControllerTest, TheSideBarOpensForSeveralStepsAndKeepsItsStateAndWidth)
{
    MainWindow& w = controller->window();
    // The size the side-bar width checks are made at.
    w.resize(1280, 760);
    EXPECT_FALSE(controller->isSidebarShown());

    // The side-bar button opens the bar, stores the choice in the settings, and gives it at least
    // its least width.
    w.sidebarButton->click();
    EXPECT_TRUE(controller->isSidebarShown());
    EXPECT_TRUE(controller->globalSettings().settings().shouldShowSidebar());
    EXPECT_GE(w.splitView->sizes().first(), MainWindow::kSideBarMinimumWidth);
    // The show action toggles: it closes the open bar and stores that too.
    w.showSidebarAction->trigger();
    EXPECT_FALSE(controller->isSidebarShown());
    EXPECT_FALSE(controller->globalSettings().settings().shouldShowSidebar());

    // A second step brings the list into sight, on the steps tab.
    w.togglePresetsSidebarAction->trigger();
    w.showSidebarAction->trigger();
    // A second step opens the side bar even if it was closed.
    w.addStepButton->click();
    EXPECT_TRUE(controller->isSidebarShown());
    // The steps tab is tab 0, and the choice of tab is kept under "sideBarTabTag".
    w.toggleActionsSidebarAction->trigger();
    EXPECT_EQ(w.sideBarTabs->currentIndex(), 0);
    EXPECT_EQ(UserDefaults::standard().integer(u"sideBarTabTag"_s), 0);

    // Dragged narrow, the width kept is never below the least; dragged shut with several steps, it opens.
    w.splitView->setSizes({40, 1240});
    Q_EMIT w.splitView->splitterMoved(40, 1);
    EXPECT_EQ(UserDefaults::standard().doubleValue(u"actionListSeparatorPosition"_s), 150.0);
    // Dragged shut with two steps in the list, the bar stays open.
    w.splitView->setSizes({0, 1280});
    Q_EMIT w.splitView->splitterMoved(0, 1);
    EXPECT_TRUE(controller->isSidebarShown());

    // The next start opens it as it was left, on its tab and at its width.
    w.splitView->setSizes({260, 1020});
    Q_EMIT w.splitView->splitterMoved(260, 1);
    EXPECT_EQ(UserDefaults::standard().doubleValue(u"actionListSeparatorPosition"_s), 260.0);
    w.togglePresetsSidebarAction->trigger();
    // The defaults are saved before a new controller replaces this one and reads them.
    controller->saveUserDefaults();
    controller = std::make_unique<MainController>(
        prompter, UserDefaults::standard(),
        MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
    // Launched like a real start, so it restores the side bar from the defaults.
    controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    controller->window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller->window()));
    EXPECT_TRUE(controller->isSidebarShown());
    EXPECT_EQ(controller->window().splitView->sizes().first(), 260);
    // The presets tab, chosen last, comes back as tab 1.
    EXPECT_EQ(controller->window().sideBarTabs->currentIndex(), 1);
}

TEST_F(MainControllerTest, TheStepColumnFitsItsPanelAndThePreviewKeepsTheRestWithTheSideBarOpen)
{
    MainWindow& w = controller->window();
    // Shows the window at 1,280 by 760 and gives the splitter between the step column and the
    // preview.
    QSplitter* columns = showWindowAt1280();
    ASSERT_NE(columns, nullptr);
    // Builds one step map with a name and its parameters.
    const auto step = [](const QString& name, const QVariantMap& parameters) {
        return QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, parameters}};
    };
    CompositeRenameAction& list = controller->compositeAction();
    // A date step and "Make uppercase", the second one selected; its panel is the narrow one.
    list.setFlatParameterList(QVariantMap{
        {u"currentActionIndex"_s, qint64(1)},
        {u"composite actions array"_s,
         QVariantList{step(u"Add date to front"_s, {}), step(u"Make uppercase"_s, {})}}});
    // Waits until the second step's panel is hosted, so the column has fitted it.
    ASSERT_TRUE(serveUntil([&] {
        QWidget* panel = parameterWidgetOf(*list.actionAtIndex(1));
        return panel && w.panelHost->isAncestorOf(panel);
    }));
    settle();
    ASSERT_TRUE(controller->isSidebarShown());

    // A panel with a few choices leaves the preview most of the room; a wider one widens its column
    // as far as it needs, and no further than leaves the preview half of the window.
    const int narrowColumn = columns->sizes().value(0);
    EXPECT_EQ(narrowColumn, columns->widget(0)->minimumSizeHint().width());
    // The preview keeps more than 200 points beyond the narrow column.
    EXPECT_GT(columns->sizes().value(1), narrowColumn + 200);
    // The date step's panel is the wide one; after its panel is hosted the column widens.
    list.setCurrentActionIndex(0);
    ASSERT_TRUE(serveUntil([&] { return w.panelHost->isAncestorOf(parameterWidgetOf(*list.actionAtIndex(0))); }));
    settle();
    const int wideColumn = columns->sizes().value(0);
    EXPECT_GE(wideColumn, columns->widget(0)->minimumSizeHint().width());
    // The preview keeps at least half the window even beside the wide panel.
    EXPECT_GE(columns->sizes().value(1), w.width() / 2);
    EXPECT_GT(wideColumn, narrowColumn);
    // Back on the narrow panel, the column gives the room back.
    list.setCurrentActionIndex(1);
    ASSERT_TRUE(serveUntil([&] { return w.panelHost->isAncestorOf(parameterWidgetOf(*list.actionAtIndex(1))); }));
    settle();
    EXPECT_EQ(columns->sizes().value(0), narrowColumn);
}

// Beside the open side bar of a 1,280-point window the Filter and date panels scroll sideways in their
// column, so the preview keeps half of the window; in a wider window they have all they need.
TEST_F(MainControllerTest, TheFilterAndDatePanelsScrollSidewaysSoThePreviewKeepsHalfTheWindow)
{
    MainWindow& w = controller->window();
    // Measured at 1,280 points wide, with the side bar open.
    QSplitter* columns = showWindowAt1280();
    ASSERT_NE(columns, nullptr);
    const auto step = [](const QString& name) {
        return QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, QVariantMap{}}};
    };
    CompositeRenameAction& list = controller->compositeAction();
    // A filter, a date step and "Make uppercase", the filter selected first.
    list.setFlatParameterList(QVariantMap{
        {u"currentActionIndex"_s, qint64(0)},
        {u"composite actions array"_s,
         QVariantList{step(u"Filter"_s), step(u"Add date to front"_s), step(u"Make uppercase"_s)}}});
    // Selects the step at `index`, waits for its panel to be hosted and laid out, and gives the
    // panel.
    const auto show = [&](int index) {
        list.setCurrentActionIndex(index);
        QWidget* panel = nullptr;
        EXPECT_TRUE(serveUntil([&] {
            panel = parameterWidgetOf(*list.actionAtIndex(index));
            return panel && w.panelHost->isAncestorOf(panel);
        }));
        settle();
        return panel;
    };
    // The narrow panel is shown first, so the wide panels are reached from it.
    show(2);
    ASSERT_TRUE(controller->isSidebarShown());
    // The filter at 0 and the date step at 1 are the panels that must scroll.
    for (const int index : {0, 1}) {
        QWidget* panel = show(index);
        ASSERT_NE(panel, nullptr);
        SCOPED_TRACE(index);
        // The preview still has at least half of the window.
        EXPECT_GE(columns->sizes().value(1), w.width() / 2);
        // The panel keeps its own width and scrolls instead of squeezing its controls.
        EXPECT_GE(panel->width(), 560);
        // The step column's scroll area, found beneath the panel host.
        auto* scroll = w.panelHost->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
        // A shown scroll bar with a maximum above zero has somewhere to scroll to.
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    }
    // In a wider window the date panel's column takes the panel's whole width and stops scrolling.
    w.resize(1700, 760);
    // Waits for the resize to reach the splitter.
    ASSERT_TRUE(serveUntil([&] { return columns->width() > 1300; }));
    settle();
    QWidget* panel = parameterWidgetOf(*list.actionAtIndex(1));
    auto* scroll = w.panelHost->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // The horizontal bar hides once the date panel fits, and the preview keeps half the window.
    ASSERT_TRUE(serveUntil([&] { return !scroll->horizontalScrollBar()->isVisible(); }));
    EXPECT_GE(columns->sizes().value(1), w.width() / 2);
    EXPECT_GE(panel->width(), 560);
}

// Why a shown control of a panel cannot be seen whole: it reaches past a view that neither holds it
// nor scrolls to it, or its text needs more room than it has. Empty when it can be seen.
QString whyNotSeen(QWidget* control, const QWidget* window)
{
    // The control's own rectangle, in its own coordinates, is what must be seen.
    QRect area = control->rect();
    QWidget* child = control;
    // Walks from the control to the window: at each level the area is moved into the parent's
    // coordinates by the child's position and compared with the parent's rectangle.
    for (QWidget* parent = control->parentWidget(); parent && child != window;
         child = parent, parent = parent->parentWidget()) {
        // For example, a control 100 wide at x 600 of a panel becomes the area 600,0 100x20 in the
        // panel's coordinates.
        area.translate(child->pos());
        const QRect room = parent->rect();
        // The parent holds the area whole, so this level hides nothing.
        if (room.contains(area))
            continue;
        // The viewport of a scroll area holds more than it shows while its scroll bar for that
        // direction is shown.
        auto* scroller = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        // Which directions the area reaches past the parent in.
        const bool sideways = area.left() < room.left() || area.right() > room.right();
        const bool downwards = area.top() < room.top() || area.bottom() > room.bottom();
        // Overflow is excused only in the directions whose scroll bar is shown; the area is then
        // cut to the viewport's rectangle, so the levels above judge only what the viewport shows.
        if (scroller && scroller->viewport() == parent &&
            (!sideways || scroller->horizontalScrollBar()->isVisible()) &&
            (!downwards || scroller->verticalScrollBar()->isVisible())) {
            area = room;
            continue;
        }
        // Names the parent's class, the area and the parent's size. With the area 600,0 100x20 in
        // a viewport 560 wide whose horizontal bar is hidden, the right edge 699 is past 559 and
        // the control is reported.
        return u"reaches past %1 (%2,%3 %4x%5 in %6x%7)"_s.arg(QString::fromLatin1(parent->metaObject()->className()))
            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()).arg(room.width()).arg(room.height());
    }
    // Labels with text are also checked for room: a word-wrapped one must fit its height at its
    // width, another its preferred width with one point to spare.
    if (auto* label = qobject_cast<QLabel*>(control); label && !label->text().isEmpty()) {
        if (label->wordWrap() ? label->heightForWidth(label->width()) > label->height()
                              : label->sizeHint().width() > label->width() + 1)
            return u"its text is cut"_s;
    }
    // Seen whole.
    return {};
}

// Every control of every panel of the registry is in sight or a scroll bar reaches it, in the window at
// its first-start size on a 1,600 x 1,000 screen (the side bar closed, as it starts) and at 1,280 x 720
// with the side bar open; and the window with the side bar fits a 1,280-point screen whatever panel it
// shows.
TEST_F(MainControllerTest, EveryPanelFitsTheWindow)
{
    MainWindow& w = controller->window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Runs posted events and pending events a few times over, so layouts queued by a resize or a
    // selection have all run before measuring.
    const auto layOut = [] {
        // The splitter fits the step's column after the resize has been laid out.
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    // One step of each, so that each panel is made once.
    QVariantList steps;
    // One step of each registered panel, with no parameters, so each panel is made once with its
    // defaults.
    for (const QString& name : registeredActionPanelNames())
        steps.append(QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, QVariantMap{}}});
    CompositeRenameAction& list = controller->compositeAction();
    list.setFlatParameterList(QVariantMap{{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, steps}});
    settle();
    // The list must hold every step; a refused step would leave a panel unchecked.
    ASSERT_EQ(list.count(), steps.size());
    // Collects every problem, so one run reports them all instead of stopping at the first.
    QStringList found;
    // Two situations: a wide window with the side bar closed, and a 1,280 by 720 window with it
    // open.
    for (const auto& [size, sideBar] : {std::pair{QSize(1520, 760), false}, std::pair{QSize(1280, 720), true}}) {
        w.resize(size);
        // The show action toggles, so it is only triggered when the bar is not as wanted.
        if (controller->isSidebarShown() != sideBar)
            w.showSidebarAction->trigger();
        ASSERT_EQ(controller->isSidebarShown(), sideBar);
        for (int index = 0; index < list.count(); ++index) {
            list.setCurrentActionIndex(index);
            const QString name = list.actionAtIndex(index)->actionName();
            QWidget* panel = nullptr;
            // Waits until the step's panel is hosted and visible, naming the step if it never is.
            ASSERT_TRUE(serveUntil([&] {
                panel = parameterWidgetOf(*list.actionAtIndex(index));
                return panel && w.panelHost->isAncestorOf(panel) && panel->isVisible();
            })) << name.toStdString();
            layOut();
            // With the side bar open the window must also fit on a 1,280-point screen; a larger
            // least width is noted.
            if (sideBar && w.minimumSizeHint().width() > 1280)
                found += name + u": the window needs "_s + QString::number(w.minimumSizeHint().width());
            // Only leaf controls are judged: visible, not empty, and without child widgets of
            // their own.
            for (QWidget* control : panel->findChildren<QWidget*>()) {
                if (!control->isVisible() || control->rect().isEmpty() ||
                    !control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
                    continue;
                // What a scroll area inside the panel shows is its own business.
                bool inside = false;
                // A control anywhere below a scroll area inside the panel is skipped, as that
                // scroll area shows it.
                for (QWidget* up = control->parentWidget(); up && up != panel; up = up->parentWidget())
                    inside = inside || qobject_cast<QAbstractScrollArea*>(up);
                if (inside)
                    continue;
                // Each control not seen whole is noted with the step, the window size, its class,
                // its object name and why.
                if (const QString why = whyNotSeen(control, &w); !why.isEmpty())
                    found += u"%1 at %2x%3: %4 %5 %6"_s.arg(name).arg(size.width()).arg(size.height())
                                 .arg(QString::fromLatin1(control->metaObject()->className()), control->objectName(), why);
            }
        }
    }
    // The message lists every problem and their count.
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString() << "\n(" << found.size() << ")";
}

TEST_F(MainControllerTest, TheActionButtonNamesASelectedFilterOrOptionsStep)
{
    // The action button must name the selected step, also for the two steps that have no menu
    // entry of their own.
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    const auto step = [](const QString& name) {
        return QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, QVariantMap{}}};
    };
    // The options step, a filter and "Make uppercase", the filter selected first.
    list.setFlatParameterList(QVariantMap{
        {u"currentActionIndex"_s, qint64(1)},
        {u"composite actions array"_s,
         QVariantList{step(u"Advanced Options"_s), step(u"Filter"_s), step(u"Make uppercase"_s)}}});
    // Each selection is followed by a wait, as the button's title follows the selection after
    // events are processed.
    for (const auto& [index, title] : {std::pair{1, u"Filter"_s}, std::pair{0, u"Advanced Options"_s},
                                       std::pair{2, u"Make uppercase"_s}}) {
        list.setCurrentActionIndex(index);
        EXPECT_TRUE(serveUntil([&] { return w.actionTypeButton->text() == title; }))
            << w.actionTypeButton->text().toStdString();
    }
}

// Every action the registry can put into a step is in the kind menu of its category, once, at its place
// inside the category, under its own title, and among the command window's actions; a step read from a
// preset names its action on the button.
TEST_F(MainControllerTest, EveryActionOfTheRegistryIsOfferedByTheKindMenuAndTheCommandWindow)
{
    // The window is shown so the command window can open over it.
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    const ActionList& registry = ActionList::sharedActionList();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The search button opens the command window; all the titles it can match are collected, then
    // it is hidden.
    w.searchButton->click();
    CommandPopUpWindow* popUp = CVTSCommandWindowHelper::shared().commandWindow();
    ASSERT_TRUE(popUp->isVisible());
    QSet<QString> commands;
    for (const MatchingItemPtr& item :
         popUp->popUpContentViewController()->matchingItemList->allMatchingOptionsAsMatchingItems())
        commands.insert(item->title());
    popUp->hide();

    QSet<QString> offered;
    // Walks every category of the category menu, choosing each in turn so the kind menu lists it.
    for (QAction* category : w.categoryMenu->actions()) {
        if (category->isSeparator())
            continue;
        SCOPED_TRACE(category->text().toStdString());
        category->trigger();
        ASSERT_EQ(w.categoryButton->text(), category->text());
        Q_EMIT w.actionTypeMenu->aboutToShow();
        const QList<QAction*> items = w.actionTypeMenu->actions();
        // The category's action indexes in the registry, in order; the kind menu must list exactly
        // these, in the same order.
        const QList<int> indexes =
            registry.categories().at(std::size_t(category->data().toInt())).actionIndexes;
        ASSERT_EQ(items.size(), indexes.size());
        for (qsizetype place = 0; place < items.size(); ++place) {
            // The action registered at this place of the category.
            const QString name = registry.nameForPopUpIndex(indexes[place]);
            SCOPED_TRACE(name.toStdString());
            QAction* item = items[place];
            // The menu item uses the action's pop-up title, never the placeholder "Error".
            EXPECT_EQ(item->text(), registry.popUpMenuItemStringForName(name));
            EXPECT_NE(item->text(), u"Error"_s);
            EXPECT_EQ(registry.categoryNameForActionName(name), category->text());
            // The command window offers the same title.
            EXPECT_TRUE(commands.contains(item->text()));
            // Choosing the item puts the action in the step, marks the item and titles the button.
            item->trigger();
            EXPECT_EQ(list.getCurrentAction().actionName(), name);
            EXPECT_TRUE(item->isChecked());
            EXPECT_TRUE(serveUntil([&] { return w.actionTypeButton->text() == item->text(); }))
                << w.actionTypeButton->text().toStdString();
            // No action may be offered twice across all categories.
            EXPECT_FALSE(offered.contains(name));
            offered.insert(name);
        }
    }
    // Every known action name must have been offered, apart from the two with commands of their
    // own.
    for (const QString& name : registry.knownActionNames()) {
        // The filter and the options step have commands of their own.
        if (name == u"Filter"_s || ActionList::canonicalActionName(name) == u"Advanced Options"_s)
            continue;
        EXPECT_TRUE(offered.contains(name)) << name.toStdString();
    }
    // The total of 97 is the count the menus must offer, as the failure message states.
    EXPECT_EQ(offered.size(), 97)
        << "the class table without the options step, with the lexical case conversion";
    // The command window offers as many titles as the menus.
    EXPECT_EQ(commands.size(), offered.size());

    // A step named "LexicalCaseConversion" in a read list shows "Lexical case conversion" on the
    // button.
    controller->setFlatParameterList(oneStep(u"LexicalCaseConversion"_s, {}));
    EXPECT_TRUE(serveUntil([&] { return w.actionTypeButton->text() == u"Lexical case conversion"_s; }))
        << w.actionTypeButton->text().toStdString();
    // Back to the plain "x_" step before the command window is tried.
    controller->setFlatParameterList(addToFront(u"x_"_s));
    w.searchButton->click();
    ASSERT_TRUE(popUp->isVisible());
    // Types "lexical" into the command window key by key and confirms with Return; the step
    // becomes "LexicalCaseConversion".
    for (QChar c : u"lexical"_s)
        QTest::keyClick(popUp, c.toLatin1());
    QTest::keyClick(popUp, Qt::Key_Return);
    EXPECT_EQ(list.getCurrentAction().actionName(), u"LexicalCaseConversion"_s);
}

// Every edit is an undo step of its own: a preset applied and the keys typed after it, the part of the
// name chosen and the text typed after it. The keys typed into one field make one edit until another
// control takes the focus.
TEST_F(MainControllerTest, EachEditIsOneUndoStepAndTheKeysTypedIntoOneFieldAreOne)
{
    controller->applicationOpenFiles({tree.file(u"tea.jpeg"_s)});
    settle();
    MainWindow& w = controller->window();
    // Shown and active so focus changes and typed keys behave as for a user.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    CompositeRenameAction& list = controller->compositeAction();
    const auto newName = [&] {
        return w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString();
    };
    // Gives the text field of the selected step's panel, waiting until it shows that step's text,
    // so it is the current panel and not one still being replaced; focuses it and puts the cursor
    // at the end.
    const auto textField = [&] {
        QLineEdit* field = nullptr;
        EXPECT_TRUE(serveUntil([&] {
            QWidget* panel = parameterWidgetOf(list.getCurrentAction());
            field = panel && w.panelHost->isAncestorOf(panel) ? panel->findChild<QLineEdit*>(u"string"_s)
                                                              : nullptr;
            // Shown, and showing the selected step.
            return field && field->isVisible() &&
                   field->text() == list.getCurrentAction().parameterList().value(u"string"_s).toString();
        }));
        if (field) {
            field->setFocus();
            // The cursor goes to the end without selecting, so typed text is added to what the
            // field holds.
            field->end(false);
        }
        return field;
    };
    // The new names after each of `count` undos.
    const auto undoing = [&](int count) {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            w.undoAction->trigger();
            settle();
            names.append(newName());
        }
        return names;
    };

    PresetsManager& store = controller->presetsManager();
    // A preset "Front" with "p_" is written into the presets folder and the store reads it again.
    ASSERT_TRUE(PresetsManager::writePresetFile(store.pathForPresetNamed(u"Front"_s), addToFront(u"p_"_s)));
    store.loadPresets();
    // The presets menu is filled when about to show, as when opened.
    Q_EMIT w.presetsMenu->aboutToShow();
    QAction* preset = itemTitled(*w.presetsMenu, u"Front"_s);
    ASSERT_NE(preset, nullptr);
    // Applying the preset replaces the "x_" step with its "p_" one.
    preset->trigger();
    settle();
    ASSERT_EQ(newName(), u"p_tea.jpeg"_s);
    QLineEdit* field = textField();
    ASSERT_NE(field, nullptr);
    // Typed after "p_": the text becomes "p_q_", and the name p_q_tea.jpeg.
    QTest::keyClicks(field, u"q_"_s);
    settle();
    EXPECT_EQ(newName(), u"p_q_tea.jpeg"_s);
    // The first undo takes back the typing, the second the applied preset, back to the "x_" of
    // SetUp.
    EXPECT_EQ(undoing(2), (QStringList{u"p_tea.jpeg"_s, u"x_tea.jpeg"_s}));

    // An "Add to end" step on part 1, so its "_x" goes before the extension: tea_x.jpeg.
    list.setFlatParameterList(
        oneStep(u"Add to end"_s, {{u"string"_s, u"_x"_s}, {u"fragmentSelection"_s, qint64(1)}}));
    settle();
    ASSERT_EQ(newName(), u"tea_x.jpeg"_s);
    ASSERT_TRUE(serveUntil([&] { return w.panelHost->isAncestorOf(w.fragmentSelectionView); }));
    // Button 0 of the fragment control is "Whole name".
    QAbstractButton* wholeName = w.fragmentSelectionView->button(0);
    ASSERT_EQ(wholeName->text(), u"Whole name"_s);
    // The part changes to the whole name: tea.jpeg_x.
    QTest::mouseClick(wholeName, Qt::LeftButton);
    field = textField();
    ASSERT_NE(field, nullptr);
    // "=" is added to the text after the part was chosen: tea.jpeg_x=.
    QTest::keyClicks(field, u"="_s);
    settle();
    EXPECT_EQ(newName(), u"tea.jpeg_x="_s);
    // Undo takes back the typing, then the part chosen; the control shows part 1 again.
    EXPECT_EQ(undoing(2), (QStringList{u"tea.jpeg_x"_s, u"tea_x.jpeg"_s}));
    EXPECT_EQ(w.fragmentSelectionView->selection(), 1);

    // Typing, another control touched, typing again in the same field: two edits.
    field = textField();
    // "ab" typed, then the focus passes to another control and comes back, then "c": the text
    // becomes "_xabc" in two edits.
    QTest::keyClicks(field, u"ab"_s);
    w.fragmentSelectionView->button(1)->setFocus();
    field->setFocus();
    QTest::keyClicks(field, u"c"_s);
    settle();
    EXPECT_EQ(newName(), u"tea_xabc.jpeg"_s);
    // The first undo leaves "_xab", the typing before the focus left; the second goes back to
    // "_x".
    EXPECT_EQ(undoing(2), (QStringList{u"tea_xab.jpeg"_s, u"tea_x.jpeg"_s}));
    // Redo brings back the first edit only.
    w.redoAction->trigger();
    settle();
    EXPECT_EQ(newName(), u"tea_xab.jpeg"_s);
}

TEST_F(MainControllerTest, APresetAppliedFromTheSideBarReplacesTheStepsUndoably)
{
    // One file, so the first row shows the applied preset.
    controller->applicationOpenFiles({tree.file(u"a.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    const auto newName = [&] { return w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString(); };
    // The preset has two steps: "p_" in front, then "_s" at the end; a.txt becomes p_a_s.txt, the
    // "_s" before the extension.
    QVariantMap twoSteps = addToFront(u"p_"_s);
    QVariantList steps = twoSteps.value(u"composite actions array"_s).toList();
    steps.append(QVariantMap{{u"action name"_s, u"Add to end"_s},
                             {u"action parameter list"_s, QVariantMap{{u"string"_s, u"_s"_s}}}});
    twoSteps.insert(u"composite actions array"_s, steps);
    PresetsManager& store = controller->presetsManager();
    // Written into the presets folder, then read by the store.
    ASSERT_TRUE(PresetsManager::writePresetFile(store.pathForPresetNamed(u"Two steps"_s), twoSteps));
    store.loadPresets();

    // The presets menu lists it; showing the presets opens the side bar on their tab.
    Q_EMIT w.presetsMenu->aboutToShow();
    QStringList titles;
    for (QAction* item : w.presetsMenu->actions())
        titles.append(item->text());
    EXPECT_TRUE(titles.contains(u"Two steps"_s)) << titles.join(u", "_s).toStdString();
    // The presets toggle opens the side bar on its presets tab, tab 1, with the presets table in
    // it.
    w.togglePresetsSidebarAction->trigger();
    EXPECT_TRUE(controller->isSidebarShown());
    EXPECT_EQ(w.sideBarTabs->currentIndex(), 1);
    EXPECT_TRUE(w.presetsTabContentView->isAncestorOf(controller->presetsTableController()->tableView()));

    PresetsTableViewController& table = *controller->presetsTableController();
    // The table is reloaded so it lists the preset just read; row 0 is then the only preset.
    table.reload();
    table.setSelectionIndexes({0});
    // A double-click on the row applies the preset; the side bar switches to the steps tab.
    Q_EMIT table.tableView()->doubleClicked(table.tableView()->model()->index(0, 0));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(w.sideBarTabs->currentIndex(), 0);
    settle();
    EXPECT_EQ(newName(), u"p_a_s.txt"_s);

    // One undo takes back the whole applied preset, back to the single "x_" step.
    w.undoAction->trigger();
    EXPECT_EQ(list.count(), 1);
    settle();
    EXPECT_EQ(newName(), u"x_a.txt"_s);
    EXPECT_TRUE(prompter.alerts.isEmpty());
}

TEST_F(MainControllerTest, TheCommandWindowPutsTheChosenActionIntoTheSelectedStep)
{
    // One file, so the first row shows the action chosen.
    controller->applicationOpenFiles({tree.file(u"a.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    CompositeRenameAction& list = controller->compositeAction();
    w.show();
    // The command window opens over the shown window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.searchButton->click();
    CommandPopUpWindow* popUp = CVTSCommandWindowHelper::shared().commandWindow();
    ASSERT_TRUE(popUp->isVisible());
    // Typed key by key as Latin-1 characters; Return picks the match for "uppercase" and closes
    // the window.
    for (QChar c : u"uppercase"_s)
        QTest::keyClick(popUp, c.toLatin1());
    QTest::keyClick(popUp, Qt::Key_Return);
    EXPECT_FALSE(popUp->isVisible());
    // The command window replaces the selected step's action and adds no step.
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.getCurrentAction().actionName(), u"Make uppercase"_s);
    settle();
    EXPECT_EQ(w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString(), u"A.txt"_s);

    // One undo brings back "Add to front".
    w.undoAction->trigger();
    EXPECT_EQ(list.getCurrentAction().actionName(), u"Add to front"_s);
    // The menu command opens the same window.
    w.showCommandWindowAction->trigger();
    EXPECT_TRUE(popUp->isVisible());
    popUp->hide();
}

TEST_F(MainControllerTest, FilesGivenWithTheStartOfferThePresetsAndAChosenOneRenamesWithoutTheWindow)
{
    // One preset named "Prefix", so the pop-up lists one row.
    ASSERT_TRUE(PresetsManager::writePresetFile(controller->presetsManager().pathForPresetNamed(u"Prefix"_s),
                                                addToFront(u"p_"_s)));
    // The pop-up's confirmation box alone decides whether the renames are confirmed and summed up.
    struct Case {
        const char* answer;
        bool choose;
        bool confirmationBox;
        qint64 interactiveSetting;
        QStringList namesAfter;
        int operationMode;
        QStringList alerts;
    };
    // The two alerts of a confirmed run: the question before the file and the summary after it.
    const QStringList confirmedAndSummed{u"Rename \u201ca.txt\u201d to \u201cp_a.txt\u201d?"_s,
                                         u"1 file name was changed."_s};
    // In the first case the setting asks to confirm but the box is unticked; in the second the
    // setting does not ask but the box is ticked; the alerts follow the box, not the setting. The
    // third declines with Continue.
    const Case cases[] = {
        {"a preset unconfirmed", true, false, 1, {u"p_a.txt"_s}, MainController::PresetMode, {}},
        {"a preset confirmed", true, true, 0, {u"p_a.txt"_s}, MainController::PresetMode, confirmedAndSummed},
        {"continue", false, false, 1, {u"a.txt"_s}, MainController::NormalMode, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each case uses its own folder named after it.
        const QString folder = tree.path(QString::fromLatin1(c.answer));
        const QString file = tree.file(QString::fromLatin1(c.answer) + u"/a.txt"_s);
        // A new, not launched controller, so the file below arrives with the start.
        startAgain();
        prompter.alerts.clear();
        int offered = 0;
        // The pop-up is not shown modally; the runner sets the interactive setting, lays out the
        // pop-up, sets its box by clicking only if needed, and clicks the preset's row or
        // Continue.
        controller->setPresetsPopUpRunner([&](PresetsPopUpMenuController& popUp) {
            ++offered;
            controller->globalSettings().setValueForKey(u"interactiveMode"_s, c.interactiveSetting);
            popUp.prepareDisplay();
            ASSERT_EQ(popUp.rows().size(), 1);
            if (popUp.interactiveCheckbox()->isChecked() != c.confirmationBox)
                QTest::mouseClick(popUp.interactiveCheckbox(), Qt::LeftButton);
            if (c.choose)
                QTest::mouseClick(popUp.rows().first(), Qt::LeftButton);
            else
                QTest::mouseClick(popUp.continueButton(), Qt::LeftButton);
        });
        // The count of requests to end before this case.
        const int ended = terminations;
        // Files first, launch second, as when the program is started with files; this is what
        // offers the pop-up.
        controller->applicationOpenFiles({file});
        controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        EXPECT_EQ(offered, 1);
        // A chosen preset sets preset mode; Continue leaves the normal mode.
        EXPECT_EQ(controller->operationMode(), c.operationMode);
        if (c.choose) {
            // A chosen preset renames without the window and asks the program to end.
            ASSERT_TRUE(serveUntil([&] { return terminations > ended; }));
            EXPECT_FALSE(controller->window().isVisible());
        } else {
            // Declined, the files go into the window's list and the program keeps running.
            settle();
            EXPECT_EQ(terminations, ended);
            EXPECT_EQ(controller->window().previewRowCount(), 1);
        }
        EXPECT_EQ(namesIn(folder), c.namesAfter);
        QStringList alerts;
        for (const AlertRequest& alert : prompter.alerts)
            alerts += alert.messageText;
        EXPECT_EQ(alerts, c.alerts);
    }
    // Files that arrive once the window is up join its list.
    controller->applicationOpenFiles({tree.file(u"later/b.txt"_s)});
    EXPECT_EQ(controller->operationMode(), MainController::NormalMode);
}

// A damaged preset in the presets folder, chosen from the presets menu or from the start pop-up, tells
// so in one alert and changes nothing.
TEST_F(MainControllerTest, ADamagedPresetChosenFromTheMenuOrThePopUpGivesOneAlert)
{
    // Writes a preset file cut off right after the key, so it cannot be read.
    const auto writeDamaged = [&] {
        QFile damaged(controller->presetsManager().pathForPresetNamed(u"Broken"_s));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("<?xml version=\"1.0\"?><plist><dict><key>compositeAction</key>");
    };
    const auto alertTexts = [&] {
        QStringList texts;
        for (const AlertRequest& alert : prompter.alerts)
            texts += alert.messageText + u" / "_s + alert.informativeText;
        return texts;
    };
    // One alert naming the file with the presets' own extension.
    const QStringList oneAlert{u"The preset file could not be opened. / \u201cBroken"_s +
                               controller->presetsManager().presetsFileExtension() +
                               u"\u201d is damaged or is not a preset file. Nothing was changed."_s};
    writeDamaged();
    controller->applicationOpenFiles({tree.file(u"menu/a.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    // The store reads the damaged file so the menu lists it.
    controller->presetsManager().loadPresets();
    Q_EMIT w.presetsMenu->aboutToShow();
    QAction* broken = nullptr;
    for (QAction* item : w.presetsMenu->actions()) {
        if (item->text() == u"Broken"_s)
            broken = item;
    }
    ASSERT_NE(broken, nullptr);
    // Cleared so only the alert of the choice is counted.
    prompter.alerts.clear();
    broken->trigger();
    EXPECT_EQ(alertTexts(), oneAlert);
    // The steps are still the single "x_" step.
    EXPECT_EQ(controller->compositeAction().count(), 1);

    // The second route: a new program started with a file, whose pop-up offers only the damaged
    // preset.
    startAgain();
    prompter.alerts.clear();
    const QString file = tree.file(u"popup/a.txt"_s);
    // The runner clicks the damaged preset's row, its only row.
    controller->setPresetsPopUpRunner([&](PresetsPopUpMenuController& popUp) {
        popUp.prepareDisplay();
        ASSERT_EQ(popUp.rows().size(), 1);
        QTest::mouseClick(popUp.rows().first(), Qt::LeftButton);
    });
    // Files first, launch second, as at a real start.
    controller->applicationOpenFiles({file});
    controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    // The refused preset leaves the normal mode, and the file is not renamed.
    EXPECT_EQ(controller->operationMode(), MainController::NormalMode);
    settle();
    EXPECT_EQ(alertTexts(), oneAlert);
    EXPECT_EQ(namesIn(tree.path(u"popup"_s)), QStringList{u"a.txt"_s});
}

// Presets the window cannot run: one whose only step is none of this program's, one without steps.
struct UnrunnablePreset {
    // The preset's name, which is also its file name in the presets folder.
    QString name;
    // The flat parameter list written into the preset file.
    QVariantMap list;
    // Why it is refused, as the alerts say.
    QString why;
};

// Two presets: one whose only step has a name no action answers to, and one with an empty step
// list. Each reason names the file with the ".cvts_preset" extension.
QList<UnrunnablePreset> unrunnablePresets()
{
    const QVariantMap unknownStep{{u"action name"_s, u"No such step"_s},
                                  {u"action parameter list"_s, QVariantMap()}};
    return {
        {u"No such step"_s,
         {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{unknownStep}}},
         u"\u201cNo such step.cvts_preset\u201d holds no step this program can run (\u201cNo such step\u201d)."_s},
        {u"Empty"_s,
         {{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList()}},
         u"\u201cEmpty.cvts_preset\u201d holds no steps."_s}};
}

// A preset without a step the window can run is refused as a damaged one wherever it is chosen: one
// alert says why, the steps stay as they were, and nothing is renamed, also from the start pop-up with
// the confirmations off (where the window's placeholder step used to rename the files at once).
TEST_F(MainControllerTest, APresetThatCannotBeAppliedChangesNothingWhereverItIsChosen)
{
    // Both presets are written into the presets folder and read by the store.
    PresetsManager& store = controller->presetsManager();
    for (const UnrunnablePreset& preset : unrunnablePresets())
        ASSERT_TRUE(PresetsManager::writePresetFile(store.pathForPresetNamed(preset.name), preset.list));
    store.loadPresets();
    controller->applicationOpenFiles({tree.file(u"window/a.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    // The window is shown and the presets side bar opened, so the table's cells exist for the
    // mouse route.
    showWindowAt1280();
    w.togglePresetsSidebarAction->trigger();
    PresetsTableViewController& table = *controller->presetsTableController();
    table.reload();
    QApplication::processEvents();
    // The steps before any choice; every route must leave them equal to this.
    const QVariantMap before = controller->compositeAction().getFlatParameterList();
    // The row of the named preset in the store's order, which the side bar's table follows; -1
    // when absent.
    const auto rowOf = [&](const QString& name) {
        for (int row = 0; row < store.count(); ++row) {
            if (store.presetAtIndex(row)->name() == name)
                return row;
        }
        return -1;
    };
    // Sends one mouse event of the given type at (5, 5) of the widget; the left button is pressed
    // for every type but the release.
    const auto mouse = [](QWidget* widget, QEvent::Type type) {
        const QPointF at(5, 5);
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    };
    const struct {
        const char* where;
        std::function<void(const QString& name)> choose;
    } routes[] = {
        {"presets menu",
         [&](const QString& name) {
             Q_EMIT w.presetsMenu->aboutToShow();
             QAction* item = itemTitled(*w.presetsMenu, name);
             ASSERT_NE(item, nullptr);
             item->trigger();
         }},
        {"double-click in the side bar",
         [&](const QString& name) {
             PresetTableCellView* cell = table.cellView(rowOf(name));
             ASSERT_NE(cell, nullptr);
             // The events a double-click delivers: press, release, press, double-click, release.
             for (const QEvent::Type type :
                  {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                   QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
                 mouse(cell, type);
         }},
        {"the row's Load command",
         [&](const QString& name) {
             // The row's context menu, whose first item loads the preset.
             std::unique_ptr<QMenu> menu(table.makeRowMenu(rowOf(name), nullptr));
             ASSERT_FALSE(menu->actions().isEmpty());
             ASSERT_EQ(menu->actions().first()->text(), u"Load Action(s) from Preset"_s);
             menu->actions().first()->trigger();
         }},
    };
    // Every preset through every route gives the same single alert and changes nothing; the
    // preview keeps x_a.txt.
    for (const UnrunnablePreset& preset : unrunnablePresets()) {
        for (const auto& route : routes) {
            SCOPED_TRACE(preset.name.toStdString() + " from " + route.where);
            // Cleared so each route's single alert is counted alone.
            prompter.alerts.clear();
            route.choose(preset.name);
            ASSERT_EQ(prompter.alerts.size(), 1);
            EXPECT_EQ(prompter.alerts[0].messageText, u"The preset cannot be applied."_s);
            EXPECT_EQ(prompter.alerts[0].informativeText, preset.why + u" Nothing was changed."_s);
            EXPECT_EQ(controller->compositeAction().getFlatParameterList(), before);
            settle();
            // The preview still shows the "x_" step's name.
            EXPECT_EQ(
                w.nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString(),
                u"x_a.txt"_s);
        }
    }

    // Chosen in the start pop-up with the confirmations off: the alert, then the window opens with the
    // files as at a normal start, their names and the steps as they were.
    for (const UnrunnablePreset& preset : unrunnablePresets()) {
        SCOPED_TRACE(preset.name.toStdString() + " from the start pop-up");
        // Each preset gets its own folder with two files.
        const QString folder = u"popup "_s + preset.name;
        const QString file = tree.file(folder + u"/a.txt"_s);
        tree.file(folder + u"/b.txt"_s);
        // The steps the user left at the last quit.
        controller->compositeAction().setFlatParameterList(addToFront(u"u_"_s));
        controller->compositeAction().saveToPreferences();
        startAgain();
        prompter.alerts.clear();
        // The runner finds the preset's row among the pop-up's rows and clicks it; the pop-up then
        // hides.
        controller->setPresetsPopUpRunner([&](PresetsPopUpMenuController& popUp) {
            popUp.prepareDisplay();
            // The confirmations are off in the pop-up.
            ASSERT_FALSE(popUp.interactiveCheckbox()->isChecked());
            PresetsMenuItemWall* row = nullptr;
            for (PresetsMenuItemWall* candidate : popUp.rows()) {
                if (candidate->preset()->name() == preset.name)
                    row = candidate;
            }
            ASSERT_NE(row, nullptr);
            QTest::mouseClick(row, Qt::LeftButton);
            EXPECT_FALSE(popUp.window()->isVisible());
        });
        // Two files arrive with the start.
        controller->applicationOpenFiles({file, tree.path(folder + u"/b.txt"_s)});
        controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        EXPECT_EQ(controller->operationMode(), MainController::NormalMode);
        settle();
        // One alert, with the preset's reason.
        ASSERT_EQ(prompter.alerts.size(), 1);
        EXPECT_EQ(prompter.alerts[0].informativeText, preset.why + u" Nothing was changed."_s);
        EXPECT_EQ(controller->compositeAction().count(), 1);
        // The window opens with the saved "u_" step, the files unchanged on disk and listed with
        // "u_" new names.
        EXPECT_EQ(firstText(controller->compositeAction().getFlatParameterList()), u"u_"_s);
        EXPECT_EQ(namesIn(tree.path(folder)), (QStringList{u"a.txt"_s, u"b.txt"_s}));
        ASSERT_EQ(controller->window().previewRowCount(), 2);
        EXPECT_EQ(controller->window()
                      .nodeController()
                      .index(0, PreviewTableArrayController::FinalNameColumn)
                      .data()
                      .toString(),
                  u"u_a.txt"_s);
        // The program did not ask to end.
        EXPECT_EQ(terminations, 0);
    }
}

// Import and an opened preset file refuse such a preset with the same reason: nothing is copied into
// the presets folder, and the steps stay as they were.
TEST_F(MainControllerTest, APresetThatCannotBeAppliedChangesNothingAndIsNeverImported)
{
    // A folder outside the presets folder holds both unrunnable presets and one good preset.
    const QString outside = tree.folder(u"outside"_s);
    QStringList files;
    QStringList reasons;
    for (const UnrunnablePreset& preset : unrunnablePresets()) {
        files.append(outside + u'/' + preset.name + u".cvts_preset"_s);
        ASSERT_TRUE(PresetsManager::writePresetFile(files.last(), preset.list));
        reasons.append(preset.why);
    }
    const QString good = outside + u"/Good.cvts_preset"_s;
    ASSERT_TRUE(PresetsManager::writePresetFile(good, addToFront(u"g_"_s)));
    // Where import copies preset files to.
    const QString presetsFolder = controller->presetsManager().localFolder();
    const QVariantMap before = controller->compositeAction().getFlatParameterList();
    MainWindow& w = controller->window();

    // Import Preset(s)...: the runnable one is imported, the alert says why the others were not.
    prompter.panelAnswers.push_back(QStringList{files[0], good, files[1]});
    // Filling the menu first, as opening it would, makes the import item available.
    Q_EMIT w.presetsMenu->aboutToShow();
    QAction* import = itemTitled(*w.presetsMenu, u"Import Preset(s)..."_s);
    ASSERT_NE(import, nullptr);
    import->trigger();
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts[0].messageText, u"One or more presets could not be imported."_s);
    // The reasons are listed one per line in the order of the files refused.
    EXPECT_EQ(prompter.alerts[0].informativeText, reasons.join(u'\n'));
    // Only the good preset was copied into the presets folder.
    EXPECT_EQ(namesIn(presetsFolder).filter(u".cvts_preset"_s), QStringList{u"Good.cvts_preset"_s});

    // Opened from outside: "Import & Load" and "Load" both refuse it.
    for (const QString& file : files) {
        for (const int answer : {0, 1}) {
            SCOPED_TRACE(file.toStdString() + (answer == 0 ? " Import & Load" : " Load"));
            prompter.alerts.clear();
            // The first alert asks what to do with the file; the queued answer picks the button.
            prompter.alertAnswers = {answer};
            controller->applicationOpenFiles({file});
            settle();
            // The question and then the refusal.
            ASSERT_EQ(prompter.alerts.size(), 2);
            EXPECT_EQ(prompter.alerts[1].messageText, u"The preset cannot be applied."_s);
            EXPECT_EQ(prompter.alerts[1].informativeText,
                      reasons[files.indexOf(file)] + u" Nothing was imported or changed."_s);
            // Neither answer changes the steps, copies the file or lists it as a file to rename.
            EXPECT_EQ(controller->compositeAction().getFlatParameterList(), before);
            EXPECT_EQ(namesIn(presetsFolder).filter(u".cvts_preset"_s), QStringList{u"Good.cvts_preset"_s});
            EXPECT_TRUE(SourceItemManager::pathArray().isEmpty());
        }
    }
}

// The program as started with files: its own event loop runs, and the pop-up is the real modal one.
TEST_F(MainControllerTest, ThePresetsPopUpDeclinedOpensTheWindowWithTheFilesAndTheProgramRuns)
{
    // One preset, so the pop-up is offered at the start.
    ASSERT_TRUE(PresetsManager::writePresetFile(controller->presetsManager().pathForPresetNamed(u"Prefix"_s),
                                                addToFront(u"p_"_s)));
    // With this setting the program quits when its last window closes; the test shows it keeps
    // running once the pop-up closes.
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    // Three ways to decline: the Continue button, Escape, and letting the countdown run out.
    const struct {
        const char* answer;
        std::function<void(PresetsPopUpMenuController&)> decline;
    } cases[] = {
        {"continue",
         [](PresetsPopUpMenuController& popUp) {
             QTest::mouseClick(popUp.continueButton(), Qt::LeftButton);
         }},
        {"escape",
         [](PresetsPopUpMenuController& popUp) { QTest::keyClick(popUp.window(), Qt::Key_Escape); }},
        {"countdown",
         [](PresetsPopUpMenuController& popUp) {
             // Calls the countdown tick once for each second of the countdown, so it runs out.
             for (int second = 0; second < PresetsPopUpMenuController::kCountdownSeconds; ++second)
                 popUp.countdownTick();
         }},
    };
    // The exit code that means the main window appeared and the program was still running.
    constexpr int kStillRunning = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString file = tree.file(QString::fromLatin1(c.answer) + u"/a.txt"_s);
        startAgain();
        bool offered = false;
        // Polls every 5 ms: declines the pop-up once it is shown, and ends the loop with
        // kStillRunning once the main window is visible.
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            PresetsPopUpMenuController* popUp = controller->presetsPopUpController();
            if (!offered && popUp && popUp->window() && popUp->window()->isVisible()) {
                offered = true;
                c.decline(*popUp);
            }
            if (controller->window().isVisible())
                QCoreApplication::exit(kStillRunning);
        });
        // Started from inside the event loop, so the launch and its modal pop-up run in the
        // program's own loop; the watcher starts first since launching may not return until the
        // pop-up closes.
        QTimer::singleShot(0, controller.get(), [&] {
            controller->applicationOpenFiles({file});
            watcher.start();
            controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        });
        // Ends the loop with -1 after ten seconds, which fails the check on exec's result.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        giveUp.start(10000);
        // The program's own event loop runs here.
        EXPECT_EQ(QApplication::exec(), kStillRunning);
        watcher.stop();
        EXPECT_TRUE(offered);
        EXPECT_EQ(controller->operationMode(), MainController::NormalMode);
        settle();
        // The declined program lists the one file and has not renamed it.
        EXPECT_EQ(controller->window().previewRowCount(), 1);
        EXPECT_EQ(namesIn(tree.path(QString::fromLatin1(c.answer))), QStringList{u"a.txt"_s});
    }
}

TEST_F(MainControllerTest, ALongListIsAddedOnAWorkerAndPreviewedOnce)
{
    // Some paths come with "." and ".." components or doubled slashes: the list holds them clean.
    QStringList paths;
    QStringList clean;
    // 450 files, each named in one of four forms in turn: plain, through "/./", with a doubled
    // slash, and through "/../many/". For i = 5, 5 % 4 = 1 gives the "/./" form.
    for (int i = 0; i < 450; ++i) {
        const QString name = u"f"_s + QString::number(i) + u".txt"_s;
        clean.append(tree.file(u"many/"_s + name));
        const QString folder = tree.path(u"many"_s);
        const QString forms[] = {clean.back(), folder + u"/./"_s + name, folder + u"//"_s + name,
                                 folder + u"/../many/"_s + name};
        paths.append(forms[i % 4]);
    }
    // The preview counter, which must rise by exactly one for the whole list.
    const int before = controller->previewRequestCount();
    controller->applicationOpenFiles(paths);
    // Right after the call the list is still being added, on a worker.
    EXPECT_TRUE(controller->isAddingFiles());
    settle();
    QStringList listed = SourceItemManager::pathArray();
    listed.sort();
    clean.sort();
    // The list holds the cleaned paths only, one for each file.
    EXPECT_EQ(listed, clean);
    EXPECT_EQ(controller->window().previewRowCount(), 450);
    EXPECT_EQ(controller->previewRequestCount(), before + 1);
    EXPECT_TRUE(prompter.alerts.isEmpty());

    // What the worker met is told as for a short list; what it added stays.
    paths.append(tree.path(u"gone.txt"_s));
    paths.append(tree.file(u"more/g.txt"_s));
    controller->applicationOpenFiles(paths);
    settle();
    // Only the new file joins; the 450 repeats and the missing path do not.
    EXPECT_EQ(controller->window().previewRowCount(), 451);
    QStringList messages;
    for (const AlertRequest& alert : prompter.alerts)
        messages.append(alert.messageText);
    // Two alerts: one for the paths already listed, one for the missing path.
    EXPECT_EQ(messages, (QStringList{u"Some files could not be added."_s,
                                     u"Some files could not be added because they no longer exist."_s}));

    // Removing many rows goes the same way; a few rows are removed at once. The selection's ranges
    // overlap and leave gaps: only the rows left out stay.
    QTableView& table = *controller->window().previewTableView;
    // All rows selected, rows 0 and 7 taken out, then rows 2 to 6 selected again over rows already
    // selected; only rows 0 and 7 are left out.
    table.selectAll();
    for (const int row : {0, 7})
        table.selectionModel()->select(table.model()->index(row, 0),
                                       QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    table.selectionModel()->select(QItemSelection(table.model()->index(2, 0), table.model()->index(6, 0)),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The paths of the two rows the removal must keep.
    QStringList kept{controller->window().nodeController().rowAt(0)->fullPath,
                     controller->window().nodeController().rowAt(7)->fullPath};
    // Removing 449 rows runs on the worker, like adding.
    controller->removeFile();
    EXPECT_TRUE(controller->isAddingFiles());
    settle();
    QStringList left = SourceItemManager::pathArray();
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_EQ(controller->window().previewRowCount(), 2);
    table.selectAll();
    // Two rows are removed at once, so the list is empty without waiting.
    controller->removeFile();
    EXPECT_TRUE(SourceItemManager::isEmpty());
}

TEST_F(MainControllerTest, StashedListIsAddedOnlyWhenRecent)
{
    // The one file stashed for a relaunch.
    const QString file = tree.file(u"stashed.txt"_s);
    // Stashed 10 and 40 seconds ago; only the 10-second stash is added.
    for (const int age : {10, 40}) {
        controller.reset();
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setObject(u"stashedFileListForRelaunch"_s, QVariantList{file});
        // The date stored with the stash decides whether it is recent.
        defaults.setObject(u"stashedFileListForRelaunchDate"_s, QDateTime::currentDateTime().addSecs(-age));
        controller = std::make_unique<MainController>(prompter, defaults,
                                                      MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
        controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        // Both keys are removed whether or not the stash was used.
        EXPECT_FALSE(defaults.hasObject(u"stashedFileListForRelaunch"_s));
        EXPECT_FALSE(defaults.hasObject(u"stashedFileListForRelaunchDate"_s));
        EXPECT_EQ(SourceItemManager::pathArray(), age < 30 ? QStringList{file} : QStringList{}) << age;
    }
}

TEST_F(MainControllerTest, AnOpenedPresetFileIsAppliedNotListed)
{
    // A preset file written directly with plist, outside the presets folder.
    const QString preset = tree.path(u"Holiday.cvts_preset"_s);
    ASSERT_TRUE(plist::writeFile(preset, QVariantMap{{u"compositeAction"_s, addToFront(u"p_"_s)}}));
    const QString file = tree.file(u"a.txt"_s);
    // A plain file is listed first.
    controller->applicationOpenFiles({file});
    // The preset question answered with the second button, loading without importing.
    prompter.alertAnswers = {1}; // load without importing
    controller->applicationOpenFiles({preset});
    settle();

    // Opened alone, the preset is applied, not listed; the plain file now gets "p_".
    EXPECT_EQ(SourceItemManager::pathArray(), QStringList{file});
    EXPECT_EQ(controller->window().nodeController().index(0, PreviewTableArrayController::FinalNameColumn).data().toString(),
              u"p_a.txt"_s);
    // Among several paths it is a file like any other.
    controller->applicationOpenFiles({preset, tree.file(u"b.txt"_s)});
    EXPECT_EQ(SourceItemManager::pathArray().size(), 3);
}

// A damaged preset file, imported or only loaded, changes nothing and says so once.
TEST_F(MainControllerTest, ADamagedPresetFileIsRefusedWithOneAlert)
{
    const QString damaged = tree.path(u"Broken.cvts_preset"_s);
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The plist breaks off in the middle of a tag, so it cannot be read.
    file.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>compositeAction</key><str");
    file.close();
    const QString notAList = tree.path(u"Other.cvts_preset"_s);
    // A well-formed plist whose composite action is text instead of a list.
    ASSERT_TRUE(plist::writeFile(notAList, QVariantMap{{u"compositeAction"_s, u"text"_s}}));
    const QVariantMap before = controller->compositeAction().getFlatParameterList();

    // Each file, answered once with "Import & Load" and once with "Load".
    for (const QString& path : {damaged, notAList}) {
        for (const int answer : {0, 1}) { // "Import & Load", "Load"
            prompter.alerts.clear();
            prompter.alertAnswers = {answer};
            controller->applicationOpenFiles({path});
            settle();
            // The question, then one refusal naming the file.
            ASSERT_EQ(prompter.alerts.size(), 2) << path.toStdString() << answer;
            EXPECT_EQ(prompter.alerts.at(1).messageText, u"The preset file could not be opened."_s);
            EXPECT_TRUE(prompter.alerts.at(1).informativeText.contains(QFileInfo(path).fileName()));
            EXPECT_EQ(controller->compositeAction().getFlatParameterList(), before);
            // Nothing was copied into the presets folder and nothing was listed.
            EXPECT_TRUE(namesIn(tree.path(u"presets"_s)).filter(u".cvts_preset"_s).isEmpty());
            EXPECT_TRUE(SourceItemManager::pathArray().isEmpty());
        }
    }
}

// A music step whose last fallback finds no value shows the notice, with its box, once per run, and the
// file's row says why; the rename leaves that file alone.
TEST_F(MainControllerTest, AMusicTrackWithoutATitleKeepsItsNameWithTheNoticeAndItsRowSaysWhy)
{
    // The once-per-run flag is reset so this test's notice can appear, and reset again at the end.
    TagLibraryHelper::resetInformedUserForTesting();
    // Both files carry a track number; only the second has a title.
    const QString untitled = tree.fileWithContents(u"music/01.mp3"_s, test::mp3WithId3TextFrames({{"TRCK", u"3"_s}}));
    const QString titled = tree.fileWithContents(
        u"music/02.mp3"_s, test::mp3WithId3TextFrames({{"TRCK", u"4"_s}, {"TIT2", u"Sexy Boy"_s}}));
    MainWindow& w = controller->window();
    const PreviewTableArrayController& rows = w.nodeController();
    // The row of the file with that name, or -1.
    const auto rowNamed = [&](const QString& name) {
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (rows.rowAt(row) && rows.rowAt(row)->name == name)
                return row;
        }
        return -1;
    };
    // Answers every notice box with its box left unticked.
    MessageBoxAnswerer answerer(false);
    // Only the last fallback asks for the notice.
    const auto musicStep = [](const QString& pattern) {
        return oneStep(u"MP3 rename"_s, {{u"pattern"_s, QString()},
                                         {u"pattern1"_s, QString()},
                                         {u"pattern2"_s, QString()},
                                         {u"pattern3"_s, QString()},
                                         {u"pattern4"_s, pattern}});
    };
    controller->setFlatParameterList(musicStep(u"<TrackNum> - <Song>"_s));
    controller->applicationOpenFiles({untitled, titled});
    settle();
    // The notice appeared once, with its do-not-show-again box.
    ASSERT_EQ(answerer.texts,
              QStringList{u"Some files will not be renamed as they do not contain all the required information."_s});
    EXPECT_EQ(answerer.withBox, 1);
    // The file without a title keeps its name in the preview.
    const int kept = rowNamed(u"01.mp3"_s);
    ASSERT_GE(kept, 0);
    EXPECT_EQ(rows.rowAt(kept)->finalName, u"01.mp3"_s);
    // Tool tips are markup, so the tag's brackets appear escaped in the tool tip's text.
    const QString why = rows.index(kept, PreviewTableArrayController::FinalNameColumn).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(why.contains(u"Name left unchanged: The file has no value for &lt;Song&gt;."_s)) << why.toStdString();
    const int renamed = rowNamed(u"02.mp3"_s);
    ASSERT_GE(renamed, 0);
    const QString newName = rows.rowAt(renamed)->finalName;
    // The titled file gets " - Sexy Boy" before its extension from its title tag.
    EXPECT_TRUE(newName.endsWith(u" - Sexy Boy.mp3"_s)) << newName.toStdString();
    EXPECT_FALSE(rows.index(renamed, PreviewTableArrayController::FinalNameColumn)
                     .data(Qt::ToolTipRole).toString().contains(u"Name left unchanged"_s));

    // Once per run: another preview that finds no value asks nothing more.
    controller->setFlatParameterList(musicStep(u"<Song> (<TrackNum>)"_s));
    settle();
    EXPECT_EQ(answerer.texts.size(), 1);
    controller->setFlatParameterList(musicStep(u"<TrackNum> - <Song>"_s));
    settle();
    // The rename leaves the untitled file alone and gives the other the previewed name.
    controller->ok();
    controller->engine().waitUntilIdle();
    EXPECT_EQ(namesIn(tree.path(u"music"_s)), (QStringList{u"01.mp3"_s, newName}));
    TagLibraryHelper::resetInformedUserForTesting();
}

// "Music tags" chosen from the menus with text files in the list asks nothing: its default last fallback
// is empty. Nor does a tag insertion step; the whole-pattern tag steps do. Every row says why its name
// stays.
TEST_F(MainControllerTest, OnlyTheStepsThatMayAskShowTheMissingTagNotice)
{
    TagLibraryHelper::resetInformedUserForTesting();
    // Answers any box that shows, so a notice that should not appear would be recorded.
    MessageBoxAnswerer answerer(false);
    MainWindow& w = controller->window();
    // Two text files, which have no music or picture tags.
    controller->applicationOpenFiles({tree.file(u"notes/a.txt"_s), tree.file(u"notes/b.txt"_s)});
    settle();
    const PreviewTableArrayController& rows = w.nodeController();
    // Asserts two rows, each keeping its name and with a tool tip saying why.
    const auto expectEveryRowSays = [&](const QString& why) {
        ASSERT_EQ(rows.rowCount(), 2);
        for (int row = 0; row < rows.rowCount(); ++row) {
            ASSERT_TRUE(rows.rowAt(row));
            EXPECT_EQ(rows.rowAt(row)->finalName, rows.rowAt(row)->name);
            const QString tip = rows.index(row, PreviewTableArrayController::FinalNameColumn)
                                    .data(Qt::ToolTipRole)
                                    .toString();
            EXPECT_TRUE(tip.contains(u"Name left unchanged: "_s + why)) << tip.toStdString();
        }
    };
    // Chosen through the menus, "MP3 rename" comes with its own defaults; its last fallback is
    // empty, so no notice.
    chooseFromMenus(w, u"MP3 rename"_s);
    settle();
    ASSERT_EQ(w.categoryButton->text(), u"Music tags"_s);
    expectEveryRowSays(u"The file has no value for &lt;Artist&gt;, &lt;Song&gt;."_s);
    EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join(u'|').toStdString();

    // The tag insertion step misses a value too but asks nothing.
    chooseFromMenus(w, u"Insert tags at position"_s);
    settle();
    expectEveryRowSays(u"The file has no value for &lt;ImageWidth&gt;."_s);
    EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join(u'|').toStdString();

    // The whole-pattern tag step asks once.
    chooseFromMenus(w, u"Rename from tag"_s);
    settle();
    expectEveryRowSays(u"The file has no value for &lt;ImageWidth&gt;."_s);
    EXPECT_EQ(answerer.texts,
              QStringList{
                  u"Some files will not be renamed as they do not contain all the required information."_s});
    TagLibraryHelper::resetInformedUserForTesting();
}

TEST_F(MainControllerTest, AMissingTagValueShowsTheNoticeUntilItIsTurnedOff)
{
    QStringList shown;
    // Queues an answer for the next modal box: records its texts, sets its box to `tick` and
    // presses OK.
    const auto answerNextNotice = [&shown](bool tick) {
        QTimer::singleShot(0, [&shown, tick] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown << box->text() << box->informativeText();
            ASSERT_NE(box->checkBox(), nullptr);
            box->checkBox()->setChecked(tick);
            box->button(QMessageBox::Ok)->click();
        });
    };
    UserDefaults& defaults = UserDefaults::standard();
    // Three rounds: shown and left on, shown and turned off, then not shown.
    for (const bool tick : {false, true, false}) {
        SCOPED_TRACE(tick);
        // Whether the notice should show comes from the stored setting, defaulting to true.
        const bool expected = defaults.boolValue(u"showTagNotPresentDialog"_s, true);
        shown.clear();
        // Each round starts as a new run.
        TagLibraryHelper::resetInformedUserForTesting();
        answerNextNotice(tick);
        TagLibraryHelper::informUser();
        // A second call in the same run shows nothing.
        TagLibraryHelper::informUser(); // once per run
        // When no box was shown, the queued answer would otherwise run later; processing events
        // now lets it find no box and return.
        QCoreApplication::processEvents();
        if (expected) {
            ASSERT_EQ(shown.size(), 2);
            EXPECT_EQ(shown[0], u"Some files will not be renamed as they do not contain all the required information."_s);
            EXPECT_TRUE(shown[1].startsWith(u"Corvantis 12 will only change the names"_s));
        } else {
            EXPECT_TRUE(shown.isEmpty());
        }
        // The setting stays on only if it was on and the box was left unticked.
        EXPECT_EQ(defaults.boolValue(u"showTagNotPresentDialog"_s, true), expected && !tick);
    }
    TagLibraryHelper::resetInformedUserForTesting();
}

TEST_F(MainControllerTest, TenChangesInQuickSuccessionGiveOnePreview)
{
    const int before = controller->previewRequestCount();
    // Ten changes of the subfolder setting, alternating on and off, each before the preview delay
    // ends.
    for (int change = 0; change < 10; ++change)
        controller->globalSettings().setShouldProcessSubfolders(change % 2 == 0);
    EXPECT_TRUE(controller->isPreviewPending());
    // Nothing has been previewed yet; settling then runs one preview for all ten.
    EXPECT_EQ(controller->previewRequestCount(), before);
    settle();
    EXPECT_EQ(controller->previewRequestCount(), before + 1);
}

TEST_F(MainControllerTest, APreviewThatChangesNoCounterAsksForNoOther)
{
    controller->applicationOpenFiles({tree.file(u"a.txt"_s)});
    settle();
    // As on a fresh installation: the preview's first read of the counters stores an empty dictionary,
    // which changes no number.
    UserDefaults& defaults = UserDefaults::standard();
    // Clears the counters, as on a new installation.
    defaults.setObject(AutoIncrementCounterManager::kDefaultsKey, QVariant());
    const int before = controller->previewRequestCount();
    controller->initiateDelayedPreviewUpdate();
    settle();
    // The preview stored the counters' dictionary; it held no numbers, so that store asked for no
    // further preview.
    EXPECT_TRUE(defaults.dictionary(AutoIncrementCounterManager::kDefaultsKey).has_value());
    EXPECT_EQ(controller->previewRequestCount(), before + 1);
    EXPECT_FALSE(controller->isPreviewPending());

    // A counter that moves does make new numbers.
    AutoIncrementCounterManager::sharedInstance()->setWithCurrentValue(5, u"counter#1"_s);
    EXPECT_TRUE(controller->isPreviewPending());
}

TEST_F(MainControllerTest, RenameRunsAfterThePendingPreviewAndRenamesTheFiles)
{
    // Two files and then, before any preview, a new step.
    controller->applicationOpenFiles({tree.file(u"one.txt"_s), tree.file(u"two.txt"_s)});
    // The list changes right before the button: the rename must see the new step.
    controller->compositeAction().setFlatParameterList(addToFront(u"new_"_s));
    controller->initiateDelayedPreviewUpdate();
    // Rename while a preview is pending runs that preview first, so the rename uses "new_" and not
    // "x_".
    controller->ok();
    // The pending preview was used up by the rename.
    EXPECT_FALSE(controller->isPreviewPending());
    controller->engine().waitUntilIdle();

    EXPECT_EQ(namesIn(tree.root()), (QStringList{u"new_one.txt"_s, u"new_two.txt"_s}));
    ASSERT_FALSE(prompter.alerts.isEmpty());
    // The last alert is the summary of two changed names.
    EXPECT_EQ(prompter.alerts.last().messageText, u"2 file names were changed."_s);
}

TEST_F(MainControllerTest, RenamePressedWhileALongListIsAddedRenamesAllOfIt)
{
    QStringList paths;
    // 250 files, a list long enough to be added on the worker.
    for (int i = 0; i < 250; ++i)
        paths.append(tree.file(u"long/f"_s + QString::number(i) + u".txt"_s));
    controller->applicationOpenFiles(paths);
    ASSERT_TRUE(controller->isAddingFiles());
    // Rename is pressed twice while the list is still being added.
    controller->ok();
    controller->ok();
    // Waits until the folder holds 250 names starting "x_" and the adding has ended.
    ASSERT_TRUE(serveUntil([this] { return namesIn(tree.path(u"long"_s)).count() == 250
                                        && namesIn(tree.path(u"long"_s)).first().startsWith(u"x_"_s)
                                        && !controller->isAddingFiles(); }));
    controller->engine().waitUntilIdle();
    for (const QString& name : namesIn(tree.path(u"long"_s)))
        EXPECT_TRUE(name.startsWith(u"x_f"_s)) << qPrintable(name);
    QStringList messages;
    for (const AlertRequest& alert : prompter.alerts)
        messages.append(alert.messageText);
    // The rename waited for the list instead of finding it empty.
    EXPECT_FALSE(messages.contains(u"No files selected."_s));
}

// A list long enough to be added straight to the store and named on the naming threads, numbered across two folders or led by a filter on the names, is renamed by a click on
// Rename to exactly what the preview showed: a file the filter leaves out keeps its name.
TEST_F(MainControllerTest, ALongNumberedListIsRenamedAsThePreviewShowedIt)
{
    // One numbered-list step, using its defaults.
    const QVariantMap numbered{{u"action name"_s, u"Produce numbered list"_s},
                               {u"action parameter list"_s, QVariantMap{}}};
    // A filter that lets only files whose name contains "7" pass to the step after it.
    const QVariantMap filter{
        {u"action name"_s, u"Filter"_s},
        {u"action parameter list"_s,
         QVariantMap{{u"active"_s, true},
                     {u"anyOrAll"_s, u"All"_s},
                     {u"filesFoldersOrBoth"_s, u"Files"_s},
                     {u"conditions"_s, QVariantList{QVariantMap{{u"selector"_s, u"FileName"_s},
                                                                {u"subSelector"_s, u"Contains"_s},
                                                                {u"text"_s, u"7"_s}}}}}}};
    const QVariantMap addEnd{{u"action name"_s, u"Add to end"_s},
                             {u"action parameter list"_s, QVariantMap{{u"string"_s, u"_x"_s}}}};
    const struct {
        QVariantList steps;
        bool filtered;
    } cases[] = {{{numbered}, false}, {{filter, addEnd}, true}};
    int round = 0;
    for (const auto& test : cases) {
        SCOPED_TRACE(round);
        // Each round uses its own two folders, a0 and b0, then a1 and b1.
        const QString a = u"a%1"_s.arg(round);
        const QString b = u"b%1"_s.arg(round++);
        QStringList paths;
        // 2,600 files in each folder, 5,200 in all, added alternately.
        for (int i = 0; i < 2600; ++i) {
            paths.append(tree.file(b + u"/g"_s + QString::number(i) + u".txt"_s));
            paths.append(tree.file(a + u"/f"_s + QString::number(i) + u".txt"_s));
        }
        controller->compositeAction().setFlatParameterList(QVariantMap{
            {u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, test.steps}});
        // Removes the last round's files from the list before the new ones are added.
        controller->clearList(); // the last round's files
        settle();
        controller->applicationOpenFiles(paths);
        settle();
        MainWindow& w = controller->window();
        // Every file is shown in its own row.
        ASSERT_EQ(w.previewRowCount(), paths.size());

        // Each path with the new name the table shows; the set checks no new name appears twice.
        QHash<QString, QString> shown; // path -> new name
        QSet<QString> newNames;
        int kept = 0;
        for (int row = 0; row < w.previewRowCount(); ++row) {
            const auto cell = [&](int column) { return w.nodeController().index(row, column).data().toString(); };
            const QString path = cell(PreviewTableArrayController::PathColumn);
            const QString newName = cell(PreviewTableArrayController::FinalNameColumn);
            shown.insert(path, newName);
            newNames.insert(newName);
            const QString name = QFileInfo(path).fileName();
            kept += newName == name ? 1 : 0;
            if (test.filtered) {
                // For example, f17.txt becomes f17_x.txt, while f16.txt keeps its name.
                EXPECT_EQ(newName, name.contains(u'7') ? QFileInfo(path).completeBaseName() + u"_x.txt"_s : name);
            }
        }
        ASSERT_EQ(shown.size(), paths.size());
        EXPECT_EQ(newNames.size(), paths.size()); // each new name once
        if (test.filtered) {
            // Most names contain no "7", so more than 1,000 keep their names.
            EXPECT_GT(kept, 1000);
        }

        // The user's way in: a click on the window's Rename button.
        ASSERT_TRUE(w.okButton->isEnabled());
        // A click on the Rename button, as the user would do.
        QTest::mouseClick(w.okButton, Qt::LeftButton);
        controller->engine().waitUntilIdle();
        QStringList expectedA;
        QStringList expectedB;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            // A file's old path still exists only when its new name equals its old one.
            EXPECT_EQ(QFileInfo::exists(it.key()), QFileInfo(it.key()).fileName() == it.value())
                << qPrintable(it.key());
            (QFileInfo(it.key()).dir().dirName() == a ? expectedA : expectedB).append(it.value());
        }
        expectedA.sort();
        expectedB.sort();
        EXPECT_EQ(namesIn(tree.path(a)), expectedA);
        EXPECT_EQ(namesIn(tree.path(b)), expectedB);
    }
}

TEST_F(MainControllerTest, RenamingAnEmptyListIsRefused)
{
    // Nothing is listed, so the only alert says so.
    controller->ok();
    controller->engine().waitUntilIdle();
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().messageText, u"No files selected."_s);
}

TEST_F(MainControllerTest, ConfirmationButtonsAnswerOneAllOrStop)
{
    // Button 0 is "this one", button 1 "this and all later", button 2 "stop", both for the rename
    // question and for a problem report.
    const struct {
        int button;
        ConfirmationChoice choice;
    } cases[] = {{0, ConfirmationChoice::ThisOne},
                 {1, ConfirmationChoice::ThisAndAllLater},
                 {2, ConfirmationChoice::Stop}};
    // A folder with a space, to show how the folder is kept.
    const QVariantMap info{{u"path"_s, u"/tmp/a b"_s},
                           {u"fullPath"_s, u"/tmp/a b/x"_s},
                           {u"oldName"_s, u"x"_s},
                           {u"newName"_s, u"y"_s}};
    for (const auto& entry : cases) {
        prompter.alertAnswers = {entry.button};
        EXPECT_EQ(controller->confirmRename(info), entry.choice);
        // The controller keeps the last choice made.
        EXPECT_EQ(controller->confirmationDialogChoice(), entry.choice);
        prompter.alertAnswers = {entry.button};
        EXPECT_EQ(controller->reportProblem(info), entry.choice);
    }
    // The folder is kept escaped for display; the names as they are.
    EXPECT_EQ(controller->confirmationDialogContext().value(u"path"_s).toString(), u"/tmp/a%20b"_s);
}

TEST_F(MainControllerTest, SummaryCountsTheChangedNames)
{
    // Zero, one and many changed names each get their own wording.
    const struct {
        quint64 renamed;
        const char16_t* text;
    } cases[] = {{0, u"No file names were changed."},
                 {1, u"1 file name was changed."},
                 {55, u"55 file names were changed."}};
    StoreContext& context = *controller->managedObjectContext();
    for (const auto& entry : cases) {
        // The count is set in the store and saved, so the completion dialog reads it.
        RenameEngine::setNumberOfActuallyRenamedFiles(entry.renamed, context);
        ASSERT_TRUE(context.save());
        prompter.alerts.clear();
        controller->showCompletionDialog();
        ASSERT_EQ(prompter.alerts.size(), 1);
        EXPECT_EQ(prompter.alerts.first().messageText, QString::fromUtf16(entry.text));
    }
    // Without the summary the run still counts as a successful batch.
    controller->globalSettings().setValueForKey(u"showSummary"_s, qint64(0));
    prompter.alerts.clear();
    const qint64 batches = ReviewPrompter::shared().successfulBatches();
    controller->showCompletionDialog();
    EXPECT_TRUE(prompter.alerts.isEmpty());
    EXPECT_EQ(ReviewPrompter::shared().successfulBatches(), batches + 1);
}

TEST_F(MainControllerTest, ProblemsOfARunAreListedInsteadOfTheSummary)
{
    StoreContext& context = *controller->managedObjectContext();
    // Three errors with a title, a reason and a path each.
    for (int i = 0; i < 3; ++i) {
        auto error = context.insertProcessingError();
        error->setTitle(u"Could not rename"_s);
        error->setMessage(u"reason "_s + QString::number(i));
        error->setPath(u"/tmp/file"_s + QString::number(i));
    }
    // A path longer than the dialog keeps its file name in sight.
    const QString longPath = u"/home/someone/Pictures/"_s + QString(u"A folder with a long name/"_s).repeated(6) +
                             u"IMG_2041 at the lake.jpg"_s;
    // A fourth error with only the long path.
    context.insertProcessingError()->setPath(longPath);
    ASSERT_TRUE(context.save());
    int rows = -1;
    int choice = -1;
    // The runner inspects the error dialog instead of showing it: four rows, the third row's
    // reason, the long path present and elided in the middle.
    controller->setModalRunner([&](QDialog& dialog) {
        auto* errors = qobject_cast<ProcessingErrorDialog*>(&dialog);
        ASSERT_NE(errors, nullptr);
        rows = errors->table()->rowCount();
        EXPECT_EQ(errors->table()->item(2, 1)->text(), u"reason 2"_s);
        EXPECT_FALSE(errors->table()->findItems(longPath, Qt::MatchExactly).isEmpty());
        EXPECT_EQ(errors->table()->textElideMode(), Qt::ElideMiddle);
        // Closing without OK gives choice 0.
        errors->reject(); // closed without OK
        choice = errors->choice();
    });
    controller->showCompletionDialog();
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(choice, 0);
    // The problem list replaces the summary alert.
    EXPECT_TRUE(prompter.alerts.isEmpty());
}

TEST_F(MainControllerTest, SaveListWritesEachFormat)
{
    const QString file = tree.file(u"in.txt"_s);
    controller->applicationOpenFiles({file});
    settle();
    // Format 0 writes old and new name separated by a tab, format 1 only the new name, format 2
    // the full path and the new name.
    const QString expected[] = {u"in.txt\tx_in.txt\n"_s, u"x_in.txt\n"_s, file + u"\tx_in.txt\n"_s};
    QStringList notices;
    for (int format = 0; format < 3; ++format) {
        // The sheet is answered by choosing the format's tab, ticking its box and saving; any
        // other dialog shown is recorded by object name and closed.
        controller->setModalRunner([format, &notices](QDialog& dialog) {
            if (auto* sheet = qobject_cast<SaveListWindowController*>(&dialog)) {
                sheet->tab()->setCurrentIndex(format);
                sheet->checkbox()->setChecked(true);
                sheet->save();
                return;
            }
            notices.append(dialog.objectName());
            dialog.reject();
        });
        const QString out = tree.path(u"list"_s + QString::number(format) + u".txt"_s);
        // The save panel answers with this format's own file.
        prompter.savePanelAnswers = {out};
        const qsizetype alerts = prompter.alerts.size();
        controller->createFileList();
        controller->engine().waitUntilIdle();
        QFile written(out);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << format;
        EXPECT_EQ(QString::fromUtf8(written.readAll()), expected[format]) << format;
        // The simple form has its own notice.
        if (format == SaveListWindowController::NewNameFormat) {
            EXPECT_EQ(notices, QStringList{u"Simple Template File List Information"_s});
            EXPECT_EQ(prompter.alerts.size(), alerts);
        } else {
            EXPECT_EQ(prompter.alerts.last().messageText, u"The file list was successfully saved."_s);
        }
    }
}

// The notice after saving the simple form: what it says, its help, its box; after a sorting step the
// order of the names is the step's, and the plain message comes instead.
TEST_F(MainControllerTest, TheSimpleFileListHasItsOwnNoticeUntilItIsTurnedOff)
{
    controller->applicationOpenFiles({tree.file(u"in.txt"_s)});
    settle();
    QStringList shown;
    bool tick = false;
    // Which button of the notice to press, changed between saves.
    int button = app::GenericDontShowAgainDialogController::OkChoice;
    // Saves the list in the new-name format; the notice that follows is shown, its title and label
    // texts recorded, its box ticked if asked, and the chosen button pressed by its object name.
    const auto save = [&] {
        controller->setModalRunner([&](QDialog& dialog) {
            if (auto* sheet = qobject_cast<SaveListWindowController*>(&dialog)) {
                sheet->tab()->setCurrentIndex(SaveListWindowController::NewNameFormat);
                sheet->save();
                return;
            }
            auto* notice = qobject_cast<app::GenericDontShowAgainDialogController*>(&dialog);
            ASSERT_NE(notice, nullptr);
            dialog.show();
            shown.append(dialog.windowTitle());
            for (QLabel* label : dialog.findChildren<QLabel*>()) {
                if (!label->text().isEmpty())
                    shown.append(label->text());
            }
            if (tick)
                QTest::mouseClick(notice->checkbox(), Qt::LeftButton);
            // Buttons are named "button" followed by the choice number.
            auto* pressed = dialog.findChild<QPushButton*>(u"button%1"_s.arg(button));
            ASSERT_NE(pressed, nullptr);
            QTest::mouseClick(pressed, Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible());
        });
        prompter.savePanelAnswers = {tree.path(u"names.txt"_s)};
        controller->createFileList();
        controller->engine().waitUntilIdle();
    };

    save();
    // The title and two texts of the notice.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], u"Simple Template File List"_s);
    EXPECT_EQ(shown[1], u"The file list was saved as a simple template."_s);
    EXPECT_TRUE(shown[2].contains(u"\"Rename from list\""_s)) << shown[2].toStdString();
    EXPECT_TRUE(prompter.alerts.isEmpty());

    // Help is offered; the box, ticked, keeps the notice away from then on.
    shown.clear();
    // The second save presses Help with the box ticked.
    button = app::GenericDontShowAgainDialogController::HelpChoice;
    tick = true;
    QStringList anchors;
    // Records the help page's anchor, or its whole address when it has none, instead of opening
    // it.
    HelpManager::setUrlOpener([&anchors](const QUrl& url) {
        anchors.append(url.fragment().isEmpty() ? url.toString() : url.fragment());
        return true;
    });
    save();
    // The opener is cleared right after, so later tests open no help through it.
    HelpManager::setUrlOpener({});
    EXPECT_EQ(shown.size(), 3);
    ASSERT_EQ(anchors.size(), 1);
    EXPECT_TRUE(anchors[0].contains(u"SavingFileLists"_s)) << anchors[0].toStdString();
    shown.clear();
    // The ticked box keeps the notice away.
    save();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(prompter.alerts.isEmpty());

    // Removing the key makes the notice possible again.
    controller->defaults().removeObject(FileListController::kSimpleTemplateInformationShownKey);
    // A numbered list needs sorting, so the saved order is the step's; the plain success alert
    // replaces the notice.
    controller->setFlatParameterList(oneStep(u"Produce numbered list"_s, {}));
    settle();
    ASSERT_TRUE(controller->compositeAction().getCurrentAction().requiresSorting());
    save();
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.last().messageText, u"The file list was successfully saved."_s);
}

TEST_F(MainControllerTest, SaveListSheetClosedOrCancelledSavesNothing)
{
    controller->applicationOpenFiles({tree.file(u"in.txt"_s)});
    settle();
    // The sheet is closed once with Escape and once with Cancel; both answer Cancel.
    for (const bool escape : {false, true}) {
        int answer = -1;
        controller->setModalRunner([&](QDialog& dialog) {
            auto& sheet = static_cast<SaveListWindowController&>(dialog);
            if (escape)
                sheet.reject();
            else
                sheet.cancel();
            answer = sheet.choice();
        });
        controller->createFileList();
        EXPECT_EQ(answer, SaveListWindowController::Cancel);
    }
    // No save panel was ever asked for.
    EXPECT_TRUE(prompter.savePanels.isEmpty());
}

TEST_F(MainControllerTest, MissingAndRepeatedPathsAreReported)
{
    // A folder with one file inside it.
    const QString folder = tree.folder(u"f"_s);
    tree.file(u"f/inside.txt"_s);
    // The folder alone is added first.
    controller->addFilePaths({folder}, true, false);
    // Then the file inside it, already covered by the folder, and a path that does not exist; each
    // gives its own alert.
    controller->addFilePaths({tree.path(u"f/inside.txt"_s), tree.path(u"gone.txt"_s)}, true, false);
    QStringList messages;
    for (const AlertRequest& alert : prompter.alerts)
        messages.append(alert.messageText);
    EXPECT_EQ(messages, (QStringList{u"Some files could not be added."_s,
                                     u"Some files could not be added because they no longer exist."_s}));
    // Only the folder stays in the list.
    EXPECT_EQ(SourceItemManager::pathArray(), QStringList{folder});
}

TEST_F(MainControllerTest, ClearListEmptiesTheTable)
{
    controller->applicationOpenFiles({tree.file(u"a.txt"_s)});
    settle();
    ASSERT_EQ(controller->window().previewRowCount(), 1);
    controller->clearList();
    // The table must be empty and the status line asks for files.
    settle();
    EXPECT_EQ(controller->window().previewRowCount(), 0);
    EXPECT_TRUE(SourceItemManager::isEmpty());
    EXPECT_EQ(controller->statsText(), u"Please add files to be renamed to preview table above."_s);
}

// Files and folders each have an add command, the folder's a panel that chooses a folder rather than
// entering it; whether a folder's contents are read is set beside them and follows the setting wherever it
// is changed.
TEST_F(MainControllerTest, FoldersAreAddedFromTheirOwnPanelWithTheSubfolderSettingBeside)
{
    const QString folder = tree.folder(u"Photos"_s);
    tree.file(u"Photos/a.jpg"_s);
    tree.file(u"Photos/inner/b.jpg"_s);
    const QString loose = tree.file(u"c.txt"_s);
    MainWindow& w = controller->window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The names of the rows, sorted.
    const auto rows = [&] {
        QStringList names;
        for (int row = 0; row < w.nodeController().rowCount(); ++row)
            names.append(
                w.nodeController().index(row, PreviewTableArrayController::NameColumn).data().toString());
        names.sort();
        return names;
    };

    // The subfolder box starts unticked; a click ticks it and sets the setting.
    EXPECT_FALSE(w.subfoldersCheckbox->isChecked());
    QTest::mouseClick(w.subfoldersCheckbox, Qt::LeftButton);
    EXPECT_TRUE(controller->globalSettings().settings().shouldProcessSubfolders());
    // The two panel answers are used in order: the folder for the folder button, the file for the
    // files action.
    prompter.panelAnswers.push_back({folder});
    QTest::mouseClick(w.addFolderButton, Qt::LeftButton);
    prompter.panelAnswers.push_back({loose});
    w.addFilesAction->trigger();
    ASSERT_EQ(prompter.panels.size(), 2);
    // The folder panel chooses folders and not files; the file panel chooses files, several at a
    // time.
    EXPECT_TRUE(prompter.panels[0].canChooseDirectories);
    EXPECT_FALSE(prompter.panels[0].canChooseFiles);
    EXPECT_TRUE(prompter.panels[1].canChooseFiles);
    EXPECT_TRUE(prompter.panels[1].allowsMultipleSelection);
    settle();
    // With subfolders on, the folder's contents come in: its file, its inner folder and the file
    // in it.
    EXPECT_EQ(rows(), (QStringList{u"Photos"_s, u"a.jpg"_s, u"b.jpg"_s, u"c.txt"_s, u"inner"_s}));

    // Switched off elsewhere (the preferences, the presets pop-up), the box follows and the contents go.
    controller->globalSettings().setShouldProcessSubfolders(false);
    EXPECT_FALSE(w.subfoldersCheckbox->isChecked());
    settle();
    EXPECT_EQ(rows(), (QStringList{u"Photos"_s, u"c.txt"_s}));

    // The window's own folder panel answers the folder chosen in it.
    WidgetPrompter real;
    real.setParentWindow(&w);
    // Runs inside the dialog's modal loop: goes to the tree's root, selects the folder and presses
    // Return, which chooses it.
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The tree's root path, given as an empty relative path.
        dialog->setDirectory(tree.path(QString()));
        dialog->selectFile(folder);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    OpenPanelRequest request;
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    const std::optional<QStringList> chosen = real.runOpenPanel(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QStringList{folder});
}

// Add Files… and Add Folder… open in the folder last added from, as the settings keep it (also from an
// earlier run), whichever of the two added.
TEST_F(MainControllerTest, TheAddPanelsOpenInTheFolderLastAddedFrom)
{
    const QString photos = tree.folder(u"Photos"_s);
    const QString picture = tree.file(u"Photos/a.jpg"_s);
    const QString albums = tree.folder(u"Albums"_s);
    const QString year = tree.folder(u"Albums/2024"_s);
    // The real prompter replaces the scripted one, so the panels are real file dialogs.
    WidgetPrompter panels;
    controller.reset();
    controller = std::make_unique<MainController>(
        panels, UserDefaults::standard(),
        MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
    controller->setTerminateHandler([this] { ++terminations; });
    controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    MainWindow& w = controller->window();
    panels.setParentWindow(&w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QStringList startedIn;
    // Notes where the next panel starts, then chooses `chosen` from `folder` in it, or cancels.
    const auto answerNextPanel = [&](const QString& folder, const QString& chosen) {
        QTimer::singleShot(0, &w, [&startedIn, folder, chosen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            startedIn.append(dialog->directory().absolutePath());
            if (chosen.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(folder);
            dialog->selectFile(chosen);
            QTest::keyClick(dialog, Qt::Key_Return);
        });
    };
    // The setting says Albums, so the files panel starts there; choosing a.jpg from Photos sets
    // the setting to Photos.
    controller->globalSettings().setLastAddDirectory(albums);
    answerNextPanel(photos, picture);
    w.addFilesAction->trigger();
    EXPECT_EQ(controller->globalSettings().settings().lastAddDirectory(), photos);
    // Kept from elsewhere (another window, the last run): the panels follow the setting, not themselves.
    controller->globalSettings().setLastAddDirectory(year);
    answerNextPanel({}, {});
    w.addFolderAction->trigger();
    // The folder button's panel chooses the year folder from Albums, which sets the setting to
    // Albums for the last panel.
    answerNextPanel(albums, year);
    w.addFolderButton->click();
    answerNextPanel({}, {});
    w.addButton->click();
    // Albums, then the year folder twice, then Albums.
    EXPECT_EQ(startedIn, (QStringList{albums, year, year, albums}));
    settle();
    QStringList added;
    for (int row = 0; row < w.nodeController().rowCount(); ++row)
        added.append(w.nodeController().rowAt(row)->fullPath);
    EXPECT_TRUE(added.contains(picture) && added.contains(year)) << added.join(u", "_s).toStdString();
    // Destroyed before the local prompter it was given goes out of scope.
    controller.reset();
}

TEST_F(MainControllerTest, QuittingDuringARenameWaitsForItsEnd)
{
    // A rename is shown as running.
    controller->startProgressWindow();
    // Quitting is refused while it runs.
    EXPECT_EQ(controller->applicationShouldTerminate(), TerminateReply::Cancel);
    EXPECT_EQ(terminations, 0);
    // The end of the rename brings the quit that was asked for.
    controller->stopProgressWindow();
    EXPECT_TRUE(serveUntil([this] { return terminations == 1; }));
}

TEST_F(MainControllerTest, TurningMetadataOffWarnsAndRereadsTheFiles)
{
    bool reread = false;
    // The preferences dialog is not shown; the runner unticks the metadata box, reads whether the
    // cache must be cleared and presses OK.
    controller->setModalRunner([&](QDialog& dialog) {
        auto& preferences = static_cast<PreferencesController&>(dialog);
        QCheckBox* exif = preferences.checkBoxForKey(u"retrieveEXIFInformation"_s);
        ASSERT_NE(exif, nullptr);
        exif->setChecked(false);
        reread = preferences.clearCache();
        preferences.ok();
    });
    controller->showPreferencesDialog();
    EXPECT_TRUE(reread);
    ASSERT_EQ(prompter.alerts.size(), 1);
    // The one warning is about sorting by camera date.
    EXPECT_EQ(prompter.alerts.first().messageText, u"Sorting By EXIF Digital Camera Date will not work correctly."_s);
    EXPECT_FALSE(controller->globalSettings().settings().shouldRetrieveEXIFInformation());
    // Turning metadata off schedules a new preview.
    EXPECT_TRUE(controller->isPreviewPending());
}

// The engine asks before each item while this box is on: its label says so, and it turns the asking off.
TEST_F(MainControllerTest, TheAskBeforeRenamingBoxSaysWhatItDoes)
{
    // The box is on by default; a click near its left edge, on the box itself, turns it off.
    controller->setModalRunner([&](QDialog& dialog) {
        auto& preferences = static_cast<PreferencesController&>(dialog);
        QCheckBox* ask = preferences.checkBoxForKey(u"interactiveMode"_s);
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->text(), u"Ask before renaming each item"_s);
        EXPECT_TRUE(ask->isChecked());
        // The click lands 4 points from the left, at half the box's height.
        QTest::mouseClick(ask, Qt::LeftButton, {}, QPoint(4, ask->height() / 2));
        preferences.ok();
    });
    ASSERT_TRUE(controller->globalSettings().settings().shouldInteract());
    controller->showPreferencesDialog();
    EXPECT_FALSE(controller->globalSettings().settings().shouldInteract());
}

// The appearance is chosen in the preferences: shown at once, kept for the next start.
TEST_F(MainControllerTest, TheAppearanceChoiceIsShownAtOnceAndKept)
{
    // The appearance singleton, shared by every test; the palette is saved to restore at the end.
    MacOSVersion& appearance = MacOSVersion::singleton();
    const QPalette before = QApplication::palette();
    QStringList choices;
    // Reads the choices, then moves two steps down from "System" to "Dark"; the change applies at
    // once, darkening the palette.
    controller->setModalRunner([&](QDialog& dialog) {
        auto& preferences = static_cast<PreferencesController&>(dialog);
        QComboBox* popUp = preferences.appearancePopUp();
        ASSERT_NE(popUp, nullptr);
        for (int i = 0; i < popUp->count(); ++i)
            choices << popUp->itemText(i);
        EXPECT_EQ(popUp->currentText(), u"System"_s);
        popUp->setFocus();
        QTest::keyClick(popUp, Qt::Key_Down);
        QTest::keyClick(popUp, Qt::Key_Down);
        EXPECT_EQ(appearance.appearanceSetting(), AppearanceSetting::dark);
        EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
        preferences.ok();
    });
    controller->showPreferencesDialog();
    EXPECT_EQ(choices, (QStringList{u"System"_s, u"Light"_s, u"Dark"_s}));
    // Dark is stored as 2.
    EXPECT_EQ(UserDefaults::standard().integer(QString::fromLatin1(MacOSVersion::appearanceKey)), 2);
    // Setting light and then applying the stored value gives dark again, as the stored choice is
    // 2.
    appearance.setAppearanceSetting(AppearanceSetting::light);
    appearance.applyStoredAppearance();
    EXPECT_TRUE(appearance.isInDarkMode());
    // The appearance and palette go back to how the test found them.
    appearance.setAppearanceSetting(AppearanceSetting::system);
    QApplication::setPalette(before);
}

// A change of appearance reaches every view at once: after light, dark and light again the names of the
// presets, the side bar's buttons, the steps and the preview read on their grounds. Names and texts are
// written with solid glyphs, so that their colour shows unblended.
TEST_F(MainControllerTest, EveryViewFollowsAChangeOfAppearanceAtOnce)
{
    MacOSVersion& appearance = MacOSVersion::singleton();
    const QPalette before = QApplication::palette();
    // The test starts from light.
    appearance.setAppearanceSetting(AppearanceSetting::light);
    // Four full-block characters, so the measured colour is the text's solid colour.
    const QString solid = u"\u2588\u2588\u2588\u2588"_s;
    PresetsManager& store = controller->presetsManager();
    // A preset and a step named with the solid text, and a file named with it.
    ASSERT_TRUE(PresetsManager::writePresetFile(store.pathForPresetNamed(solid), addToFront(solid)));
    store.loadPresets();
    controller->compositeAction().setFlatParameterList(addToFront(solid));
    controller->applicationOpenFiles({tree.file(solid + u".txt"_s)});
    settle();
    MainWindow& w = controller->window();
    w.resize(1280, 760);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.togglePresetsSidebarAction->trigger();
    PresetsTableViewController& table = *controller->presetsTableController();
    table.reload();
    QWidget* strip = w.presetsTabContentView->findChild<QWidget*>(u"presetsSideBar"_s);
    ASSERT_NE(strip, nullptr);
    // The four push buttons of the presets strip.
    const QList<PushButtonBrick*> buttons = strip->findChildren<PushButtonBrick*>();
    ASSERT_EQ(buttons.size(), 4);

    // The strongest contrast inside the widget's rectangle of the window's picture.
    const auto ink = [&w](QWidget* widget, QRect area = {}) {
        const QImage picture = w.grab().toImage();
        if (area.isNull())
            area = widget->rect();
        return test::inkContrast(picture, area.translated(widget->mapTo(&w, QPoint())));
    };
    // Light, dark and light again.
    for (const AppearanceSetting setting :
         {AppearanceSetting::light, AppearanceSetting::dark, AppearanceSetting::light}) {
        const bool dark = setting == AppearanceSetting::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance.setAppearanceSetting(setting);
        QApplication::processEvents();
        // Dark means a window colour of lightness under 128.
        ASSERT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, dark);

        // Shows the presets tab of the side bar.
        w.togglePresetsSidebarAction->trigger();
        QApplication::processEvents();
        PresetTableCellView* cell = table.cellView(0);
        ASSERT_NE(cell, nullptr);
        // Text needs a contrast of 4.5.
        EXPECT_GE(ink(cell->nameLabel()), 4.5) << "a preset's name";
        // The buttons are symbols, not texts: 3:1 against the strip.
        for (PushButtonBrick* button : buttons) {
            // Enabled so the contrast measured is that of an active button.
            button->setEnabled(true);
            EXPECT_GE(ink(button), 3.0) << button->toolTip().toStdString();
        }
        // A selected row is measured too, then the selection is cleared.
        table.setSelectionIndexes({0});
        QApplication::processEvents();
        EXPECT_GE(ink(cell->nameLabel()), 4.5) << "a selected preset's name";
        table.setSelectionIndexes({});

        // Shows the steps tab.
        w.toggleActionsSidebarAction->trigger();
        QApplication::processEvents();
        ActionTableView& steps = *w.actionTable;
        // The first step's cell in the step list.
        const QRect step = steps.visualRect(steps.model()->index(0, 0));
        ASSERT_FALSE(step.isEmpty());
        EXPECT_GE(ink(steps.viewport(), step), 4.5) << "a step";

        QTableView& preview = *w.previewTableView;
        // Both name columns of the preview's first row.
        for (const int column : {int(PreviewTableArrayController::NameColumn),
                                 int(PreviewTableArrayController::FinalNameColumn)}) {
            const QRect name = preview.visualRect(preview.model()->index(0, column));
            ASSERT_FALSE(name.isEmpty()) << column;
            EXPECT_GE(ink(preview.viewport(), name), 4.5) << "the preview, column " << column;
        }
    }
    appearance.setAppearanceSetting(AppearanceSetting::system);
    QApplication::setPalette(before);
}

// The current names in the order the preview shows them.
QStringList shownNames(const MainController& controller)
{
    // The NameColumn, the current names, in the table's order.
    const PreviewTableArrayController& nodes = controller.window().nodeController();
    QStringList names;
    for (int row = 0; row < nodes.rowCount(); ++row)
        names.append(nodes.index(row, PreviewTableArrayController::NameColumn).data().toString());
    return names;
}

TEST_F(MainControllerTest, RowsDraggedBetweenRowsKeepTheirOrderUntilSortingIsBackOn)
{
    // Four files, sorted a to d.
    controller->applicationOpenFiles({tree.file(u"a.txt"_s), tree.file(u"b.txt"_s), tree.file(u"c.txt"_s),
                                      tree.file(u"d.txt"_s)});
    settle();
    ASSERT_EQ(shownNames(*controller), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s}));
    QStringList notices;
    // The runner records the message box's text and ticks its box instead of showing it.
    controller->setModalRunner([&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        notices.append(box.text());
        box.checkBox()->setChecked(true);
    });

    // c and d go before the first row, as a drag from the table drops them; sorting goes off silently.
    PreviewTableArrayController& nodes = controller->window().nodeController();
    // The drag carries rows 3 and 2, d then c; dropped at row 0 they come out as c, d, in the
    // table's order.
    std::unique_ptr<QMimeData> drag(nodes.mimeData({nodes.index(3, 0), nodes.index(2, 0)}));
    ASSERT_TRUE(drag);
    // Dropped before the first row.
    nodes.dropMimeData(drag.get(), Qt::MoveAction, 0, 0, {});
    const QStringList dragged{u"c.txt"_s, u"d.txt"_s, u"a.txt"_s, u"b.txt"_s};
    EXPECT_EQ(shownNames(*controller), dragged);
    // The drop turns automatic sorting off with no notice.
    EXPECT_FALSE(controller->globalSettings().settings().automaticSorting());
    EXPECT_FALSE(controller->window().automaticSortingButton->isChecked());
    EXPECT_TRUE(notices.isEmpty());
    // The next preview keeps the order.
    controller->initiateDelayedPreviewUpdate();
    settle();
    EXPECT_EQ(shownNames(*controller), dragged);

    QToolButton& automatic = *controller->window().automaticSortingButton;
    // Switched back on, the rows are sorted again.
    automatic.click();
    settle();
    EXPECT_TRUE(controller->globalSettings().settings().automaticSorting());
    EXPECT_EQ(shownNames(*controller), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s}));
    // Switched off by hand: the order dragged last comes back, and the user is told, once.
    for (int time = 0; time < 2; ++time) {
        automatic.click();
        settle();
        EXPECT_EQ(shownNames(*controller), dragged);
        if (time == 0)
            automatic.click();
    }
    EXPECT_EQ(notices, QStringList{u"Manual sorting activated."_s});
    // The ticked box turned the notice off in the defaults.
    EXPECT_FALSE(UserDefaults::standard().boolValue(u"showManualSortingAlert"_s, true));
}

TEST_F(MainControllerTest, RowsDraggedOutAreRemovedOnlyWhenTheUserAddedThem)
{
    const QString folder = tree.path(u"pics"_s);
    tree.file(u"pics/inside.jpg"_s);
    const QString top = tree.file(u"top.txt"_s);
    // Subfolders on, so the folder's file is listed under the folder.
    controller->globalSettings().setShouldProcessSubfolders(true);
    controller->applicationOpenFiles({folder, top});
    settle();
    const QStringList names = shownNames(*controller);
    ASSERT_TRUE(names.contains(u"inside.jpg"_s)) << names.join(u", "_s).toStdString();

    // Alone, the item inside the folder cannot be removed.
    MainWindow& w = controller->window();
    // A row inside an added folder cannot be removed alone.
    w.previewTableView->selectRow(int(names.indexOf(u"inside.jpg"_s)));
    EXPECT_FALSE(w.removeButton->isEnabled());
    // A row the user added can.
    w.previewTableView->selectRow(int(names.indexOf(u"top.txt"_s)));
    EXPECT_TRUE(w.removeButton->isEnabled());

    PreviewTableArrayController& nodes = w.nodeController();
    // A drag of the inside row and the top row.
    std::unique_ptr<QMimeData> drag(nodes.mimeData({nodes.index(int(names.indexOf(u"inside.jpg"_s)), 0),
                                                    nodes.index(int(names.indexOf(u"top.txt"_s)), 0)}));
    // Nothing in the table took the drop.
    EXPECT_TRUE(nodes.deleteRowsIfAppropriate());
    // The folder stays.
    EXPECT_EQ(SourceItemManager::pathArray(), QStringList{folder});
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_EQ(prompter.alerts.first().messageText, u"Some items could not be removed."_s);
    settle();
    EXPECT_FALSE(shownNames(*controller).contains(u"top.txt"_s));
}

TEST_F(MainControllerTest, ALongSelectionInsideAFolderCannotBeRemovedAndRemovingItKeepsTheList)
{
    // More rows than are read one by one, and than are removed on the main thread.
    const QString folder = tree.path(u"pics"_s);
    // 300 files named with three digits, z000 to z299.
    for (int i = 0; i < 300; ++i)
        tree.file(u"pics/z%1.jpg"_s.arg(i, 3, 10, QChar(u'0')));
    const QString top = tree.file(u"top.txt"_s);
    controller->globalSettings().setShouldProcessSubfolders(true);
    controller->applicationOpenFiles({folder, top});
    settle();
    const QStringList names = shownNames(*controller);
    const int first = int(names.indexOf(u"z000.jpg"_s));
    // The folder's files are the last 300 rows.
    ASSERT_EQ(first, names.size() - 300) << names.mid(0, 4).join(u", "_s).toStdString();

    // A click on the folder's first file, then a shift-click on its last: every file inside, nothing the
    // user added.
    MainWindow& w = controller->window();
    QTableView& view = *w.previewTableView;
    // Scrolls the row into view and clicks its centre with the given modifiers.
    const auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
        view.scrollTo(view.model()->index(row, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                          view.visualRect(view.model()->index(row, 0)).center());
    };
    clickRow(first, {});
    // A shift-click on the last file selects all 300 files inside the folder.
    clickRow(first + 299, Qt::ShiftModifier);
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 300);
    EXPECT_FALSE(w.removeButton->isEnabled());

    // Removing it anyway leaves the list as it was.
    controller->removeFile();
    settle();
    EXPECT_EQ(SourceItemManager::pathArray(), (QStringList{folder, top}));
    EXPECT_TRUE(shownNames(*controller).contains(u"z299.jpg"_s));

    // Stretched up to the added items, the selection can be removed.
    view.selectionModel()->select(QItemSelection(view.model()->index(0, 0), view.model()->index(first + 299, 0)),
                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(w.removeButton->isEnabled());
}

TEST_F(MainControllerTest, TheDetailsPaneAndItsPopOverShowTheOneSelectedFile)
{
    const QString a = tree.file(u"a.txt"_s);
    controller->applicationOpenFiles({a, tree.file(u"b.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    QWidget& picture = w.previewPaneView->picture();
    // The first row of the details pane, which shows the selected file's path.
    const auto shownPath = [&] { return w.infoPaneController().rows().value(0).description; };

    w.previewTableView->selectRow(0);
    EXPECT_EQ(shownPath(), a);
    EXPECT_EQ(w.previewPaneView->picture().path(), a);
    // One selected file gives a pop-over, which can be dismissed.
    controller->showPreviewPopOver(&picture);
    ASSERT_NE(controller->previewPopOver(), nullptr);
    controller->dismissPreviewPopOver();
    EXPECT_EQ(controller->previewPopOver(), nullptr);

    // Two selected files: the pane shows "n/a", no picture and no pop-over.
    w.previewTableView->selectAll();
    EXPECT_EQ(shownPath(), u"n/a"_s);
    EXPECT_TRUE(w.previewPaneView->picture().path().isEmpty());
    controller->showPreviewPopOver(&picture);
    EXPECT_EQ(controller->previewPopOver(), nullptr);

    // Folded away and back; the choice is kept for the next start.
    controller->togglePreviewPane();
    EXPECT_TRUE(w.previewTableAndPreviewPaneSplitView->isDetailsPaneCollapsed());
    EXPECT_TRUE(UserDefaults::standard().boolValue(u"previewPaneCollapsed"_s));
    EXPECT_FALSE(w.togglePreviewPaneAction->isChecked());
    controller->togglePreviewPane();
    EXPECT_FALSE(w.previewTableAndPreviewPaneSplitView->isDetailsPaneCollapsed());
    EXPECT_FALSE(UserDefaults::standard().boolValue(u"previewPaneCollapsed"_s));
}

TEST_F(MainControllerTest, ThePreviewColumnsFollowTheStepsTheSettingsAndTheHeader)
{
    controller->applicationOpenFiles({tree.file(u"a.txt"_s), tree.file(u"b.txt"_s)});
    // The intermediate results column is on in the settings.
    controller->globalSettings().setShowIntermediateResultsColumn(true);
    const auto step = [](const QString& name) {
        return QVariantMap{{u"action name"_s, name}, {u"action parameter list"_s, QVariantMap{}}};
    };
    // Sets the steps and the selected one, and waits for the preview.
    const auto setSteps = [&](const QVariantList& steps, qint64 current) {
        controller->compositeAction().setFlatParameterList(
            QVariantMap{{u"currentActionIndex"_s, current}, {u"composite actions array"_s, steps}});
        settle();
    };
    PreviewTableView& table = *controller->window().previewTableView;
    const struct {
        QVariantList steps;
        qint64 current;
        // One step: no column. Two steps with the second selected: the column shows. The options
        // step counts as no step: with one other step, or with the options step selected, no
        // column.
        bool intermediate;
    } cases[] = {
        {{step(u"Make uppercase"_s)}, 0, false},
        {{step(u"Make uppercase"_s), step(u"Add to front"_s)}, 1, true},
        // The Advanced Options step is no step of its own here, and shows no intermediate names.
        {{step(u"Advanced Options"_s), step(u"Make uppercase"_s)}, 1, false},
        {{step(u"Advanced Options"_s), step(u"Make uppercase"_s), step(u"Add to front"_s)}, 0, false},
    };
    for (const auto& c : cases) {
        setSteps(c.steps, c.current);
        EXPECT_EQ(!table.isColumnHidden(PreviewTableArrayController::IntermediateColumn), c.intermediate)
            << c.steps.size() << " steps, current " << c.current;
        // Rows are 40 high with the column shown and 20 without.
        EXPECT_EQ(table.verticalHeader()->defaultSectionSize(), c.intermediate ? 40 : 20);
    }
    // Selecting an ordinary step shows what it did at once, before any new preview.
    const int previews = controller->previewRequestCount();
    controller->compositeAction().setCurrentActionIndex(2);
    ASSERT_TRUE(serveUntil([&] { return !table.isColumnHidden(PreviewTableArrayController::IntermediateColumn); }));
    EXPECT_EQ(controller->previewRequestCount(), previews);
    settle();

    // A header click sorts by that column, a second one the other way round; the steps' order comes back
    // with the next step that sorts.
    QHeaderView* header = table.horizontalHeader();
    // The first click sorts by name ascending, the second descending.
    Q_EMIT header->sectionClicked(PreviewTableArrayController::NameColumn);
    EXPECT_EQ(shownNames(*controller), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    Q_EMIT header->sectionClicked(PreviewTableArrayController::NameColumn);
    EXPECT_EQ(shownNames(*controller), (QStringList{u"b.txt"_s, u"a.txt"_s}));
    // A new preview keeps the header's order.
    controller->initiateDelayedPreviewUpdate();
    settle();
    EXPECT_EQ(shownNames(*controller), (QStringList{u"b.txt"_s, u"a.txt"_s}));
}

TEST_F(MainControllerTest, TheEmptyTableSaysWhyItIsEmpty)
{
    PreviewTableView& table = *controller->window().previewTableView;
    // The empty table asks for files to be dragged in.
    EXPECT_EQ(table.emptyHint(), PreviewTableView::EmptyHint::DragHere);
    controller->applicationOpenFiles({tree.file(u"a.txt"_s)});
    settle();
    EXPECT_EQ(table.emptyHint(), PreviewTableView::EmptyHint::None);
    // Files and folders both hidden: no rows, a hint saying so, and Rename disabled.
    controller->globalSettings().setShouldProcessFiles(false);
    controller->globalSettings().setShouldProcessFolders(false);
    settle();
    EXPECT_EQ(controller->window().previewRowCount(), 0);
    EXPECT_EQ(table.emptyHint(), PreviewTableView::EmptyHint::FilesHidden);
    EXPECT_FALSE(controller->window().okButton->isEnabled());
}


// Droplets from the window: a save panel and notices that answer without a person.
class DropletWindowTest : public MainControllerTest {
protected:
    // Hooks that answer without a person: the save path chooser gives `chosenPath`, the notice
    // counts itself and is left unticked, the launch note is not suppressed, and the droplet names
    // a fixed program path.
    app::DropletManager::Hooks hooks()
    {
        app::DropletManager::Hooks hooks;
        hooks.chooseDropletPath = [this]() -> std::optional<QString> { return chosenPath; };
        hooks.runNotice = [this](const QString&, bool* ticked) {
            ++notices;
            *ticked = false;
            return 0;
        };
        hooks.runLaunchNote = [](const QString&, const QString&, bool* suppress) {
            *suppress = false;
            return 0;
        };
        hooks.hostExecutable = u"/usr/bin/corvantis"_s;
        return hooks;
    }

    // A controller started the way a droplet starts it: to edit it without files, to rename with them.
    // What the window would show modally is noted, not shown.
    void startEditing(const QString& droplet, const QStringList& files = {})
    {
        controller.reset();
        auto handOver = app::DropletFile::handOver(droplet, files);
        // Asserts the hand-over was built, so the controller reads a valid one.
        ASSERT_TRUE(handOver.ok());
        UserDefaults::standard().setObject(app::DropletFile::kHandOverDefaultsKey, handOver.value());
        controller = std::make_unique<MainController>(
            prompter, UserDefaults::standard(),
            MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
        controller->setTerminateHandler([this] { ++terminations; });
        controller->setDropletManager(std::make_unique<app::DropletManager>(UserDefaults::standard(), prompter, hooks()));
        // Message boxes are recorded by their text and other dialogs by their class name, and none
        // is shown.
        controller->setModalRunner([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                modalTexts.append(box->text());
            else
                modalTexts.append(QString::fromLatin1(dialog.metaObject()->className()));
        });
        controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    }

    // Writes a droplet with the "d_" step and the given settings, at a path in the tree.
    QString writeDroplet(const QString& name, const QVariantMap& globals = {})
    {
        const QString path = tree.path(name);
        const QVariantMap settings =
            app::DropletFile::createDropletPropertyList(addToFront(u"d_"_s), globals, u"/usr/bin/corvantis"_s);
        EXPECT_TRUE(app::DropletFile::writeDroplet(settings, path, u"/usr/bin/corvantis"_s).ok());
        return path;
    }

    std::optional<QString> chosenPath;
    int notices = 0;
    QStringList modalTexts;
};

// The note on allowing a new droplet to start, as the window shows it after a droplet was made: its
// ticked box keeps it away in the application's defaults, also after the program starts again.
TEST_F(DropletWindowTest, TheLaunchNoteTickedAwayStaysAwayAfterTheProgramStartsAgain)
{
    int launchNotes = 0;
    // The window's own hooks, with the path chooser, the notice and the program path replaced; the
    // launch note is counted and then shown by the window's own code.
    const auto windowHooks = [&] {
        app::DropletManager::Hooks real = app::DropletManager::windowHooks(&controller->window());
        real.chooseDropletPath = [this]() -> std::optional<QString> { return chosenPath; };
        real.runNotice = [](const QString&, bool* ticked) {
            *ticked = false;
            return int(app::GenericDontShowAgainDialogController::OkChoice);
        };
        real.hostExecutable = u"/usr/bin/corvantis"_s;
        real.runLaunchNote = [&launchNotes, note = real.runLaunchNote](const QString& message,
                                                                       const QString& information, bool* suppress) {
            ++launchNotes;
            return note(message, information, suppress);
        };
        return real;
    };
    // A new manager each time, using these hooks; the droplet is written at `name` in the tree.
    const auto createDroplet = [&](const QString& name) {
        controller->setDropletManager(
            std::make_unique<app::DropletManager>(UserDefaults::standard(), prompter, windowHooks()));
        chosenPath = tree.path(name);
        controller->window().createDropletAction->trigger();
        EXPECT_TRUE(app::DropletFile::isDroplet(*chosenPath)) << name.toStdString();
    };

    {
        // Unticked twice: the note shows for both droplets.
        MessageBoxAnswerer answerer(false);
        createDroplet(u"First.desktop"_s);
        createDroplet(u"Second.desktop"_s);
        EXPECT_EQ(answerer.texts, QStringList(2, u"Your desktop may ask before it starts the droplet."_s));
    }
    {
        // Ticked once: the note shows with its box, and the tick keeps it away.
        MessageBoxAnswerer answerer(true);
        createDroplet(u"Third.desktop"_s);
        EXPECT_EQ(answerer.withBox, 1);
    }
    // Three launch notes so far.
    EXPECT_EQ(launchNotes, 3);

    // A new program, reading the defaults from where the last one saved them.
    controller.reset();
    const QString saved = UserDefaults::standard().filePath();
    // A new defaults object read from the file the last one saved to, installed as the standard
    // one.
    UserDefaults::installStandard(new UserDefaults(saved));
    startAgain();
    controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    controller->compositeAction().setFlatParameterList(addToFront(u"x_"_s));
    MessageBoxAnswerer answerer(false);
    createDroplet(u"Fourth.desktop"_s);
    // The fourth droplet shows no note; the stored setting says so.
    EXPECT_EQ(launchNotes, 3);
    EXPECT_TRUE(answerer.texts.isEmpty());
    EXPECT_FALSE(StandardUserDefaultsStorage::standard().boolForKey(app::DropletManager::kShowLaunchMessageKey));

    // Cleared again through the shared storage, the note comes back.
    StandardUserDefaultsStorage::standard().setBool(true, app::DropletManager::kShowLaunchMessageKey);
    createDroplet(u"Fifth.desktop"_s);
    EXPECT_EQ(launchNotes, 4);
}

TEST_F(DropletWindowTest, CreateDropletWritesTheStepsOnlyWhenOneIsActive)
{
    // Every notice answered automatically.
    controller->setDropletManager(std::make_unique<app::DropletManager>(UserDefaults::standard(), prompter, hooks()));
    chosenPath = tree.path(u"Made.desktop"_s);
    controller->window().createDropletAction->trigger();
    auto made = app::DropletFile::readDroplet(*chosenPath);
    ASSERT_TRUE(made.ok());
    // The written droplet holds the same steps as the window.
    EXPECT_EQ(made.value().value(app::DropletFile::kHostApplicationSettingsKey).toMap()
                  .value(app::DropletFile::kCompositeActionKey).toMap(),
              controller->getFlatParameterList());

    // With every step switched off the user is told so and nothing is written.
    QVariantMap inactive = addToFront(u"x_"_s);
    QVariantMap step = inactive[u"composite actions array"_s].toList().first().toMap();
    QVariantMap parameters = step.value(u"action parameter list"_s).toMap();
    parameters.insert(u"active"_s, false);
    step.insert(u"action parameter list"_s, parameters);
    inactive.insert(u"composite actions array"_s, QVariantList{step});
    controller->setFlatParameterList(inactive);
    chosenPath = tree.path(u"Never.desktop"_s);
    const qsizetype alerts = prompter.alerts.size();
    controller->createDroplet();
    // No droplet is written and one alert says why.
    EXPECT_FALSE(QFileInfo::exists(*chosenPath));
    ASSERT_EQ(prompter.alerts.size(), alerts + 1);
    EXPECT_EQ(prompter.alerts.last().messageText, u"There are no active renaming actions."_s);
}

TEST_F(DropletWindowTest, PresetsWriteDropletsThroughTheDropletWriter)
{
    const QVariantMap settings =
        app::DropletFile::createDropletPropertyList(addToFront(u"p_"_s), {}, u"/usr/bin/corvantis"_s);
    // Asked for "Old.app", the writer writes "Old.desktop".
    EXPECT_TRUE(controller->presetsHost().writeDropletWithDictionary(settings, tree.path(u"Old.app"_s)));
    EXPECT_TRUE(app::DropletFile::isDroplet(tree.path(u"Old.desktop"_s)));
}

TEST_F(DropletWindowTest, ADropletWithoutFilesIsEditedAndSaved)
{
    const QString droplet = writeDroplet(u"Tidy.desktop"_s);
    // The program's own steps are removed from the defaults, to check that editing the droplet
    // does not write them back.
    UserDefaults::standard().removeObject(u"composite action"_s);
    startEditing(droplet);
    settle();
    MainWindow& w = controller->window();
    EXPECT_EQ(controller->operationMode(), MainController::DropletEditMode);
    // One notice when editing starts.
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(w.windowTitle().contains(u"Tidy"_s)) << w.windowTitle().toStdString();
    // The Rename button becomes Save, and droplet creation is hidden.
    EXPECT_EQ(w.okButton->text(), u"Save"_s);
    EXPECT_TRUE(w.okButton->isEnabled());
    EXPECT_FALSE(w.createDropletAction->isVisible());
    // The window starts from the droplet's "d_" step.
    EXPECT_EQ(firstText(controller->getFlatParameterList()), u"d_"_s);

    // Save writes the edits into the droplet and ends; the program's own steps stay as they were.
    controller->setFlatParameterList(addToFront(u"edited_"_s));
    // Save writes the edited steps into the droplet and ends the program.
    w.okButton->click();
    EXPECT_EQ(terminations, 1);
    auto saved = app::DropletFile::readDroplet(droplet);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(firstText(saved.value().value(app::DropletFile::kHostApplicationSettingsKey).toMap()
                            .value(app::DropletFile::kCompositeActionKey).toMap()),
              u"edited_"_s);
    // Ending the program still writes no steps of its own to the defaults.
    controller->applicationShouldTerminate();
    EXPECT_FALSE(UserDefaults::standard().hasObject(u"composite action"_s));
}

TEST_F(DropletWindowTest, ALockedDropletIsNotEditedAndADamagedOneIsRefused)
{
    // A droplet its author locked.
    const QString locked = writeDroplet(u"Locked.desktop"_s, {{u"lockedDroplet"_s, true}});
    startEditing(locked);
    // It is not edited: the program asks to end after an alert with a single Quit button.
    EXPECT_EQ(terminations, 1);
    EXPECT_NE(controller->operationMode(), MainController::DropletEditMode);
    EXPECT_EQ(prompter.alerts.last().messageText, u"This droplet has been locked by its author."_s);
    EXPECT_EQ(prompter.alerts.last().buttons, QStringList{u"Quit"_s});

    // A hand-over naming no droplet edits nothing: the window opens as usual and says why.
    controller.reset();
    // A hand-over naming a plain text file as the droplet.
    UserDefaults::standard().setObject(app::DropletFile::kHandOverDefaultsKey,
                                       QVariantMap{{app::DropletFile::kSettingsPlistPathKey, tree.file(u"plain.txt"_s)}});
    controller = std::make_unique<MainController>(
        prompter, UserDefaults::standard(),
        MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
    controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    EXPECT_EQ(controller->operationMode(), MainController::NormalMode);
    EXPECT_EQ(prompter.alerts.last().messageText, u"The droplet cannot be used."_s);
    // The window opens normally, one alert says why, and the hand-over is removed from the
    // defaults.
    EXPECT_FALSE(UserDefaults::standard().hasObject(app::DropletFile::kHandOverDefaultsKey));
}

// A droplet's own settings are where the window starts from: one that sorts by hand announces no change
// of sorting, whether it is edited or renames the files it was given.
TEST_F(DropletWindowTest, ADropletThatSortsByHandStartsWithoutTheSortingNotice)
{
    // A droplet whose settings sort by hand.
    const QString droplet = writeDroplet(u"Manual.desktop"_s, {{u"automaticSorting"_s, false}});
    startEditing(droplet);
    settle();
    EXPECT_EQ(controller->operationMode(), MainController::DropletEditMode);
    EXPECT_EQ(firstText(controller->getFlatParameterList()), u"d_"_s);
    // The window's own sorting control still announces a change the user makes.
    controller->window().automaticSortingButton->click();
    EXPECT_FALSE(controller->globalSettings().settings().automaticSorting());

    const QString file = tree.file(u"in/a.txt"_s);
    // The same droplet with a file renames it and ends.
    startEditing(droplet, {file});
    ASSERT_TRUE(serveUntil([this] { return terminations == 1; }));
    EXPECT_EQ(namesIn(QFileInfo(file).absolutePath()), QStringList{u"d_a.txt"_s});
    // Only the notice of the click above was recorded, and never through the prompter: the run
    // with the file added none.
    EXPECT_EQ(modalTexts.count(u"Manual sorting activated."_s), 1) << modalTexts.join(u", "_s).toStdString();
    for (const AlertRequest& alert : prompter.alerts)
        EXPECT_NE(alert.messageText, u"Manual sorting activated."_s);
}

// A droplet started from the desktop runs in the window program: it reports as its settings ask, asks
// before each rename when they say so, and a silent one shows nothing at all.
TEST_F(DropletWindowTest, ADropletRunFromTheDesktopShowsWhatItsSettingsAsk)
{
    // Plain reports the summary, Asking also asks before the file, and Silent shows nothing even
    // with asking on.
    const struct {
        const char16_t* name;
        QVariantMap globals;
        QStringList alerts;
    } cases[] = {
        {u"Plain", {{u"interactiveMode"_s, qint64(0)}}, {u"1 file name was changed."_s}},
        {u"Asking",
         {{u"interactiveMode"_s, qint64(1)}},
         {u"Rename \u201ca.txt\u201d to \u201cd_a.txt\u201d?"_s, u"1 file name was changed."_s}},
        {u"Silent", {{u"silentDroplet"_s, qint64(1)}, {u"interactiveMode"_s, qint64(1)}}, {}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(QString::fromUtf16(entry.name).toStdString());
        const QString droplet = writeDroplet(QString::fromUtf16(entry.name) + u".desktop"_s, entry.globals);
        const QString file = tree.file(QString::fromUtf16(entry.name) + u"/a.txt"_s);
        prompter.alerts.clear();
        // Any question is answered with its first button.
        prompter.alertAnswers = {0}; // "Rename"
        modalTexts.clear();
        // Reset so each case waits for its own single end.
        terminations = 0;
        startEditing(droplet, {file});
        ASSERT_TRUE(serveUntil([this] { return terminations == 1; }));
        EXPECT_EQ(controller->operationMode(), MainController::DropletMode);
        EXPECT_EQ(namesIn(QFileInfo(file).absolutePath()), QStringList{u"d_a.txt"_s});
        QStringList shown;
        for (const AlertRequest& alert : prompter.alerts)
            shown.append(alert.messageText);
        EXPECT_EQ(shown, entry.alerts);
        // Nothing was shown modally either.
        EXPECT_TRUE(modalTexts.isEmpty()) << modalTexts.join(u", "_s).toStdString();
    }
}

TEST_F(DropletWindowTest, AddToOpenWithCopiesTheChosenDroplet)
{
    const QString droplet = writeDroplet(u"Share.desktop"_s);
    // XDG_DATA_HOME decides where per-user application entries go; it is pointed into the tree and
    // restored afterwards.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", tree.path(u"data"_s).toUtf8());
    prompter.panelAnswers.push_back({droplet});
    controller->window().addToOpenWithAction->trigger();
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
    // The droplet was copied under the tree's data/applications folder.
    EXPECT_TRUE(app::DropletFile::isDroplet(tree.path(u"data/applications/Share.desktop"_s)))
        << prompter.alerts.last().informativeText.toStdString();
}

TEST_F(DropletWindowTest, DropletsOfBothFormsConvertAndMigrateFromTheWindowAndAFailureSaysWhy)
{
    MainWindow& w = controller->window();
    controller->setDropletManager(
        std::make_unique<app::DropletManager>(UserDefaults::standard(), prompter, hooks()));
    const QString launcher = writeDroplet(u"Launcher.desktop"_s);
    // A droplet folder copied from an earlier edition.
    const QString copied = tree.folder(u"Copied.app"_s);
    tree.folder(u"Copied.app/Contents/Resources"_s);
    ASSERT_TRUE(plist::writeFile(copied + u"/Contents/Resources/Settings.plist"_s,
                                 app::DropletFile::createDropletPropertyList(
                                     addToFront(u"c_"_s), {}, u"/Applications/Corvantis 11.app"_s))
                    .ok());
    // A .desktop file with no droplet settings.
    const QString broken = tree.fileWithContents(u"Broken.desktop"_s, "[Desktop Entry]\nName=Broken\n");
    PresetsManager& presets = controller->presetsManager();

    // Each droplet is converted into a preset named after it, holding its step's text.
    for (const auto& [droplet, name, text] :
         {std::tuple{launcher, u"Launcher"_s, u"d_"_s}, std::tuple{copied, u"Copied"_s, u"c_"_s}}) {
        prompter.panelAnswers.push_back({droplet});
        w.convertDropletToPresetAction->trigger();
        // The convert panel chooses folders and .desktop files.
        EXPECT_TRUE(prompter.panels.last().canChooseDirectories);
        EXPECT_TRUE(prompter.panels.last().allowedFileTypes.contains(u"desktop"_s));
        EXPECT_EQ(prompter.alerts.last().messageText,
                  u"Your Droplet was successfully converted into a Preset."_s)
            << prompter.alerts.last().informativeText.toStdString();
        const auto stored = PresetsManager::readCompositeAction(presets.pathForPresetNamed(name));
        ASSERT_TRUE(stored.has_value()) << name.toStdString();
        EXPECT_EQ(firstText(*stored), text);
    }
    // The broken file fails with the reason after its name.
    prompter.panelAnswers.push_back({broken});
    w.convertDropletToPresetAction->trigger();
    EXPECT_EQ(prompter.alerts.last().messageText, u"Your Droplet could not be converted into a Preset."_s);
    EXPECT_TRUE(prompter.alerts.last().informativeText.startsWith(
        u"\u201cBroken.desktop\u201d: This file is not a droplet"_s))
        << prompter.alerts.last().informativeText.toStdString();

    // All three are migrated in one pick; only the broken one is reported.
    prompter.panelAnswers.push_back({launcher, copied, broken});
    w.migrateDropletsAction->trigger();
    EXPECT_TRUE(prompter.panels.last().allowsMultipleSelection);
    EXPECT_EQ(prompter.alerts.last().messageText, u"Some droplets could not be migrated."_s);
    EXPECT_EQ(prompter.alerts.last().informativeText,
              u"\u201cBroken.desktop\u201d: This file is not a droplet: it holds no droplet settings."_s);
    // The launcher is rewritten in place; the folder is kept aside and a launcher takes its place.
    for (const QString& migrated : {launcher, tree.path(u"Copied.desktop"_s)}) {
        const auto settings = app::DropletFile::readDroplet(migrated);
        ASSERT_TRUE(settings.ok()) << migrated.toStdString();
        EXPECT_EQ(settings.value()
                      .value(app::DropletFile::kDropletSettingsKey)
                      .toMap()
                      .value(app::DropletFile::kLocationKeyKey)
                      .toString(),
                  u"net.quorvel.cvts12"_s);
    }
    // The folder is kept under "old Copied.app" and a launcher takes its place; the launcher is
    // rewritten in place with no copy kept.
    EXPECT_TRUE(app::DropletFile::isDroplet(tree.path(u"old Copied.app"_s)));
    EXPECT_FALSE(QFileInfo::exists(tree.path(u"old Launcher.desktop"_s)));

    // A second migration of the launcher succeeds with no error.
    prompter.panelAnswers.push_back({launcher});
    w.migrateDropletsAction->trigger();
    EXPECT_EQ(prompter.alerts.last().messageText, u"The droplets were migrated."_s);
}

TEST_F(DropletWindowTest, TheOpenPanelChoosesADropletFolderAndOpensOtherFolders)
{
    MainWindow& w = controller->window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A droplet folder and an ordinary folder side by side.
    const QString droplet = tree.folder(u"Copied.app"_s);
    const QString plain = tree.folder(u"Plain"_s);
    WidgetPrompter real;
    real.setParentWindow(&w);
    QString openedFolder;
    // Inside the dialog: Return on the ordinary folder enters it, then Return on the droplet
    // folder chooses it.
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(tree.root());
        // An ordinary folder opens rather than being chosen ...
        dialog->selectFile(plain);
        QTest::keyClick(dialog, Qt::Key_Return);
        openedFolder = dialog->directory().absolutePath();
        // ... a droplet folder is chosen.
        dialog->setDirectory(tree.root());
        dialog->selectFile(droplet);
        QTest::keyClick(dialog, Qt::Key_Return);
        // If still visible, the droplet folder was entered instead of chosen; rejecting ends the
        // panel.
        if (dialog->isVisible())
            dialog->reject(); // the folder was opened, not chosen
    });
    OpenPanelRequest request;
    request.canChooseDirectories = true;
    request.allowedFileTypes = {u"app"_s, u"desktop"_s};
    const std::optional<QStringList> chosen = real.runOpenPanel(request);
    EXPECT_EQ(openedFolder, plain);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, QStringList{droplet});

    // A double-click on a droplet folder chooses it too.
    QTimer::singleShot(0, &w, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(tree.root());
        // The dialog's list shows either as a list or as a table of details.
        QAbstractItemView* list = nullptr;
        for (auto* view : dialog->findChildren<QAbstractItemView*>()) {
            if (view->isVisible() && (view->objectName() == u"listView"_s || view->objectName() == u"treeView"_s))
                list = view;
        }
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (list && model) {
            // The dialog opens what its view activates: a double-click, or Return on the item.
            Q_EMIT list->activated(model->index(droplet));
        }
        if (dialog->isVisible())
            dialog->reject();
    });
    EXPECT_EQ(real.runOpenPanel(request), std::optional<QStringList>(QStringList{droplet}));
}

TEST_F(MainControllerTest, ThePreferencesSetTheUpdateCheckInterval)
{
    controller->setModalRunner([](QDialog& dialog) {
        auto& preferences = static_cast<PreferencesController&>(dialog);
        ASSERT_NE(preferences.checkIntervalPopUp(), nullptr);
        // The interval defaults to 86,400 seconds, one day; item 2 sets 604,800 seconds, one week.
        EXPECT_EQ(preferences.checkIntervalPopUp()->currentData().toDouble(), 86400.0);
        preferences.checkIntervalPopUp()->setCurrentIndex(2);
    });
    controller->showPreferencesDialog();
    // The updater and the defaults both hold the new interval.
    EXPECT_EQ(controller->softwareUpdater().updateCheckInterval(), 604800.0);
    EXPECT_EQ(UserDefaults::standard().object(app::SoftwareUpdater::kCheckIntervalKey).toDouble(), 604800.0);
}

// The media-library warnings: silent while their setting is off; otherwise "Continue" goes on and
// "Abort" stops the run.
TEST_F(MainControllerTest, TheLibraryWarningsAskOnlyWhileTheirSettingIsOn)
{
    // Each case names a setting, the warning's member function and the warning's title.
    struct Case {
        const char* setting;
        ConfirmationChoice (MainController::*warning)();
        const char* title;
    };
    const Case cases[] = {
        {"preventAccidentalITunesLibraryDamage", &MainController::showITunesWarning,
         "Renaming files in your iTunes Music Library may damage your music library."},
        {"preventAccidentalIPhotoLibraryDamage", &MainController::showIPhotoWarning,
         "Renaming files in your iPhoto Library may damage your library."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // With the setting off the warning returns "this one" without asking.
        controller->globalSettings().setValueForKey(QString::fromLatin1(c.setting), false);
        prompter.alerts.clear();
        EXPECT_EQ(((*controller).*c.warning)(), ConfirmationChoice::ThisOne);
        EXPECT_TRUE(prompter.alerts.isEmpty());

        controller->globalSettings().setValueForKey(QString::fromLatin1(c.setting), true);
        // With it on, the first answer continues and the second aborts.
        prompter.alertAnswers = {0, 1};
        EXPECT_EQ(((*controller).*c.warning)(), ConfirmationChoice::ThisOne);
        EXPECT_EQ(((*controller).*c.warning)(), ConfirmationChoice::Stop);
        ASSERT_EQ(prompter.alerts.size(), 2);
        EXPECT_EQ(prompter.alerts[0].messageText, QString::fromUtf8(c.title));
        EXPECT_TRUE(prompter.alerts[0].informativeText.startsWith(u"Corvantis 12 thinks that you might"_s));
        EXPECT_EQ(prompter.alerts[0].buttons, (QStringList{u"Continue"_s, u"Abort"_s}));
    }
}

// The new names of the table, in the table's order.
QStringList previewRows(MainWindow& w)
{
    // The FinalNameColumn of each row, in table order.
    QStringList names;
    for (int row = 0; row < w.previewRowCount(); ++row)
        names.append(w.nodeController().index(row, PreviewTableArrayController::FinalNameColumn).data().toString());
    return names;
}

// Chooses the item with the title from a pop-up button of a panel.
bool choose(QWidget* popUp, const QString& title)
{
    // Only a MenuButton is a pop-up button here; anything else gives false.
    auto* button = qobject_cast<MenuButton*>(popUp);
    if (!button)
        return false;
    // Triggers the first item with exactly this title.
    for (QAction* item : button->menu()->actions()) {
        if (item->text() == title) {
            item->trigger();
            return true;
        }
    }
    return false;
}

// A date step at the front, the newer "Make lowercase" after it, both with their own defaults.
QVariantMap dateAndLowercaseSteps()
{
    // Two steps with no parameter lists, so each takes its own defaults.
    return {
        {u"currentActionIndex"_s, qint64(0)},
        {u"composite actions array"_s, QVariantList{QVariantMap{{u"action name"_s, u"Add date to front"_s}},
                                                    QVariantMap{{u"action name"_s, u"Make lowercase"_s}}}}};
}

// Clicks the check box of the step in the row of the step list.
void clickStepCheckBox(MainWindow& w, int row)
{
    // Clicks the centre of the check box the delegate draws in the step's row.
    ActionTableView& table = *w.actionTable;
    const QPointF at =
        ActionTableDelegate::checkBoxRect(table.visualRect(table.model()->index(row, 0))).center();
    // Press then release, with the button state of each, sent to the table's viewport.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, table.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(table.viewport(), &click);
    }
}

// The pop-up buttons of the simple pane of the selected date step (date, time, format, use), once its
// panel is shown; none when it is not shown in time.
QList<MenuButton*> simpleDateMenus(MainWindow& w, CompositeRenameAction& list)
{
    // Waits for the selected step's panel to be hosted; gives nothing if it is not in time.
    QWidget* panel = nullptr;
    if (!serveUntil([&] {
            panel = parameterWidgetOf(list.getCurrentAction());
            return panel && w.panelHost->isAncestorOf(panel);
        }))
        return {};
    // The MenuButtons under the panel's child named "a".
    return panel->findChild<QWidget*>(u"a"_s)->findChildren<MenuButton*>();
}

// The names of every file and folder beneath the folder, sorted.
QStringList namesBeneath(const QString& folder)
{
    QStringList names;
    // Goes through every file and folder beneath, names only, sorted.
    for (QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        names.append(it.nextFileInfo().fileName());
    names.sort();
    return names;
}

// A date step and a newer step after it, however they came into the list, are heard at every edit of
// their panels and of their check boxes: the table follows, the list is saved, and the rename writes
// the names the table showed.
TEST_F(MainControllerTest, EveryEditOfANewerStepReachesThePreviewAndTheRenameWritesWhatItShowed)
{
    const QVariantMap steps = dateAndLowercaseSteps();
    // July 4, 2020 at noon, set as the file's modification date.
    const QDateTime day(QDate(2020, 7, 4), QTime(12, 0));
    // The same steps arrive three ways, each in its own folder.
    const char* arrivals[] = {"given as a list", "read at the start", "brought back by undo"};
    for (const char* arrival : arrivals) {
        SCOPED_TRACE(arrival);
        const QString name = QString::fromLatin1(arrival).replace(u' ', u'_');
        const QString folder = tree.folder(name);
        const QString photo = tree.file(name + u"/Photo.TXT"_s);
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(day, QFileDevice::FileModificationTime));
        file.close();

        // Stored as the program's steps and read by a newly launched controller.
        if (QByteArrayView(arrival) == "read at the start") {
            UserDefaults::standard().setObject(u"composite action"_s, steps);
            controller.reset();
            controller = std::make_unique<MainController>(
                prompter, UserDefaults::standard(),
                MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
            controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        } else if (QByteArrayView(arrival) == "brought back by undo") {
            controller->setFlatParameterList(steps);
            controller->setFlatParameterList(addToFront(u"x_"_s));
            controller->window().undoAction->trigger();
        } else {
            controller->compositeAction().setFlatParameterList(steps);
        }
        // Only this arrival's file is listed.
        controller->clearList();
        controller->applicationOpenFiles({photo});
        settle();
        MainWindow& w = controller->window();
        CompositeRenameAction& list = controller->compositeAction();
        ASSERT_EQ(list.count(), 2);
        ASSERT_EQ(list.actionAtIndex(0)->actionName(), u"Add date to front"_s);
        // Four pop-ups: date, time, format and which date to use.
        const QList<MenuButton*> simple = simpleDateMenus(w, list);
        ASSERT_EQ(simple.size(), 4); // date, time, format, use

        // The default date pattern "MM/DD" reads as the disk writes it.
        ASSERT_TRUE(choose(simple[1], u"(Do not include time)"_s));
        ASSERT_TRUE(choose(simple[3], u"File modification date"_s));
        EXPECT_TRUE(controller->isPreviewPending());
        settle();
        EXPECT_EQ(previewRows(w), QStringList{u"07:04 photo.txt"_s});
        // The step's description names the date chosen.
        EXPECT_TRUE(list.actionAtIndex(0)->userDescription2().contains(u"modification"_s, Qt::CaseInsensitive))
            << list.actionAtIndex(0)->userDescription2().toStdString();
        // The saved steps say the modification date is used: mode 1.
        const QVariantList saved =
            UserDefaults::standard().dictionary(u"composite action"_s).value_or(QVariantMap())
                .value(u"composite actions array"_s).toList();
        EXPECT_EQ(saved.value(0).toMap().value(u"action parameter list"_s).toMap().value(u"mode"_s).toInt(), 1);

        // The "YYYY-MM-DD" format gives 2020-07-04.
        ASSERT_TRUE(choose(simple[0], u"YYYY-MM-DD"_s));
        settle();
        EXPECT_EQ(previewRows(w), QStringList{u"2020-07-04 photo.txt"_s});

        // Unticking the newer step takes its work out of the preview, ticking brings it back.
        const auto clickCheckBox = [&](int row) { clickStepCheckBox(w, row); };
        // Unticking the lowercase step takes its work out: Photo.TXT.
        clickCheckBox(1);
        ASSERT_FALSE(list.actionAtIndex(1)->isActive());
        EXPECT_TRUE(controller->isPreviewPending());
        settle();
        EXPECT_EQ(previewRows(w), QStringList{u"2020-07-04 Photo.TXT"_s});
        clickCheckBox(1);
        settle();
        EXPECT_EQ(previewRows(w), QStringList{u"2020-07-04 photo.txt"_s});
        // Unticked again before the rename.
        clickCheckBox(1);
        settle();

        const QStringList shown = previewRows(w);
        EXPECT_EQ(shown, QStringList{u"2020-07-04 Photo.TXT"_s});
        controller->ok();
        controller->engine().waitUntilIdle();
        // The disk holds exactly the name shown.
        EXPECT_EQ(namesIn(folder), shown);
        // Ticked again at the end of the round.
        clickCheckBox(1);
    }
}

// Return and the keypad's Enter in an older step's field (a line edit, a spin box, the tag pattern) start
// the rename as the Rename button does, and add no line break.
TEST_F(MainControllerTest, ReturnInAnOlderStepsFieldRenamesWhatThePreviewShows)
{
    MainWindow& w = controller->window();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    CompositeRenameAction& list = controller->compositeAction();
    const struct {
        const char* step;
        const char16_t* field;
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {"Add to front", u"string", u"a_", u"a_one.txt"},
        {"Remove at front", u"numberOfCharacters", u"2", u"e.txt"},
        {"Rename from tag", u"pattern", u"IMG", u"IMG.txt"},
    };
    int run = 0;
    for (const auto& c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(std::string(c.step) + (key == Qt::Key_Enter ? ", keypad Enter" : ", Return"));
            // Each run uses a new folder with one file.
            const QString sub = u"run"_s + QString::number(++run);
            const QString folder = tree.folder(sub);
            controller->clearList();
            controller->applicationOpenFiles({tree.file(sub + u"/one.txt"_s)});
            controller->setFlatParameterList(oneStep(QString::fromLatin1(c.step), {}));
            const QString name = QString::fromUtf16(c.field);
            QWidget* field = nullptr;
            ASSERT_TRUE(serveUntil([&] {
                QWidget* panel = parameterWidgetOf(list.getCurrentAction());
                field =
                    panel && w.panelHost->isAncestorOf(panel) ? panel->findChild<QWidget*>(name) : nullptr;
                return field && field->isVisible();
            }));
            field->setFocus();
            // Ctrl+A selects the field's content so the typed text replaces it.
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QString::fromUtf16(c.typed));
            settle();
            const QStringList shown = previewRows(w);
            ASSERT_EQ(shown, QStringList{QString::fromUtf16(c.shown)});
            ASSERT_TRUE(w.okButton->isEnabled());

            prompter.alerts.clear();
            // The keypad Enter comes with the keypad modifier, as the keypad sends it.
            QTest::keyClick(field, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // Waits until the folder's names change.
            ASSERT_TRUE(serveUntil([&] { return namesIn(folder) != QStringList{u"one.txt"_s}; }));
            controller->engine().waitUntilIdle();
            EXPECT_EQ(namesIn(folder), shown);
            ASSERT_FALSE(prompter.alerts.isEmpty());
            // The question before the rename names the previewed name.
            EXPECT_EQ(prompter.alerts.first().messageText,
                      u"Rename \u201cone.txt\u201d to \u201c%1\u201d?"_s.arg(shown.first()));
            // The stored text is just what was typed.
            EXPECT_EQ(list.getCurrentAction().parameterList().value(name).toString(),
                      QString::fromUtf16(c.typed))
                << "the key adds nothing to the text";
        }
    }
}

// "+" of a pair of the Replace text step gives the keyboard to the new pair's "Replace:" field, whatever
// the window holds around the panel.
TEST_F(MainControllerTest, APairAddedWithItsButtonTakesTheKeyboard)
{
    MainWindow& w = controller->window();
    w.resize(1280, 760);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The "Replace text" step is chosen through the menus.
    chooseFromMenus(w, u"Replace text"_s);
    auto* action = dynamic_cast<ModernReplaceTextAction*>(&controller->compositeAction().getCurrentAction());
    ASSERT_NE(action, nullptr);
    // Advanced mode shows the replace pairs.
    action->mode->setValue(ModernReplaceTextMode::advanced);
    ReplaceTextRows* rows = nullptr;
    // Waits for the pairs view showing one pair.
    ASSERT_TRUE(serveUntil([&] {
        rows = dynamic_cast<ReplaceTextRows*>(w.panelHost->findChild<QWidget*>(u"pairs"_s));
        return rows && rows->isVisible() && rows->rowCount() == 1;
    }));
    QTest::mouseClick(rows->replaceField(0), Qt::LeftButton);
    QTest::keyClicks(rows->replaceField(0), u"a"_s);
    PushButtonBrick* plus = nullptr;
    // The "+" among the buttons of the first pair's row.
    for (PushButtonBrick* button : rows->replaceField(0)->parentWidget()->findChildren<PushButtonBrick*>()) {
        if (button->text() == u"+"_s)
            plus = button;
    }
    ASSERT_NE(plus, nullptr);

    QTest::mouseClick(plus, Qt::LeftButton);
    ASSERT_EQ(rows->rowCount(), 2);
    // The new pair's field has the keyboard, so the next keys land in it.
    EXPECT_EQ(QApplication::focusWidget(), rows->replaceField(1));
    QTest::keyClicks(QApplication::focusWidget(), u"b"_s);
    // Two pairs, "a" and "b".
    ASSERT_EQ(action->replaceItemList->value().size(), 2u);
    EXPECT_EQ(action->replaceItemList->value()[0]->replace(), u"a"_s);
    EXPECT_EQ(action->replaceItemList->value()[1]->replace(), u"b"_s);
}

// The program's own message boxes, each answered by a mouse click on the button with the answer's title
// (the default button when no answer is left); the save panel answers with a path.
class ClickingPrompter : public WidgetPrompter {
public:
    // The titles of the buttons to click, one for each alert, in order.
    QStringList answers;
    // The text of every alert asked.
    QStringList asked;
    // The path the save panel answers with.
    QString savePath;

    // Notes the alert, takes the next title, and starts a 5 ms timer that clicks that button once
    // the box is shown; the real box then runs modally.
    int runAlert(const AlertRequest& request) override
    {
        asked.append(request.messageText);
        // With no title left, the default button is clicked.
        const QString title = answers.isEmpty() ? QString() : answers.takeFirst();
        // A timer with no parent; it stops and deletes itself once it has clicked.
        auto* clicker = new QTimer();
        clicker->setInterval(5);
        QObject::connect(clicker, &QTimer::timeout, clicker, [clicker, title] {
            // Waits until a modal dialog is visible.
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            for (QPushButton* button : box->findChildren<QPushButton*>()) {
                // The default button when no title was given, otherwise the button with that
                // title.
                if (title.isEmpty() ? button->isDefault() : button->text() == title) {
                    clicker->stop();
                    clicker->deleteLater();
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
            }
        });
        clicker->start();
        return WidgetPrompter::runAlert(request);
    }

    // Answers every save panel with savePath, or with nothing when it was never set.
    std::optional<QString> runSavePanel(const SavePanelRequest&) override { return savePath; }
};

// After the question asked before each item and after the notice that the list was saved, one click on
// Rename renames, and the disk then holds what the preview showed.
TEST_F(MainControllerTest, OneClickOnRenameRenamesAfterTheQuestionsOfARunAndAfterTheListIsSaved)
{
    // The clicking prompter replaces the scripted one, so the program's real boxes are clicked.
    ClickingPrompter clicking;
    controller.reset();
    controller = std::make_unique<MainController>(
        clicking, UserDefaults::standard(),
        MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
    controller->setTerminateHandler([] {});
    controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    controller->compositeAction().setFlatParameterList(addToFront(u"x_"_s));
    MainWindow& w = controller->window();
    clicking.setParentWindow(&w);
    // Ask before each file, and keep the window open after the rename.
    controller->globalSettings().setValueForKey(u"interactiveMode"_s, qint64(1));
    controller->globalSettings().setShouldContinueAfterRename(true);
    const QString folder = tree.folder(u"run"_s);
    controller->applicationOpenFiles({tree.file(u"run/a.txt"_s), tree.file(u"run/b.txt"_s)});
    settle();
    w.resize(1280, 760);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // A click on Rename, then every box of the run answered; the window is quiet again.
    const auto clickRename = [&] {
        QTest::mouseClick(w.okButton, Qt::LeftButton);
        ASSERT_TRUE(serveUntil([&] {
            return controller->engine().runningWorkerCount() == 0 && !QApplication::activeModalWidget() &&
                   !controller->isPreviewPending();
        }));
        settle();
    };
    QStringList shown = previewRows(w);
    ASSERT_EQ(shown, (QStringList{u"x_a.txt"_s, u"x_b.txt"_s}));
    // Each file's question answered with Rename; the summary is answered with its default button.
    clicking.answers = {u"Rename"_s, u"Rename"_s};
    clickRename();
    EXPECT_EQ(namesIn(folder), shown);
    // Two questions and the summary.
    EXPECT_EQ(clicking.asked.size(), 3) << clicking.asked.join(u" | "_s).toStdString();

    // The next click renames again, at once.
    shown = previewRows(w);
    ASSERT_EQ(shown, (QStringList{u"x_x_a.txt"_s, u"x_x_b.txt"_s}));
    clicking.asked.clear();
    // "Rename All" answers both files at once.
    clicking.answers = {u"Rename All"_s};
    clickRename();
    EXPECT_EQ(namesIn(folder), shown);

    // The list saved, its notice answered with OK: one click renames.
    controller->setModalRunner(
        [](QDialog& dialog) { static_cast<SaveListWindowController&>(dialog).save(); });
    clicking.savePath = tree.path(u"list.txt"_s);
    clicking.asked.clear();
    w.saveListAction->trigger();
    // Waits for the success alert of the saved list.
    ASSERT_TRUE(serveUntil([&] {
        return controller->engine().runningWorkerCount() == 0 && !QApplication::activeModalWidget() &&
               clicking.asked.size() == 1;
    }));
    EXPECT_EQ(clicking.asked.first(), u"The file list was successfully saved."_s);
    settle();
    // Back to real modal runs.
    controller->setModalRunner({});
    shown = previewRows(w);
    clicking.answers = {u"Rename All"_s};
    clickRename();
    EXPECT_EQ(namesIn(folder), shown);
    // Three runs give three "x_".
    EXPECT_EQ(namesIn(folder), (QStringList{u"x_x_x_a.txt"_s, u"x_x_x_b.txt"_s}));
}

// The table shows names as the disk holds them, and a step matches a ":" as it is shown. A "/" a step
// writes is a ":" on disk: the table, its captures and tool tips, and the question before the rename
// all show the name as the disk then holds it.
TEST_F(MainControllerTest, ThePreviewShowsNamesAsTheDiskHoldsThem)
{
    const QString folder = tree.folder(u"colons"_s);
    controller->applicationOpenFiles({tree.file(u"colons/a:b.txt"_s)});
    // "(.*:)(.*)" splits a:b.txt into "a:" and "b.txt"; "$2/$1" puts "b.txt" first and writes a
    // "/" between them.
    const QVariantMap regex{{u"action name"_s, u"Reg Ex Substitution"_s},
                            {u"action parameter list"_s, QVariantMap{{u"searchPattern"_s, u"(.*:)(.*)"_s},
                                                                     {u"replacementTerm"_s, u"$2/$1"_s},
                                                                     {u"useLegacyLibrary"_s, false}}}};
    controller->compositeAction().setFlatParameterList(QVariantMap{
        {u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{regex}}});
    settle();
    MainWindow& w = controller->window();
    // The current name shows as the disk holds it, with ":".
    EXPECT_EQ(shownNames(*controller), QStringList{u"a:b.txt"_s});
    const QStringList shown = previewRows(w);
    ASSERT_EQ(shown.size(), 1);
    // The new name starts with "b" and shows no "/".
    EXPECT_TRUE(shown.front().startsWith(u"b"_s) && !shown.front().contains(u'/')) << shown.front().toStdString();
    const PreviewTableArrayController& model = w.nodeController();
    // The first capture column shows "a:", as shown in the cell and in its tool tip.
    const QModelIndex capture = model.index(0, PreviewTableArrayController::FirstRegExColumn);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(w.previewTableView->itemDelegateForIndex(capture));
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->displayText(capture.data(), QLocale()), u"a:"_s);
    EXPECT_EQ(test::shownToolTip(capture.data(Qt::ToolTipRole).toString()), u"a:"_s);
    const QModelIndex newName = model.index(0, PreviewTableArrayController::FinalNameColumn);
    // The new name's tool tip shows the same name as the cell.
    EXPECT_EQ(test::shownToolTip(newName.data(Qt::ToolTipRole).toString()), shown.front());

    // Asking is on by default, so the rename asks first.
    ASSERT_TRUE(controller->globalSettings().settings().shouldInteract());
    controller->ok();
    controller->engine().waitUntilIdle();
    ASSERT_FALSE(prompter.alerts.isEmpty());
    // The question shows both names as the disk then holds them.
    EXPECT_EQ(prompter.alerts.first().messageText, u"Rename “a:b.txt” to “"_s + shown.front() + u"”?"_s);
    EXPECT_EQ(namesIn(folder), shown);
}

// The paint of a name cell of the table, on white.
QImage paintedCell(QTableView& view, const QModelIndex& index)
{
    // A 480 by 20 white image, painted by the table's delegate for the cell in an enabled state.
    QImage image(480, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    option.font = view.font();
    option.state = QStyle::State_Enabled;
    QPainter painter(&image);
    view.itemDelegateForIndex(index)->paint(&painter, option, index);
    return image;
}

QString withoutIsolates(QString text)
{
    // Removes U+2066 and U+2069, the Unicode isolate marks, so only the written-out text remains.
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

// Names that would reorder, split or hide what is shown of them show written out, as the command line
// prints them, and isolated: in the table (drawn as a file named with the written-out text is), its tool
// tips, the details pane, the question before each rename, and presets so named in the Presets menu and
// the side bar.
TEST_F(MainControllerTest, HostileNamesShowAsTheCommandLinePrintsThemWhereverTheWindowShowsThem)
{
    const QString folder = tree.folder(u"hostile"_s);
    tree.folder(u"literal"_s);
    QStringList paths;
    QHash<QString, test::HostileName> byName;
    QHash<QString, QString> literalOf;
    // Each hostile name gets a file; when its shown text without isolate marks differs from the
    // name, a second file in "literal" is named with that text.
    for (const test::HostileName& hostile : test::hostileNames()) {
        paths.append(tree.file(u"hostile/"_s + hostile.name));
        byName.insert(hostile.name, hostile);
        const QString literal = withoutIsolates(hostile.shown);
        if (literal != hostile.name) {
            paths.append(tree.file(u"literal/"_s + literal));
            literalOf.insert(hostile.name, literal);
        }
    }
    controller->applicationOpenFiles(paths);
    settle();
    MainWindow& w = controller->window();
    const PreviewTableArrayController& model = w.nodeController();
    ASSERT_EQ(model.rowCount(), paths.size());
    QHash<QString, int> rowOf;
    for (int row = 0; row < model.rowCount(); ++row)
        rowOf.insert(model.index(row, PreviewTableArrayController::PathColumn).data().toString(), row);

    QStringList questions;
    for (const test::HostileName& hostile : test::hostileNames()) {
        SCOPED_TRACE(hostile.printed.toStdString());
        const QString path = folder + u'/' + hostile.name;
        ASSERT_TRUE(rowOf.contains(path));
        const int row = rowOf.value(path);
        // When the shown name opens with U+2066, the isolate mark opens before the folder, so the
        // whole path is isolated.
        const QString isolatedPath = hostile.shown.startsWith(QChar(0x2066))
                                         ? QString(QChar(0x2066) + folder + u'/' + hostile.shown.mid(1))
                                         : QString(folder + u'/' + hostile.shown);
        // The new name is built the same way, with "x_" inside the isolate.
        const QString shownNewName = hostile.shown.startsWith(QChar(0x2066))
                                         ? QString(QChar(0x2066) + u"x_"_s + hostile.shown.mid(1))
                                         : QString(u"x_"_s + hostile.shown);
        const QModelIndex name = model.index(row, PreviewTableArrayController::NameColumn);
        const QModelIndex newName = model.index(row, PreviewTableArrayController::FinalNameColumn);
        // Both tool tips show the written-out text.
        EXPECT_EQ(test::shownToolTip(name.data(Qt::ToolTipRole).toString()), hostile.shown);
        EXPECT_EQ(test::shownToolTip(newName.data(Qt::ToolTipRole).toString()), shownNewName);
        const QModelIndex pathCell = model.index(row, PreviewTableArrayController::PathColumn);
        EXPECT_EQ(qobject_cast<QStyledItemDelegate*>(w.previewTableView->itemDelegateForIndex(pathCell))
                      ->displayText(pathCell.data(), QLocale()),
                  isolatedPath);
        // A cell with a hostile name must paint exactly like the cell of the file named with its
        // written-out text.
        if (literalOf.contains(hostile.name)) {
            const int literalRow = rowOf.value(tree.root() + u"/literal/"_s + literalOf.value(hostile.name));
            for (const int column : {int(PreviewTableArrayController::NameColumn),
                                     int(PreviewTableArrayController::FinalNameColumn)}) {
                EXPECT_EQ(paintedCell(*w.previewTableView, model.index(row, column)),
                          paintedCell(*w.previewTableView, model.index(literalRow, column)))
                    << "column " << column;
            }
        }
        // The details pane shows the isolated path.
        w.previewTableView->selectRow(row);
        EXPECT_EQ(w.infoPaneController().index(0, 1).data().toString(), isolatedPath);
        questions.append(u"Rename “"_s + hostile.shown + u"” to “"_s + shownNewName + u"”?"_s);
    }

    prompter.alerts.clear();
    controller->ok();
    controller->engine().waitUntilIdle();
    QStringList asked;
    // Only the questions about the hostile folder count.
    for (const AlertRequest& alert : prompter.alerts) {
        if (alert.informativeText.endsWith(u"/hostile."_s))
            asked.append(alert.messageText);
    }
    asked.sort();
    questions.sort();
    EXPECT_EQ(asked, questions);
    QStringList renamed;
    for (const test::HostileName& hostile : test::hostileNames())
        renamed.append(u"x_"_s + hostile.name);
    renamed.sort();
    // The files on disk get "x_" before their real names.
    EXPECT_EQ(namesIn(folder), renamed);

    // Presets so named, in the Presets menu and in the side bar's rows as they are drawn: each row is
    // drawn as the row of a preset named with the written-out text is.
    PresetsManager& store = controller->presetsManager();
    // Four preset names and how the menu must show them.
    const QStringList presetNames{u"bidi\u202eevil"_s, u"invoice\u200b"_s, u"tag\U000E0001"_s, u"\u05e9\u05dc\u05d5\u05dd"_s};
    const QStringList shownPresets{QChar(0x2066) + u"bidi\\u202eevil"_s + QChar(0x2069), u"invoice\\u200b"_s,
                                   u"tag\\U000e0001"_s, QChar(0x2066) + u"\u05e9\u05dc\u05d5\u05dd"_s + QChar(0x2069)};
    QHash<QString, QString> literalPreset;
    for (qsizetype i = 0; i < presetNames.size(); ++i) {
        ASSERT_TRUE(
            PresetsManager::writePresetFile(store.pathForPresetNamed(presetNames[i]), addToFront(u"p_"_s)));
        // Three of the four presets get a twin named with the written-out text.
        if (const QString literal = withoutIsolates(shownPresets[i]); literal != presetNames[i]) {
            literalPreset.insert(presetNames[i], literal);
            ASSERT_TRUE(
                PresetsManager::writePresetFile(store.pathForPresetNamed(literal), addToFront(u"p_"_s)));
        }
    }
    // Only the fourth preset's name needs no twin.
    ASSERT_EQ(literalPreset.size(), 3);
    store.loadPresets();
    Q_EMIT w.presetsMenu->aboutToShow();
    const QStringList titles = itemTexts(*w.presetsMenu);
    for (const QString& shownPreset : shownPresets)
        EXPECT_TRUE(titles.contains(shownPreset)) << titles.join(u", "_s).toStdString();

    showWindowAt1280();
    w.togglePresetsSidebarAction->trigger();
    PresetsTableViewController& table = *controller->presetsTableController();
    table.reload();
    QApplication::processEvents();
    // Grabs the side bar's row of the named preset, or gives an empty image.
    const auto drawnRow = [&](const QString& name) {
        for (int row = 0; row < store.count(); ++row) {
            if (store.presetAtIndex(row)->name() == name) {
                PresetTableCellView* cell = table.cellView(row);
                return cell ? cell->grab().toImage() : QImage();
            }
        }
        return QImage();
    };
    for (auto it = literalPreset.cbegin(); it != literalPreset.cend(); ++it) {
        SCOPED_TRACE(it.value().toStdString());
        const QImage drawn = drawnRow(it.key());
        ASSERT_FALSE(drawn.isNull());
        // Each row paints like the row of its twin.
        EXPECT_EQ(drawn, drawnRow(it.value()));
    }
}

// Switching the subfolder setting reads the added folder again: its contents come and go.
TEST_F(MainControllerTest, AChangedReadingSettingReadsTheListAgain)
{
    const QString album = tree.folder(u"album"_s);
    tree.file(u"album/a.txt"_s);
    tree.folder(u"album/inner"_s);
    tree.file(u"album/inner/b.txt"_s);
    controller->applicationOpenFiles({album});
    settle();
    const auto sorted = [this] {
        QStringList names = shownNames(*controller);
        names.sort();
        return names;
    };
    // The folder alone is listed.
    ASSERT_EQ(sorted(), QStringList{u"album"_s});

    bool changed = false;
    // The runner clicks the subfolder box and presses OK; it stays installed, so each later call
    // switches the setting again.
    controller->setModalRunner([&](QDialog& dialog) {
        auto& preferences = static_cast<PreferencesController&>(dialog);
        QCheckBox* subfolders = preferences.checkBoxForKey(u"processSubfolders"_s);
        ASSERT_NE(subfolders, nullptr);
        subfolders->click();
        changed = true;
        preferences.ok();
    });
    controller->showPreferencesDialog();
    ASSERT_TRUE(changed);
    ASSERT_TRUE(controller->globalSettings().settings().shouldProcessSubfolders());
    settle();
    // On, the folder's contents come in.
    EXPECT_EQ(sorted(), (QStringList{u"a.txt"_s, u"album"_s, u"b.txt"_s, u"inner"_s}));

    // The second call switches it off, and the contents go.
    controller->showPreferencesDialog();
    ASSERT_FALSE(controller->globalSettings().settings().shouldProcessSubfolders());
    settle();
    EXPECT_EQ(sorted(), QStringList{u"album"_s});

    // What is renamed is what the table showed.
    controller->showPreferencesDialog();
    controller->compositeAction().setFlatParameterList(addToFront(u"x_"_s));
    settle();
    QStringList shown = previewRows(controller->window());
    shown.sort();
    ASSERT_EQ(shown.size(), 4);
    controller->ok();
    controller->engine().waitUntilIdle();
    // Every name beneath the renamed folder, plus the folder itself.
    QStringList onDisk = namesBeneath(tree.path(u"x_album"_s)) << u"x_album"_s;
    onDisk.sort();
    EXPECT_EQ(onDisk, shown);
}

// One run as a user would make it: a folder is added, the date pane edited, the newer step unticked,
// subfolders switched on, Rename pressed; the disk then holds the names the table showed, inner files
// included.
TEST_F(MainControllerTest, AnEditedDatePaneAnUntickedStepAndSubfoldersSwitchedOnRenameWhatTheTableShowed)
{
    const QString work = tree.folder(u"work"_s);
    const QString trip = tree.folder(u"work/Trip"_s);
    // Three files, then the two folders; all five get the same date.
    const QStringList entries{u"work/Trip/Photo.TXT"_s, u"work/Trip/Notes.TXT"_s,
                              u"work/Trip/Inner/Beach.JPG"_s, u"work/Trip/Inner"_s, u"work/Trip"_s};
    for (const QString& entry : entries.first(3))
        tree.file(entry);
    for (const QString& entry : entries)
        tree.setModificationDate(entry, QDateTime(QDate(2020, 7, 4), QTime(12, 0)));
    CompositeRenameAction& list = controller->compositeAction();
    // A date step and a lowercase step after it.
    list.setFlatParameterList(dateAndLowercaseSteps());
    MainWindow& w = controller->window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_FALSE(w.subfoldersCheckbox->isChecked());
    // The folder's panel answers with Trip; without subfolders only Trip is listed.
    prompter.panelAnswers.push_back({trip});
    QTest::mouseClick(w.addFolderButton, Qt::LeftButton);
    settle();
    ASSERT_EQ(w.previewRowCount(), 1);

    const QList<MenuButton*> simple = simpleDateMenus(w, list);
    ASSERT_EQ(simple.size(), 4); // date, time, format, use
    // The date as YYYY-MM-DD, no time, and the modification date.
    ASSERT_TRUE(choose(simple[0], u"YYYY-MM-DD"_s));
    ASSERT_TRUE(choose(simple[1], u"(Do not include time)"_s));
    ASSERT_TRUE(choose(simple[3], u"File modification date"_s));
    settle();
    // The lowercase step gives "trip".
    EXPECT_EQ(previewRows(w), QStringList{u"2020-07-04 trip"_s});

    // Unticked, the lowercase step leaves "Trip".
    clickStepCheckBox(w, 1);
    ASSERT_FALSE(list.actionAtIndex(1)->isActive());
    settle();
    EXPECT_EQ(previewRows(w), QStringList{u"2020-07-04 Trip"_s});

    // With subfolders on, all five entries are listed.
    QTest::mouseClick(w.subfoldersCheckbox, Qt::LeftButton);
    ASSERT_TRUE(controller->globalSettings().settings().shouldProcessSubfolders());
    settle();
    QStringList shown = previewRows(w);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{u"2020-07-04 Beach.JPG"_s, u"2020-07-04 Inner"_s, u"2020-07-04 Notes.TXT"_s,
                                  u"2020-07-04 Photo.TXT"_s, u"2020-07-04 Trip"_s}));

    // The disk then holds the names shown.
    QTest::mouseClick(w.okButton, Qt::LeftButton);
    controller->engine().waitUntilIdle();
    settle();
    EXPECT_EQ(namesBeneath(work), shown);
}

// A step of another kind leaves no greyed characters of the step before it.
TEST_F(MainControllerTest, ANewStepKindLeavesNoRangesOfTheOldOne)
{
    // "Photo-0001.jpg" has an extension for part 1 to exclude.
    controller->applicationOpenFiles({tree.file(u"Photo-0001.jpg"_s)});
    CompositeRenameAction& list = controller->compositeAction();
    // "Add to end" on part 1 marks the extension as a range left out.
    list.setFlatParameterList(oneStep(u"Add to end"_s, {{u"string"_s, u"_x"_s}, {u"fragmentSelection"_s, qint64(1)}}));
    settle();
    MainWindow& w = controller->window();
    const auto row = [&] {
        // The row's data as kept by the table.
        return w.nodeController().index(0, 0).data(PreviewTableArrayController::RowRole).value<const PreviewRow*>();
    };
    ASSERT_NE(row(), nullptr);
    ASSERT_GT(row()->exclusionFinalLength + row()->exclusionOriginalLength, 0) << "the older step marks a range";

    // The new step's kind marks no range.
    controller->setCurrentAction(u"Replace text"_s);
    ASSERT_EQ(list.getCurrentAction().actionName(), u"Replace text"_s);
    settle();
    ASSERT_NE(row(), nullptr);
    // "Replace text" with its defaults changes nothing.
    EXPECT_EQ(row()->finalName, u"Photo-0001.jpg"_s);
    EXPECT_EQ(row()->exclusionOriginalLocation, 0);
    EXPECT_EQ(row()->exclusionOriginalLength, 0);
    EXPECT_EQ(row()->exclusionFinalLocation, 0);
    EXPECT_EQ(row()->exclusionFinalLength, 0);
}

} // namespace
// The rows tell what the rename will refuse, in its own words, as the headless preview does; the
// rename then renames the rest.
TEST_F(MainControllerTest, RowsTellWhatTheRenameWillRefuse)
{
    const QString folder = tree.folder(u"locked"_s);
    const QString locked = tree.file(u"locked/a.txt"_s);
    const QString free = tree.file(u"b.txt"_s);
    // Skipped when the folder stays writable for this user.
    const test::UnwritableFolder unwritable(folder);
    if (!unwritable.isUnwritable())
        GTEST_SKIP() << "this user may write in every folder here";
    controller->applicationOpenFiles({locked, free});
    settle();
    const PreviewTableArrayController& model = controller->window().nodeController();
    // The new name's tool tip, for each current name.
    QMap<QString, QString> tips;
    for (int row = 0; row < model.rowCount(); ++row)
        tips.insert(model.index(row, PreviewTableArrayController::NameColumn).data().toString(),
                    model.index(row, PreviewTableArrayController::FinalNameColumn)
                        .data(Qt::ToolTipRole)
                        .toString());
    EXPECT_TRUE(tips.value(u"a.txt"_s).contains(
        u"Will not be renamed: You may not have sufficient access privileges to rename the file"_s))
        << tips.value(u"a.txt"_s).toStdString();
    EXPECT_FALSE(tips.value(u"b.txt"_s).contains(u"Will not be renamed"_s)) << tips.value(u"b.txt"_s).toStdString();
    controller->ok();
    controller->engine().waitUntilIdle();
    // The file in the locked folder keeps its name, the other is renamed.
    EXPECT_EQ(namesIn(folder), QStringList{u"a.txt"_s});
    EXPECT_TRUE(QFileInfo::exists(tree.path(u"x_b.txt"_s)));
}

// Where another run took the counter's numbers since the preview, nothing is renamed with them: the
// window previews again, asks again, and renames with the names it showed then.
TEST_F(MainControllerTest, ACounterMovedSinceThePreviewIsPreviewedAndAskedAgain)
{
    // A step that numbers from the shared counter "counter#2".
    const QVariantMap step{{u"action name"_s, u"Add number to start"_s},
                           {u"action parameter list"_s,
                            QVariantMap{{u"useAutoincrementCounter"_s, qint64(1)},
                                        {u"autoIncrementCounterName"_s, u"counter#2"_s},
                                        {u"sortingMode"_s, qint64(0)}}}};
    controller->compositeAction().setFlatParameterList(
        QVariantMap{{u"currentActionIndex"_s, qint64(0)}, {u"composite actions array"_s, QVariantList{step}}});
    controller->applicationOpenFiles({tree.file(u"a.txt"_s), tree.file(u"b.txt"_s)});
    settle();
    MainWindow& w = controller->window();
    // The preview uses numbers 00 and 01.
    ASSERT_EQ(previewRows(w), (QStringList{u"00a.txt"_s, u"01b.txt"_s}));
    // Another process takes ten numbers meanwhile.
    const QString settings = UserDefaults::standard().filePath();
    ASSERT_TRUE(UserDefaults(settings)
                    .update(AutoIncrementCounterManager::kDefaultsKey,
                            [](const QVariant&) { return QVariant(QVariantMap{{u"counter#2"_s, qint64(10)}}); })
                    .ok());
    // The rename sees the counter moved, alerts, and previews again.
    controller->ok();
    const QString asked = u"Another rename has used the counter's numbers since the preview."_s;
    ASSERT_TRUE(serveUntil([&] {
        return std::any_of(prompter.alerts.cbegin(), prompter.alerts.cend(),
                           [&](const AlertRequest& alert) { return alert.messageText == asked; }) &&
               !controller->isPreviewPending() && controller->engine().runningWorkerCount() == 0;
    }));
    controller->engine().waitUntilIdle();
    // The names of the preview made again, from the counter as the other process left it.
    EXPECT_EQ(namesIn(tree.root()), (QStringList{u"10a.txt"_s, u"11b.txt"_s}));
    EXPECT_EQ(UserDefaults(settings).dictionary(AutoIncrementCounterManager::kDefaultsKey)->value(u"counter#2"_s),
              QVariant(qint64(12)));
}

} // namespace corvantis
