#pragma once

#include "actions/modern/ModernAction.h"

namespace corvantis {

// "Remove emoji": drops every character that is an emoji, keeping digits, "#", "*" and the older
// symbols that merely can be shown as emoji.
class RemoveEmojiAction : public ModernAction {
public:
    [[nodiscard]] QString baseActionName() const override;
    [[nodiscard]] QString userDescription2() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    // Whether the character (one grapheme cluster) is removed.
    [[nodiscard]] static bool isEmojiCharacter(QStringView character);
};

} // namespace corvantis
