/*
 * Drives the counter strip and its pop-over against a real numbering step. The fixture makes the
 * step from the registry, puts a label in a panel, installs the strip beside it with a write
 * callback that stores through the step's key setter and a help callback that only records
 * anchors, then shows the panel. Each test acts through the widgets (clicks, key presses, menu
 * entries) or changes the step directly. It then checks the step's parameters, the shared counter
 * store and which face the strip's tab wall has selected.
 */
#include "options/ui/AutoIncrementCounterControls.h"

#include "actions/classic/BaseAction.h"
#include "actions/tests/ActionsTestSupport.h"
#include "options/AutoIncrementCounterManager.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/Walls.h"
#include "toolkit/tests/LayoutIssues.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class CounterControlsTest : public ActionsTest {
protected:
    void SetUp() override
    {
        ActionsTest::SetUp();
        step = registry().newActionForName(u"Add number to start"_s);
        ASSERT_TRUE(step);
        auto* anchor = new QLabel(u"Start at:"_s, &panel);
        auto* layout = new QVBoxLayout(&panel);
        layout->addWidget(anchor);
        // Writing through setValueForKey announces each change to the step's observers. The strip
        // follows the mode through them, as the change made from outside at the end of the first
        // test shows.
        strip.installNextTo(anchor, {step.get(),
                                     [this](const QString& key, const QVariant& value) {
                                         dynamic_cast<BaseAction&>(*step).setValueForKey(key, value);
                                     },
                                     [this](const QString& page) { helpAnchors.append(page); }});
        // Adding the strip's main wall to the panel's layout makes the panel its parent widget,
        // which the first test checks.
        layout->addWidget(strip.mainWall);
        panel.show();
    }

    // Reads the step's stored parameter list rather than the widgets, so each check sees what was
    // written.
    [[nodiscard]] QVariant parameter(const QString& key) const { return step->parameterList().value(key); }
    // The counter face is up when the tab wall has the counter page selected.
    [[nodiscard]] bool showsCounterFace() const { return strip.tabWall->isSelected(strip.autoIncrementWall); }
    AutoIncrementCounterPopUpController& popUp() { return strip.popUpWindowController; }
    static AutoIncrementCounterManager& counters() { return *AutoIncrementCounterManager::sharedInstance(); }

    std::unique_ptr<Action> step;
    QWidget panel;
    AutoIncrementCounterMainUI strip;
    QStringList helpAnchors;
};

TEST_F(CounterControlsTest, ThePopOverSwitchesTheModeAndTheStripShowsTheMatchingFace)
{
    // A fresh step numbers by hand from 1, so the manual face and a start value of 1 show.
    EXPECT_FALSE(showsCounterFace());
    EXPECT_EQ(strip.startWithValueTextField->text(), u"1"_s);
    EXPECT_EQ(strip.mainWall->parentWidget(), &panel);

    strip.togglePopover(strip.triggerButton);
    ASSERT_TRUE(strip.isPopoverShown());
    EXPECT_TRUE(popUp().manualRadioButton->isChecked());
    QTest::mouseClick(popUp().autoIncrementRadioButton, Qt::LeftButton);
    // The radio buttons store the mode as a whole number, 1 for a counter and 0 by hand, and the
    // face switches with it.
    EXPECT_EQ(parameter(u"useAutoincrementCounter"_s).toLongLong(), 1);
    EXPECT_TRUE(showsCounterFace());
    QTest::mouseClick(popUp().manualRadioButton, Qt::LeftButton);
    EXPECT_EQ(parameter(u"useAutoincrementCounter"_s).toLongLong(), 0);
    EXPECT_FALSE(showsCounterFace());

    // A change made elsewhere (an undo, a preset) shows too.
    dynamic_cast<BaseAction&>(*step).setValueForKey(u"useAutoincrementCounter"_s, qint64(1));
    EXPECT_TRUE(showsCounterFace());
}

TEST_F(CounterControlsTest, CountersAreChosenAndTheirValuesStoredAsTheDigitsAreTyped)
{
    // Counter n is named "counter#n" and is the menu entry tagged n. A fresh step uses counter#1,
    // so the pop-over opens on tag 1 showing 17, and counter#3's 5 shows once that entry is
    // chosen.
    counters().setWithCurrentValue(17, u"counter#1"_s);
    counters().setWithCurrentValue(5, u"counter#3"_s);
    strip.togglePopover(strip.triggerButton);
    EXPECT_EQ(popUp().popupButton->selectedItem(), popUp().popupButton->itemWithTag(1));
    EXPECT_EQ(popUp().currentValueIntegerField->text(), u"17"_s);

    popUp().popupButton->itemWithTag(3)->trigger();
    EXPECT_EQ(parameter(u"autoIncrementCounterName"_s).toString(), u"counter#3"_s);
    EXPECT_EQ(parameter(u"useAutoincrementCounter"_s).toLongLong(), 0) << "choosing a counter keeps the mode";
    EXPECT_EQ(popUp().currentValueIntegerField->text(), u"5"_s);

    QLineEdit* field = popUp().currentValueIntegerField;
    field->clear();
    std::vector<qint64> stored;
    // The stored value is read after each key. The result {4, 40} shows that every keystroke is
    // stored, not only the finished number.
    for (const QChar digit : u"40"_s) {
        QTest::keyClick(field, digit.toLatin1());
        stored.push_back(counters().getCurrentValueForName(u"counter#3"_s));
    }
    EXPECT_EQ(stored, (std::vector<qint64>{4, 40}));
    // The tenth entry is a counter like the others.
    popUp().popupButton->itemWithTag(10)->trigger();
    EXPECT_EQ(parameter(u"autoIncrementCounterName"_s).toString(), u"counter#10"_s);
    // counter#10 was given no value here, so it reads 0.
    EXPECT_EQ(field->text(), u"0"_s);

    QTest::mouseClick(popUp().view()->findChild<QPushButton*>(u"counterHelpButton"_s), Qt::LeftButton);
    EXPECT_EQ(helpAnchors, QStringList{u"AutoIncrementCounters"_s});
}

