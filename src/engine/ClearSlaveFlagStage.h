#pragma once

#include "engine/PrepareSlavingStage.h"

namespace corvantis {

// Clears every side-car mark, whatever the settings say.
class ClearSlaveFlagStage : public PrepareSlavingStage {
public:
    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override { return QStringLiteral("ClearSlaveFlagStage"); }
    // YES.
    [[nodiscard]] bool process() override;
};

} // namespace corvantis
