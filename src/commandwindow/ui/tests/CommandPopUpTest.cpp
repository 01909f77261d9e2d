/*
 * Drives the command pop-up through its public controller in a real window. A fixture opens it
 * under a search button, then types and presses keys with QTest and reads back the rows, the
 * highlight and the matching list. After each key the helpers call refreshDisplay, because list
 * changes otherwise redraw only once a burst of changes is over. Further tests build the generic
 * pop-up over a small list with a group to check drilling in. Others build single rows on their
 * own to check key-combination glyphs, state colours, geometry and title truncation.
 */
#include "commandwindow/ActionMatchingItem.h"
#include "commandwindow/CommandWindowHost.h"
#include "commandwindow/Evaluator.h"
#include "commandwindow/MatchingItemList.h"
#include "commandwindow/RankingTrace.h"
#include "commandwindow/ui/CommandWindowHelper.h"
#include "commandwindow/tests/CommandWindowTestSupport.h"
#include "commandwindow/ui/MatchingLineFragment.h"

#include "presets/Key.h"
#include "presets/KeyCombo.h"
#include "toolkit/Label.h"
#include "toolkit/tests/LayoutIssues.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

// Records every action name the pop-up hands over, in order, so a test can check both which action
// was chosen and that only one choice happened.
class FakeHost : public CommandWindowHost {
public:
    QStringList chosen;
    void setCurrentAction(const QString& actionName) override { chosen.append(actionName); }
};

// A main window with a search button, and the command window that opens under it.
class CommandPopUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ranking traces go to a sink that drops them, keeping test output quiet; TearDown puts
        // back the empty sink.
        rankingtrace::setSink([](const QString&) {});
        auto* layout = new QHBoxLayout(&mainWindow);
        searchButton = new QToolButton;
        searchButton->setText(u"Search"_s);
        layout->addWidget(searchButton);
        mainWindow.resize(500, 300);
        mainWindow.show();
        // The window must be exposed before any test runs, because helper.show gives nothing to a
        // button outside a shown window (see the loose-button case below).
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    }
    void TearDown() override { rankingtrace::setSink({}); }

    PopUpWindowContentViewController& controller() { return *helper.commandWindow()->popUpContentViewController(); }
    QWidget* popUp() { return helper.commandWindow(); }
    MatchingItemList& list() { return *controller().matchingItemList; }

    void open()
    {
        helper.show(searchButton);
        ASSERT_TRUE(popUp()->isVisible());
    }
    void type(const QString& text)
    {
        // Each character goes in as its Latin-1 key, so only text that fits Latin-1 can be typed
        // this way; other characters are sent as explicit key events further down.
        for (QChar c : text)
            QTest::keyClick(popUp(), c.toLatin1());
        // Forces the redraw at once instead of waiting for the burst of list changes to settle, so
        // the rows can be read straight after typing.
        controller().refreshDisplay();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(popUp(), key, modifiers);
        controller().refreshDisplay();
    }
    QString rowTitle(std::size_t row) { return controller().matchingFragments().at(row)->titleTextField()->text(); }
    // Scans the visible rows for the highlighted one and returns rows.size() when none is
    // highlighted, a value that can never equal a real row index.
    std::size_t highlightedRow()
    {
        const auto& rows = controller().matchingFragments();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->isHighlighted())
                return i;
        }
        return rows.size();
    }

    FakeHost host;
    QWidget mainWindow;
    QToolButton* searchButton = nullptr;
    // Declared after host and mainWindow, so it is built after them and destroyed before them; its
    // closure hands out the fixture's host.
    CVTSCommandWindowHelper helper{[this] { return &host; }};
};

