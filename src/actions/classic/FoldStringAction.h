#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Fold String": removes diacritical marks ("Café" becomes "Cafe") and marks the characters it
// changed.
class FoldStringAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;

    // The text without its diacritical marks, in composed form.
    [[nodiscard]] static QString foldedString(const QString& text);
};

} // namespace corvantis
