/*
 * Keeps the ordered list of front-end steps the user edits, with a stored current index that is
 * always read through a clamp, and converts that list to and from the flat parameter list kept in
 * user defaults. Each change to the list, the current step or its fragment selection is wrapped in
 * willChange/didChange notifications for the keys that valueForKey answers, and keysAffectedByKey
 * chains the current index to the keys that depend on it. Replacing a step's action goes through
 * the registry's menu indexes and factory. Running the list threads one name through the steps,
 * with filters deciding which later steps apply.
 */
#include "actions/classic/CompositeRenameAction.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/AddToBeginningAction.h"
#include "actions/classic/CompositeActionBackend.h"
#include "actions/classic/UnavailableAction.h"
#include "core/DebugLog.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kActionListKey = u"actionList"_s;
const QString kCurrentActionIndexKey = u"currentActionIndex"_s;
const QString kTransientActionIndexKey = u"transientActionIndex"_s;
const QString kCategoryItemKey = u"categoryItem"_s;
const QString kCompositeFragmentSelectionKey = u"fragmentSelection"_s;
const QString kCompositeActionDefaultsKey = u"composite action"_s;
const QString kCompositePlaceholderActionName = u"Produce numbered list"_s;

// A filter's verdict for the file: its last "globalFilterPassed" entry; a filter that wrote none
// let the file pass.
bool filterPassed(const OutputContext& output)
{
    // A step that produced no filter script is treated as passing.
    if (!output.filterChangeScript)
        return true;
    const auto& entries = output.filterChangeScript->entries;
    // Searched from the back, so the last verdict the filter wrote is the one that counts.
    const auto verdict = std::find_if(entries.rbegin(), entries.rend(), [](const FilterScript::Entry& e) {
        return e.kind == FilterScript::Entry::Kind::GlobalFilterPassed;
    });
    return verdict == entries.rend() || verdict->value;
}

} // namespace

CompositeRenameActionOwner::~CompositeRenameActionOwner() = default;

CompositeRenameAction::CompositeRenameAction(ActionList& registry)
    : m_registry(registry)
{
}

CompositeRenameAction::CompositeRenameAction()
    : CompositeRenameAction(ActionList::sharedActionList())
{
}

CompositeRenameAction::~CompositeRenameAction() = default;

void CompositeRenameAction::initialize()
{
    BaseAction::initialize();
    m_steps.clear();
    // The list is refilled with one step, so that getCurrentAction has a step to return.
    m_steps.push_back(createAction<AddToBeginningAction>());
}

QString CompositeRenameAction::actionName() const
{
    return u"Composite rename action"_s;
}

QVariantMap CompositeRenameAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(kCurrentActionIndexKey, qint64(0));
    return parameters;
}

Action* CompositeRenameAction::actionAtIndex(qsizetype index) const
{
    return index >= 0 && index < count() ? m_steps[std::size_t(index)].get() : nullptr;
}

Action& CompositeRenameAction::getCurrentAction() const
{
    // No bounds check is needed here because the index is clamped; this relies on the list holding
    // at least one step.
    return *m_steps[std::size_t(getCurrentActionIndexAsInt())];
}

int CompositeRenameAction::clampedIndex(qint64 index) const
{
    // The upper bound is never below 0, so an empty list clamps any index to 0. With 3 steps, a
    // stored 7 gives 2 and a stored -4 gives 0.
    return int(std::clamp<qint64>(index, 0, std::max(count() - 1, 0)));
}

int CompositeRenameAction::getCurrentActionIndexAsInt() const
{
    return clampedIndex(getParamInt(kCurrentActionIndexKey, 0));
}

void CompositeRenameAction::setCurrentActionIndex(qint64 index)
{
    willChangeValueForKey(kCurrentActionIndexKey);
    // The clamped value is what gets stored, so an out-of-range request selects the nearest end of
    // the list.
    storeParameter(kCurrentActionIndexKey, qint64(clampedIndex(index)));
    didChangeValueForKey(kCurrentActionIndexKey);
}

bool CompositeRenameAction::isCurrentActionActive() const
{
    return getCurrentAction().isActive();
}

bool CompositeRenameAction::isCurrentActionFilterAction() const
{
    return getCurrentAction().isFilter();
}