// The window with results and its first row, light and dark: the layout validator finds nothing.
TEST_F(CommandPopUpTest, TheLayoutValidatorFindsNoIssueInTheWindowOrItsRows)
{
    open();
    type(u"add"_s);
    // The body runs once per appearance, and refreshDisplay inside it re-applies the colours of
    // the appearance now in force before the layout is checked.
    test::inLightAndDark([&](bool dark) {
        controller().refreshDisplay();
        const char* appearance = dark ? "dark: " : "light: ";
        const QStringList window = test::layoutIssues(popUp());
        EXPECT_TRUE(window.isEmpty()) << appearance << window.join(u"; "_s).toStdString();
        MatchingLineFragment* row = controller().matchingFragments().at(0);
        const QStringList rowIssues = test::layoutIssues(row);
        EXPECT_TRUE(rowIssues.isEmpty()) << appearance << rowIssues.join(u"; "_s).toStdString();
        // The texts stand between the symbol and the key combination, inside the row.
        const QRect title = row->titleTextField()->geometry();
        // The title begins at or after the right edge of the left image area and ends inside the
        // row, so the text never overlaps the symbol or runs past the row.
        EXPECT_GE(title.left(), row->leftImageWall()->geometry().right());
        EXPECT_LE(title.right(), row->width());
        EXPECT_GT(title.height(), 0);
    });
}

TEST_F(CommandPopUpTest, OpensUnderTheSearchButtonWithThePlaceholderAndReusesItsRows)
{
    open();
    EXPECT_TRUE(controller().isRunning());
    // The row fragments are made once when the window is built, eight here, and the window is 400
    // wide; it opens with its top edge on the button's bottom edge.
    EXPECT_EQ(controller().matchingFragments().size(), 8u);
    EXPECT_EQ(popUp()->width(), 400);
    const QPoint buttonBottom = searchButton->mapToGlobal(QPoint(0, searchButton->height()));
    EXPECT_EQ(popUp()->geometry().top(), buttonBottom.y());
    EXPECT_EQ(controller().searchField()->text(), u"Start typing to filter entries.."_s);
    EXPECT_EQ(rowTitle(0), u"Add to end"_s);
    EXPECT_EQ(highlightedRow(), 0u);

    // A copy of the fragment pointers, compared after closing and reopening, proves that both the
    // window and its rows are reused rather than rebuilt.
    const auto rows = controller().matchingFragments();
    QWidget* window = popUp();
    press(Qt::Key_Escape);
    EXPECT_FALSE(popUp()->isVisible());
    EXPECT_FALSE(controller().isRunning());
    open();
    EXPECT_EQ(popUp(), window);
    EXPECT_EQ(controller().matchingFragments(), rows);

    // A button outside any shown window gets nothing.
    press(Qt::Key_Escape);
    // This button belongs to no shown window, so show leaves the pop-up hidden and the controller
    // not running.
    QToolButton loose;
    helper.show(&loose);
    EXPECT_FALSE(popUp()->isVisible());
    EXPECT_FALSE(controller().isRunning());
}

TEST_F(CommandPopUpTest, AClickOnTheSearchButtonClosesWithoutOpeningAgain)
{
    int opened = 0;
    // The handler would reopen the pop-up, but the click that closes the pop-up never reaches it,
    // so opened stays 0 and the pop-up stays closed.
    QObject::connect(searchButton, &QToolButton::clicked, &mainWindow, [&] {
        ++opened;
        helper.show(searchButton);
    });
    open();
    QTest::mouseClick(searchButton, Qt::LeftButton);
    EXPECT_FALSE(popUp()->isVisible());
    EXPECT_EQ(opened, 0);
}

TEST_F(CommandPopUpTest, AsAWindowItsCentreSitsAtATwoThirdsHeight)
{
    // Run without an anchor button: the window is centred horizontally on the primary screen's
    // available area and its centre sits a third of the way down from the top.
    controller().run(false, nullptr, false);
    ASSERT_TRUE(popUp()->isVisible());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centre = popUp()->geometry().center();
    EXPECT_NEAR(centre.x(), area.center().x(), 1);
    EXPECT_NEAR(centre.y(), area.top() + area.height() / 3, 1);
    press(Qt::Key_Escape);
    EXPECT_FALSE(popUp()->isVisible());
}

