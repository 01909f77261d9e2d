#pragma once

#include "actions/classic/TruncateAction.h"

namespace corvantis {

// "Convert to Mac OS 9": whole names cut to 31 characters, keeping the part from the first "." when it
// is shorter. The stored count and "smart" flag are ignored.
class ConvertToMacOS9Action : public TruncateAction {
public:
    static constexpr qint64 kMaximumNameLength = 31;

    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] bool isFragmentSelectionSupported() override { return false; }
    [[nodiscard]] QString userDescription2() override;

protected:
    void prepareParameters() override;
};

} // namespace corvantis
