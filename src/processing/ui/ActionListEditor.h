#pragma once

#include "actions/classic/CompositeRenameAction.h"

#include <QObject>
#include <QVariantMap>

#include <functional>

class QUndoStack;

namespace corvantis {

class ActionList;

// The editing commands of the action list and their undo. Every structural edit is one undo step that
// restores the whole list (steps, parameters and selection) as it was; redo restores the edit. So is
// every edit of a step's parameters in its panel, where the edits made one after another in one control
// (the keys typed into a field) make one step until another control is touched.
//
// Each command checks its own preconditions rather than trusting the state of the buttons that offer
// it: the list never becomes empty, never loses its last ordinary step, and holds at most one Advanced
// Options step, always first. A refused command changes nothing, records no undo and emits `beep`.
// Main thread only.
class ActionListEditor : public QObject, public CompositeRenameActionOwner {
    Q_OBJECT
public:
    // `undoStack` is the window's; neither it nor the list is owned.
    ActionListEditor(CompositeRenameAction& list, ActionList& registry, QUndoStack& undoStack,
                     QObject* parent = nullptr);
    ~ActionListEditor() override;

    [[nodiscard]] CompositeRenameAction& compositeAction() const { return m_list; }
    [[nodiscard]] QUndoStack& undoStack() const { return m_undoStack; }

    // Commands. True when the list changed (or, for the Advanced Options step, was selected).
    bool addAction();
    bool removeAction();
    bool nudgeActionUp();
    bool nudgeActionDown();
    bool clearActions();
    bool addFilterAction();
    // Inserts the Advanced Options step first and selects it; with one present it selects the first
    // step, emits `advancedOptionsAlreadyPresent` and records nothing.
    bool addAdvancedOptionsAction();
    // The selected step goes back to its default parameters.
    bool resetToDefaults();
    // Move the selection to the next or previous step. A selection is not an edit: no undo is recorded.
    bool selectNextAction();
    bool selectPreviousAction();
    // Chooses another action for the selected step by its action-menu index.
    bool setTransientActionIndex(qsizetype popUpIndex);
    // Chooses another action for the selected step by its name, under the same rules as the menu.
    bool setCurrentAction(const QString& name);
    // The part of the name the selected step works on (0 to 3).
    bool setFragmentSelection(int mode);
    // Replaces the whole list by a stored one (a preset), as one edit.
    bool replaceList(const QVariantMap& flatParameterList);
    // Moves the step at `from` before the step now at `row` (a drop above `row`; `row` may be the count).
    // Refused when it would move the Advanced Options step from the top or put a step above it.
    bool moveStep(qsizetype from, qsizetype row);

    // Whether the commands would be accepted now, for the buttons that offer them.
    [[nodiscard]] bool canAddAction() const;
    [[nodiscard]] bool canRemoveAction() const;
    [[nodiscard]] bool canClearActions() const;
    [[nodiscard]] bool canNudgeUp() const;
    [[nodiscard]] bool canNudgeDown() const;

    // Records an undo step holding the list as it is now; used by callers that change the list
    // themselves. Prefer the commands above, which record only when something changed.
    void registerActionUndo();
    // Called by the list before it replaces the selected step's action.
    void registerActionSelectionUndo() override;

    // A parameter of a step changed through its panel: one undo step, or part of the one before while
    // the same control is being edited. Changes made by the commands, by undo and redo are theirs.
    void noteParameterEdit();
    // The list changed outside the commands (its selection, or the whole list set by its owner); the
    // next parameter edit undoes back to this state.
    void noteListChanged();
    // Another control was touched: the next parameter edit starts an undo step of its own.
    void endParameterEdit() { ++m_editSession; }

Q_SIGNALS:
    void beep();
    void advancedOptionsAlreadyPresent();
    // The number, order or kind of steps changed: row heights and the table need a refresh.
    void rowHeightsMayHaveChanged();

private:
    // Runs `change` and records one undo step when it reports a change.
    bool edit(const std::function<bool()>& change);
    bool refuse();
    [[nodiscard]] int selectedIndex() const { return m_list.getCurrentActionIndexAsInt(); }
    [[nodiscard]] bool hasAdvancedOptionsFirst() const;
    void pushSnapshot(const QVariantMap& before);
    void settle();

    CompositeRenameAction& m_list;
    ActionList& m_registry;
    QUndoStack& m_undoStack;
    bool m_editing = false;
    friend class ActionListSnapshotCommand;
    bool m_restoring = false;
    // The list as the last edit, undo or outside change left it: what a parameter edit undoes to.
    QVariantMap m_settled;
    int m_editSession = 0;
};

} // namespace corvantis
