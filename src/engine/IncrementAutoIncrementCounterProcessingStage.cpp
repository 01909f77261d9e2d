/*
 * Takes the counter numbers for the run before any rename. process returns true only when they
 * were taken; otherwise it tells the engine, if there is one, which case held, and returns false.
 */
#include "engine/IncrementAutoIncrementCounterProcessingStage.h"

#include "engine/RenameEngine.h"
#include "options/AutoIncrementCounterManager.h"

namespace corvantis {

bool IncrementAutoIncrementCounterProcessingStage::process()
{
    const auto taking = AutoIncrementCounterManager::sharedInstance()->takeNumbersForRun();
    RenameEngine* renameEngine = engine();
    switch (taking.outcome) {
    case AutoIncrementCounterManager::Take::Taken:
        return true;
    case AutoIncrementCounterManager::Take::MovedSincePreview:
        if (renameEngine)
            renameEngine->noteCountersMovedSincePreview();
        return false;
    case AutoIncrementCounterManager::Take::NotSaved:
        // Renaming with numbers not taken would let the next run use them again.
        if (renameEngine)
            renameEngine->noteCountersNotReserved(taking.why.value_or(Error{}));
        return false;
    }
    // Reached only by an outcome outside the three cases.
    return false;
}

} // namespace corvantis
