#include "engine/IncrementAutoIncrementCounterProcessingStage.h"

#include "engine/RenameEngine.h"
#include "options/AutoIncrementCounterManager.h"

namespace corvantis {

bool IncrementAutoIncrementCounterProcessingStage::process()
{
    // A failed save goes on with the numbers shown, as the save of any setting that fails: the run
    // tells it at its end.
    if (AutoIncrementCounterManager::sharedInstance()->takeNumbersForRun() !=
        AutoIncrementCounterManager::Take::MovedSincePreview)
        return true;
    if (RenameEngine* renameEngine = engine())
        renameEngine->noteCountersMovedSincePreview();
    return false;
}

} // namespace corvantis
