/*
 * Finds the advanced-options step in a stored, flattened action list and reads its settings into
 * an `AdvancedOptionsSettings` value. It does this by loading a real `AdvancedOptionsAction` with
 * the step's parameters, so its values are checked by the action itself.
 */
#include "engine/EngineSnapshot.h"

#include "actions/FlatParameterList.h"
#include "actions/classic/ActionList.h"
#include "processing/AdvancedOptionsAction.h"

namespace corvantis {

std::optional<AdvancedOptionsSettings>
EngineSnapshot::advancedOptionsAction(const QVariantMap& flatParameterList)
{
    const std::vector<FlatParameterListStep> steps = FlatParameterList::steps(flatParameterList);
    for (const FlatParameterListStep& step : steps) {
        // Names are compared in canonical form, so a step stored under another spelling of the
        // action's name still matches.
        if (ActionList::canonicalActionName(step.actionName) != AdvancedOptionsAction::kActionName)
            continue;
        // Read through the step itself, the stored values over its defaults, as the list would load it.
        auto action = createAction<AdvancedOptionsAction>();
        QVariantMap parameters = action->defaultParameters();
        // The stored values replace defaults key by key; any key the step lacks keeps the action's
        // default.
        for (auto it = step.parameters.cbegin(); it != step.parameters.cend(); ++it)
            parameters.insert(it.key(), it.value());
        action->setParameterList(parameters);

        AdvancedOptionsSettings settings;
        settings.isActive = action->isActive();
        settings.isCustomConflictResolutionActive = action->isCustomConflictResolutionActive();
        settings.scheme = action->scheme();
        settings.firstUnchanged = action->firstUnchanged();
        settings.firstSortOrder = action->firstSortOrder();
        settings.secondSortOrder = action->secondSortOrder();
        settings.thirdSortOrder = action->thirdSortOrder();
        settings.isCustomShootingDatePriorityOrderActive = action->isCustomShootingDatePriorityOrderActive();
        settings.pairingActive = action->pairingActive();
        settings.pairingIncomingPairs = action->pairingIncomingPairs();
        settings.pairingOutgoingPairs = action->pairingOutgoingPairs();
        settings.priorityOrder = action->customShootingDateOrderList();
        settings.timezoneBehaviour = action->timezoneBehaviour();
        // The parameters come back from the action after it has loaded them, not as they were
        // stored.
        settings.parameters = action->parameterList();
        // Only the first matching step is read; any later one is ignored.
        return settings;
    }
    return std::nullopt;
}

} // namespace corvantis
