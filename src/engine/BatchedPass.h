#pragma once

#include "engine/StoreContext.h"
#include "platform/Log.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

namespace corvantis {

class ProcessingStage;

// A new pass stamp for the stage's context: from the stage's engine, or, for a stage run on its own
// (tests, benchmarks), from a counter kept for such runs. A stamp that cannot be had is raised as a
// `ProcessingException`.
[[nodiscard]] QString nextPassStamp(ProcessingStage& stage);

// Loads the records of `ids` (fetched once, in their order) `batchSize` at a time and hands each to
// `visit`; after each batch `endBatch` answers whether to go on, typically after a save. NO when a
// batch could not be loaded or `endBatch` said stop.
template <class T, class Visit, class EndBatch>
bool forEachInBatches(StoreContext& store, Entity entity, const std::vector<qint64>& ids, size_t batchSize,
                      Visit&& visit, EndBatch&& endBatch)
{
    for (size_t start = 0; start < ids.size(); start += batchSize) {
        const std::vector<qint64> chunk(ids.begin() + qsizetype(start),
                                        ids.begin() + qsizetype(std::min(ids.size(), start + batchSize)));
        auto records = store.objectsWithIds<T>(entity, chunk);
        if (!records) {
            logLine("could not load records: %@", records.error().describe());
            return false;
        }
        for (const std::shared_ptr<T>& record : records.value())
            visit(*record);
        if (!endBatch())
            return false;
    }
    return true;
}

} // namespace corvantis
