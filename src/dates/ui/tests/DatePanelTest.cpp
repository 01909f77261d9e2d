/*
 * Tests the date action panels. Each test makes an action, builds its panel through
 * DatePanelFixture, then sets the action's option values and checks four things: which fragments
 * of the panel's inner FragmentStackView are visible, which controls are enabled, what the
 * month-list indicator reports, and where widgets sit. The fixture declares `action` before
 * `panel`, so the panel is destroyed before the action it was made from. The last test runs four
 * kinds of action in four pane and clock combinations, light and dark, through the layout
 * validator.
 */
#include "dates/InsertDateAtPositionAction.h"
#include "dates/InsertDateNextToExistingTextAction.h"
#include "dates/ModernAddDateToFrontAction.h"
#include "dates/ModernDateAction.h"
#include "dates/ui/DatePanel.h"
#include "actions/ui/ActionPanels.h"
#include "toolkit/FragmentStackView.h"
#include "toolkit/tests/LayoutIssues.h"
#include "toolkit/PopUpButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QCheckBox>
#include <QLayout>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

// Owns one action and the panel made from it; `panel` is shown at once.
struct DatePanelFixture {
    std::unique_ptr<ModernDateAction> action;
    std::unique_ptr<QWidget> panel;

    explicit DatePanelFixture(std::unique_ptr<ModernDateAction> made)
        : action(std::move(made))
    {
        registerDatePanels();
        // makeActionPanel returns a raw widget; the unique_ptr takes ownership of it here.
        panel.reset(makeActionPanel(*action));
        // Shown so that layouts run and the sizes and positions the tests read are real ones.
        panel->show();
    }

    // The fragments of the stack that are shown, in order.
    [[nodiscard]] QStringList shownFragments() const
    {
        QStringList names;
        // A null entry in the arranged list is skipped rather than dereferenced.
        for (QWidget* fragment : stack()->arrangedSubviews()) {
            // isVisibleTo(panel) asks whether the fragment is visible relative to the panel, so a
            // hidden fragment, or one under a hidden parent, is left out.
            if (fragment && fragment->isVisibleTo(panel.get()))
                names.append(fragment->objectName());
        }
        return names;
    }
    [[nodiscard]] FragmentStackView* stack() const
    {
        // Found by object name; every caller dereferences the result, so the panel must hold a
        // FragmentStackView named "inner".
        return panel->findChild<FragmentStackView*>(u"inner"_s);
    }
    [[nodiscard]] bool shown(const QString& name) const
    {
        const QWidget* w = panel->findChild<QWidget*>(name);
        // A widget that is missing also reads as not shown, so EXPECT_FALSE(shown(...)) passes for
        // both hidden and absent widgets.
        return w && w->isVisibleTo(panel.get());
    }
};

} // namespace

