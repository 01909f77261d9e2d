#pragma once

#include "engine/ProcessingStage.h"

namespace corvantis {

struct SideCarPairing;

// Marks the side-car files of the list (`slaved`), whose names will follow their masters', right after
// the items are read; with pairing off it clears every mark, so files marked by an earlier preview
// follow the actions again.
class PrepareSlavingStage : public ProcessingStage {
public:
    static constexpr int kBatchSize = 1000;

    [[nodiscard]] QString stageDescription() const override;
    [[nodiscard]] QString stageName() const override { return QStringLiteral("PrepareSlavingStage"); }
    // YES.
    [[nodiscard]] bool process() override;

    // Marks when the run's action list pairs, clears otherwise.
    void processPairing();
    // NO when the store could not be changed.
    bool clearSlavedFlags();
    bool markSlavedFiles(const SideCarPairing& pairing);
};

} // namespace corvantis
