#include "actions/modern/ConvertToTitleCaseAction.h"
#include "actions/modern/ConvertToUpperCaseAction.h"
#include "actions/modern/RangeBasedMovingAction.h"
#include "actions/ui/tests/PanelTestSupport.h"

#include <QLayout>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::testing;
using namespace Qt::StringLiterals;

namespace {

// The names of the rows the panel shows, top to bottom.
QStringList shownRows(const PanelUnderTest& p)
{
    QStringList names;
    QLayout* stack = p.panel->layout();
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* row = stack->itemAt(i)->widget();
        if (row && shown(row, p.panel.get()))
            names.append(row->objectName());
    }
    return names;
}

} // namespace

TEST(RangePanel, RowsFollowTheModeAndTheSelectors)
{
    auto action = createAction<ConvertToUpperCaseAction>();
    const PanelUnderTest p = makePanel(*action);
    p.panel->show();
    EXPECT_EQ(shownRows(p), QStringList{u"modeSelector"_s});
    const int simpleHeight = p.panel->sizeHint().height();

    RangeParam::AdvancedParameters& advanced = action->advanced();
    struct Step {
        std::function<void()> change;
        QStringList rows;
    };
    const std::vector<Step> steps{
        {[&] { action->setMode(ConversionLimitsMode::advanced); }, {u"modeSelector"_s, u"a"_s, u"d"_s, u"h"_s}},
        {[&] { advanced.mainFromSelector->setValue(MainAdvancedFromSelectorEnum::position); },
         {u"modeSelector"_s, u"a"_s, u"b"_s, u"d"_s, u"h"_s}},
        {[&] { advanced.mainToSelector->setValue(MainAdvancedToSelectorEnum::occurence); },
         {u"modeSelector"_s, u"a"_s, u"b"_s, u"d"_s, u"f"_s, u"h"_s}},
        {[&] { advanced.mainToSelector->setValue(MainAdvancedToSelectorEnum::numberOfCharacters); },
         {u"modeSelector"_s, u"a"_s, u"b"_s, u"d"_s, u"g"_s, u"h"_s}},
        {[&] { action->setMode(ConversionLimitsMode::simple); }, {u"modeSelector"_s}},
        {[&] { action->setMode(ConversionLimitsMode::blocks); }, {u"modeSelector"_s, u"h"_s, u"i"_s}},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(shownRows(p), step.rows);
    }
    // Values survive the trip back to Simple, and hidden rows give their room back.
    action->setMode(ConversionLimitsMode::simple);
    EXPECT_EQ(advanced.mainFromSelector->value(), MainAdvancedFromSelectorEnum::position);
    p.panel->layout()->activate();
    EXPECT_EQ(p.panel->sizeHint().height(), simpleHeight);
}

TEST(RangePanel, MovingPutsItsRowBeforeTheLastTwoAndHasNoModeSelector)
{
    auto action = createAction<RangeBasedMovingAction>();
    action->setMode(ConversionLimitsMode::advanced);
    const PanelUnderTest p = makePanel(*action);
    p.panel->show();
    EXPECT_EQ(shownRows(p), (QStringList{u"a"_s, u"d"_s, u"moveTo"_s, u"h"_s}));

    QLayout* stack = p.panel->layout();
    QStringList all;
    for (int i = 0; i < stack->count(); ++i) {
        if (QWidget* row = stack->itemAt(i)->widget())
            all.append(row->objectName());
    }
    EXPECT_EQ(all.mid(all.size() - 3), (QStringList{u"moveTo"_s, u"h"_s, u"i"_s}));
}

TEST(RangePanel, TitleCaseFragmentSitsAboveTheModeSelector)
{
    auto action = createAction<ConvertToTitleCaseAction>();
    const PanelUnderTest p = makePanel(*action);
    p.panel->show();
    EXPECT_EQ(shownRows(p), (QStringList{u"topFragment"_s, u"modeSelector"_s}));
}