TEST(DatePanel, PanesShowTheirRowsAndTheirOptionsShowTheirs)
{
    DatePanelFixture f(createAction<ModernDateAction>());
    ModernDateAction& a = *f.action;
    // A freshly made action shows only the fragment named "a".
    EXPECT_EQ(f.shownFragments(), QStringList{u"a"_s});

    a.panelOption->setValue(DatePanelMainSelectionEnum::advanced);
    a.advanced->clockMode->setValue(ClockModeEnum::clock24h);
    a.advanced->monthAsNumber->setValue(MonthAsNumbers::numbers);
    a.advanced->timeZoneAdjustmentMode->setValue(TimeZoneAdjustmentChoiceEnum::none);
    // With 24-hour clock, months as numbers and no time-zone adjustment, the advanced pane shows
    // the three-token line, and no month-names or extensions row.
    EXPECT_EQ(f.shownFragments(), (QStringList{u"advanced3TokensLine"_s, u"advancedMiscControls"_s,
                                               u"timeZoneControl"_s, u"divider"_s}));
    // With adjustment set to none, the number field and its label are hidden.
    EXPECT_FALSE(f.shown(u"timeZoneNumberField"_s));
    EXPECT_FALSE(f.shown(u"timeZoneNumberLabel"_s));

    a.advanced->clockMode->setValue(ClockModeEnum::clock12h);
    a.advanced->monthAsNumber->setValue(MonthAsNumbers::names);
    a.advanced->timeZoneAdjustmentMode->setValue(TimeZoneAdjustmentChoiceEnum::addHours);
    a.advanced->timeZoneFileExtensionMode->setValue(TimeZoneAdjustmentFileExtensionMode::all);
    // Switching to 12-hour replaces the three-token line with the four-token one. Month names add
    // advancedMonthNames, and the addHours mode with extensions set to all adds
    // timeZoneExtensions.
    EXPECT_EQ(f.shownFragments(),
              (QStringList{u"advanced4TokensLine"_s, u"advancedMiscControls"_s, u"advancedMonthNames"_s,
                           u"timeZoneControl"_s, u"timeZoneExtensions"_s, u"divider"_s}));
    EXPECT_TRUE(f.shown(u"timeZoneNumberField"_s));
    // With the extension mode at "all", the row shows but its text field stays hidden until
    // specific extensions are chosen.
    EXPECT_FALSE(f.shown(u"timeZoneExtensionsField"_s));
    a.advanced->timeZoneFileExtensionMode->setValue(
        TimeZoneAdjustmentFileExtensionMode::specificFileExtensions);
    EXPECT_TRUE(f.shown(u"timeZoneExtensionsField"_s));

    a.panelOption->setValue(DatePanelMainSelectionEnum::nightMode);
    a.nightMode->monthAsNumber->setValue(MonthAsNumbers::numbers);
    // The night-mode pane brings its own top line and controls, and none of the advanced rows.
    EXPECT_EQ(f.shownFragments(),
              (QStringList{u"nightModeTopLine3Tokens"_s, u"nightModeMiscControls"_s, u"divider"_s}));
}

TEST(DatePanel, TopLineCheckBoxDisablesItsLineInBothClocks)
{
    DatePanelFixture f(createAction<ModernDateAction>());
    // Turning the top line off must disable its token controls but leave its own check box usable.
    f.action->advanced->topLine->setValue(false);
    int lineOne = 0;
    for (QWidget* control : f.panel->findChildren<QWidget*>()) {
        // A widget without a "tokenLine" property reads 0 and is skipped; only widgets tagged 1 or
        // 2 are checked.
        const int line = control->property("tokenLine").toInt();
        if (line == 0)
            continue;
        const bool isCheckBox = qobject_cast<QCheckBox*>(control) != nullptr;
        if (line == 1)
            ++lineOne;
        EXPECT_EQ(control->isEnabled(), isCheckBox || line == 2) << control->metaObject()->className();
    }
    // Both clock layouts: 7 controls on the 24-hour line, 9 on the 12-hour one.
    EXPECT_EQ(lineOne, 16);
    // Turning the line back on re-enables every line-1 control, the check box included.
    f.action->advanced->topLine->setValue(true);
    for (QWidget* control : f.panel->findChildren<QWidget*>()) {
        if (control->property("tokenLine").toInt() == 1) {
            EXPECT_TRUE(control->isEnabled());
        }
    }
}

