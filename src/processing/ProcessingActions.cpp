/*
 * Puts the filter and advanced-options steps into the action registry and keeps the rule that a
 * list holds one advanced-options step, at the top. `addAdvancedOptionsAction` enforces the rule
 * when the user adds the step, and the notice texts explain a refusal.
 * `advancedOptionsPlacementProblems` reports how a stored flat list breaks the rule without
 * changing anything.
 */
#include "processing/ProcessingActions.h"

#include "actions/ActionStrings.h"
#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/CompositeRenameAction.h"
#include "processing/AdvancedOptionsAction.h"
#include "processing/FilterAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

void registerProcessingActions(ActionList& registry)
{
    registry.registerActionFactory(FilterAction::kActionName, [] { return createAction<FilterAction>(); });
    registry.registerActionFactory(AdvancedOptionsAction::kActionName,
                                   [] { return createAction<AdvancedOptionsAction>(); });
}

AdvancedOptionsAdding addAdvancedOptionsAction(CompositeRenameAction& list)
{
    if (list.advancedOptionsAction()) {
        list.setCurrentActionIndex(0);
        return AdvancedOptionsAdding::AlreadyPresent;
    }
    // A new step starts at its defaults, not at the parameters last stored for it.
    list.insertAction(createAction<AdvancedOptionsAction>(), 0);
    list.setCurrentActionIndex(0);
    return AdvancedOptionsAdding::Added;
}

QString AdvancedOptionsAlreadyPresentNotice::messageText()
{
    return ActionStrings::localized("Advanced Options Already Present");
}

QString AdvancedOptionsAlreadyPresentNotice::informativeText()
{
    return ActionStrings::localized(
        "The Advanced Options action has already been added to your action list.\n\nOnly one Advanced "
        "Options action can be present at a time, and it is always located at the top of the action "
        "list.\n\nThe existing Advanced Options action has been selected for you.");
}

QString AdvancedOptionsAlreadyPresentNotice::buttonTitle()
{
    return ActionStrings::localized("OK");
}

QStringList advancedOptionsPlacementProblems(const QVariant& flatList)
{
    QStringList problems;
    const std::vector<FlatParameterListStep> steps = FlatParameterList::steps(flatList);
    bool found = false;
    for (size_t index = 0; index < steps.size(); ++index) {
        // Names go through `canonicalActionName`, so a stored "Advanced options" counts as the
        // same step. For example, the steps Add to end, Advanced Options, Advanced options give a
        // line for step 2, which is not first, and a line for step 3, which is a further step.
        if (ActionList::canonicalActionName(steps[index].actionName) != AdvancedOptionsAction::kActionName)
            continue;
        // Step numbers are one-based, as the user counts them.
        const QString number = QString::number(index + 1);
        if (found)
            problems.append(u"step "_s + number +
                            u" is a further \"Advanced Options\" step; only the first one counts"_s);
        else if (index != 0)
            problems.append(u"the \"Advanced Options\" step is step "_s + number +
                            u" rather than the first; it is used all the same"_s);
        // This is set after the checks, so only the first match can yield the not-first line and
        // each later match yields the further-step line.
        found = true;
    }
    return problems;
}

} // namespace corvantis
