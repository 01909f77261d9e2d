#pragma once

#include "engine/CleanUpStage.h"

namespace corvantis {

// Deletes every file record and ghost node, so the next preview reads the items anew. Source items
// and the `EngineControl` record stay.
class CleanUpFilesStage : public CleanUpStage {
public:
    CleanUpFilesStage();
    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override { return QStringLiteral("CleanUpFilesStage"); }
};

} // namespace corvantis
