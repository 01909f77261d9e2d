#pragma once

#include "engine/CleanUpStage.h"

namespace corvantis {

// The first stage of every preview and renaming: forgets the problems of the previous run.
class CleanUpProcessingErrorsStage : public CleanUpStage {
public:
    CleanUpProcessingErrorsStage();
    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override
    {
        return QStringLiteral("CleanUpProcessingErrorsStage");
    }
};

} // namespace corvantis
