#include "dates/InsertDateAtPositionAction.h"
#include "dates/ModernAddDateToFrontAction.h"
#include "dates/ModernDateAction.h"
#include "dates/ui/DatePanel.h"
#include "actions/ui/ActionPanels.h"
#include "toolkit/PopUpButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLayout>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

using namespace corvantis;
using namespace Qt::StringLiterals;

namespace {

struct DatePanelFixture {
    std::unique_ptr<ModernDateAction> action;
    std::unique_ptr<QWidget> panel;

    explicit DatePanelFixture(std::unique_ptr<ModernDateAction> made) : action(std::move(made))
    {
        registerDatePanels();
        panel.reset(makeActionPanel(*action));
        panel->show();
    }

    // The fragments of the stack that are shown, in order.
    [[nodiscard]] QStringList shownFragments() const
    {
        QStringList names;
        QLayout* stack = panel->findChild<QWidget*>(u"inner"_s)->layout();
        for (int i = 0; i < stack->count(); ++i) {
            QWidget* fragment = stack->itemAt(i)->widget();
            if (fragment && fragment->isVisibleTo(panel.get()))
                names.append(fragment->objectName());
        }
        return names;
    }
    [[nodiscard]] bool shown(const QString& name) const
    {
        const QWidget* w = panel->findChild<QWidget*>(name);
        return w && w->isVisibleTo(panel.get());
    }
};

} // namespace

TEST(DatePanel, PanesShowTheirRowsAndTheirOptionsShowTheirs)
{
    DatePanelFixture f(createAction<ModernDateAction>());
    ModernDateAction& a = *f.action;
    EXPECT_EQ(f.shownFragments(), QStringList{u"a"_s});

    a.panelOption->setValue(DatePanelMainSelectionEnum::advanced);
    a.advanced->clockMode->setValue(ClockModeEnum::clock24h);
    a.advanced->monthAsNumber->setValue(MonthAsNumbers::numbers);
    a.advanced->timeZoneAdjustmentMode->setValue(TimeZoneAdjustmentChoiceEnum::none);
    EXPECT_EQ(f.shownFragments(),
              (QStringList{u"advanced3TokensLine"_s, u"advancedMiscControls"_s, u"timeZoneControl"_s, u"divider"_s}));
    EXPECT_FALSE(f.shown(u"timeZoneNumberField"_s));
    EXPECT_FALSE(f.shown(u"timeZoneNumberLabel"_s));

    a.advanced->clockMode->setValue(ClockModeEnum::clock12h);
    a.advanced->monthAsNumber->setValue(MonthAsNumbers::names);
    a.advanced->timeZoneAdjustmentMode->setValue(TimeZoneAdjustmentChoiceEnum::addHours);
    a.advanced->timeZoneFileExtensionMode->setValue(TimeZoneAdjustmentFileExtensionMode::all);
    EXPECT_EQ(f.shownFragments(), (QStringList{u"advanced4TokensLine"_s, u"advancedMiscControls"_s,
                                               u"advancedMonthNames"_s, u"timeZoneControl"_s,
                                               u"timeZoneExtensions"_s, u"divider"_s}));
    EXPECT_TRUE(f.shown(u"timeZoneNumberField"_s));
    EXPECT_FALSE(f.shown(u"timeZoneExtensionsField"_s));
    a.advanced->timeZoneFileExtensionMode->setValue(TimeZoneAdjustmentFileExtensionMode::specificFileExtensions);
    EXPECT_TRUE(f.shown(u"timeZoneExtensionsField"_s));

    a.panelOption->setValue(DatePanelMainSelectionEnum::nightMode);
    a.nightMode->monthAsNumber->setValue(MonthAsNumbers::numbers);
    EXPECT_EQ(f.shownFragments(),
              (QStringList{u"nightModeTopLine3Tokens"_s, u"nightModeMiscControls"_s, u"divider"_s}));
}

TEST(DatePanel, TopLineCheckBoxDisablesItsLineInBothClocks)
{
    DatePanelFixture f(createAction<ModernDateAction>());
    f.action->advanced->topLine->setValue(false);
    int lineOne = 0;
    for (QWidget* control : f.panel->findChildren<QWidget*>()) {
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
    for (const Case& c : {Case{eleven, false}, Case{eleven + u",l"_s, true}, Case{eleven + u",l,m"_s, false},
                          Case{eleven + u",,l"_s, true}, Case{eleven + u", ,"_s, true}}) {
        f.action->advanced->monthNames->setValue(c.names);
        EXPECT_EQ(indicator->property("listIsValid").toBool(), c.valid) << c.names.toStdString();
    }
    // The ready-made lists write twelve names.
    auto* menu = row->findChild<PullDownButtonBrick*>(u"monthNamesMenu"_s);
    ASSERT_NE(menu, nullptr);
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
    EXPECT_EQ(position.shownFragments(), (QStringList{u"position"_s, u"a"_s}));

    DatePanelFixture front(createAction<ModernAddDateToFrontAction>());
    QLayout* stack = front.panel->findChild<QWidget*>(u"inner"_s)->layout();
    EXPECT_EQ(stack->itemAt(stack->count() - 3)->widget()->objectName(), u"spaceOption"_s);
    EXPECT_TRUE(front.shown(u"spaceOption"_s));
    front.action->panelOption->setValue(DatePanelMainSelectionEnum::advanced);
    EXPECT_FALSE(front.shown(u"spaceOption"_s));
}
