/*
 * Runs only the inherited flag clearing and ignores its result, so the stage always succeeds.
 */
#include "engine/ClearSlaveFlagStage.h"

namespace corvantis {

QString ClearSlaveFlagStage::stageDescription() const
{
    return localized("Clearing item pairing...");
}

bool ClearSlaveFlagStage::process()
{
    (void)clearSlavedFlags();
    return true;
}

} // namespace corvantis