TEST(DatePanel, MonthListIndicatorCountsTwelveNames)
{
    DatePanelFixture f(createAction<ModernDateAction>());
    auto* row = f.panel->findChild<QWidget*>(u"advancedMonthNames"_s);
    auto* indicator = row->findChild<QAbstractButton*>(u"monthListIndicator"_s);
    ASSERT_NE(indicator, nullptr);
    const QString eleven = u"a,b,c,d,e,f,g,h,i,j,k"_s;
    struct Case {
        QString names;
        bool valid;
    };
    // The cases pin the count. Eleven names fail and thirteen fail. "…,k,,l" splits into thirteen
    // comma pieces yet passes, so an empty piece is not counted as a name. Eleven names followed
    // by ", ," also pass.
    for (const Case& c : {Case{eleven, false}, Case{eleven + u",l"_s, true}, Case{eleven + u",l,m"_s, false},
                          Case{eleven + u",,l"_s, true}, Case{eleven + u", ,"_s, true}}) {
        f.action->advanced->monthNames->setValue(c.names);
        EXPECT_EQ(indicator->property("listIsValid").toBool(), c.valid) << c.names.toStdString();
    }
    // The ready-made lists write twelve names.
    auto* menu = row->findChild<PullDownButtonBrick*>(u"monthNamesMenu"_s);
    ASSERT_NE(menu, nullptr);
    // The item is found by its visible text; if none matches, nothing triggers and the checks
    // below fail.
    for (QAction* item : menu->menu()->actions()) {
        if (item->text() == u"Add full English month names"_s)
            item->trigger();
    }
    EXPECT_TRUE(f.action->advanced->monthNames->value().startsWith(u"January"_s));
    EXPECT_TRUE(indicator->property("listIsValid").toBool());
}

TEST(DatePanel, SubclassFragmentsSitAtTopAndBeforeTheLastTwo)
{
    DatePanelFixture position(createAction<InsertDateAtPositionAction>());
    // The position action puts its own "position" fragment above the shared "a" fragment.
    EXPECT_EQ(position.shownFragments(), (QStringList{u"position"_s, u"a"_s}));

    DatePanelFixture front(createAction<ModernAddDateToFrontAction>());
    const auto& fragments = front.stack()->arrangedSubviews();
    // spaceOption must sit third from the end, just before the last two fragments the date panel
    // itself adds.
    ASSERT_GE(fragments.size(), 3U);
    EXPECT_EQ(fragments[fragments.size() - 3]->objectName(), u"spaceOption"_s);
    EXPECT_TRUE(front.shown(u"spaceOption"_s));
    front.action->panelOption->setValue(DatePanelMainSelectionEnum::advanced);
    // spaceOption belongs to the simple pane only and hides when the advanced pane is chosen.
    EXPECT_FALSE(front.shown(u"spaceOption"_s));
}

TEST(DatePanel, MonthListWrapsAndItsIndicatorAndMenuSitBesideItInsideThePanel)
{
    DatePanelFixture f(createAction<ModernDateAction>());
    f.action->panelOption->setValue(DatePanelMainSelectionEnum::nightMode);
    f.action->nightMode->monthAsNumber->setValue(MonthAsNumbers::names);
    f.panel->resize(560, f.panel->sizeHint().height());
    // Lets the resize and the layout requests it triggers run before geometry is read.
    QApplication::processEvents();
    auto* row = f.panel->findChild<QWidget*>(u"nightModeMonthNames"_s);
    ASSERT_NE(row, nullptr);
    auto* field = row->findChild<QPlainTextEdit*>(u"monthNames"_s);
    auto* indicator = row->findChild<QAbstractButton*>(u"monthListIndicator"_s);
    auto* menu = row->findChild<PullDownButtonBrick*>(u"monthNamesMenu"_s);
    ASSERT_TRUE(field && indicator && menu);
    // The field wraps its list on two lines instead of hiding the end under the buttons.
    EXPECT_EQ(field->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // A height of at least two line spacings shows that the field has room to wrap onto a second
    // line.
    EXPECT_GE(field->height(), 2 * field->fontMetrics().lineSpacing());
    const auto inPanel = [&](const QWidget* w) {
        // Each box is mapped into panel coordinates so widgets with different parents can be
        // compared.
        return QRect(w->mapTo(f.panel.get(), QPoint()), w->size());
    };
    const QRect fieldBox = inPanel(field);
    const QRect indicatorBox = inPanel(indicator);
    const QRect menuBox = inPanel(menu);
    EXPECT_GE(indicatorBox.left(), fieldBox.right()) << indicatorBox.left() << " " << fieldBox.right();
    EXPECT_GE(menuBox.left(), indicatorBox.right()) << menuBox.left() << " " << indicatorBox.right();
    // At a panel width of 560, the menu button's right edge must stay at least 8 pixels inside the
    // panel.
    EXPECT_LE(menuBox.right(), 560 - 8) << menuBox.right();
    // Return in the field never puts a line break into the list.
    field->setFocus();
    // The list is set through the option value, and then the keys are typed at its end. If Return
    // inserted a break, the value would read "a,b\n,c" instead of "a,b,c".
    f.action->nightMode->monthNames->setValue(u"a,b"_s);
    field->moveCursor(QTextCursor::End);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, u",c"_s);
    EXPECT_EQ(f.action->nightMode->monthNames->value(), u"a,b,c"_s);
}

