#pragma once

#include "actions/classic/BaseAction.h"

namespace corvantis {

// Removes the spaces (U+0020 only) at the end of the name, marking them as one deletion. The registry
// gives the name "Remove trailing spaces" to the newer action, so it never creates this class.
class RemoveTrailingSpacesAction : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override;
    [[nodiscard]] QString processName(const QString& fragment, const QString& path, InputContext& input,
                                      OutputContext& output) override;
    [[nodiscard]] QString userDescription2() override;
};

} // namespace corvantis
