#pragma once

#include "actions/ActionRoles.h"
#include "toolkit/commons/RawRepresentable.h"
#include "toolkit/commons/StraightVariable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

// Typed reads of a parameter dictionary, shared by the newer actions. Each answers 0, false or the
// empty text when the key is missing or holds another kind of value: an integer must be a whole
// number, a Boolean a Boolean or the integer 0 or 1, a text a text ("true" is no Boolean).
[[nodiscard]] qint64 dicIntValue(const QString& key, const QVariantMap& dic);
[[nodiscard]] bool dicBoolValue(const QString& key, const QVariantMap& dic);
[[nodiscard]] QString dicStringValue(const QString& key, const QVariantMap& dic);

namespace modernaction {
// Cuts the composed name by the fragment selection (0 whole name, 1 before the last ".", 2 after it,
// 3 from it on; other values count as 0), hands the fragment to `transform`, moves the change-script
// marks the transform wrote from the fragment to the whole name, and answers the name put back
// together. Modes 2 and 3 leave a name without "." as it is, without calling `transform`.
[[nodiscard]] QString transformFragment(const QString& name, qint64 mode, OutputContext& output,
                                        const std::function<QString(const QString& fragment)>& transform);
[[nodiscard]] bool holdsInteger(const QVariant& value);
[[nodiscard]] bool holdsBoolean(const QVariant& value);
void logUnconvertibleRawValue(const QString& key, const QVariant& value);
} // namespace modernaction

// The case stored under the key. A missing key, or a value that names no case (a damaged preset,
// an older version), gives `fallback`, the key's default; the latter is logged.
template <RawRepresentableEnum E> [[nodiscard]] E dicRawValue(const QString& key, const QVariantMap& dic, E fallback)
{
    const auto found = dic.constFind(key);
    if (found == dic.cend())
        return fallback;
    if (modernaction::holdsInteger(*found)) {
        if (const std::optional<E> value = enumFromRawValue<E>(dicIntValue(key, dic)))
            return *value;
    }
    modernaction::logUnconvertibleRawValue(key, *found);
    return fallback;
}

// The root of the newer rename actions. It keeps the two parameters every action has (active and the
// fragment selection) in variables, answers the framework's questions, cuts each name by the fragment
// selection and hands the fragment to `transform`, which is all most subclasses write. Parameters
// that a subclass keeps in variables are observed with `observeVariable`, so every change reaches the
// main window as a change of "parameterList" (and of the description).
//
// The interface's instance lives on the main thread; the pipeline makes its own instances from the
// flat parameter list on its thread. The two share nothing but the parameter dictionary.
class ModernAction : public Action {
public:
    enum class ActionModeEnum { basic = 0, advanced = 1 };

    ModernAction();
    ~ModernAction() override;

    // Builds the new-to-old key table and applies `defaultParameters` through `setParameterList`.
    void initialize() override;

    // The subclass's `ownParameterList` with "active" and "fragmentSelection" laid over it.
    [[nodiscard]] QVariantMap parameterList() const final;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // Reads "active" and "fragmentSelection" when they hold a Boolean and an integer; overrides call
    // this first and then read their own keys with the `parameter...` reads below.
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QString actionName() const override { return baseActionName(); }
    [[nodiscard]] bool isActive() const override;
    void setIsActive(bool active) override;

    [[nodiscard]] int fragmentSelectionMode() override;
    void setFragmentSelectionMode(int mode) override;
    [[nodiscard]] bool hasSecondaryUserDescription() override { return true; }
    [[nodiscard]] double preferredTagLibraryDisplayHeight() override { return 0.0; }
    // The description, followed by what is wrong with the stored parameters while that holds.
    [[nodiscard]] QString primaryUserDescription() override;
    [[nodiscard]] QString userDescription2() override;
    // Observes "parameterList", the description and every parameter key with `observer`.
    void registerObserverForAllValues(const Observer& observer) override;
    [[nodiscard]] QVariant valueForKey(const QString& key) override;

    void executeWithInputContext(InputContext& input, OutputContext& output) override;

