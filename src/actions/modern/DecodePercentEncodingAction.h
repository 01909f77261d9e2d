#pragma once

#include "actions/modern/TavinBasedAction.h"

namespace corvantis {

// "DecodePercentEncoding": turns percent escapes back into the UTF-8 text they encode ("%20" into a
// space). Works before the extension by default and starts inactive until the list sets its flag.
class DecodePercentEncodingAction : public TavinBasedAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] QString primaryUserDescription() override;
    [[nodiscard]] QString transform(const QString& fragment, const QString& inputPath, InputContext& input,
                                    OutputContext& output) override;

    // The decoded text, or none when a "%" lacks two hexadecimal digits or the bytes are not UTF-8.
    // "%2F" and "%00" stay encoded: a name may hold neither a folder separator nor a NUL.
    [[nodiscard]] static std::optional<QString> decode(const QString& text);
};

} // namespace corvantis
