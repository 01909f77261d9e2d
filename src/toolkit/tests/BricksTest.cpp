// Bricks driven as a user drives them: keys, clicks and menu choices, with their variables.
#include "support/LogCapture.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/BuildDirectives.h"
#include "toolkit/Buttons.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/LocalEventMonitor.h"
#include "toolkit/Label.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/SegmentedControl.h"
#include "toolkit/TextField.h"
#include "toolkit/ValueBricks.h"
#include "toolkit/Walls.h"
#include "toolkit/commons/StraightVariable.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace corvantis;
using namespace Qt::StringLiterals;
namespace bd = BuildDirectivesNamespace;

namespace corvantis {
// Mode has three cases whose raw values 0, 1 and 2 are also the item and segment tags in the tests
// below, so `itemWithTag(2)` finds the Night item.
enum class Mode { simple = 0, custom = 1, night = 2 };
// Lists every case in order; the radio test makes one radio per entry, so its three-element checks
// assume exactly these three cases.
template <> struct RawRepresentation<Mode> {
    static constexpr std::array cases{Mode::simple, Mode::custom, Mode::night};
};
} // namespace corvantis

namespace {

// A built assembly of one leaf inside a wall; the wall goes with the fixture.
struct Built {
    // Takes the wall that `onBuild` reported, so the wall is deleted when the `Built` goes out of
    // scope.
    std::unique_ptr<QWidget> root;
    // Kept alive next to the root, because tests look up tags through it and call `unbindAll` on
    // it after building.
    std::unique_ptr<Assembly> assembly;
    // The widget tagged input, found through the assembly; the wall owns it, not this pointer.
    QWidget* leaf = nullptr;
};

// Wraps the directive in a wall and tags it input, then builds it and captures the wall through
// `onBuild`. It looks the leaf up, finalizes and shows the wall. The leaf is read before
// `finalize`, and showing comes last so the leaf can take focus and receive the key and mouse
// events the tests send.
template <typename D> Built buildOne(const D& directive)
{
    Built built;
    QWidget* root = nullptr;
    // Both lambdas capture by reference and run inside `buildAssembly`, so `root` is set before
    // the reset below reads it.
    built.assembly = buildAssembly(directives(bd::Wall([&] { return directives(directive.tag(LayoutTag::input())); })
                                                  .onBuild([&](::corvantis::Wall* wall) { root = wall; })));
    built.root.reset(root);
    // Looks the leaf up by its tag; the death test in the directives tests shows that a tag that
    // isn't there ends the program.
    built.leaf = (*built.assembly)[LayoutTag::input()];
    // `finalize` activates the bindings, which is when the variable's value first reaches the
    // widget.
    built.assembly->finalize();
    built.root->show();
    return built;
}

// A string field built from its directive, with the values written into its variable.
struct BoundStringField {
    // The listener is registered before the field is built, so writes made through the binding are
    // recorded too. Activation itself adds nothing: after building with an empty string and typing
    // "ab", `written` holds exactly "a" and "ab".
    explicit BoundStringField(const QString& initial)
        : text(makeVariable(initial))
    {
        text->addColdListener([this](const QString& v) { written << v; });
        built = buildOne(bd::StringInputField(text));
        // `qobject_cast` gives null if the leaf is another type; every test asserts `field` before
        // using it.
        field = qobject_cast<SmartTextField*>(built.leaf);
    }
    // Declared before `built`, so the variable outlives the field and its binding when members are
    // destroyed in reverse order.
    std::shared_ptr<StraightReadWriteVariable<QString>> text;
    // One entry per write into the variable, in order, including writes that repeat the current
    // text.
    QStringList written;
    Built built;
    SmartTextField* field = nullptr;
};

// Every keystroke writes the variable, and Return writes once more with the text unchanged.
TEST(TextFieldBricks, TypingWritesEachKeystrokeAndReturnCommitsOnce)
{
    BoundStringField bound{QString()};
    const auto& text = bound.text;
    const QStringList& written = bound.written;
    SmartTextField* field = bound.field;
    ASSERT_TRUE(field);
    field->setFocus();
    // Two keys give two writes, "a" then "ab".
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(written, (QStringList{QStringLiteral("a"), QStringLiteral("ab")}));
    QTest::keyClick(field, Qt::Key_Return);
    // Return adds a third write of the unchanged "ab", so a commit writes even when nothing
    // changed.
    EXPECT_EQ(written.size(), 3);
    EXPECT_EQ(text->value(), QStringLiteral("ab"));

    // Typing in the middle keeps the caret where it is, though the variable writes the text back.
    field->setCursorPosition(1);
    // With the caret at 1, typing x gives "axb". The variable's write-back must not move the caret
    // to the end, so it stays at 2, just after the x.
    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_EQ(text->value(), QStringLiteral("axb"));
    EXPECT_EQ(field->cursorPosition(), 2);

    // A write from code reaches the field's text through the binding.
    text->setValue(QStringLiteral("from code"));
    EXPECT_EQ(field->text(), QStringLiteral("from code"));
}

// Builds the field by hand in a window, with no directive or variable, so only `tabBehaviour` and
// the return action are involved.
TEST(TextFieldBricks, TabBehaviourSwallowsTheEndingOrLetsItThrough)
{
    QWidget window;
    auto* field = new SmartTextField(&window);
    // A second focusable widget, so a Tab that isn't swallowed has somewhere to move the focus.
    auto* next = new QLineEdit(&window);
    int commits = 0;
    field->returnKeyActionFunction = [&] { ++commits; };
    // Makes losing focus run the return action; this is what turns a Tab that passes through into
    // a commit.
    field->callsReturnKeyFunctionOnResigningFirstResponder = true;
    bool handled = true;
    // Returning true swallows the Tab, so focus stays and nothing commits. Returning false lets
    // focus move on, and leaving the field commits once.
    field->tabBehaviour = [&] { return handled; };
    window.show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(commits, 0);
    handled = false;
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(commits, 1);
    (void)next;
}

// How text reaches a field from outside: the paste keys, the context menu's Paste, a drop.
enum class Arrival { keys, menu, drop };

// Drives one of three deliveries. Keys set the clipboard and send the platform paste sequence. The
// menu path opens the context menu, triggers its Paste action and closes the menu. The drop path
// sends a drag-enter and then a drop at the same point.
void deliver(QLineEdit* field, Arrival arrival, const QString& text)
{
    switch (arrival) {
    case Arrival::keys:
        // Writes the application-wide clipboard, replacing whatever an earlier case left there.
        QApplication::clipboard()->setText(text);
        QTest::keySequence(field, QKeySequence::Paste);
        return;
    case Arrival::menu: {
        QApplication::clipboard()->setText(text);
        // A mouse-reason context menu event at (2, 2) in the field, with the matching global
        // position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(field, &event);
        // The menu must already be open, and not blocking, when `sendEvent` returns. A fatal
        // assertion here returns only from `deliver`, so the test then sees the text unchanged.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        const QList<QAction*> items = menu->actions();
        const auto paste = std::find_if(items.cbegin(), items.cend(), [](const QAction* item) {
            // Matched by the translated "&Paste" prefix; `startsWith` allows text after the label,
            // such as a shortcut hint.
            return item->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"));
        });
        ASSERT_NE(paste, items.cend());
        (*paste)->trigger();
        // Closed so no popup stays active into the next case.
        menu->close();
        return;
    }
    case Arrival::drop: {
        // A drop reaches only the widget that took the drag's entering.
        QMimeData data;
        data.setText(text);
        // x = 0 is the field's left edge, so the dropped text lands before "sel" rather than
        // replacing it.
        const QPoint at(0, 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(field, &drop);
        return;
    }
    }
}

// Each way of arrival is tried with each clip, on a fresh field whose initial text "sel" is
// selected.
TEST(TextFieldBricks, PasteAndDropKeepTheFirstLineAndWriteTheVariableOnce)
{
    struct Case {
        QString clip;
        QString expected;
    };
    // The first line ends at LF, at CRLF, at U+2029 paragraph separator, or at U+0085 next line
    // before a form feed. A leading newline leaves an empty first line, and a clip with no break
    // is kept whole.
    const Case cases[] = {{QStringLiteral("first\nsecond"), QStringLiteral("first")},
                          {QStringLiteral("one\r\ntwo"), QStringLiteral("one")},
                          {QStringLiteral("\nlater"), QString()},
                          {QStringLiteral("whole"), QStringLiteral("whole")},
                          {QStringLiteral("a\u2029b"), QStringLiteral("a")},
                          {QStringLiteral("a\u0085b\fc"), QStringLiteral("a")}};
    // 3 ways × 6 cases gives 18 separately built fields.
    for (const Arrival arrival : {Arrival::keys, Arrival::menu, Arrival::drop}) {
        for (const Case& c : cases) {
            // The trace shows the clip and the way of arrival as 0, 1 or 2 (keys, menu, drop).
            SCOPED_TRACE(c.clip.toStdString() + " by way " + std::to_string(int(arrival)));
            // A fresh field per case, so `written` starts empty each time.
            BoundStringField bound{QStringLiteral("sel")};
            SmartTextField* field = bound.field;
            ASSERT_TRUE(field);
            field->setFocus();
            // Selecting all makes the key and menu pastes replace "sel"; a drop inserts instead.
            field->selectAll();
            deliver(field, arrival, c.clip);
            // A drop inserts where it lands, before the text already there; an empty first line is no drop.
            const QString expected =
                arrival == Arrival::drop ? c.expected + QStringLiteral("sel") : c.expected;
            EXPECT_EQ(field->text(), expected);
            EXPECT_EQ(bound.text->value(), expected);
            // Skipped only for the drop of "\nlater", where expected is "" + "sel". For the keys
            // path the same clip expects "" and exactly one write of the empty string.
            if (expected != QStringLiteral("sel")) {
                // One write per paste or drop, never one per character.
                EXPECT_EQ(bound.written, QStringList{expected});
            }
        }
    }
    // A field that allows several lines keeps them.
    SmartTextField multi;
    // With this flag set the newline survives; the field is unbound and unshown, and `keySequence`
    // goes straight to it.
    multi.multiLinePasteAllowed = true;
    deliver(&multi, Arrival::keys, QStringLiteral("one\ntwo"));
    EXPECT_EQ(multi.text(), QStringLiteral("one\ntwo"));
}

// With maximum 256, partial input must be empty or a whole number with an optional sign and at
// least one digit.
TEST(IntegerFields, PartialInputAcceptsOnlyWholeNumbersWithinTheMaximum)
{
    IntegerValidatingNumberFormatter formatter;
    formatter.maximum = 256;
    // The empty string is accepted so the field can be cleared. "007" is accepted although it
    // reads as 7, and "256" equals the maximum.
    for (const char* ok : {"", "-5", "007", "256", "+3"})
        EXPECT_TRUE(formatter.isPartialStringValid(QString::fromLatin1(ok))) << ok;
    // A sign alone, letters, decimals and inner spaces are refused. So are 257 (above the
    // maximum), 9223372036854775808 (one past the largest 64-bit signed value) and a digit outside
    // ASCII.
    for (const char* bad : {"-", "+", "12a", "1.5", "1 2", "257", "9223372036854775808", "\u0661"})
        EXPECT_FALSE(formatter.isPartialStringValid(QString::fromUtf8(bad))) << bad;
}

TEST(IntegerFields, ArrowsStepAndStopAtTheBoundsAndOnlyNumbersReachTheVariable)
{
    // 254 sits two steps under the maximum of 256, so three Up presses test the stop.
    auto number = makeVariable<qint64>(254);
    Built built = buildOne(bd::IntegerInputField(number, 0, 256));
    auto* field = qobject_cast<IntegerTextField*>(built.leaf);
    ASSERT_TRUE(field);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Up);
    // 254 → 255 → 256, and the third Up stays at 256.
    EXPECT_EQ(number->value(), 256);
    EXPECT_EQ(field->text(), QStringLiteral("256"));

    // Letters are refused by the validator; emptying the field writes nothing.
    QTest::keyClicks(field, QStringLiteral("a"));
    EXPECT_EQ(field->text(), QStringLiteral("256"));
    field->selectAll();
    // An emptied field writes nothing, so the variable keeps 256.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(number->value(), 256);

    QTest::keyClicks(field, QStringLiteral("12"));
    // Typing into the empty field writes 1 and then 12.
    EXPECT_EQ(number->value(), 12);
    QTest::keyClick(field, Qt::Key_Down);
    // Down steps one below the current value, 12 → 11.
    EXPECT_EQ(number->value(), 11);

    // Return clamps to the minimum before committing; 64-bit values survive.
    field->setText(QStringLiteral("-3"));
    QTest::keyClick(field, Qt::Key_Return);
    // The field reads −3 below the minimum of 0, so Return writes 0.
    EXPECT_EQ(number->value(), 0);
    number->setValue(7);
    EXPECT_EQ(field->text(), QStringLiteral("7"));

    // Without bounds negative numbers pass; a range set later checks typing too.
    auto shift = makeVariable<qint64>(0);
    // Built without bounds, so negative values are allowed.
    Built unbounded = buildOne(bd::IntegerInputField(shift));
    auto* free = qobject_cast<IntegerTextField*>(unbounded.leaf);
    free->setFocus();
    free->selectAll();
    // A sign alone is refused, so the sign goes in front of a digit.
    QTest::keyClicks(free, QStringLiteral("5"));
    // Home puts the caret before the 5, so the minus makes "-5".
    QTest::keyClick(free, Qt::Key_Home);
    QTest::keyClicks(free, QStringLiteral("-"));
    QTest::keyClick(free, Qt::Key_Return);
    EXPECT_EQ(shift->value(), -5);
    // Setting the range afterwards also governs typing: after "5", adding "0" would make 50, above
    // 10, so the 0 is refused.
    free->setAllowedRange(1, 10);
    free->selectAll();
    QTest::keyClicks(free, QStringLiteral("50"));
    EXPECT_EQ(free->text(), QStringLiteral("5"));

    // 5 000 000 000 does not fit in 32 bits; `integerValue` must give it back whole. The field has
    // no parent, hence the delete.
    IntegerTextField* big = makeIntegerTextField(5'000'000'000LL);
    EXPECT_EQ(big->integerValue(), 5'000'000'000LL);
    delete big;
}

TEST(Labels, ElideAtTheHeadMiddleOrTailAndClip)
{
    // The name is far wider than 120 pixels, so every mode except clipping has to shorten it.
    SingleLineLabel label(QStringLiteral("IMG_20240101_holiday_at_the_sea.jpeg"));
    label.resize(120, 20);
    // The default mode ends the shown text with U+2026 horizontal ellipsis.
    EXPECT_TRUE(label.displayedText().endsWith(QChar(0x2026)));
    label.truncateHead();
    EXPECT_TRUE(label.displayedText().startsWith(QChar(0x2026)));
    label.truncateMiddle();
    const QString middle = label.displayedText();
    EXPECT_TRUE(middle.contains(QChar(0x2026)) && middle.startsWith(u'I') && middle.endsWith(u'g'));
    label.clipText();
    // Clipping shows the full string, leaving the cutting to the widget's edge.
    EXPECT_EQ(label.displayedText(), label.stringValue());

    const double regular = label.intrinsicContentSize().height();
    // Width reports `noIntrinsicMetric`; only height is intrinsic.
    EXPECT_EQ(label.intrinsicContentSize().width(), noIntrinsicMetric);
    label.small();
    // The small size gives a shorter intrinsic height than the regular one measured above.
    EXPECT_LT(label.intrinsicContentSize().height(), regular);
}

TEST(Labels, UnbindStopsTheSingleLineLabelButNotThePlainOne)
{
    auto text = makeVariable(QStringLiteral("one"));
    SingleLineLabel label;
    QLabel* plain = makeStaticLabel(QString());
    // Both bindings watch the same variable, so after unbinding the two labels are checked against
    // one write.
    auto labelBinding = std::make_shared<SingleLineLabelBinding>(&label, AnyReadOnlyVariable<QString>(text));
    auto plainBinding = std::make_shared<NSTextFieldReadOnlyBinding>(plain, AnyReadOnlyVariable<QString>(text));
    labelBinding->activate();
    plainBinding->activate();
    EXPECT_EQ(label.stringValue(), QStringLiteral("one"));
    labelBinding->unbind();
    plainBinding->unbind();
    text->setValue(QStringLiteral("two"));
    EXPECT_EQ(label.stringValue(), QStringLiteral("one"));
    // The plain label's binding still follows the variable after `unbind`, so it shows "two" while
    // the single-line label keeps "one".
    EXPECT_EQ(plain->text(), QStringLiteral("two"));
    delete plain;
}

// Items take their tags from the cases' raw values, with a separator between Custom and Night.
class ModeItems : public EnumPopupButtonConfigurator<Mode> {
public:
    void addItems(PopUpButtonBrickBinding<Mode>& binding) override
    {
        binding.addItem(QStringLiteral("Simple"), Mode::simple);
        binding.addItem(QStringLiteral("Custom"), Mode::custom);
        // The separator sits at menu index 2 and carries tag −1, so it maps to no case.
        binding.addSeparator();
        binding.addItem(QStringLiteral("Night"), Mode::night);
    }
};

TEST(PopUpButtons, SelectionAndVariableFollowEachOtherUntilUnbound)
{
    test::LogCapture log;
    auto mode = makeVariable(Mode::custom);
    Built built = buildOne(bd::PopupButtonWithEnum<Mode>(AnyReadWriteVariable<Mode>(mode), std::make_shared<ModeItems>()));
    auto* popUp = qobject_cast<PopUpButtonBrick*>(built.leaf);
    ASSERT_TRUE(popUp);
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("Custom"));
    // Index 2 is the separator, and its −1 tag keeps it out of the tag-to-case mapping.
    EXPECT_EQ(MenuButton::tag(popUp->menu()->actions().at(2)), -1);

    // Tag 2 is Night's raw value; triggering it writes Night and selects it.
    popUp->itemWithTag(2)->trigger();
    EXPECT_EQ(mode->value(), Mode::night);
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("Night"));
    mode->setValue(Mode::simple);
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("Simple"));