// Every date panel, in each pane with every row its options show, light and dark: the layout
// validator finds nothing to report.
TEST(DatePanel, TheLayoutValidatorFindsNoIssueInAnyPane)
{
    using P = DatePanelMainSelectionEnum;
    // Sets every option that adds a row: month names in both panes, the hour adjustment and
    // specific extensions. Each pane therefore shows its fullest layout.
    const auto open = [](ModernDateAction& a, P pane, ClockModeEnum clock) {
        a.panelOption->setValue(pane);
        a.advanced->clockMode->setValue(clock);
        a.advanced->monthAsNumber->setValue(MonthAsNumbers::names);
        a.nightMode->monthAsNumber->setValue(MonthAsNumbers::names);
        a.advanced->timeZoneAdjustmentMode->setValue(TimeZoneAdjustmentChoiceEnum::addHours);
        a.advanced->timeZoneFileExtensionMode->setValue(
            TimeZoneAdjustmentFileExtensionMode::specificFileExtensions);
    };
    // The whole check runs once per appearance; `dark` only labels the failure message.
    test::inLightAndDark([&](bool dark) {
        std::vector<std::unique_ptr<ModernDateAction>> actions;
        actions.push_back(createAction<ModernDateAction>());
        actions.push_back(createAction<ModernAddDateToFrontAction>());
        actions.push_back(createAction<InsertDateAtPositionAction>());
        actions.push_back(createAction<InsertDateAfterExistingTextAction>());
        for (auto& made : actions) {
            DatePanelFixture f(std::move(made));
            // Four states per action: advanced at 24h and at 12h, simple, and night mode.
            for (const auto& [pane, clock] : {std::pair{P::advanced, ClockModeEnum::clock24h},
                                              std::pair{P::simple, ClockModeEnum::clock24h},
                                              std::pair{P::advanced, ClockModeEnum::clock12h},
                                              std::pair{P::nightMode, ClockModeEnum::clock24h}}) {
                open(*f.action, pane, clock);
                // Width 560 with the panel's own preferred height, the same size the other layout
                // test uses.
                f.panel->resize(560, f.panel->sizeHint().height());
                // The fragments of the other panes are hidden and out of the stack; their rows are
                // checked in their own pane.
                QStringList hidden;
                // Hidden fragments are turned into path pieces such as
                // "/FragmentWall[advancedMonthNames]" that match the validator's issue paths.
                for (QWidget* fragment : f.stack()->arrangedSubviews()) {
                    if (fragment && fragment->isHidden())
                        hidden.append(u"/FragmentWall["_s + fragment->objectName() + u"]"_s);
                }
                // The predicate drops any issue whose path runs through a hidden fragment, so only
                // rows of the open pane are judged.
                const QStringList issues = test::layoutIssues(f.panel.get(), [&](const QString& path) {
                    return std::any_of(hidden.begin(), hidden.end(),
                                       [&](const QString& fragment) { return path.contains(fragment); });
                });
                // The message names the action, the pane number and the appearance, so a failure
                // points at one of the sixteen combinations per appearance.
                EXPECT_TRUE(issues.isEmpty())
                    << f.action->actionName().toStdString() << " pane " << int(pane)
                    << (dark ? " dark: " : " light: ") << issues.join(u"; "_s).toStdString();
            }
        }
    });
}