TEST_F(CommandPopUpTest, TypingRanksAndTheArrowsMoveAndPage)
{
    open();
    type(u"add"_s);
    EXPECT_EQ(controller().searchField()->text(), u"add"_s);
    EXPECT_EQ(rowTitle(0), u"Add to end"_s);
    EXPECT_EQ(rowTitle(1), u"Add to front"_s);
    ASSERT_GT(list().matchingItems().size(), 9u);

    press(Qt::Key_Down);
    EXPECT_EQ(highlightedRow(), 1u);
    press(Qt::Key_Up);
    EXPECT_EQ(highlightedRow(), 0u);

    // The first page: no way up, half transparent; past the last row the page moves.
    EXPECT_FALSE(controller().upArrow()->isEnabled());
    EXPECT_TRUE(controller().downArrow()->isEnabled());
    // Selection starts at 0 after Down then Up; eight more Downs reach index 8, one past the eight
    // rows on screen, so the page scrolls and the first shown index rises above 0.
    for (int i = 0; i < 8; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(list().selectedMatchedItemIndex(), 8);
    EXPECT_GT(list().indexOfFirstResultBeingShown(), 0);
    // After paging, the highlighted row still shows exactly the item the list holds as selected.
    EXPECT_EQ(controller().matchingFragments()[highlightedRow()]->matchingItem(), list().selectedItem());
    EXPECT_TRUE(controller().upArrow()->isEnabled());

    // The paging arrows scroll without changing the search.
    const qint64 first = list().indexOfFirstResultBeingShown();
    QTest::mouseClick(controller().upArrow(), Qt::LeftButton);
    EXPECT_LT(list().indexOfFirstResultBeingShown(), first);
    EXPECT_EQ(list().currentSearchString(), u"add"_s);

    // Delete takes back one character; on an empty search it changes nothing.
    press(Qt::Key_Backspace);
    EXPECT_EQ(list().currentSearchString(), u"ad"_s);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_TRUE(list().currentSearchString().isEmpty());
    EXPECT_EQ(controller().searchField()->text(), u"Start typing to filter entries.."_s);
}

TEST_F(CommandPopUpTest, ReturnPutsTheSelectedActionIntoTheHostAndCloses)
{
    open();
    type(u"add"_s);
    press(Qt::Key_Down);
    // Makes sure the selection is an action entry before Return, since only an action name reaches
    // the host.
    const auto* action = dynamic_cast<const ActionMatchingItem*>(list().selectedItem().get());
    ASSERT_NE(action, nullptr);
    press(Qt::Key_Return);
    EXPECT_EQ(host.chosen, QStringList{u"Add to front"_s});
    EXPECT_FALSE(popUp()->isVisible());

    // Nothing happens on Return without matches.
    open();
    // A search nothing matches: the top row reads "No Match", the others are blank, and Enter
    // neither adds a choice nor closes the pop-up; the one earlier choice is still the only one.
    type(u"qqqqzzzz"_s);
    ASSERT_FALSE(list().hasMatches());
    EXPECT_EQ(rowTitle(0), u"No Match"_s);
    EXPECT_EQ(rowTitle(1), QString());
    press(Qt::Key_Enter);
    EXPECT_EQ(host.chosen.size(), 1);
    EXPECT_TRUE(popUp()->isVisible());
}

TEST_F(CommandPopUpTest, ClickingARowChoosesTheItemOfThatRowOnThePage)
{
    open();
    // With the page starting at result 5, the third row (index 2) shows result 5 + 2 = 7, which
    // the click must select.
    list().setIndexOfFirstResultBeingShown(5);
    controller().refreshDisplay();
    MatchingLineFragment* third = controller().matchingFragments()[2];
    const MatchingItemPtr expected = list().matchingItems()[7];
    QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(list().selectedMatchedItemIndex(), 7);
    // The choice runs a moment after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.chosen.isEmpty(); }));
    EXPECT_EQ(host.chosen.size(), 1);
    EXPECT_EQ(list().selectedItem(), expected);
    EXPECT_FALSE(popUp()->isVisible());
}

TEST_F(CommandPopUpTest, TypingAfterThePauseStartsANewSearch)
{
    // A very short debounce interval lets the typing pause expire quickly; the last line sets it
    // back to 60 so later code sees the longer pause.
    controller().setCustomKeystrokeDebouncerInterval(0.02);
    open();
    type(u"add"_s);
    // Once the pause has expired, the next character starts a new search ("r") instead of
    // extending "add"; a character typed right after it extends it again ("re").
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller().continuousTypingIntervalHasExpired(); }));
    type(u"r"_s);
    EXPECT_EQ(list().currentSearchString(), u"r"_s);
    type(u"e"_s);
    EXPECT_EQ(list().currentSearchString(), u"re"_s);
    controller().setCustomKeystrokeDebouncerInterval(60);
}

