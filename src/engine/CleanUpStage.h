#pragma once

#include "engine/ProcessingStage.h"
#include "store/StoreSchema.h"

namespace corvantis {

// Deletes every record of one entity in batches of 2,000, saving after each batch. A batch whose save
// failed ends the stage: the reset that follows would bring its records back for ever.
class CleanUpStage : public ProcessingStage {
public:
    static constexpr int kBatchSize = 2000;

    // Always YES.
    [[nodiscard]] bool process() override;

protected:
    CleanUpStage(Entity entity, const char* batchMessageFormat);

private:
    Entity m_entity;
    const char* m_batchMessageFormat;
};

} // namespace corvantis
