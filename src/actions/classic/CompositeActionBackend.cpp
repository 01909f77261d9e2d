/*
 * Builds the steps of one processing run from a stored flat parameter list. Each entry becomes an
 * action through the registry's back-end factory, with its stored parameters merged over the
 * action's defaults, and whatever cannot be built is recorded in the report rather than failing.
 * makeStepForFlatListEntry is shared with the front-end list, which passes in the result of its
 * own factory.
 */
#include "actions/classic/CompositeActionBackend.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/AddToBeginningAction.h"
#include "actions/classic/BaseAction.h"
#include "actions/classic/UnavailableAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kPlaceholderActionName = u"Produce numbered list"_s;

} // namespace

std::unique_ptr<Action> makeStepForFlatListEntry(const FlatParameterListStep& step,
                                                 std::unique_ptr<Action> created, const ActionList& registry,
                                                 FlatParameterListReport& report)
{
    // The factory gave nothing: a name the registry does not know is dropped and reported, while a
    // known one becomes an UnavailableAction so that the step keeps its place in the list.
    if (!created) {
        if (!registry.isKnownActionName(step.actionName)) {
            report.unknownActionNames.append(step.actionName);
            return nullptr;
        }
        report.unavailableActionNames.append(step.actionName);
        created = createAction<UnavailableAction>(step.actionName);
    }
    // Keys of older versions ("search term") are converted before the defaults are merged in: after,
    // the default under the new key would hide the stored value.
    const QVariantMap stored = dynamic_cast<BaseAction*>(created.get())
                                   ? BaseAction::cleanUpPotentiallyOldParameterList(step.parameters)
                                   : step.parameters;
    // Defaults come first and each stored key then overwrites its entry, so keys that appear only
    // in the defaults keep their default value.
    QVariantMap parameters = created->defaultParameters();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        parameters.insert(it.key(), it.value());
    created->setParameterList(parameters);
    return created;
}

CompositeActionBackend::CompositeActionBackend(const ActionList& registry)
    : m_registry(registry)
{
    // The same starting step that CompositeRenameAction::initialize puts in the front-end list.
    m_steps.push_back(createAction<AddToBeginningAction>());
}

CompositeActionBackend::CompositeActionBackend()
    : CompositeActionBackend(ActionList::sharedActionList())
{
}

CompositeActionBackend::~CompositeActionBackend() = default;

Action* CompositeActionBackend::actionAtIndex(int index) const
{
    // Bounds are checked, so callers may probe any index and get null outside 0 ... count-1.
    return index >= 0 && index < count() ? m_steps[std::size_t(index)].get() : nullptr;
}

FlatParameterListReport
CompositeActionBackend::initializeBackendWithFlatParameterList(const QVariant& flatList)
{
    FlatParameterListReport report;
    // Cleared before anything is built, so a list from which no step can be built leaves the run
    // with no steps.
    m_steps.clear();
    // The placeholder is built through the same helper. If even that fails, the run has no steps
    // at all, unlike the front-end list, which falls back to "Add to front".
    if (FlatParameterList::isAbsent(flatList)) {
        report.usedPlaceholder = true;
        const FlatParameterListStep placeholder{kPlaceholderActionName, {}};
        if (auto step = makeStepForFlatListEntry(
                placeholder, m_registry.newActionBackendForName(kPlaceholderActionName), m_registry, report))
            m_steps.push_back(std::move(step));
        return report;
    }
    const std::vector<FlatParameterListStep> entries =
        FlatParameterList::steps(flatList, &report.malformedStepCount);
    for (const FlatParameterListStep& entry : entries) {
        if (auto step = makeStepForFlatListEntry(entry, m_registry.newActionBackendForName(entry.actionName),
                                                 m_registry, report))
            m_steps.push_back(std::move(step));
    }
    return report;
}

} // namespace corvantis
