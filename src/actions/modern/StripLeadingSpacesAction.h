#pragma once

#include "actions/modern/TavinBasedAction.h"

namespace corvantis {

// "StripLeadingSpaces": removes the spaces (U+0020 only) at the start of the fragment. Works before
// the extension by default and starts inactive until the list sets its flag.
class StripLeadingSpacesAction : public TavinBasedAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString primaryUserDescription() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;
};

} // namespace corvantis