TEST_F(CounterControlsTest, ANameWithoutACounterNumberSelectsNoEntryAndANonTextNameIsLeftAlone)
{
    // counter#12 lies beyond the ten entries, so no entry is selected, yet its stored value 8
    // still shows. Further down, the name is the number 3, and choosing entry 2 and typing 9 then
    // change neither the name nor counter#2.
    counters().setWithCurrentValue(8, u"counter#12"_s);
    dynamic_cast<BaseAction&>(*step).setValueForKey(u"autoIncrementCounterName"_s, u"counter#12"_s);
    strip.togglePopover(strip.triggerButton);
    EXPECT_EQ(popUp().popupButton->selectedItem(), nullptr);
    EXPECT_EQ(popUp().currentValueIntegerField->text(), u"8"_s);
    strip.togglePopover(strip.triggerButton);
    EXPECT_FALSE(strip.isPopoverShown());

    step->setParameterList({{u"autoIncrementCounterName"_s, qint64(3)}});
    strip.togglePopover(strip.triggerButton);
    popUp().popupButton->itemWithTag(2)->trigger();
    QTest::keyClick(popUp().currentValueIntegerField, '9');
    EXPECT_EQ(parameter(u"autoIncrementCounterName"_s).toLongLong(), 3);
    EXPECT_EQ(counters().getCurrentValueForName(u"counter#2"_s), 0);
}

TEST_F(CounterControlsTest, TheStepperAndTheStartFieldStoreWholeNumbersWithinTheirBounds)
{
    // The point (9, 4) lies near the top of the 19 by 27 stepper. The click steps the start value
    // from 1 to 2, stored as a 64-bit integer.
    QTest::mouseClick(strip.stepper, Qt::LeftButton, {}, QPoint(9, 4));
    EXPECT_EQ(parameter(u"startValue"_s), QVariant(qint64(2)));
    EXPECT_EQ(strip.stepper->value(), 0) << "the stepper rests at 0";
    strip.startWithValueTextField->setIntegerValue(0);
    // At 0 a step down stays at 0, because the field's lower bound holds.
    strip.stepper->stepDown();
    EXPECT_EQ(strip.startWithValueTextField->text(), u"0"_s);

    QLineEdit* field = strip.startWithValueTextField;
    field->clear();
    QTest::keyClicks(field, u"123"_s);
    EXPECT_EQ(parameter(u"startValue"_s), QVariant(qint64(123)));
    // A start value loaded from elsewhere shows as a whole number, large ones too.
    dynamic_cast<BaseAction&>(*step).setValueForKey(u"startValue"_s, qint64(2000000000));
    // The value shows as its plain digits, without grouping or exponent.
    EXPECT_EQ(field->text(), u"2000000000"_s);
}

TEST_F(CounterControlsTest, EachOpeningReadsTheCounterAfresh)
{
    strip.togglePopover(strip.triggerButton);
    // The opening shows counter#1's value. Setting the counter to 31 behind the open pop-over and
    // then hiding it must not write the field's stale 0 back, and the next opening reads 31.
    EXPECT_EQ(popUp().currentValueIntegerField->text(), u"0"_s);
    // A rename moves the counter on while the pop-over is open; closing it keeps the new value.
    counters().setWithCurrentValue(31, u"counter#1"_s);
    strip.popover->hide(); // as a click elsewhere closes it
    EXPECT_FALSE(strip.isPopoverShown());
    EXPECT_EQ(counters().getCurrentValueForName(u"counter#1"_s), 31);
    strip.togglePopover(strip.triggerButton2);
    ASSERT_TRUE(strip.isPopoverShown());
    EXPECT_EQ(popUp().currentValueIntegerField->text(), u"31"_s);
}

// The strip in both faces and the pop-over, light and dark: the layout validator finds nothing.
TEST_F(CounterControlsTest, TheLayoutValidatorFindsNoIssueInTheStripOrThePopOver)
{
    strip.togglePopover(strip.triggerButton);
    ASSERT_TRUE(strip.isPopoverShown());
    // Runs the checks once per appearance and mode. The strip is checked with the tab wall pages
    // and the pop-over frame filtered out, then the shown face on its own, then the pop-over's
    // wall.
    inLightAndDark([&](bool dark) {
        for (const qint64 useCounter : {0, 1}) {
            dynamic_cast<BaseAction&>(*step).setValueForKey(u"useAutoincrementCounter"_s, qint64(useCounter));
            // The pages of the tab wall are placed by its stack, and the face not shown is hidden: the
            // face shown is checked as a tree of its own, and the pop-over below.
            QStringList issues = layoutIssues(strip.mainWall, [](const QString& path) {
                return path.contains(u"/TabWall["_s) || path.contains(u"counterPopoverFrame"_s);
            });
            issues += layoutIssues(useCounter == 0 ? strip.manualWall : strip.autoIncrementWall);
            EXPECT_TRUE(issues.isEmpty())
                << useCounter << (dark ? " dark: " : " light: ") << issues.join(u"; "_s).toStdString();
        }
        const QStringList issues = layoutIssues(popUp().mainWall);
        EXPECT_TRUE(issues.isEmpty()) << (dark ? "dark: " : "light: ") << issues.join(u"; "_s).toStdString();
    });
}

} // namespace
} // namespace corvantis::test
