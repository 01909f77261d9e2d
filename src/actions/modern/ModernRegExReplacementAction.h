#pragma once

#include "actions/modern/ModernRegExBaseAction.h"

namespace corvantis {

// "Reg Ex Replacement": every non-empty match in the fragment replaced by the expanded template, with
// the replaced and the inserted text marked.
class ModernRegExReplacementAction : public ModernRegExBaseAction {
public:
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
