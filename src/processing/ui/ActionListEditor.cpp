/*
 * Implements the list's editing commands and their undo by whole-list snapshots: each command runs
 * inside `edit`, which captures the flattened list before the change and pushes a snapshot command
 * only when the change reports success. `m_editing` and `m_restoring` keep nested commands,
 * observers and undo or redo from recording again. `m_settled` holds the baseline a panel
 * parameter edit undoes to, and parameter commands carry an edit-session number so consecutive
 * edits in one control merge on the undo stack. Refused commands emit `beep` and change nothing.
 */
#include "processing/ui/ActionListEditor.h"

#include "actions/classic/ActionList.h"
#include "processing/AdvancedOptionsAction.h"
#include "processing/FilterAction.h"
#include "processing/ProcessingActions.h"

#include <QCoreApplication>
#include <QUndoCommand>
#include <QUndoStack>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

// One edit of the list: the whole list before it and, once undone, the whole list after it. It is
// pushed after the edit happened, so its first redo has nothing to do.
class ActionListSnapshotCommand : public QUndoCommand {
public:
    // `editSession` is set for a parameter edit: the next edit of the same session merges into it.
    ActionListSnapshotCommand(ActionListEditor& editor, QVariantMap before, std::optional<int> editSession = {})
        : m_editor(editor)
        , m_before(std::move(before))
        , m_editSession(editSession)
    {
        setText(QCoreApplication::translate("ActionListEditor", "Edit Actions"));
    }

    // Parameter edits share one id so QUndoStack offers them for merging; structural edits use -1
    // and never merge.
    [[nodiscard]] int id() const override { return m_editSession ? kParameterEditId : -1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        // The stack calls this on the older top command, which keeps its own `m_before`, so the
        // merged step undoes back to before the session's first edit.
        return static_cast<const ActionListSnapshotCommand*>(other)->m_editSession == m_editSession;
    }

    void undo() override
    {
        // The list as the edit left it, and as later edits undone so far have put it back.
        m_after = m_editor.m_list.getFlatParameterList();
        restore(m_before);
    }

    void redo() override
    {
        // QUndoStack calls redo on push, but the edit has already been applied by then.
        if (m_firstRedo) {
            m_firstRedo = false;
            return;
        }
        restore(m_after);
    }

private:
    static constexpr int kParameterEditId = 1;

    void restore(const QVariantMap& snapshot)
    {
        const bool wasRestoring = m_editor.m_restoring;
        // Raising the flag suppresses recording from list callbacks fired by the restore; the old
        // value is put back so nested restores stay marked.
        m_editor.m_restoring = true;
        m_editor.m_list.setFlatParameterList(snapshot);
        m_editor.m_restoring = wasRestoring;
        // Ends the session so an edit after undo or redo does not merge into a command on the
        // other side of it.
        m_editor.endParameterEdit();
        // The restored list becomes the baseline the next parameter edit undoes to.
        m_editor.settle();
        Q_EMIT m_editor.rowHeightsMayHaveChanged();
    }

    ActionListEditor& m_editor;
    QVariantMap m_before;
    QVariantMap m_after;
    std::optional<int> m_editSession;
    bool m_firstRedo = true;
};