QString CompositeRenameAction::currentFilterOperationLabel() const
{
    Action& current = getCurrentAction();
    // Non-filter steps show "n/a" instead of a filter operation label.
    return current.isFilter() ? current.filterOperationLabel() : u"n/a"_s;
}

bool CompositeRenameAction::isAdvancedOptions() const
{
    return getCurrentAction().isAdvancedOptions();
}

Action* CompositeRenameAction::advancedOptionsAction() const
{
    for (const std::unique_ptr<Action>& step : m_steps) {
        // Only the first step with this name is considered; when that step does not report
        // advanced options, the search stops and returns null.
        if (step && step->actionName() == u"Advanced Options"_s)
            return step->isAdvancedOptions() ? step.get() : nullptr;
    }
    return nullptr;
}

bool CompositeRenameAction::shouldDisablePopUpSelection()
{
    return getCurrentAction().shouldDisablePopUpSelection();
}

qsizetype CompositeRenameAction::transientActionIndex() const
{
    // Looked up by the current action's name, so the result follows whatever action the current
    // step holds.
    return m_registry.popUpMenuIndexForName(getCurrentAction().actionName());
}

void CompositeRenameAction::setTransientActionIndex(qsizetype popUpIndex)
{
    const QString name = m_registry.nameForPopUpIndex(popUpIndex);
    // Separator entries of the menu are ignored, and the current step stays as it is.
    if (!ActionList::isSeparatorName(name))
        setCurrentAction(name);
}

bool CompositeRenameAction::setCurrentAction(const QString& name)
{
    // The new action is made before anything changes, so a name that is refused leaves the list,
    // the undo stack and the notifications untouched.
    std::unique_ptr<Action> created = m_registry.newActionForName(name);
    if (!created) {
        if (!m_registry.isKnownActionName(name))
            return false;
        created = createAction<UnavailableAction>(name);
    }
    // The undo point is recorded before the old action is saved or replaced, so that it can
    // restore the previous choice.
    if (m_owner)
        m_owner->registerActionSelectionUndo();
    willChangeValueForKey(kTransientActionIndexKey);
    const int index = getCurrentActionIndexAsInt();
    Action& current = *m_steps[std::size_t(index)];
    // The outgoing action's parameters go to preferences while it still exists, so picking it
    // again later brings them back.
    m_registry.saveActionParametersToPreferences(current);
    // The active flag and the fragment mode are read now, because the assignment below destroys
    // the old action and leaves `current` dangling.
    const int fragment = current.fragmentSelectionMode();
    const bool active = current.isActive();
    willChangeValueForKey(kActionListKey);
    m_steps[std::size_t(index)] = std::move(created);
    m_steps[std::size_t(index)]->setIsActive(active);
    m_steps[std::size_t(index)]->setFragmentSelectionMode(fragment);
    didChangeValueForKey(kActionListKey);
    didChangeValueForKey(kTransientActionIndexKey);
    return true;
}

qsizetype CompositeRenameAction::categoryItem() const
{
    const qsizetype transient = transientActionIndex();
    // The current action is not in the menu, so it has no category position.
    if (transient == kNotFound)
        return -1;
    const int first = m_registry.getFirstActionIndexForCategoryIndex(
        m_registry.translateActionIndexToCategoryIndex(transient));
    // The offset from the category's first entry: a menu index of 13 in a category that starts at
    // 10 gives 3.
    return first < 0 ? -1 : transient - first;
}

void CompositeRenameAction::setCategoryItem(qsizetype item)
{
    const qsizetype transient = transientActionIndex();
    if (transient == kNotFound)
        return;
    const int category = m_registry.translateActionIndexToCategoryIndex(transient);
    const int first = m_registry.getFirstActionIndexForCategoryIndex(category);
    // For example, if the category starts at 10 and item is 3, the target is 13; when index 13
    // already belongs to the next category, the request is dropped below.
    const qsizetype target = first + item;
    // Only an action of the same category; anything else is a stale or corrupt menu index.
    if (first < 0 || item < 0 || m_registry.translateActionIndexToCategoryIndex(target) != category)
        return;
    setTransientActionIndex(target);
}

int CompositeRenameAction::fragmentSelection() const
{
    return getCurrentAction().fragmentSelectionMode();
}

void CompositeRenameAction::setFragmentSelection(int mode)
{
    willChangeValueForKey(kCompositeFragmentSelectionKey);
    // Only the current step's mode changes; the other steps keep their own modes.
    getCurrentAction().setFragmentSelectionMode(mode);
    didChangeValueForKey(kCompositeFragmentSelectionKey);
}