    // What subclasses override.
    [[nodiscard]] virtual QVariantMap ownParameterList() const { return {}; }
    [[nodiscard]] virtual QString baseActionName() const;
    virtual void prepareForExecution() {}
    // Subclasses that keep parameters in variables observe them here (`observeVariables`); called once,
    // when the action is complete, so every later change is announced as a parameter change.
    virtual void observeParameterVariables() {}
    // The new text of the fragment. Change-script marks go to `output` as positions within the fragment;
    // execute moves them to the whole name.
    [[nodiscard]] virtual QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                            OutputContext& output);
    // Stored keys of an older action that this one replaced, mapped to this action's keys.
    [[nodiscard]] virtual QHash<QString, QString> translateFromOldKeyToNewKeyTable() const { return {}; }

    [[nodiscard]] QString translateOldKeyToNewKey(const QString& key) const;
    [[nodiscard]] QString translateNewKeyToOldKey(const QString& key) const;

    // Reports every change of the variable, and once at once, as a parameter change.
    template <typename V> void observeVariable(const std::shared_ptr<V>& variable)
    {
        std::weak_ptr<int> alive = m_lifetime;
        variable->addHotListener([this, alive](const auto&) {
            if (!alive.expired())
                parameterValueDidChange();
        });
    }
    template <typename... V> void observeVariables(const std::shared_ptr<V>&... variables)
    {
        (observeVariable(variables), ...);
    }
    // Tells the observers that the parameters changed: the action table redraws the description and
    // the main window restarts its delayed preview.
    void parameterValueDidChange();

    [[nodiscard]] const std::shared_ptr<StraightVariable<bool>>& isActiveVariable() const { return m_isActiveVariable; }
    [[nodiscard]] const std::shared_ptr<StraightVariable<int>>& fragmentSelectionModeVariable() const
    {
        return m_fragmentSelectionModeVariable;
    }
    [[nodiscard]] const std::shared_ptr<StraightVariable<ActionModeEnum>>& paramActionMode() const
    {
        return m_paramActionMode;
    }
    // Free-form storage for subclasses; nothing in the base reads it.
    [[nodiscard]] QVariantMap& dic() { return m_dic; }

    // Why the last parameter list cannot be used; while it holds anything the action renames nothing.
    [[nodiscard]] const QStringList& parameterProblems() const { return m_parameterProblems; }
    // The same in words for the user, until the parameters change (an edit in the step's panel puts
    // usable values in place of the damaged ones).
    [[nodiscard]] QString parameterProblem() const override;

protected:
    // Typed reads for `setParameterList` overrides. A key that is present but unusable (another type,
    // or a negative count where `nonNegative`) is logged and makes the step rename nothing; a missing
    // key reads as 0, false or the empty text, or `fallback` for a case.
    [[nodiscard]] qint64 parameterInt(const QVariantMap& dic, const QString& key, bool nonNegative = false);
    [[nodiscard]] bool parameterBool(const QVariantMap& dic, const QString& key);
    [[nodiscard]] QString parameterString(const QVariantMap& dic, const QString& key);
    template <RawRepresentableEnum E> [[nodiscard]] E parameterRaw(const QVariantMap& dic, const QString& key, E fallback)
    {
        const auto found = dic.constFind(key);
        if (found != dic.cend() &&
            !(modernaction::holdsInteger(*found) && enumFromRawValue<E>(dicIntValue(key, dic)))) {
            // Reported as the step's problem, not logged as a repair.
            noteParameterProblem(key, *found);
            return fallback;
        }
        return dicRawValue<E>(key, dic, fallback);
    }
    void noteParameterProblem(const QString& key, const QVariant& value);

    [[nodiscard]] QStringList keysAffectedByKey(const QString& key) const override;

private:
    std::shared_ptr<StraightVariable<ActionModeEnum>> m_paramActionMode;
    QVariantMap m_dic;
    std::shared_ptr<StraightVariable<int>> m_fragmentSelectionModeVariable;
    std::shared_ptr<StraightVariable<bool>> m_isActiveVariable;
    QHash<QString, QString> m_translateFromNewKeyToOldKeyTable;
    QStringList m_parameterProblems;
    // The damaged values as text, beside their keys.
    QStringList m_parameterProblemValues;
    // The parameters as the problems were first reported for them.
    mutable std::optional<QVariantMap> m_parametersWithProblems;
    // Listeners on variables that may outlive the action check it is still there.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

template <> struct RawRepresentation<ModernAction::ActionModeEnum> {
    static constexpr std::array cases{ModernAction::ActionModeEnum::basic, ModernAction::ActionModeEnum::advanced};
};

} // namespace corvantis
