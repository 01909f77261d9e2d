/*
 * Deletes every record of one entity by repeatedly fetching a batch with no predicate until a
 * fetch comes back empty.
 */
#include "engine/CleanUpStage.h"

#include "store/StoreContext.h"

namespace corvantis {

CleanUpStage::CleanUpStage(Entity entity, const char* batchMessageFormat)
    : m_entity(entity)
    , m_batchMessageFormat(batchMessageFormat)
{
}

bool CleanUpStage::process()
{
    updateCurrentActionDescription(localized("Preparing.."));
    updateIsIndeterminate(true);
    StoreContext* store = context();
    if (!store)
        return true;

    quint64 deleted = 0;
    for (;;) {
        // No offset is needed: each saved batch is gone, so the same fetch returns the next
        // records.
        auto batch = store->fetch(FetchRequest(m_entity, Predicate(), {}, kBatchSize));
        // A failed fetch ends the loop just like an empty one, and the stage still reports
        // success.
        if (!batch || batch.value().empty())
            break;
        for (const auto& record : batch.value()) {
            store->deleteObject(*record);
            updateCurrentItemNumber(++deleted);
        }
        updateCurrentActionDescription(localizedFormat(m_batchMessageFormat, {QString::number(deleted)}));
        const bool saved = saveAndRefaultObjects();
        store->reset();
        if (!saved)
            break;
    }
    return true;
}

} // namespace corvantis
