/*
 * Checks that a range step's panel, made through the registry, shows and hides the rows of its
 * stack as the step's mode and advanced selectors change. Each test creates a step, builds and
 * shows its panel with makePanel, then compares the object names of the panel's FragmentStackView
 * rows, top to bottom, with an expected list. Only rows visible to the panel count, unless all
 * rows are asked for. The moving and title-case steps check where their own rows sit among the
 * shared ones.
 */
#include "actions/modern/ConvertToTitleCaseAction.h"
#include "actions/modern/ConvertToUpperCaseAction.h"
#include "actions/modern/RangeBasedMovingAction.h"
#include "actions/ui/tests/PanelTestSupport.h"

#include "toolkit/FragmentStackView.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::testing;
using namespace Qt::StringLiterals;

namespace {

// The names of the rows the panel shows, top to bottom.
// The names of the rows of the panel's stack, top to bottom; only those shown, unless `all`.
QStringList rowNames(const PanelUnderTest& p, bool all = false)
{
    QStringList names;
    // The first FragmentStackView under the panel is used. arrangedSubviews gives the stack's
    // order, so the names come out top to bottom; null rows are skipped.
    for (const auto& row : p.panel->findChild<FragmentStackView*>()->arrangedSubviews()) {
        if (row && (all || shown(row, p.panel.get())))
            names.append(row->objectName());
    }
    return names;
}

// Only the rows visible to the panel; a hidden row takes no room in its stack.
QStringList shownRows(const PanelUnderTest& p)
{
    return rowNames(p);
}

} // namespace

TEST(RangePanel, RowsFollowTheModeAndTheSelectors)
{
    auto action = createAction<ConvertToUpperCaseAction>();
    const PanelUnderTest p = makePanel(*action);
    p.panel->show();
    // A fresh step is in the simple mode, where the mode selector is the only row.
    EXPECT_EQ(shownRows(p), QStringList{u"modeSelector"_s});
    // Taken in the simple state, so the last check can prove that the hidden rows give their room
    // back.
    const int simpleHeight = p.panel->sizeHint().height();

    RangeParam::AdvancedParameters& advanced = action->advanced();
    // Each change runs on the state the previous ones left, so the steps must stay in this order.
    struct Step {
        std::function<void()> change;
        QStringList rows;
    };
    // Traced: advanced shows a, d and h; a position start adds b; an occurrence end adds f; a
    // character-count end puts g in f's place; simple hides them all; blocks shows h and i.
    const std::vector<Step> steps{
        {[&] { action->setMode(ConversionLimitsMode::advanced); },
         {u"modeSelector"_s, u"a"_s, u"d"_s, u"h"_s}},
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
    // A selector hidden by the mode keeps the value it was given.
    EXPECT_EQ(advanced.mainFromSelector->value(), MainAdvancedFromSelectorEnum::position);
    // Equal to the height taken before any change, so no hidden row still takes room.
    EXPECT_EQ(p.panel->sizeHint().height(), simpleHeight);
}

TEST(RangePanel, MovingPutsItsRowBeforeTheLastTwoAndHasNoModeSelector)
{
    auto action = createAction<RangeBasedMovingAction>();
    // Set before the panel is made, so the panel is built already in the advanced state.
    action->setMode(ConversionLimitsMode::advanced);
    const PanelUnderTest p = makePanel(*action);
    p.panel->show();
    // This step has no mode selector row, and moveTo sits between d and h.
    EXPECT_EQ(shownRows(p), (QStringList{u"a"_s, u"d"_s, u"moveTo"_s, u"h"_s}));

    // Hidden rows are included, so i, which shows only in blocks mode, counts for the order check.
    const QStringList all = rowNames(p, true);
    // The last three rows of the stack, whichever of them are shown.
    EXPECT_EQ(all.mid(all.size() - 3), (QStringList{u"moveTo"_s, u"h"_s, u"i"_s}));
}

TEST(RangePanel, TitleCaseFragmentSitsAboveTheModeSelector)
{
    auto action = createAction<ConvertToTitleCaseAction>();
    const PanelUnderTest p = makePanel(*action);
    p.panel->show();
    // The title-case step's own fragment is stacked above the mode selector.
    EXPECT_EQ(shownRows(p), (QStringList{u"topFragment"_s, u"modeSelector"_s}));
}