    // After unbinding, neither direction is linked. Triggering Custom still selects it in the
    // button but leaves the variable at Simple. Setting Night then leaves the title at Custom.
    built.assembly->unbindAll();
    popUp->itemWithTag(1)->trigger();
    EXPECT_EQ(mode->value(), Mode::simple);
    mode->setValue(Mode::night);
    EXPECT_EQ(popUp->titleOfSelectedItem(), QStringLiteral("Custom"));
}

// As a combo box does on the desktop: Up and Down choose while the focus stays, the menu opens on the
// chosen item, and it is never narrower than the button.
TEST(PopUpButtons, ArrowKeysChooseAndTheMenuOpensOnTheChoiceAtTheButtonsWidth)
{
    auto mode = makeVariable(Mode::simple);
    Built built = buildOne(bd::PopupButtonWithEnum<Mode>(AnyReadWriteVariable<Mode>(mode), std::make_shared<ModeItems>()));
    auto* popUp = qobject_cast<PopUpButtonBrick*>(built.leaf);
    ASSERT_TRUE(popUp);
    // A second focusable widget, so the test can tell the arrow keys keep focus instead of moving
    // it.
    auto* next = new QLineEdit(built.root.get());
    next->show();
    // The window must be active before the button can report focus.
    built.root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(built.root.get()));
    popUp->setFocus();
    ASSERT_TRUE(popUp->hasFocus());

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Mode expected;
    };
    // Down moves from Simple to Custom. A keypad Down skips the separator to Night, and Down at
    // the last item stays there. Up then walks back and stops at Simple. The keypad modifier
    // checks that keypad arrows count too.
    const Step steps[] = {{Qt::Key_Down, Qt::NoModifier, Mode::custom},
                          {Qt::Key_Down, Qt::KeypadModifier, Mode::night}, // over the separator
                          {Qt::Key_Down, Qt::NoModifier, Mode::night},     // the last item stays
                          {Qt::Key_Up, Qt::NoModifier, Mode::custom},
                          {Qt::Key_Up, Qt::NoModifier, Mode::simple},
                          {Qt::Key_Up, Qt::NoModifier, Mode::simple}};
    for (const Step& step : steps) {
        QTest::keyClick(popUp, step.key, step.modifiers);
        EXPECT_EQ(mode->value(), step.expected);
        // The selected item must be the one whose tag is the case's raw value.
        EXPECT_EQ(popUp->selectedItem(), popUp->itemWithTag(rawValue(step.expected)));
        EXPECT_TRUE(popUp->hasFocus());
    }

    mode->setValue(Mode::custom);
    popUp->setFixedWidth(400);
    QAction* active = nullptr;
    int menuWidth = 0;
    // Queued before Space, so it runs from the event loop that spins while the menu is open. It
    // records the highlighted action and the width, then closes the menu so `keyClick` returns.
    QTimer::singleShot(0, popUp, [&] {
        active = popUp->menu()->activeAction();
        menuWidth = popUp->menu()->width();
        popUp->menu()->close();
    });
    QTest::keyClick(popUp, Qt::Key_Space);
    // The menu opens with Custom, tag 1, highlighted.
    EXPECT_EQ(active, popUp->itemWithTag(1));
    // The button was fixed at 400, and the menu is at least that wide.
    EXPECT_GE(menuWidth, 400);
    // Opening and closing the menu without a choice leaves the value as it was.
    EXPECT_EQ(mode->value(), Mode::custom);
}

