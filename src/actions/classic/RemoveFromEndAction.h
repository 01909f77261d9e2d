#pragma once

#include "actions/classic/RemoveAtFrontAction.h"

namespace corvantis {

// "Remove from end": removes the last "numberOfCharacters" UTF-16 code units of the name, with the
// same rules as "Remove at front".
class RemoveFromEndAction : public RemoveAtFrontAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
