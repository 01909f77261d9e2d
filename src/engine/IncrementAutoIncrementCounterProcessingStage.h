#pragma once

#include "engine/ProcessingStage.h"

namespace corvantis {

// After the renames: stores the next values the numbering recorded as the persistent counters'
// current values, so the next run continues where this one ended.
class IncrementAutoIncrementCounterProcessingStage : public ProcessingStage {
public:
    [[nodiscard]] QString stageName() const override
    {
        return QStringLiteral("IncrementAutoIncrementCounterProcessingStage");
    }
    // YES.
    [[nodiscard]] bool process() override;
};

} // namespace corvantis
