#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// Removes every composed character whose first code unit is a, e, i, o, u or y in either case; a
// precomposed accented letter is not a vowel by this rule. The registry gives the name
// "Remove vowels" to the newer action, so it never creates this class.
class RemoveVowelsAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
