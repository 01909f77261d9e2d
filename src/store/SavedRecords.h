#pragma once

#include "store/StoreContext.h"

#include <functional>
#include <span>
#include <vector>

namespace corvantis {

class FieldSource;

// Reading and writing saved records in place, for a pass over many records that makes no record
// objects: it reads a few values of a batch of records and writes a few back, straight into the
// store's columns.

// Hands `onRecord` each saved record of `ids` that exists and is of `entity`, in the order given, as
// its fields, while the store is locked for reading (so `onRecord` must not use the context or the
// store). Fails when the context has unsaved changes: they would not be seen.
[[nodiscard]] Result<void> readSavedRecords(StoreContext& context, Entity entity, std::span<const qint64> ids,
                                            const std::function<void(qint64, const FieldSource&)>& onRecord);

// The same a share of `ids` at a time, each share under a lock of its own, so that a long read does not
// hold the store from other threads' saves throughout; a record deleted between two shares is left out.
[[nodiscard]] Result<void>
readSavedRecordsInShares(StoreContext& context, Entity entity, std::span<const qint64> ids,
                         const std::function<void(qint64, const FieldSource&)>& onRecord);

// One value for one attribute (by column index) of a saved record.
struct SavedWrite {
    qint64 id = 0;
    int index = 0;
    StoredValue value;
};

// Writes the values (taking them over; no value is the attribute's default) into the saved records of the table, in order, as another
// context's save of the same changes would: record objects that are loaded keep what they hold, and a
// value this context has unsaved for the same attribute replaces it when the context saves. Records
// gone meanwhile are skipped.
void writeSavedRecords(StoreContext& context, StoreTable table, std::vector<SavedWrite>& writes);

} // namespace corvantis
