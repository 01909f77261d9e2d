#pragma once

#include "engine/ProcessingStage.h"

namespace corvantis {

// Before the renames: takes the counter numbers the preview used, so that no other run can use them
// and the names on disk are the names shown. Where another run took some of them since the preview,
// nothing is renamed: the engine tells its host, which makes the names again. Where they cannot be
// taken at all, nothing is renamed either, and the host is told why.
class IncrementAutoIncrementCounterProcessingStage : public ProcessingStage {
public:
    [[nodiscard]] QString stageName() const override
    {
        return QStringLiteral("IncrementAutoIncrementCounterProcessingStage");
    }
    // NO when the counters moved since the preview or could not be taken.
    [[nodiscard]] bool process() override;
};

} // namespace corvantis
