#pragma once

#include "actions/modern/ModernAction.h"

namespace corvantis {

// What the two regular-expression actions share: the pattern, the template and the ignore-case
// switch, and the problem of the current pattern, kept up to date from the start so that a pattern
// loaded from a preset shows its problem too.
class ModernRegExBaseAction : public ModernAction {
public:
    ModernRegExBaseAction();
    ~ModernRegExBaseAction() override;

    [[nodiscard]] QVariantMap ownParameterList() const override;
    // Missing or unusable texts read as empty and ignore case as off; half a surrogate pair from a
    // damaged preset makes the step rename nothing.
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] QVariantMap defaultParameters() const override;

    const std::shared_ptr<StraightReadWriteVariable<QString>> paramSearchPattern = makeVariable(QString());
    const std::shared_ptr<StraightReadWriteVariable<QString>> paramReplacementTerm = makeVariable(QString());
    const std::shared_ptr<StraightReadWriteVariable<bool>> paramIgnoreCase = makeVariable(true);
    // "" when the pattern compiles.
    const std::shared_ptr<StraightVariable<QString>> patternValidationMessage =
        std::make_shared<StraightVariable<QString>>(QString());

protected:
    // The description of the format with the pattern and the template, and its ending.
    [[nodiscard]] QString describe(const char* format) const;
    // The problem of a pattern that does not compile, recorded for the name; false when there is none.
    [[nodiscard]] bool reportInvalidPattern(OutputContext& output) const;
};

} // namespace corvantis
