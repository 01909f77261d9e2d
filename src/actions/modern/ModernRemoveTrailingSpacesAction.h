#pragma once

#include "actions/modern/ModernAction.h"

namespace corvantis {

// "Remove trailing spaces": removes the spaces (U+0020 only) at the end of the fragment.
class ModernRemoveTrailingSpacesAction : public ModernAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;
};

} // namespace corvantis