TEST_F(CommandPopUpTest, ListChangesRedrawOnceTheBurstIsOver)
{
    open();
    // Changes the list directly, without refreshDisplay, so the highlight only moves once the
    // controller's own redraw runs after the burst.
    list().appendToSearchString(u"add"_s);
    list().selectNext();
    EXPECT_TRUE(QTest::qWaitFor([&] { return highlightedRow() == 1u; }));
    EXPECT_EQ(controller().searchField()->text(), u"add"_s);
}

TEST_F(CommandPopUpTest, ShortcutsCloseThePopUpAndStillAct)
{
    QAction quit(u"Quit"_s, &mainWindow);
    quit.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Also reachable from the pop-up by the shortcut map itself: it must still act only once.
    quit.setShortcutContext(Qt::ApplicationShortcut);
    mainWindow.addAction(&quit);
    QSignalSpy triggered(&quit, &QAction::triggered);
    open();
    type(u"ad"_s);
    QTest::keyClick(popUp(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(popUp()->isVisible());
    EXPECT_FALSE(controller().isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return triggered.count() > 0; }));
    EXPECT_EQ(triggered.count(), 1);
    // The shortcut typed nothing.
    EXPECT_EQ(list().currentSearchString(), u"ad"_s);
}

TEST_F(CommandPopUpTest, KeysWithoutTextAreSwallowedAndShiftTypesCapitals)
{
    open();
    // F13 carries no text, so it is swallowed: nothing is typed and the pop-up stays open.
    press(Qt::Key_F13);
    EXPECT_TRUE(list().currentSearchString().isEmpty());
    EXPECT_TRUE(popUp()->isVisible());
    // The event carries its text explicitly, so the search takes the capital "A" from the text
    // rather than from the key code.
    QKeyEvent capital(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, u"A"_s);
    QApplication::sendEvent(popUp(), &capital);
    EXPECT_EQ(list().currentSearchString(), u"A"_s);
    // A key the keyboard model has no name for still types its character.
    QKeyEvent section(QEvent::KeyPress, Qt::Key_section, Qt::NoModifier, u"§"_s);
    QApplication::sendEvent(popUp(), &section);
    EXPECT_EQ(list().currentSearchString(), u"A§"_s);
}

// A list of plain items and groups, shown in the generic pop-up.
class PlainList : public MatchingItemList {
public:
    std::vector<MatchingItemPtr> items;

    // Every item counts as a match, and ranking rests on the two evaluators below, weighted
    // equally at 1.0 each.
    void prepareMatchingItems() override { setAllMatchingOptionsAsMatchingItems(items); }
    void prepareEvaluators() override
    {
        itemScoreEvaluator().setEvaluators({{std::make_shared<PrefixPreciseStringMatchingEvaluator>(), 1.0},
                                            {std::make_shared<FinishingEvaluator>(), 1.0}});
    }
    MatchingCriteria prepareMatchingCriteria() override { return MatchingCriteria(currentSearchString()); }
};

