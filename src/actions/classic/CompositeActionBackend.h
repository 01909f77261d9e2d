#pragma once

#include "actions/ActionRoles.h"
#include "actions/FlatParameterList.h"

#include <QVariant>

#include <memory>
#include <vector>

namespace corvantis {

class ActionList;

// The action list of one processing run: back-end steps built from a flat parameter list on the
// processing thread and used by that thread only.
class CompositeActionBackend {
public:
    // Starts with one "Add to front" step at its defaults.
    explicit CompositeActionBackend(const ActionList& registry);
    CompositeActionBackend();
    CompositeActionBackend(const CompositeActionBackend&) = delete;
    CompositeActionBackend& operator=(const CompositeActionBackend&) = delete;
    ~CompositeActionBackend();

    // Replaces the steps by those the list describes, each given its stored parameters over its
    // defaults. An absent or empty list gives the placeholder step "Produce numbered list" at its
    // defaults; a list whose step array is empty gives no steps. A step with an unknown name is left
    // out and logged; a step of a family this build lacks is kept and leaves names unchanged. Never
    // raises: the report tells the caller what was left out.
    FlatParameterListReport initializeBackendWithFlatParameterList(const QVariant& flatList);

    [[nodiscard]] int count() const { return int(m_steps.size()); }
    // The step at the index, or none outside the list.
    [[nodiscard]] Action* actionAtIndex(int index) const;
    [[nodiscard]] const std::vector<std::unique_ptr<Action>>& getActionDictionaryList() const
    {
        return m_steps;
    }

private:
    const ActionList& m_registry;
    std::vector<std::unique_ptr<Action>> m_steps;
};

// Builds the step for one stored entry: the registry's action with the stored parameters merged over
// its defaults, a stand-in for a family this build lacks, or none for an unknown name (reported).
[[nodiscard]] std::unique_ptr<Action> makeStepForFlatListEntry(const FlatParameterListStep& step,
                                                               std::unique_ptr<Action> created,
                                                               const ActionList& registry,
                                                               FlatParameterListReport& report);

} // namespace corvantis