TEST(PopUpButtons, PullDownUpdatesItsItemsAndSubmenusBeforeOpening)
{
    PullDownButtonBrick pullDown(QStringLiteral("Months"));
    int presses = 0;
    QStringList updated;
    pullDown.buttonPressFunction = [&] { ++presses; };
    // The third argument is the update function, which receives the item and records its title.
    auto* item = new SmartMenuItem(QStringLiteral("January"), {}, [&](SmartMenuItem* i) { updated << i->text(); });
    pullDown.menu()->addAction(item);
    QMenu* sub = pullDown.menu()->addMenu(QStringLiteral("More"));
    sub->addAction(new SmartMenuItem(QStringLiteral("February"), {}, [&](SmartMenuItem* i) { updated << i->text(); }, sub));
    // One update call must reach the items in the submenu as well; the test expects the press
    // function to have run twice.
    pullDown.updateMenuBeforeDisplay(pullDown.menu());
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(updated, (QStringList{QStringLiteral("January"), QStringLiteral("February")}));
}

// A pop-up narrower than its choice ends the title in an ellipsis rather than cutting it; one wide
// enough shows it whole. A pull-down without a border or an image shows its arrow, never an empty face.
TEST(PopUpButtons, ANarrowFaceEndsInAnEllipsisAndAnEmptyOneShowsItsArrow)
{
    PopUpButtonBrick popUp;
    QAction* item = popUp.menu()->addAction(u"By name and sequence number (from A to Z)"_s);
    popUp.selectItem(item);
    // At its size hint the button shows the whole title.
    popUp.resize(popUp.sizeHint());
    EXPECT_EQ(popUp.shownTitle(), item->text());
    // At 120 pixels the title is shortened at its tail, keeping "By name" at the front.
    popUp.resize(120, popUp.sizeHint().height());
    EXPECT_TRUE(popUp.shownTitle().endsWith(u'…')) << popUp.shownTitle().toStdString();
    EXPECT_TRUE(popUp.shownTitle().startsWith(u"By name"_s)) << popUp.shownTitle().toStdString();

    PullDownButtonBrick pullDown{QString()};
    pullDown.menu()->addAction(u"Add full English month names"_s);
    pullDown.setBordered(false);
    pullDown.resize(34, 22);
    // Counts pixels that differ from the top-left pixel; more than 10 means something, the arrow,
    // was drawn on a face with no title, border or image.
    const QImage face = pullDown.grab().toImage();
    int drawn = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            drawn += face.pixelColor(x, y) != face.pixelColor(0, 0) ? 1 : 0;
    EXPECT_GT(drawn, 10);
}