TEST(GenericPopUpTest, GroupsDrillInWithTheirPathShownAndItemsExecute)
{
    rankingtrace::setSink([](const QString&) {});
    auto list = std::make_shared<PlainList>();
    auto times = std::make_shared<test::PlainItem>(u"Times"_s, QStringList{}, MatchingItemKind::group);
    auto year = std::make_shared<test::PlainItem>(u"Year"_s, QStringList{u"Times"_s});
    auto name = std::make_shared<test::PlainItem>(u"Name"_s);
    int executed = 0;
    year->onExecute = [&] { ++executed; };
    list->items = {name, times, year};
    // Four displayed matches means the window builds exactly four row fragments, as the check
    // below confirms.
    list->setNumberOfDisplayedMatches(4);

    std::unique_ptr<CommandPopUpWindow> window(CommandPopUpWindow::make(
        new Wall, std::make_shared<MatchingLineFragmentFactory>(), list, nullptr));
    PopUpWindowContentViewController& controller = *window->popUpContentViewController();
    EXPECT_EQ(controller.matchingFragments().size(), 4u);
    controller.run(false, nullptr, false);
    ASSERT_TRUE(window->isVisible());
    // The generic pop-up's placeholder reads "Actions" rather than the application's prompt.
    EXPECT_EQ(controller.searchField()->text(), u"Actions"_s);

    // With the empty search the order is name, times, year, so index 1 is the group, and Return on
    // a group drills into it instead of running anything.
    list->setSelectedMatchedItemIndex(1);
    ASSERT_EQ(list->selectedItem(), times);
    QTest::keyClick(window.get(), Qt::Key_Return);
    controller.refreshDisplay();
    // The trail label shows an arrow and the group name; inside the group the first row is the
    // year item, with the group as its by-line.
    EXPECT_EQ(controller.drillDownLabel()->stringValue(), u" \u2192 Times"_s);
    // The generic window with its plain rows lays out cleanly too, and the trail shows in full.
    const QStringList issues = test::layoutIssues(window.get());
    EXPECT_TRUE(issues.isEmpty()) << issues.join(u"; "_s).toStdString();
    EXPECT_EQ(controller.drillDownLabel()->displayedText(), u" \u2192 Times"_s);
    EXPECT_EQ(controller.matchingFragments()[0]->matchingItem(), year);
    EXPECT_EQ(controller.matchingFragments()[0]->byLineTextField()->text(), u"Times"_s);
    EXPECT_EQ(executed, 0);

    // Left leaves the group and empties the trail; after Right and Return the year item's
    // onExecute runs, once.
    QTest::keyClick(window.get(), Qt::Key_Left);
    controller.refreshDisplay();
    EXPECT_TRUE(controller.drillDownLabel()->stringValue().isEmpty());
    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(executed, 1);
    rankingtrace::setSink({});
}

// An action entry with a chosen kind, state and key combination.
std::shared_ptr<ActionMatchingItem> entry(const QString& title, MatchingItemKind kind, bool enabled = true)
{
    // The list is an empty weak pointer and no key combination is set, so a row showing this entry
    // has an empty key-combination label until one is added.
    auto item = std::make_shared<ActionMatchingItem>(std::weak_ptr<MatchingItemList>(), title, QStringList{},
                                                     u"Category"_s, kind, nullptr);
    item->setIsEnabled(enabled);
    return item;
}

TEST(MatchingRowTest, KeyCombinationsDrawRightmostKeyThenModifiers)
{
    KeyComboStaticLabel label(Qt::gray, 14);
    EXPECT_EQ(label.size(), QSize(78, 28));
    // The glyph list starts with the key and then the modifiers; for command plus shift the key K
    // comes first, then command, then shift.
    label.setKeyCombo(KeyCombo(Key::k, modifiers::command | modifiers::shift));
    EXPECT_EQ(label.symbolList(), (QStringList{u"K"_s, u"⌘"_s, u"⇧"_s}));
    // A code that stands for no key: the modifiers alone.
    label.setKeyCombo(KeyCombo(quint32(130), quint32(0)));
    EXPECT_TRUE(label.symbolList().isEmpty());
    KeyCombo unknown(quint32(130), quint32(0));
    unknown.setModifiers(modifiers::control | modifiers::option);
    label.setKeyCombo(unknown);
    EXPECT_EQ(label.symbolList(), (QStringList{u"⌥"_s, u"⌃"_s}));
    label.setKeyCombo(std::nullopt);
    EXPECT_TRUE(label.symbolList().isEmpty());
}

