#pragma once

#include "store/StoreContext.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
    SavedWrite() = default;
    SavedWrite(qint64 record, int attribute, StoredValue written)
        : id(record), index(attribute), value(std::move(written))
    {
    }

    qint64 id = 0;
    int index = 0;
    StoredValue value;
    // A change script can come packed ahead (`changeScript`), so that its write under the store's lock
    // only checks that the row's name (or new name) is still `*packedFor`: its packed form is
    // `packedSize` bytes from `packedAt` in the bytes handed to `writeSavedRecords` with it.
    size_t packedAt = 0;
    size_t packedSize = 0;
    qsizetype packedNameLength = -1; // -1: not packed ahead
    const QString* packedFor = nullptr;

    // A change script (`index` one of the four script attributes; not null) for a record whose name
    // (source script) or new name (result script) is `name`, which must outlive the write; its packed
    // form is appended to `packed`.
    [[nodiscard]] static SavedWrite changeScript(qint64 id, int index, QByteArray script, const QString& name,
                                                 std::string& packed);
};

// Writes the values (no value is the attribute's default) into the saved records of the table, in order, as another
// context's save of the same changes would: record objects that are loaded keep what they hold, and a
// value this context has unsaved for the same attribute replaces it when the context saves. Records
// gone meanwhile are skipped.
// `packed` holds the packed forms of the change scripts among the writes.
void writeSavedRecords(StoreContext& context, StoreTable table, std::vector<SavedWrite>& writes,
                       std::string_view packed = {});

} // namespace corvantis