TEST(PopUpButtons, SmartItemsValidateWhenTheirMenuOpens)
{
    QMenu menu;
    // Hooked up before any item exists; validation runs when `aboutToShow` fires, not when items
    // are added.
    updateSmartItemsWhenShown(&menu);
    int runs = 0;
    auto* open = new SmartMenuItem(QStringLiteral("Open"), [&] { ++runs; }, {}, &menu);
    auto* save = new SmartMenuItem(QStringLiteral("Save"), {}, {}, &menu);
    save->traditionalValidateFunc = [](SmartMenuItem*) { return false; };
    menu.addActions({open, save});
    // Emitting the signal stands in for opening the menu. "Open" has no validate function and
    // stays enabled, while Save's validate returns false and disables it.
    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(open->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    open->trigger();
    EXPECT_EQ(runs, 1);
}

TEST(PopUpButtons, FakeComboBoxReportsChosenTitlesOrRunsTheItemsAction)
{
    auto chosen = makeVariable(QString());
    FakeComboBoxButtonBrick box;
    FakeComboBoxButtonBrickStringBinding binding(&box, AnyReadWriteVariable<QString>(chosen));
    binding.activate();
    int ownActions = 0;
    // An item without its own action writes its title into the bound variable.
    box.addMenuItem(QStringLiteral("Name"))->trigger();
    // An item with its own action runs it and writes nothing, so `chosen` stays "Name".
    box.addMenuItem(QStringLiteral("Own"), [&] { ++ownActions; })->trigger();
    EXPECT_EQ(chosen->value(), QStringLiteral("Name"));
    EXPECT_EQ(ownActions, 1);
    // The box's own text stays empty; the choice goes only to the variable.
    EXPECT_TRUE(box.text().isEmpty());
    box.small();
    // After `small`, new items get an 11-pixel font.
    EXPECT_EQ(box.addMenuItem(QStringLiteral("Small"))->font().pixelSize(), 11);
    box.resetMenu();
    EXPECT_TRUE(box.itemMenu()->actions().isEmpty());
}

class ModeSegments : public EnumSegmentedControlConfigurator<Mode> {
public:
    // Only two segments, so Night has no segment; the test relies on that.
    void addSegments(SegmentedControlBrickBinding<Mode>& binding) override
    {
        binding.addSegment(QStringLiteral("Simple"), Mode::simple);
        binding.addSegment(QStringLiteral("Custom"), Mode::custom);
    }
};

TEST(SegmentedControls, BuildLogsInOrderAndBindsBothWays)
{
    test::LogCapture log;
    auto mode = makeVariable(Mode::custom);
    Built built =
        buildOne(bd::SegmentedControlWithEnum<Mode>(AnyReadWriteVariable<Mode>(mode), std::make_shared<ModeSegments>()));
    QStringList lines;
    // Keeps only trace lines naming a segmented control with a " - " separator, then cuts off
    // whatever precedes the name.
    for (const QString& line : log.lines())
        if (line.contains(QLatin1String("SegmentedControl")) && line.contains(QLatin1String(" - ")))
            lines << line.mid(line.indexOf(QLatin1String("SegmentedControl")));
    // The bind steps nest inside the leaf build, between its steps 1 and 2, and the binding's init
    // nests inside bind.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("SegmentedControlWithEnum - buildLeaf [start]"),
                                  QStringLiteral("SegmentedControlWithEnum - buildLeaf [1]"),
                                  QStringLiteral("SegmentedControlBrick - bind [start]"),
                                  QStringLiteral("SegmentedControlBrickBinding - init [start]"),
                                  QStringLiteral("SegmentedControlBrickBinding - init [1]"),
                                  QStringLiteral("SegmentedControlBrickBinding - init [end]"),
                                  QStringLiteral("SegmentedControlBrick - bind [end]"),
                                  QStringLiteral("SegmentedControlWithEnum - buildLeaf [2]"),
                                  QStringLiteral("SegmentedControlWithEnum - buildLeaf [3]"),
                                  QStringLiteral("SegmentedControlWithEnum - buildLeaf [end]")}));
    auto* control = qobject_cast<SegmentedControlBrick*>(built.leaf);
    ASSERT_TRUE(control);
    // Custom is at segment index 1.
    EXPECT_EQ(control->indexOfSelectedItem(), 1);
    // Clicks the centre of segment 0, which writes Simple.
    QTest::mouseClick(control, Qt::LeftButton, {}, control->segmentRect(0).center());
    EXPECT_EQ(mode->value(), Mode::simple);
    // A case without a segment leaves the selection where it was.
    mode->setValue(Mode::night);
    // Night has no segment, so the selection stays at 0.
    EXPECT_EQ(control->indexOfSelectedItem(), 0);
}