ActionListEditor::ActionListEditor(CompositeRenameAction& list, ActionList& registry, QUndoStack& undoStack,
                                   QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_registry(registry)
    , m_undoStack(undoStack)
{
    // Makes the list report selection-driven action changes to `registerActionSelectionUndo`; the
    // destructor detaches it again.
    m_list.setOwner(this);
    // Takes the starting baseline so the first parameter edit has a state to undo to.
    settle();
}

ActionListEditor::~ActionListEditor()
{
    m_list.setOwner(nullptr);
}

bool ActionListEditor::hasAdvancedOptionsFirst() const
{
    const Action* first = m_list.actionAtIndex(0);
    return first && first->isAdvancedOptions();
}

void ActionListEditor::pushSnapshot(const QVariantMap& before)
{
    if (m_restoring)
        return;
    // A structural edit ends any parameter session, so a later keystroke starts its own step.
    endParameterEdit();
    m_undoStack.push(new ActionListSnapshotCommand(*this, before));
    settle();
}

void ActionListEditor::settle()
{
    m_settled = m_list.getFlatParameterList();
}

void ActionListEditor::noteParameterEdit()
{
    if (m_editing || m_restoring)
        return;
    const QVariantMap now = m_list.getFlatParameterList();
    if (now == m_settled)
        return;
    // The command receives the old baseline as its before-state, and the baseline moves to the
    // current list in one step.
    m_undoStack.push(new ActionListSnapshotCommand(*this, std::exchange(m_settled, now), m_editSession));
}

void ActionListEditor::noteListChanged()
{
    if (!m_editing && !m_restoring)
        settle();
}

bool ActionListEditor::edit(const std::function<bool()>& change)
{
    // A command that runs inside another (a type change made by a command) is part of its undo step.
    if (m_editing || m_restoring)
        return change();
    const QVariantMap before = m_list.getFlatParameterList();
    m_editing = true;
    // The flag stays set across `change`, so callbacks it triggers don't settle or record on their
    // own.
    const bool changed = change();
    m_editing = false;
    // A change that reports nothing done leaves no undo step and no refresh.
    if (!changed)
        return false;
    pushSnapshot(before);
    Q_EMIT rowHeightsMayHaveChanged();
    return true;
}

bool ActionListEditor::refuse()
{
    Q_EMIT beep();
    return false;
}

void ActionListEditor::registerActionUndo()
{
    // Snapshots the present list as the before-state, so undo returns to the list as it is at this
    // call.
    pushSnapshot(m_list.getFlatParameterList());
}

void ActionListEditor::registerActionSelectionUndo()
{
    // Type changes made through `setTransientActionIndex` are already recorded as an edit.
    if (!m_editing && !m_restoring)
        registerActionUndo();
}

bool ActionListEditor::canAddAction() const
{
    return !m_list.getCurrentAction().isAdvancedOptions();
}

bool ActionListEditor::canRemoveAction() const
{
    return m_list.count() > 1 &&
           (m_list.getCurrentAction().isAdvancedOptions() || m_list.atLeastOneRealActionLeft());
}

bool ActionListEditor::canClearActions() const
{
    const Action& current = m_list.getCurrentAction();
    return !current.isFilter() && !current.isAdvancedOptions() && m_list.count() > 1;
}

bool ActionListEditor::canNudgeUp() const
{
    const int index = selectedIndex();
    // With the options step first, row 1 is the top an ordinary step can reach, so selection 1
    // can't move up.
    const int top = hasAdvancedOptionsFirst() ? 1 : 0;
    return index > top;
}

bool ActionListEditor::canNudgeDown() const
{
    const int index = selectedIndex();
    return index < m_list.count() - 1 && !m_list.getCurrentAction().isAdvancedOptions();
}

bool ActionListEditor::addAction()
{
    // A second Advanced Options step would break the list's rule; the step is added with its own command.
    if (!canAddAction())
        return refuse();
    Action& current = m_list.getCurrentAction();
    m_registry.saveActionParametersToPreferences(current);
    // With a filter selected, the new step is an "Add to front" action; otherwise it copies the
    // selected step's action.
    const QString name = current.isFilter() ? u"Add to front"_s : current.actionName();
    std::unique_ptr<Action> created = m_registry.newActionForName(name);
    if (!created)
        return refuse();
    return edit([&] {
        const int index = selectedIndex();
        // The new step goes right after the selection and becomes selected.
        m_list.insertAction(std::move(created), index + 1);
        m_list.setCurrentActionIndex(index + 1);
        return true;
    });
}

bool ActionListEditor::removeAction()
{
    if (!canRemoveAction())
        return refuse();
    return edit([&] {
        const int index = selectedIndex();
        if (!m_list.removeActionAtIndex(index))
            return false;
        // Selects the step before the removed one; removing row 0 keeps row 0 selected (max(0,1)-1
        // = 0).
        m_list.setCurrentActionIndex(std::max(index, 1) - 1);
        return true;
    });
}

bool ActionListEditor::nudgeActionUp()
{
    if (!canNudgeUp())
        return refuse();
    return edit([&] {
        m_list.nudgeUp();
        return true;
    });
}

bool ActionListEditor::nudgeActionDown()
{
    if (!canNudgeDown())
        return refuse();
    return edit([&] {
        m_list.nudgeDown();
        return true;
    });
}

bool ActionListEditor::clearActions()
{
    // Clearing from a filter or the options step would leave no ordinary step.
    if (!canClearActions())
        return refuse();
    return edit([&] {
        const int keep = selectedIndex();
        m_list.setCurrentActionIndex(0);
        // Removing from the end keeps lower indices valid. Example: keep 2 of 5 removes rows 4, 3,
        // 1 and 0, leaving the kept step at row 0.
        for (int i = m_list.count() - 1; i >= 0; --i) {
            if (i != keep)
                m_list.removeActionAtIndex(i);
        }
        m_list.setCurrentActionIndex(0);
        return true;
    });
}

bool ActionListEditor::addFilterAction()
{
    std::unique_ptr<Action> filter = m_registry.newActionForName(FilterAction::kActionName);
    if (!filter)
        return refuse();
    return edit([&] {
        // Never inserts at row 0, so a first-row options step stays first; selection 0 inserts at
        // 1.
        const int index = std::max(selectedIndex(), 1);
        m_list.insertAction(std::move(filter), index);
        m_list.setCurrentActionIndex(index);
        return true;
    });
}

bool ActionListEditor::addAdvancedOptionsAction()
{
    bool present = false;
    const bool added = edit([&] {
        present = corvantis::addAdvancedOptionsAction(m_list) == AdvancedOptionsAdding::AlreadyPresent;
        // Returning false when one is present makes `edit` record nothing.
        return !present;
    });
    if (present)
        Q_EMIT advancedOptionsAlreadyPresent();
    return added || present;
}

bool ActionListEditor::resetToDefaults()
{
    return edit([&] {
        Action& current = m_list.getCurrentAction();
        current.setParameterList(current.defaultParameters());
        return true;
    });
}

bool ActionListEditor::selectNextAction()
{
    if (!m_list.canSelectNext())
        return refuse();
    m_list.selectNextAction();
    return true;
}

bool ActionListEditor::selectPreviousAction()
{
    if (!m_list.canSelectPrevious())
        return refuse();
    m_list.selectPreviousAction();
    return true;
}

bool ActionListEditor::setTransientActionIndex(qsizetype popUpIndex)
{
    return setCurrentAction(m_registry.nameForPopUpIndex(popUpIndex));
}

bool ActionListEditor::setCurrentAction(const QString& name)
{
    const Action& current = m_list.getCurrentAction();
    // The options step has its own command and its own place; the filter is added, never chosen.
    if (ActionList::isSeparatorName(name) || current.isAdvancedOptions() || current.isFilter() ||
        ActionList::canonicalActionName(name) == AdvancedOptionsAction::kActionName ||
        name == FilterAction::kActionName)
        return refuse();
    // Choosing the current action is a no-op, without a beep.
    if (name == current.actionName())
        return false;
    return edit([&] { return m_list.setCurrentAction(name); });
}

bool ActionListEditor::setFragmentSelection(int mode)
{
    Action& current = m_list.getCurrentAction();
    // Modes outside 0 to 3, or a step without fragment selection, are refused.
    if (mode < 0 || mode > 3 || !current.isFragmentSelectionSupported())
        return refuse();
    if (current.fragmentSelectionMode() == mode)
        return false;
    return edit([&] {
        m_list.setFragmentSelection(mode);
        return true;
    });
}

bool ActionListEditor::replaceList(const QVariantMap& flatParameterList)
{
    return edit([&] {
        m_list.setFlatParameterList(flatParameterList);
        return true;
    });
}

bool ActionListEditor::moveStep(qsizetype from, qsizetype row)
{
    const qsizetype n = m_list.count();
    if (from < 0 || from >= n || row < 0 || row > n)
        return refuse();
    if (hasAdvancedOptionsFirst() && (from == 0 || row == 0))
        return refuse();
    // Moving down shifts the target up by one once the step is taken out. Example: from 1 to row 4
    // lands at 3; from 2 to row 3 lands at 2, so nothing moves.
    const qsizetype to = from < row ? row - 1 : row;
    if (to == from)
        return false;
    return edit([&] {
        // The selection is tracked by pointer because its row may change with the move.
        const Action* selected = &m_list.getCurrentAction();
        m_list.moveActionFrom(from, to);
        // The selection stays with the step the user had selected.
        m_list.setCurrentActionIndex(m_list.rowIndexForAction(selected));
        return true;
    });
}

} // namespace corvantis
