#pragma once

#include "actions/modern/ModernAction.h"

namespace corvantis {

// "Completely rename": the fragment becomes the new name the user typed, whatever it was.
class CompletelyRenameAction : public ModernAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    [[nodiscard]] QString paramNewName() const { return m_paramNewName->value(); }
    void setParamNewName(const QString& name) { m_paramNewName->setValue(name); }
    // The variable behind the new name, for the panel to bind and the action to observe.
    [[nodiscard]] const std::shared_ptr<StraightReadWriteVariable<QString>>& paramNewNameVariable() const
    {
        return m_paramNewName;
    }

private:
    const std::shared_ptr<StraightReadWriteVariable<QString>> m_paramNewName = makeVariable(QString());
};

} // namespace corvantis
