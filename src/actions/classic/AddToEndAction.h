#pragma once

#include "actions/classic/AddTextAction.h"

namespace corvantis {

// "Add to end": puts the typed text after the name.
class AddToEndAction : public AddTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] const QString* textAppendedToFragment() override;
};

} // namespace corvantis
