#pragma once

#include "actions/modern/RangeBasedAction.h"

namespace corvantis {

// "Make uppercase": the full upper-case mapping of the chosen stretch ("ß" becomes "SS").
class ConvertToUpperCaseAction : public RangeBasedAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString convertText(const QString& text) const override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