TEST(CheckBoxesAndRadios, FollowTheirVariables)
{
    auto on = makeVariable(true);
    Built box = buildOne(bd::Checkbox(QStringLiteral("Keep"), AnyReadWriteVariable<bool>(on)));
    auto* check = qobject_cast<CheckBoxBrick*>(box.leaf);
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isChecked());
    // Clicks 6 pixels in at mid-height, near the box itself, which unchecks it and writes false.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
    EXPECT_FALSE(on->value());

    auto state = makeVariable(ControlStateValue::mixed);
    ButtonStateValueCheckBoxBrick tri;
    auto triBinding = std::make_shared<ButtonStateValueCheckBoxBrickBinding>(&tri, AnyReadWriteVariable<ControlStateValue>(state));
    triBinding->activate();
    // A mixed state shows as checked.
    EXPECT_TRUE(tri.isChecked());
    tri.click();
    // Clicks go from mixed to off, then from off to on.
    EXPECT_EQ(state->value(), ControlStateValue::off);
    tri.click();
    EXPECT_EQ(state->value(), ControlStateValue::on);

    auto mode = makeVariable(Mode::simple);
    std::vector<std::unique_ptr<RadioButtonBrick>> radios;
    std::vector<std::shared_ptr<RadioButtonEnumBinding<Mode>>> bindings;
    // One radio per case, each bound to the shared variable with its own case; the radio callback
    // does nothing.
    for (Mode m : RawRepresentation<Mode>::cases) {
        radios.push_back(std::make_unique<RadioButtonBrick>());
        radios.back()->setRadioButtonFunc([](bool) {});
        bindings.push_back(std::make_shared<RadioButtonEnumBinding<Mode>>(radios.back().get(), AnyReadWriteVariable<Mode>(mode), m));
        bindings.back()->activate();
    }
    // Only the radio for Night, the third, is checked.
    mode->setValue(Mode::night);
    EXPECT_EQ((std::vector<bool>{radios[0]->isChecked(), radios[1]->isChecked(), radios[2]->isChecked()}),
              (std::vector<bool>{false, false, true}));
    // A user click writes Simple, and the bindings uncheck the other two.
    radios[0]->click();
    EXPECT_EQ(mode->value(), Mode::simple);
    EXPECT_EQ((std::vector<bool>{radios[0]->isChecked(), radios[1]->isChecked(), radios[2]->isChecked()}),
              (std::vector<bool>{true, false, false}));
    // Once radio 1 is unbound, clicking it no longer writes the variable.
    bindings[1]->unbind();
    radios[1]->click();
    EXPECT_EQ(mode->value(), Mode::simple);
}

