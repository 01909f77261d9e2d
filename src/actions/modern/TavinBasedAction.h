#pragma once

#include "actions/ActionRoles.h"

#include <QString>
#include <QVariantMap>

namespace corvantis {

// The simpler root of the newer actions: every parameter, "active" and "fragmentSelection" included,
// lives in one dictionary that the interface reads and writes key by key (`valueForKey`,
// `setValueForKey`) and observes per key. Parameter lists merge into the dictionary; nothing removes
// a key but writing an invalid value.
class TavinBasedAction : public Action {
public:
    TavinBasedAction();
    ~TavinBasedAction() override;

    // The dictionary starts as `defaultParameters`.
    void initialize() override;

    [[nodiscard]] QVariantMap parameterList() const override { return m_dic; }
    // "active" true and "fragmentSelection" 1.
    [[nodiscard]] QVariantMap defaultParameters() const override;
    // Merges: given keys replace or join the dictionary's, the others stay.
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QString actionName() const override;
    // "active" read as a number's truth; false when it is missing or not a number.
    [[nodiscard]] bool isActive() const override;
    void setIsActive(bool active) override;

    [[nodiscard]] int fragmentSelectionMode() override;
    void setFragmentSelectionMode(int mode) override;
    [[nodiscard]] double preferredTagLibraryDisplayHeight() override { return 0.0; }
    [[nodiscard]] QString primaryUserDescription() override;
    [[nodiscard]] QString userDescription2() override;
    // Observes every key the dictionary holds now.
    void registerObserverForAllValues(const Observer& observer) override;

    // Key-value access to the dictionary. An invalid value removes the key.
    [[nodiscard]] QVariant valueForKey(const QString& key) override;
    void setValueForKey(const QString& key, const QVariant& value);

    void executeWithInputContext(InputContext& input, OutputContext& output) override;

    // What subclasses override.
    [[nodiscard]] virtual QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                            OutputContext& output);
    // Copies the fragment selection from the dictionary for execution. It depends on the dictionary
    // alone: an execution calls it only when the dictionary changed since the last call.
    virtual void prepareForExecution();

    [[nodiscard]] qint64 intParameter(const QString& key, qint64 defaultValue) const;
    // The keys of `numberKeys` whose values are no integers (a text from a damaged preset), for the
    // user; while there are any the step leaves names unchanged.
    [[nodiscard]] QString parameterProblem() const override;
    [[nodiscard]] QString stringParameter(const QString& key, const QString& defaultValue) const;
    [[nodiscard]] qint64 paramFragmentSelectionMode() const { return m_paramFragmentSelectionMode; }

    [[nodiscard]] QVariantMap& dic() { return m_dic; }

protected:
    // The keys whose values the step reads as integers.
    [[nodiscard]] virtual QStringList numberKeys() const { return {}; }

private:
    QVariantMap m_dic;
    bool m_unusable = false;
    qint64 m_paramFragmentSelectionMode = 0;
    // The dictionary as the last preparation read it (shared with `m_dic` until that changes).
    QVariantMap m_preparedFrom;
    bool m_prepared = false;
};

} // namespace corvantis
