#pragma once

#include "actions/classic/AddTextAction.h"

namespace corvantis {

// "Add to front": puts the typed text in front of the name.
class AddToBeginningAction : public AddTextAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
