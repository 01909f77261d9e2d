#pragma once

#include "actions/modern/RangeBasedAction.h"

namespace corvantis {

// "Make lowercase": the full lower-case mapping of the chosen stretch.
class ConvertToLowerCaseAction : public RangeBasedAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString convertText(const QString& text) const override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