TEST(MatchingRowTest, RowsShowTitleCategoryAndStateColours)
{
    CVTSMatchingLineFragmentFactory factory;
    std::unique_ptr<MatchingLineFragment> base(factory.makeFragment());
    auto* row = dynamic_cast<CVTSMatchingLineFragment*>(base.get());
    ASSERT_NE(row, nullptr);
    row->setUpRow();
    // Marks the row as the top one, which is the only row that shows "No Match" when it has no
    // item.
    row->topFragment = true;

    auto action = entry(u"Add to end"_s, MatchingItemKind::item);
    action->setKeyCombo(KeyCombo(Key::e, modifiers::command));
    row->setMatchingItem(action);
    EXPECT_EQ(row->titleTextField()->text(), u"Add to end"_s);
    EXPECT_EQ(row->byLineTextField()->text(), u"Category"_s);
    EXPECT_EQ(row->keyComboLabel()->symbolList(), (QStringList{u"E"_s, u"⌘"_s}));

    // Highlighted and disabled in light mode: only the right-aligned text is dimmed.
    row->setMatchingItem(entry(u"Off"_s, MatchingItemKind::item, false));
    // A disabled entry in a highlighted row in light mode: the title turns white, while the
    // right-aligned text takes the disabled colour.
    row->setIsHighlighted(true);
    const QColor title = row->titleTextField()->palette().color(QPalette::WindowText);
    const QColor right = row->rightAlignedTextField()->palette().color(QPalette::WindowText);
    EXPECT_EQ(title, QColor(Qt::white));
    EXPECT_EQ(right, commandcolors::disabledControlTextColor());
    EXPECT_NE(title, right);
    // The new entry has no key combination, so the label from the previous item is cleared rather
    // than left showing.
    EXPECT_TRUE(row->keyComboLabel()->symbolList().isEmpty());

    // Without an item: "No Match" on the top row only; the colours stay.
    row->setMatchingItem(nullptr);
    EXPECT_EQ(row->titleTextField()->text(), u"No Match"_s);
    EXPECT_TRUE(row->byLineTextField()->text().isEmpty());
    EXPECT_EQ(row->titleTextField()->palette().color(QPalette::WindowText), title);
    row->topFragment = false;
    row->setMatchingItem(nullptr);
    EXPECT_TRUE(row->titleTextField()->text().isEmpty());
}

// A long title stops before the key combination instead of running under it.
TEST(MatchingRowTest, ALongTitleEndsBeforeTheKeyCombination)
{
    CVTSMatchingLineFragmentFactory factory;
    std::unique_ptr<MatchingLineFragment> base(factory.makeFragment());
    auto* row = dynamic_cast<CVTSMatchingLineFragment*>(base.get());
    ASSERT_NE(row, nullptr);
    row->setUpRow();
    auto action = entry(u"Add a very long piece of text to the end of every single name"_s, MatchingItemKind::item);
    action->setKeyCombo(KeyCombo(Key::e, modifiers::command));
    row->setMatchingItem(action);
    row->resize(300, 50);
    const QStringList issues = test::layoutIssues(row);
    EXPECT_TRUE(issues.isEmpty()) << issues.join(u"; "_s).toStdString();
    // QRect::right() is left + width - 1, so a right inset of 8 in a 300-wide row puts the label's
    // right edge at 291.
    EXPECT_EQ(row->keyComboLabel()->geometry().right(), 300 - 8 - 1);
    EXPECT_EQ(row->titleTextField()->geometry().right(), row->keyComboLabel()->geometry().left() - 8 - 1);
    // The title starts after the left inset, the 40-wide image area and a second gap of 8, at 56,
    // and ends 8 before the key-combination label.
    EXPECT_EQ(row->titleTextField()->geometry().left(), 8 + 40 + 8);
    // What does not fit ends in an ellipsis; a title that fits is shown whole.
    auto* title = dynamic_cast<RowTitleLabel*>(row->titleTextField());
    ASSERT_NE(title, nullptr);
    // The long title is cut to end in an ellipsis but keeps its start; a title that fits is shown
    // unchanged.
    EXPECT_TRUE(title->shownText().endsWith(u'…')) << title->shownText().toStdString();
    EXPECT_TRUE(title->shownText().startsWith(u"Add a very"_s)) << title->shownText().toStdString();
    row->setMatchingItem(entry(u"Add to end"_s, MatchingItemKind::item));
    EXPECT_EQ(title->shownText(), u"Add to end"_s);
}

} // namespace
