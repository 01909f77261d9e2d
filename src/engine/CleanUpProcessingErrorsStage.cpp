/*
 * Points the generic batch deletion at ProcessingError records, with the progress message shown
 * before each batch is saved.
 */
#include "engine/CleanUpProcessingErrorsStage.h"

namespace corvantis {

CleanUpProcessingErrorsStage::CleanUpProcessingErrorsStage()
    : CleanUpStage(Entity::ProcessingError, "%d errors cleaned up. Committing..")
{
}

QString CleanUpProcessingErrorsStage::stageDescription() const
{
    return localized("Cleaning up stale error messages...");
}

} // namespace corvantis