bool CompositeRenameAction::canSelectNext() const
{
    return getCurrentActionIndexAsInt() < count() - 1;
}

bool CompositeRenameAction::canSelectPrevious() const
{
    return getCurrentActionIndexAsInt() > 0;
}

void CompositeRenameAction::selectNextAction()
{
    // Does nothing at the last step, so the notifications are sent only when the selection really
    // moves.
    if (!canSelectNext())
        return;
    willChangeValueForKey(kActionListKey);
    willChangeValueForKey(kCompositeFragmentSelectionKey);
    // setCurrentActionIndex sends its own currentActionIndex notifications, nested inside the list
    // and fragment ones opened here.
    setCurrentActionIndex(getCurrentActionIndexAsInt() + 1);
    didChangeValueForKey(kCompositeFragmentSelectionKey);
    didChangeValueForKey(kActionListKey);
}

void CompositeRenameAction::selectPreviousAction()
{
    if (!canSelectPrevious())
        return;
    willChangeValueForKey(kActionListKey);
    willChangeValueForKey(kCompositeFragmentSelectionKey);
    setCurrentActionIndex(getCurrentActionIndexAsInt() - 1);
    didChangeValueForKey(kCompositeFragmentSelectionKey);
    didChangeValueForKey(kActionListKey);
}

void CompositeRenameAction::nudgeDown()
{
    const int index = getCurrentActionIndexAsInt();
    if (index >= count() - 1)
        return;
    willChangeValueForKey(kActionListKey);
    willChangeValueForKey(kCompositeFragmentSelectionKey);
    // The current step moves down and the index follows it, so the same step stays selected. With
    // 3 steps and current index 1, the steps at 1 and 2 swap and the index becomes 2.
    std::swap(m_steps[std::size_t(index)], m_steps[std::size_t(index) + 1]);
    setCurrentActionIndex(index + 1);
    didChangeValueForKey(kCompositeFragmentSelectionKey);
    didChangeValueForKey(kActionListKey);
}

void CompositeRenameAction::nudgeUp()
{
    const int index = getCurrentActionIndexAsInt();
    if (index <= 0)
        return;
    willChangeValueForKey(kActionListKey);
    willChangeValueForKey(kCompositeFragmentSelectionKey);
    // The mirror of nudgeDown: the steps swap and the index follows the moved step.
    std::swap(m_steps[std::size_t(index)], m_steps[std::size_t(index) - 1]);
    setCurrentActionIndex(index - 1);
    didChangeValueForKey(kCompositeFragmentSelectionKey);
    didChangeValueForKey(kActionListKey);
}

void CompositeRenameAction::insertAction(std::unique_ptr<Action> action, qsizetype index)
{
    if (!action)
        return;
    willChangeValueForKey(kActionListKey);
    // The position is clamped into 0 ... count, so a position past the end appends the step; with
    // 3 steps, index 10 puts it at 3.
    m_steps.insert(m_steps.begin() + std::clamp<qsizetype>(index, 0, count()), std::move(action));
    didChangeValueForKey(kActionListKey);
}

std::unique_ptr<Action> CompositeRenameAction::removeActionAtIndex(qsizetype index)
{
    // Refusing to remove the only step keeps the list from ever being empty, which
    // getCurrentAction needs.
    if (index < 0 || index >= count() || count() <= 1)
        return nullptr;
    willChangeValueForKey(kActionListKey);
    // Ownership passes to the caller, who may keep the step, for example to insert it again.
    std::unique_ptr<Action> removed = std::move(m_steps[std::size_t(index)]);
    m_steps.erase(m_steps.begin() + index);
    didChangeValueForKey(kActionListKey);
    return removed;
}

void CompositeRenameAction::moveActionFrom(qsizetype from, qsizetype to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count())
        return;
    willChangeValueForKey(kActionListKey);
    std::unique_ptr<Action> moved = std::move(m_steps[std::size_t(from)]);
    // After the erase the list is one step shorter, so `to` counts positions in the shorter list.
    // With [A, B, C], moving from 0 to 2 gives [B, C, A].
    m_steps.erase(m_steps.begin() + from);
    m_steps.insert(m_steps.begin() + to, std::move(moved));
    didChangeValueForKey(kActionListKey);
}

