#pragma once

#include "actions/FlatParameterList.h"
#include "actions/classic/BaseAction.h"

#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace corvantis {

class ActionList;

// What the step list needs of the window that shows it.
class CompositeRenameActionOwner {
public:
    virtual ~CompositeRenameActionOwner();
    // Records an undo point that restores the current step's action ("transientActionIndex").
    virtual void registerActionSelectionUndo() = 0;
};

// The user's multi-step action list as the main window sees it: the front-end steps, the current step,
// replacing a step's action, moving steps, and the conversion to and from the flat parameter list.
// Main thread only; it always holds at least one step.
class CompositeRenameAction : public BaseAction {
public:
    explicit CompositeRenameAction(ActionList& registry);
    CompositeRenameAction();
    ~CompositeRenameAction() override;

    // The base parameters, "currentActionIndex" 0 and one "Add to front" step.
    void initialize() override;
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;

    // The window that shows the list; not owned.
    void setOwner(CompositeRenameActionOwner* owner) { m_owner = owner; }

    [[nodiscard]] int count() const { return int(m_steps.size()); }
    [[nodiscard]] const std::vector<std::unique_ptr<Action>>& getActionDictionaryList() const
    {
        return m_steps;
    }
    // The step at the index, or none outside the list.
    [[nodiscard]] Action* actionAtIndex(qsizetype index) const;
    [[nodiscard]] Action* actionBackendAtIndex(qsizetype index) const { return actionAtIndex(index); }
    [[nodiscard]] Action& getCurrentAction() const;
    // The stored current index clamped into the list.
    [[nodiscard]] int getCurrentActionIndexAsInt() const;
    void setCurrentActionIndex(qint64 index);
    [[nodiscard]] bool isCurrentActionActive() const;
    [[nodiscard]] bool isCurrentActionFilterAction() const;
    [[nodiscard]] QString currentFilterOperationLabel() const;
    [[nodiscard]] bool isAdvancedOptions() const override;
    // The list's advanced-options step: the first step of that name, when it is one; none otherwise.
    // It is found wherever it stands, although it belongs first.
    [[nodiscard]] Action* advancedOptionsAction() const;
    [[nodiscard]] bool shouldDisablePopUpSelection() override;

    // The current step's action as an index of the registry's action menu (`kNotFound` when the menu
    // does not list it); setting it replaces the current step's action.
    [[nodiscard]] qsizetype transientActionIndex() const;
    void setTransientActionIndex(qsizetype popUpIndex);
    // Replaces the current step by a new action of that name, which keeps the step's active flag and
    // fragment selection; the replaced action's parameters are saved for the next time it is picked.
    // False (and nothing changes) when the name cannot be made into a step.
    bool setCurrentAction(const QString& name);
    // The current action's position inside its category; -1 when the menu does not list it.
    [[nodiscard]] qsizetype categoryItem() const;
    void setCategoryItem(qsizetype item);
    // The current step's fragment selection.
    [[nodiscard]] int fragmentSelection() const;
    void setFragmentSelection(int mode);

    [[nodiscard]] bool canSelectNext() const;
    [[nodiscard]] bool canSelectPrevious() const;
    void selectNextAction();
    void selectPreviousAction();
    void nudgeDown();
    void nudgeUp();
    // Puts a new step at the index (clamped into 0 ... count). The current index stays.
    void insertAction(std::unique_ptr<Action> action, qsizetype index);
    // Takes the step at the index out of the list; refused (none) when it is the only step or the index
    // lies outside the list, since the list is never empty. The current index stays.
    std::unique_ptr<Action> removeActionAtIndex(qsizetype index);
    // Moves a step; `to` is an index into the list without the moved step. The current index stays.
    void moveActionFrom(qsizetype from, qsizetype to);
    // Whether deleting the current step leaves at least one ordinary step (neither filter nor options).
    [[nodiscard]] bool atLeastOneRealActionLeft() const;
    // The index of that very step object, or `kNotFound`.
    [[nodiscard]] qsizetype rowIndexForAction(const Action* action) const;
    // Where step k's scripts are on a file record: its place in the record's own sequence of applied
    // step indexes ("changeScriptSequence"), or -1 when step k did not run on that file.
    [[nodiscard]] static int changeScriptIndexForActionIndex(qint64 stepIndex,
                                                             const QList<qint64>& appliedSteps);
    [[nodiscard]] bool canClose() const;

    // The stored form, a snapshot made only of property-list values.
    [[nodiscard]] QVariantMap getFlatParameterList();
    // Replaces every step and the current index. An absent list or one without steps gives the
    // placeholder step; steps with unknown names are left out (and reported), and when none is left the
    // placeholder takes their place. Never raises.
    FlatParameterListReport setFlatParameterList(const QVariant& flatList);
    // The user default "composite action".
    void saveToPreferences();
    FlatParameterListReport loadFromPreferences();

    // Runs the active steps in order over one name and fills `result` with "oldName", "path",
    // "newName" and the capture columns "regex1" to "regex6" when a step produced them.
    void addPreviewDataFor(const QString& path, QVariantMap& result, InputContext& input);
    // The steps in order: each active step works on the name the one before produced; filters always
    // run, and a failed filter leaves the name alone for the steps after it.
    void executeWithInputContext(InputContext& input, OutputContext& output) override;

    [[nodiscard]] QVariant valueForKey(const QString& key) override;
    void registerObserverForAllValues(const Observer& observer) override;

protected:
    [[nodiscard]] QStringList keysAffectedByKey(const QString& key) const override;

private:
    [[nodiscard]] int clampedIndex(qint64 index) const;
    void resetToPlaceholder(FlatParameterListReport& report);

    ActionList& m_registry;
    CompositeRenameActionOwner* m_owner = nullptr;
    std::vector<std::unique_ptr<Action>> m_steps;
};

} // namespace corvantis
