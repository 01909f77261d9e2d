#include "engine/IncrementAutoIncrementCounterProcessingStage.h"

#include "engine/AutoIncrementCounterStandIn.h"

namespace corvantis {

bool IncrementAutoIncrementCounterProcessingStage::process()
{
    AutoIncrementCounterManager::sharedInstance()->incrementAllAutoIncrementCounters();
    return true;
}

} // namespace corvantis