TEST(ButtonsAndSwitches, CallTheirFunctionsOnlyForTheUser)
{
    int presses = 0;
    PushButtonBrick button(QStringLiteral("Go"), [&] { ++presses; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    // Takes the button out of focus, so `focusPolicy` becomes `NoFocus`.
    button.preventKeyView();
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);

    std::vector<bool> flips;
    SwitchBrick toggle;
    toggle.checkBoxChangeFunc = [&](bool on) { flips.push_back(on); };
    // Sized to its hint, so the click at the widget's centre lands on the switch.
    toggle.resize(toggle.sizeHint());
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    toggle.setChecked(true);
    // Two user clicks record true and then false; `setChecked` from code records nothing.
    EXPECT_EQ(flips, (std::vector<bool>{true, false}));
}

TEST(ButtonsAndSwitches, AFieldThatCommitsTakesReturnBeforeTheDefaultButton)
{
    // Return and the keypad's Enter press the default button from anywhere in its window.
    QWidget window;
    int presses = 0;
    auto* button = new PushButtonBrick(QStringLiteral("Rename"), [&] { ++presses; });
    button->setParent(&window);
    // Makes Return the button's shortcut.
    button->asDefaultButton();
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::Key_Return));
    auto* check = new QCheckBox(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus sits on a widget that does not use Return, so the key reaches the window's shortcut.
    check->setFocus();
    // A shortcut presses the button as a click shows it, pressed in for a moment.
    QSignalSpy clicks(button, &QAbstractButton::clicked);
    QTest::keyClick(check, Qt::Key_Return);
    // `wait` blocks until the delayed click is emitted, up to its default timeout, and fails if it
    // never is.
    ASSERT_TRUE(clicks.wait());
    // The keypad's Enter also presses the default button.
    QTest::keyClick(check, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(clicks.wait());
    EXPECT_EQ(presses, 2);
    button->asCancelButton();
    // A cancel button takes Escape instead.
    EXPECT_EQ(button->shortcut(), QKeySequence(Qt::Key_Escape));

    // The shortcut machinery asks the focused widget first; a field with a commit function claims Return.
    SmartTextField field;
    IntegerTextField number;
    // Sends a `ShortcutOverride` for Return, ignored beforehand, so only the widget itself can
    // accept it. Acceptance means the widget takes Return ahead of the default button.
    const auto claims = [](QWidget& widget) {
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
        override.ignore();
        QApplication::sendEvent(&widget, &override);
        return override.isAccepted();
    };
    // Without a return action the field leaves Return to the shortcut.
    EXPECT_FALSE(claims(field));
    field.returnKeyActionFunction = [] {};
    number.returnKeyActionFunction = [] {};
    EXPECT_TRUE(claims(field));
    EXPECT_TRUE(claims(number));
}

TEST(CommonElements, LocalEventMonitorSwallowsOrPassesAndStopsTwiceHarmlessly)
{
    QLineEdit field;
    int seen = 0;
    // Watches key presses only. Returning true swallows the event, and X is the only key
    // swallowed.
    LocalEventMonitor monitor({QEvent::KeyPress}, [&](QObject*, QEvent* event) {
        ++seen;
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_X;
    });
    // Stopping before starting must do nothing harmful.
    monitor.stop();
    monitor.start();
    QTest::keyClicks(&field, QStringLiteral("axb"));
    EXPECT_EQ(field.text(), QStringLiteral("ab"));
    // Three presses are seen, one per key; releases aren't watched, and the swallowed X still
    // counts.
    EXPECT_EQ(seen, 3);
    monitor.stop();
    // A second stop is harmless, and afterwards X reaches the field again.
    monitor.stop();
    QTest::keyClicks(&field, QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("abx"));
}

TEST(ValueBricks, SliderCorrectsOrKeepsTheUsersValue)
{
    // Rounds to quarters: 0.61 × 4 = 2.44, which rounds to 2, and 2 / 4 = 0.5.
    SliderBrick quarters([](float v) { return std::round(v * 4) / 4; });
    quarters.setFloatValue(0.61f);
    // `actionMethod` stands in for the user moving the slider and applies the callback.
    quarters.actionMethod();
    EXPECT_FLOAT_EQ(quarters.floatValue(), 0.5f);
    // The rect for tick index 3 is an empty `QRect`.
    EXPECT_EQ(quarters.rectOfTickMarkAtIndex(3), QRect());

    // No callback: moving the slider keeps the value rather than stopping the program.
    SliderBrick plain;
    plain.setFloatValue(0.3f);
    plain.actionMethod();
    EXPECT_FLOAT_EQ(plain.floatValue(), 0.3f);
}

TEST(ValueBricks, DatePickerBindingTwoWays)
{
    auto date = makeVariable(QDate(2024, 1, 2));
    DatePickerBrick picker;
    DatePickerBrickBinding binding(&picker, AnyReadWriteVariable<QDate>(date));
    // Activation copies the variable's date into the picker.
    binding.activate();
    EXPECT_EQ(picker.date(), QDate(2024, 1, 2));
    date->setValue(QDate(2024, 3, 4));
    EXPECT_EQ(picker.date(), QDate(2024, 3, 4));
    // A date set on the picker goes back into the variable.
    picker.setDate(QDate(2025, 5, 6));
    EXPECT_EQ(date->value(), QDate(2025, 5, 6));
}

TEST(ValueBricks, ComboBoxRowsAndBinding)
{
    auto text = makeVariable(QStringLiteral("start"));
    ComboBoxBrick box;
    ComboBoxBrickBinding binding(&box, AnyReadWriteVariable<QString>(text));
    binding.activate();
    // The item's internal title is "Plain", as the next check shows.
    box.addItem(std::nullopt, QStringLiteral("Plain"), true, false);
    box.addSpecialItem(QStringLiteral("id"), QStringLiteral("Header"));
    EXPECT_EQ(box.items()[0].internalTitle, QStringLiteral("Plain"));
    // The special item, row 1, cannot be selected.
    EXPECT_FALSE(box.shouldSelectRow(1));
    // Adding items does not change the text the binding put there.
    EXPECT_EQ(box.currentText(), QStringLiteral("start"));
    box.show();
    box.lineEdit()->selectAll();
    // Typing replaces the selection, and the variable gets "xy".
    QTest::keyClicks(box.lineEdit(), QStringLiteral("xy"));
    EXPECT_EQ(text->value(), QStringLiteral("xy"));
    box.removeAllItems();
    EXPECT_EQ(box.numberOfItems(), 0);
}

TEST(FactoryMakers, PlaceBricksWithTheInheritedSize)
{
    ::corvantis::Wall outer;
    // Everything made through the inner factory inherits the small size set here.
    outer.factory()->brickSize = BrickSize::small;
    Wall* inner = outer.factory()->subWall(QSizeF(120, 30));
    CheckBoxBrick* box = inner->factory()->checkBox(QStringLiteral("Small"));
    EXPECT_EQ(controlSize(box), ControlSize::small);
    // Empty lists give a control with no segments.
    SegmentedControlBrick* none = inner->factory()->segmentedControl({}, {});
    EXPECT_EQ(none->segmentCount(), 0);
    PushButtonBrick* help = inner->factory()->helpButton([] {});
    EXPECT_EQ(help->bezelStyle(), BezelStyle::helpButton);
    EXPECT_TRUE(help->text().isEmpty());
    // `previous` is the segmented control, not the help button made after it.
    EXPECT_EQ(inner->factory()->previous(), none);
    // Colour wells keep their one size in a small factory.
    auto* well = new ColorWellBrick();
    // Placing puts the well inside the inner wall, which becomes its parent.
    inner->factory()->place(well);
    EXPECT_EQ(well->parentWidget(), inner);
    // A fixed-size view reports exactly the size it was given as its intrinsic size.
    EXPECT_EQ(inner->factory()->fixedSizeView(20, 8)->intrinsicContentSize(), QSizeF(20, 8));
}

} // namespace
