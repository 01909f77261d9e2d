#pragma once

#include "actions/modern/ModernAction.h"

namespace corvantis {

// "Remove vowels": removes a, e, i, o, u and y in either case; letters with diacritics stay.
class ModernRemoveVowelsAction : public ModernAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;
};

} // namespace corvantis
