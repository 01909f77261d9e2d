/*
 * Sets up the generic batch deletion for Node records, with a file-count progress message.
 */
#include "engine/CleanUpFilesStage.h"

namespace corvantis {

CleanUpFilesStage::CleanUpFilesStage()
    : CleanUpStage(Entity::Node, "%lu files cleaned up. Committing..")
{
}

QString CleanUpFilesStage::stageDescription() const
{
    return localized("Cleaning up old file data...");
}

} // namespace corvantis
