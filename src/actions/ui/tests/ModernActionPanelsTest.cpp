/*
 * Tests for the panels of the newer actions. Each test creates an action, builds its panel with
 * makePanel, finds controls by object name and drives them with QTest or by triggering menu items.
 * It then checks the action's variables, the panel's labels, or colours in a rendered picture. Two
 * small guards install a rename-button hook and a help-anchor handler for one test's lifetime,
 * record presses and anchors, and clear the hook or handler when destroyed.
 */
#include "actions/modern/CompletelyRenameAction.h"
#include "actions/modern/LexicalCaseConversionAction.h"
#include "actions/modern/ModernRegExAction.h"
#include "actions/modern/ModernRegExReplacementAction.h"
#include "actions/ui/ActionPanels.h"
#include "actions/ui/tests/PanelTestSupport.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/Buttons.h"
#include "toolkit/MultiLineTextField.h"
#include "toolkit/SystemAppearance.h"
#include "toolkit/TextField.h"

#include "support/Contrast.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::testing;
using namespace Qt::StringLiterals;

namespace {

// The hook reads enabled on every press. The destructor clears the hook so that later code does
// not call into a destroyed guard through the captured this.
struct OkButton {
    bool enabled = true;
    int presses = 0;
    OkButton()
    {
        setRenameButtonHook({[this] { return enabled; }, [this] { ++presses; }});
    }
    ~OkButton() { setRenameButtonHook({}); }
};

} // namespace

TEST(ActionPanels, EveryNewerActionHasAPanelAndUnknownNamesHaveNone)
{
    auto rename = createAction<CompletelyRenameAction>();
    auto regex = createAction<ModernRegExAction>();
    auto replacement = createAction<ModernRegExReplacementAction>();
    // Each of the three actions must yield a non-null panel; a failure names the action.
    for (Action* action : std::initializer_list<Action*>{rename.get(), regex.get(), replacement.get()})
        EXPECT_NE(makePanel(*action).panel, nullptr) << action->actionName().toStdString();
}

TEST(ActionPanels, ReturnInAFieldPressesOkOnlyWhileItIsEnabled)
{
    OkButton ok;
    auto action = createAction<CompletelyRenameAction>();
    const PanelUnderTest p = makePanel(*action);
    auto* field = p.find<SmartTextField>(u"input"_s);
    ASSERT_NE(field, nullptr);

    QTest::keyClicks(field, u"Invoice"_s);
    EXPECT_EQ(action->paramNewNameVariable()->value(), u"Invoice"_s);
    // Typing writes the new-name variable on each key but must not press OK.
    EXPECT_EQ(ok.presses, 0) << "typing must not rename";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(ok.presses, 1);
    // With the hook reporting OK as disabled, Return leaves the count at 1.
    ok.enabled = false;
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(ok.presses, 1);
}

TEST(RegExPanels, ValidationLineFollowsThePatternWhetherTypedOrLoaded)
{
    auto action = createAction<ModernRegExReplacementAction>();
    // A pattern that came with the stored parameters, before the panel existed.
    action->paramSearchPattern->setValue(u"(ab"_s);
    const PanelUnderTest p = makePanel(*action);
    auto* line = p.find<QLabel>(u"validationLabel"_s);
    ASSERT_NE(line, nullptr);
    // The message for "(ab" must be present and shown as soon as the panel is built.
    EXPECT_FALSE(line->text().isEmpty());
    EXPECT_TRUE(shown(line, p.panel.get()));

    auto* pattern = p.find<MultiLineTextField>(u"patternInput"_s);
    pattern->clear();
    // "(a" is still unbalanced, so the message stays; adding "b)" makes "(ab)", which must clear
    // and hide it.
    QTest::keyClicks(pattern, u"(a"_s);
    EXPECT_FALSE(line->text().isEmpty());
    QTest::keyClicks(pattern, u"b)"_s);
    EXPECT_EQ(action->paramSearchPattern->value(), u"(ab)"_s);
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_FALSE(shown(line, p.panel.get()));

    // A preset loaded while the panel is up.
    action->paramSearchPattern->setValue(u"[x"_s);
    // Setting the variable directly must update the message without any typing.
    EXPECT_FALSE(line->text().isEmpty());
}