bool CompositeRenameAction::atLeastOneRealActionLeft() const
{
    const auto real = std::count_if(m_steps.begin(), m_steps.end(), [](const std::unique_ptr<Action>& step) {
        // A real step is neither a filter nor an advanced-options step.
        return !step->isFilter() && !step->isAdvancedOptions();
    });
    // Removing a filter leaves the count of real steps unchanged; otherwise one is taken off. With
    // [filter, rename, rename] and a rename current, 2 - 1 = 1, so the result is true.
    return (getCurrentAction().isFilter() ? real : real - 1) > 0;
}

qsizetype CompositeRenameAction::rowIndexForAction(const Action* action) const
{
    const auto found =
        std::find_if(m_steps.begin(), m_steps.end(),
                     [action](const std::unique_ptr<Action>& step) { return step.get() == action; });
    return found == m_steps.end() ? kNotFound : qsizetype(found - m_steps.begin());
}

int CompositeRenameAction::changeScriptIndexForActionIndex(qint64 stepIndex,
                                                           const QList<qint64>& appliedSteps)
{
    if (stepIndex < 0)
        return -1;
    // indexOf gives -1 when the step did not run. With applied steps [0, 2, 3], step 2 gives 1 and
    // step 1 gives -1.
    return int(appliedSteps.indexOf(stepIndex));
}

bool CompositeRenameAction::canClose() const
{
    // Only a list of exactly one step, and that step active, can be closed.
    return count() == 1 && m_steps.front()->isActive();
}

QVariantMap CompositeRenameAction::getFlatParameterList()
{
    std::vector<FlatParameterListStep> steps;
    steps.reserve(m_steps.size());
    for (const std::unique_ptr<Action>& step : m_steps)
        steps.push_back({step->actionName(), step->parameterList()});
    // The index written is the clamped one, so a stale stored index is not saved.
    return FlatParameterList::make(steps, getCurrentActionIndexAsInt());
}

void CompositeRenameAction::resetToPlaceholder(FlatParameterListReport& report)
{
    report.usedPlaceholder = true;
    m_steps.clear();
    const FlatParameterListStep placeholder{kCompositePlaceholderActionName, {}};
    // The placeholder goes through the same path as stored steps. When it cannot be built, "Add to
    // front" takes its place, so the list is never left empty.
    if (auto step = makeStepForFlatListEntry(placeholder, m_registry.newActionForName(kCompositePlaceholderActionName),
                                             m_registry, report))
        m_steps.push_back(std::move(step));
    else
        m_steps.push_back(createAction<AddToBeginningAction>());
}

FlatParameterListReport CompositeRenameAction::setFlatParameterList(const QVariant& flatList)
{
    DebugLog("y2");
    // The notifications open here in the order index, list and close in reverse order at the end,
    // so observers see one change that covers the whole reload.
    willChangeValueForKey(kCurrentActionIndexKey);
    willChangeValueForKey(kActionListKey);
    FlatParameterListReport report;
    // Steps are built into a local vector, so m_steps keeps its old contents until at least one
    // step has been built.
    std::vector<std::unique_ptr<Action>> steps;
    // An absent list, or one without steps, skips this block and falls through to the placeholder.
    if (FlatParameterList::hasSteps(flatList)) {
        DebugLog("y3");
        const std::vector<FlatParameterListStep> entries =
            FlatParameterList::steps(flatList, &report.malformedStepCount);
        for (const FlatParameterListStep& entry : entries) {
            if (auto step = makeStepForFlatListEntry(entry, m_registry.newActionForName(entry.actionName),
                                                     m_registry, report))
                steps.push_back(std::move(step));
        }
    }
    // Told once, by the list the user edits: the engine's copies of it take the same steps quietly.
    for (const QString& unknown : std::as_const(report.unknownActionNames))
        logLine("new action could not be loaded: \"%@\" is not an action of this program; the step is left out",
                unknown);
    if (report.malformedStepCount > 0)
        logLine("%d entries of the action list are not steps and were left out", report.malformedStepCount);
    qint64 currentIndex = 0;
    if (steps.empty()) {
        // Here the current index is 0, because the placeholder stands alone.
        resetToPlaceholder(report);
    } else {
        m_steps = std::move(steps);
        // Stored as given; reading clamps it into the list.
        currentIndex = FlatParameterList::currentActionIndex(flatList);
    }
    DebugLog("y4");
    storeParameter(kCurrentActionIndexKey, currentIndex);
    DebugLog("y5");
    didChangeValueForKey(kActionListKey);
    DebugLog("y6");
    didChangeValueForKey(kCurrentActionIndexKey);
    DebugLog("y7");
    return report;
}

