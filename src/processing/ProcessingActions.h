#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace corvantis {

class ActionList;
class CompositeRenameAction;

// Registers the filter and the advanced-options step with the registry under the names presets store.
// Called once at start-up, beside the other families.
void registerProcessingActions(ActionList& registry);

// The command that adds the advanced-options step.
enum class AdvancedOptionsAdding {
    Added,          // a new step at its defaults is first in the list and selected
    AlreadyPresent, // the list is unchanged; the first step is selected and the user is told why
};
// Adds the step at the top of the list and selects it, or refuses when the list has one already. The
// caller records undo before an addition and shows the notice after a refusal.
AdvancedOptionsAdding addAdvancedOptionsAction(CompositeRenameAction& list);

// The notice of a refused addition.
struct AdvancedOptionsAlreadyPresentNotice {
    [[nodiscard]] static QString messageText(); // "Advanced Options Already Present"
    [[nodiscard]] static QString informativeText();
    [[nodiscard]] static QString buttonTitle(); // "OK"
};

// What a stored action list does against the rule "one advanced-options step, first": one line per
// further step of that kind (ignored: the first one counts) and for a step that is not first (used
// all the same). Empty for a sound list.
[[nodiscard]] QStringList advancedOptionsPlacementProblems(const QVariant& flatList);

} // namespace corvantis
