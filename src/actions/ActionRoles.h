#pragma once

#include "actions/ActionContext.h"
#include "actions/KeyValueObservable.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace corvantis {

// The answer of the look-ups that find nothing (an index of a name, a translated menu index).
inline constexpr qsizetype kNotFound = std::numeric_limits<qsizetype>::max();

// A programming or packaging error, raised with a fixed text; the pipeline's exception path handles it
// inside a stage.
class InternalInconsistency : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The model's face of an action's parameter view. The interface layer builds the views, registers
// them with the registry by action name, and wraps each in an object of this kind.
class ActionParameterView {
public:
    virtual ~ActionParameterView();
    // Puts the keyboard focus into the view's first text field, when it has one.
    virtual void focusFirstTextField() = 0;
};

// The stored side of an action: its parameters and the flags the engine reads.
class ActionStorage {
public:
    virtual ~ActionStorage();

    // A copy of the parameter dictionary.
    [[nodiscard]] virtual QVariantMap parameterList() const = 0;
    // A fresh dictionary holding the parameters of a new action.
    [[nodiscard]] virtual QVariantMap defaultParameters() const = 0;
    // Merges the given parameters over the current ones.
    virtual void setParameterList(const QVariantMap& parameters) = 0;
    [[nodiscard]] virtual int getSortingMode() { return 0; }
    [[nodiscard]] virtual int getSortingMode2() { return 0; }
    // The registry name, also the key under which the parameters are stored.
    [[nodiscard]] virtual QString actionName() const = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
    virtual void setIsActive(bool active) = 0;
    [[nodiscard]] virtual bool isFilter() const { return false; }
    [[nodiscard]] virtual bool isAdvancedOptions() const { return false; }
    [[nodiscard]] virtual bool shouldUseGlobalSorting() { return false; }
    [[nodiscard]] virtual bool requiresSorting() { return false; }
    // What went wrong when the parameters were taken in, such as a list file that did not load, in
    // words for the user; empty when nothing did. The step then leaves names as they are.
    [[nodiscard]] virtual QString parameterProblem() const { return {}; }
    // The tag patterns the step resolves for every file: the run reads ahead what their tags read.
    [[nodiscard]] virtual QStringList tagPatterns() const { return {}; }
};

// The interactive side: what the main window asks of the step it shows. Main thread only.
class ActionFrontend : public virtual ActionStorage, public KeyValueObservable {
public:
    // Finishes setting up the parameter view and focuses its first text field.
    virtual void activate();
    [[nodiscard]] virtual QString primaryUserDescription() { return userDescription2(); }
    // Brings the parameters up to date before the main window saves them.
    virtual void validateNow() {}
    // The parameter view the interface layer made for this action, or none (no interface, or headless).
    [[nodiscard]] virtual ActionParameterView* parameterView() const { return m_parameterView.get(); }
    void setParameterView(std::unique_ptr<ActionParameterView> view) { m_parameterView = std::move(view); }
    // Registers `observer` for every parameter key the action holds now.
    virtual void registerObserverForAllValues(const Observer& observer);
    // Only sorting actions support these two; others raise an internal inconsistency.
    virtual void activateManualSorting();
    virtual void deactivateManualSortingIfNecessary();
    [[nodiscard]] virtual bool isFragmentSelectionSupported() { return true; }
    [[nodiscard]] virtual int fragmentSelectionMode() = 0;
    virtual void setFragmentSelectionMode(int mode) = 0;
    [[nodiscard]] virtual bool usesMiniButtons() { return false; }
    [[nodiscard]] virtual bool hasCustomFragmentSelectionControl() { return false; }
    [[nodiscard]] virtual bool hasLongParameterList() { return false; }
    [[nodiscard]] virtual bool usesTagLibrary() { return false; }
    [[nodiscard]] virtual bool usesMP3TagLibrary() { return false; }
    [[nodiscard]] virtual bool hasSecondaryUserDescription() { return false; }
    [[nodiscard]] virtual double preferredTagLibraryDisplayHeight() { return 100.0; }
    [[nodiscard]] virtual bool shouldDisablePopUpSelection() { return false; }
    [[nodiscard]] virtual bool shouldShowRegExColumns() { return false; }
    [[nodiscard]] virtual int numberOfRegExColumns() { return shouldShowRegExColumns() ? 6 : 0; }
    // One sentence saying what the step will do.
    [[nodiscard]] virtual QString userDescription2() = 0;
    // Called by the registry after it gave the action its saved parameters.
    virtual void didLoadParametersFromPreferences() {}
    // The filter's short any-or-all text; empty for every other action.
    [[nodiscard]] virtual QString filterOperationLabel() { return {}; }

private:
    std::unique_ptr<ActionParameterView> m_parameterView;
};

// The executing side: renames one file. Back-ends are created per run on the processing thread.
class ActionBackend : public virtual ActionStorage {
public:
    // Sets `output.newName` always, and the change scripts the step made.
    virtual void executeWithInputContext(InputContext& input, OutputContext& output) = 0;
};

// Every action class of every family takes all three roles. Actions are made through `createAction`,
// which runs `initialize` once the object is complete, so virtual defaults reach the subclass.
class Action : public ActionFrontend, public ActionBackend {
public:
    // Fills the parameters from `defaultParameters`.
    virtual void initialize() {}
};

template <typename T, typename... Args>
requires std::is_base_of_v<Action, T>
[[nodiscard]] std::unique_ptr<T> createAction(Args&&... args)
{
    auto action = std::make_unique<T>(std::forward<Args>(args)...);
    action->initialize();
    return action;
}

} // namespace corvantis
