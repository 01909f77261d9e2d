#include "engine/IncrementAutoIncrementCounterProcessingStage.h"

#include "options/AutoIncrementCounterManager.h"

namespace corvantis {

bool IncrementAutoIncrementCounterProcessingStage::process()
{
    AutoIncrementCounterManager::sharedInstance()->incrementAllAutoIncrementCounters();
    return true;
}

} // namespace corvantis
