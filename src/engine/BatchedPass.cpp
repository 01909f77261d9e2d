/*
 * Gives a stage its next pass stamp, from its engine when it has one, else from one fallback
 * counter kept for the whole process.
 */
#include "engine/BatchedPass.h"

#include "engine/ProcessingStage.h"
#include "engine/RenameEngine.h"
#include "engine/StageFlagCounter.h"
#include "engine/StoreContext.h"

namespace corvantis {

QString nextPassStamp(ProcessingStage& stage)
{
    if (RenameEngine* engine = stage.engine())
        return engine->nextStageFlagCounter(*stage.context());
    static StageFlagCounter counter;
    auto stamp = counter.nextStageFlagCounter(*stage.context());
    // A stamp that cannot be had is raised, so callers never receive an empty stamp.
    if (!stamp)
        ProcessingException::raise(stamp.error().describe());
    return stamp.value();
}

} // namespace corvantis
