#pragma once

#include "actions/classic/ReplaceAtFrontAction.h"

namespace corvantis {

// "Replace at end": when the name ends with "replace", that ending becomes "with".
class ReplaceAtEndAction : public ReplaceAtFrontAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