void CompositeRenameAction::saveToPreferences()
{
    UserDefaults::standard().setObject(kCompositeActionDefaultsKey, getFlatParameterList());
}

FlatParameterListReport CompositeRenameAction::loadFromPreferences()
{
    DebugLog("y1");
    return setFlatParameterList(UserDefaults::standard().object(kCompositeActionDefaultsKey));
}

void CompositeRenameAction::addPreviewDataFor(const QString& path, QVariantMap& result, InputContext& input)
{
    result.insert(u"oldName"_s, input.currentName);
    const qsizetype slash = path.lastIndexOf(u'/');
    // The folder part of the path: "/a/b.txt" gives "/a", "/b.txt" gives "/" and "b.txt" gives an
    // empty string.
    result.insert(u"path"_s, slash < 0 ? QString() : slash == 0 ? u"/"_s : path.left(slash));
    OutputContext output;
    // Runs the whole list on this name through the same method used for renaming, so the preview
    // matches the real result.
    executeWithInputContext(input, output);
    if (output.regex) {
        for (int i = 0; i < OutputContext::kRegexColumnCount; ++i)
            result.insert(u"regex"_s + QString::number(i + 1), (*output.regex)[std::size_t(i)]);
    }
    result.insert(u"newName"_s, output.newName);
}

void CompositeRenameAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    QString name = input.currentName;
    bool composed = input.currentNameIsComposed;
    // The name, its composed flag and its facts are carried from step to step, and each step's
    // output replaces them.
    std::optional<NameFacts> facts = input.currentNameFacts;
    bool filteredOut = false;
    for (const std::unique_ptr<Action>& step : m_steps) {
        const bool filter = step->isFilter();
        // Filters run even when inactive or after a failed filter, so a later filter that passes
        // clears filteredOut. With [failing filter, A, passing filter, B], A is skipped and B
        // runs.
        if (!filter && (filteredOut || !step->isActive()))
            continue;
        // Each step gets a copy of the caller's input with only the current name state replaced,
        // so one step's changes to its input do not reach the next.
        InputContext stepInput = input;
        stepInput.currentName = name;
        stepInput.currentNameIsComposed = composed;
        stepInput.currentNameFacts = facts;
        OutputContext stepOutput;
        step->executeWithInputContext(stepInput, stepOutput);
        name = stepOutput.newName;
        composed = stepOutput.newNameIsComposed;
        facts = stepOutput.newNameFacts;
        if (filter)
            filteredOut = !filterPassed(stepOutput);
        if (stepOutput.regex)
            output.regex = stepOutput.regex;
    }
    output.newName = name;
    output.newNameIsComposed = composed;
}

QVariant CompositeRenameAction::valueForKey(const QString& key)
{
    if (key == kCurrentActionIndexKey)
        return getCurrentActionIndexAsInt();
    if (key == kTransientActionIndexKey) {
        const qsizetype index = transientActionIndex();
        // An invalid QVariant stands for an action that the menu does not list.
        return index == kNotFound ? QVariant() : QVariant(qint64(index));
    }
    if (key == kCategoryItemKey)
        return qint64(categoryItem());
    if (key == kCompositeFragmentSelectionKey)
        return fragmentSelection();
    // The list key reports only the step count, which is enough for observers to see that the list
    // changed.
    if (key == kActionListKey)
        return count();
    return BaseAction::valueForKey(key);
}

void CompositeRenameAction::registerObserverForAllValues(const Observer& observer)
{
    BaseAction::registerObserverForAllValues(observer);
    // Each step present at this call also gets the observer, so changes made inside a step reach
    // the same observer.
    for (const std::unique_ptr<Action>& step : m_steps)
        step->registerObserverForAllValues(observer);
}

QStringList CompositeRenameAction::keysAffectedByKey(const QString& key) const
{
    if (key == kCurrentActionIndexKey)
        return {kTransientActionIndexKey};
    if (key == kTransientActionIndexKey)
        return {kCategoryItemKey, kCompositeFragmentSelectionKey};
    return {};
}

} // namespace corvantis
