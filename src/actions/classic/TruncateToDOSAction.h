#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// "Truncate to DOS": at most eight characters before the last "." and three after it. Neither case nor
// characters change, and cuts fall on composed-character boundaries.
class TruncateToDOSAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