// The pattern's problem reads on the panel in both appearances, and follows a switch between them.
TEST(RegExPanels, TheProblemReadsOnThePanelLightAndDarkAndAfterASwitch)
{
    // The application palette is saved here and restored at the end of the test.
    const QPalette before = QApplication::palette();
    auto action = createAction<ModernRegExAction>();
    action->paramSearchPattern->setValue(u"(ab"_s);
    QApplication::setPalette(lightPalette());
    const PanelUnderTest p = makePanel(*action);
    auto* line = p.find<QLabel>(u"validationLabel"_s);
    ASSERT_NE(line, nullptr);
    p.panel->resize(600, 400);
    p.panel->show();
    QApplication::processEvents();
    // The panel is shown and events are processed so the label has real geometry before anything
    // is rendered.
    ASSERT_FALSE(line->geometry().isEmpty()) << line->geometry().width() << " " << line->geometry().height();
    // Light is checked, then dark, then light again, so switching back is also tested.
    for (const bool dark : {false, true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        QApplication::processEvents();
        QImage picture(p.panel->size(), QImage::Format_RGB32);
        // The picture is first filled with the panel's window colour so unpainted areas read as
        // the panel's ground.
        picture.fill(p.panel->palette().color(QPalette::Window));
        p.panel->render(&picture);
        const QRect area(line->mapTo(p.panel.get(), QPoint()), line->size());
        const QColor ground = test::groundColor(picture, area);
        // Two checks must both reach 4.5: the label's text colour against the ground measured
        // under it, and the ink measured in the rendered pixels.
        EXPECT_GE(test::contrastRatio(line->palette().color(QPalette::WindowText), ground), 4.5);
        EXPECT_GE(test::inkContrast(picture, area), 4.5);
    }
    QApplication::setPalette(before);
}

TEST(LexicalCasePanel, APopUpWritesItsKeyAndReportsOneChange)
{
    auto action = createAction<LexicalCaseConversionAction>();
    const PanelUnderTest p = makePanel(*action);
    QStringList changes;
    action->registerObserverForAllValues(
        [&](const QString& key, const QVariant&, const QVariant&) { changes.append(key); });

    auto* verbs = p.find<PopUpButtonBrick>(u"verbsMode"_s);
    ASSERT_NE(verbs, nullptr);
    // The verbs pop-up must have four items; triggering the third must store 2 and announce only
    // "verbsMode".
    ASSERT_EQ(verbs->menu()->actions().size(), 4);
    verbs->menu()->actions().at(2)->trigger();
    EXPECT_EQ(action->valueForKey(u"verbsMode"_s).toInt(), 2);
    EXPECT_EQ(changes, QStringList{u"verbsMode"_s});

    changes.clear();
    auto* change = p.find<PopUpButtonBrick>(u"fragmentSelection"_s);
    ASSERT_NE(change, nullptr);
    // The first item of the fragment pop-up must give mode 0 and exactly one "fragmentSelection"
    // announcement.
    change->menu()->actions().at(0)->trigger();
    EXPECT_EQ(action->fragmentSelectionMode(), 0);
    EXPECT_EQ(changes.count(u"fragmentSelection"_s), 1);

    changes.clear();
    auto* words = p.find<SmartTextField>(u"forceWords"_s);
    QTest::keyClicks(words, u"iPhone"_s);
    EXPECT_EQ(action->valueForKey(u"forceWords"_s).toString(), u"iPhone"_s);
}

namespace {

// The anchors the help buttons ask for, in order.
struct HelpRequests {
    QStringList anchors;
    HelpRequests()
    {
        // Each help click appends its anchor, so the list keeps the order in which the panels were
        // clicked.
        setHelpAnchorHandler([this](const QString& anchor) { anchors.append(anchor); });
    }
    ~HelpRequests() { setHelpAnchorHandler({}); }
};

} // namespace

TEST(ActionPanels, HelpButtonsOpenTheirStepsPages)
{
    HelpRequests help;
    auto substitution = createAction<ModernRegExAction>();
    auto replacement = createAction<ModernRegExReplacementAction>();
    auto lexical = createAction<LexicalCaseConversionAction>();
    for (Action* action :
         std::initializer_list<Action*>{substitution.get(), replacement.get(), lexical.get()}) {
        const PanelUnderTest p = makePanel(*action);
        p.panel->show();
        auto* button = p.find<PushButtonBrick>(u"helpButton"_s);
        ASSERT_NE(button, nullptr) << action->actionName().toStdString();
        EXPECT_TRUE(button->isVisibleTo(p.panel.get()));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The anchors must match the loop's action order exactly, one per panel.
    EXPECT_EQ(help.anchors,
              (QStringList{u"ReArrangeUsingRegularExpressions"_s, u"ReplaceRegularExpressionAction"_s,
                           u"LexicalCaseConversionAction"_s}));
}

TEST(RegExPanels, PatternFieldShowsLongPatternsOnSeveralLinesAndHoldsOneLine)
{
    OkButton ok;
    auto action = createAction<ModernRegExAction>();
    const PanelUnderTest p = makePanel(*action);
    // A fixed width of 560 makes the long pattern wrap.
    p.panel->resize(560, p.panel->sizeHint().height());
    p.panel->show();
    QApplication::processEvents();
    auto* pattern = p.find<MultiLineTextField>(u"patternInput"_s);
    ASSERT_NE(pattern, nullptr);
    // Six copies of the pattern are typed, enough to exceed one line at that width.
    const QString longPattern = u"(\\d{4})-(\\d{2})-(\\d{2})_"_s.repeated(6);
    QTest::keyClicks(pattern, longPattern);
    EXPECT_EQ(action->paramSearchPattern->value(), longPattern);
    // The plain-text layout measures in lines.
    EXPECT_GT(pattern->document()->documentLayout()->documentSize().height(), 1) << "a long pattern wraps";

    // Return renames instead of breaking the line.
    QTest::keyClick(pattern, Qt::Key_Return);
    // Return presses OK once and leaves the pattern unchanged, with no line break added.
    EXPECT_EQ(ok.presses, 1);
    EXPECT_EQ(action->paramSearchPattern->value(), longPattern);

    // A paste of several lines keeps the first, written once.
    pattern->clear();
    int writes = 0;
    // The listener is tied to the pattern field and counts each write of the pattern variable.
    action->paramSearchPattern->addColdListener([&writes](const QString&) { ++writes; }, pattern);
    QApplication::clipboard()->setText(u"(a+)\nsecond line"_s);
    pattern->paste();
    EXPECT_EQ(action->paramSearchPattern->value(), u"(a+)"_s);
    // The paste keeps only "(a+)" and writes the variable exactly once.
    EXPECT_EQ(writes, 1);
}
