#pragma once

#include "actions/modern/ModernAction.h"

namespace corvantis {

// "Reg Ex Replacement": every non-empty match in the fragment replaced by the expanded template, with
// the replaced and the inserted text marked.
class ModernRegExReplacementAction : public ModernAction {
public:
    ModernRegExReplacementAction();
    ~ModernRegExReplacementAction() override;

    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QVariantMap ownParameterList() const override;
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString userDescription2() override;

    const std::shared_ptr<StraightReadWriteVariable<QString>> paramSearchPattern = makeVariable(QString());
    const std::shared_ptr<StraightReadWriteVariable<QString>> paramReplacementTerm = makeVariable(QString());
    const std::shared_ptr<StraightReadWriteVariable<bool>> paramIgnoreCase = makeVariable(true);
    // The problem of the current pattern, "" when it compiles; kept up to date from the start.
    const std::shared_ptr<StraightVariable<QString>> patternValidationMessage =
        std::make_shared<StraightVariable<QString>>(QString());
};

} // namespace corvantis
