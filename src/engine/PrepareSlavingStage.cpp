/*
 * Sets or clears the `slaved` flag on file records according to the run's side-car pairing.
 * `process` calls `processPairing`, which builds the pairing from the snapshot and then either
 * marks files or clears every mark; the result of either is ignored, so the stage always answers
 * true. Marking walks the files in batches of `kBatchSize`, stamping each file with this pass's
 * stamp and saving after every batch.
 */
#include "engine/PrepareSlavingStage.h"

#include "store/FileMO.h"
#include "engine/PrepareForRenamingStage.h"
#include "store/RecordBatches.h"
#include "engine/SideCarPairing.h"
#include "store/StoreContext.h"
#include "platform/Log.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString PrepareSlavingStage::stageDescription() const
{
    return localized("Preparing item pairing...");
}

bool PrepareSlavingStage::process()
{
    processPairing();
    return true;
}

void PrepareSlavingStage::processPairing()
{
    const SideCarPairing pairing = SideCarPairing::fromSnapshot(snapshot());
    if (pairing.active)
        (void)markSlavedFiles(pairing);
    else
        (void)clearSlavedFlags();
}

bool PrepareSlavingStage::clearSlavedFlags()
{
    StoreContext* store = context();
    if (!store)
        return false;
    // One bulk update selects only files now marked, so files that are already unmarked are not
    // touched.
    auto cleared =
        store->updateAll(FetchRequest(Entity::File, Predicate::equal(u"slaved"_s, true)), u"slaved"_s, false);
    if (!cleared) {
        logLine("could not clear the side-car marks: %@", cleared.error().describe());
        return false;
    }
    return saveAndRefaultFiles();
}

bool PrepareSlavingStage::markSlavedFiles(const SideCarPairing& pairing)
{
    StoreContext* store = context();
    if (!store)
        return false;
    const QString stamp = nextPassStampFor(engine(), *store);
    // The query leaves out files that already carry this pass's stamp.
    RecordBatches<FileMO> files(
        *store, FetchRequest(Entity::File, Predicate::notEqual(u"stageFlag"_s, stamp)), kBatchSize);
    std::vector<std::shared_ptr<FileMO>> batch;
    while (files.next(batch)) {
        for (const auto& file : batch) {
            file->setStageFlag(stamp);
            const bool sideCar = pairing.isSideCarName(file->name());
            // The setter runs only when the mark really changes.
            if (file->slaved() != sideCar)
                file->setSlaved(sideCar);
        }
        batch.clear();
        // A failed save ends the marking; files in earlier batches keep their stamp and mark.
        if (!saveAndRefaultFiles()) {
            logLine("marking side-car files stopped after a failed save");
            return false;
        }
    }
    // `next` answers false both at the end and on a failed read; `error` tells the two apart.
    if (files.error()) {
        logLine("could not read the files to pair: %@", files.error()->describe());
        return false;
    }
    return true;
}

} // namespace corvantis
