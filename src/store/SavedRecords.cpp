/*
 * Reads and writes saved records straight in the store's tables, not through a context's record
 * objects. Reads hold the store's lock shared and hand each record to a callback as a
 * `FieldSource`. Larger id lists are read in shares, taking the lock again for each. Script writes
 * are packed ahead into one buffer, then applied with others under the exclusive lock.
 */
#include "store/SavedRecords.h"

#include "store/ObjectStore.h"
#include "store/StoreTables.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

using namespace Qt::StringLiterals;

namespace corvantis {

Result<void> readSavedRecords(StoreContext& context, Entity entity, std::span<const qint64> ids,
                              const std::function<void(qint64, const FieldSource&)>& onRecord)
{
    // The table holds only saved values, so unsaved changes in the context would be silently
    // missed.
    if (context.hasChanges())
        return fail(ErrorCode::InvalidArgument, u"Saved records read past unsaved changes"_s);
    const EntityDescription& description = EntityDescription::of(entity);
    ObjectStore& store = context.store();
    std::shared_lock lock(store.lock());
    const TableData& data = store.table(description.table());
    for (const qint64 id : ids) {
        const int row = data.rowOf(id);
        // Ids deleted meanwhile, or whose row holds another entity sharing the table, are skipped
        // without error.
        if (row < 0 || !description.includes(data.entityAt(row)))
            continue;
        onRecord(id, TableRowFields(data, row));
    }
    return {};
}

Result<void> readSavedRecordsInShares(StoreContext& context, Entity entity, std::span<const qint64> ids,
                                      const std::function<void(qint64, const FieldSource&)>& onRecord)
{
    constexpr size_t kShare = 16384;
    // The lock is let go between shares so writers can get in: 40000 ids read as 16384, 16384 and
    // 7232.
    for (size_t first = 0; first < ids.size(); first += kShare) {
        if (auto read = readSavedRecords(context, entity,
                                         ids.subspan(first, std::min(kShare, ids.size() - first)), onRecord);
            !read)
            return read;
    }
    return {};
}

SavedWrite SavedWrite::changeScript(qint64 id, int index, QByteArray script, const QString& name,
                                    std::string& packed)
{
    SavedWrite write{id, index, {}};
    // Offsets, not pointers, into `packed`, since later writes appending to it may reallocate the
    // string.
    write.packedAt = packed.size();
    write.packedNameLength = TableData::packScript(index, script, name, packed);
    write.packedSize = packed.size() - write.packedAt;
    // Only the address is kept: `name` must outlive the write.
    write.packedFor = &name;
    write.value = std::move(script);
    return write;
}

void writeSavedRecords(StoreContext& context, StoreTable table, std::vector<SavedWrite>& writes,
                       std::string_view packed)
{
    if (writes.empty())
        return;
    ObjectStore& store = context.store();
    std::unique_lock lock(store.lock());
    TableData& data = store.table(table);
    const TableDescription& description = TableDescription::of(table);
    qint64 lastId = 0;
    int row = -1;
    for (SavedWrite& write : writes) {
        // Consecutive writes to one id look the row up once.
        if (write.id != lastId) {
            lastId = write.id;
            row = data.rowOf(write.id);
        }
        if (row < 0)
            continue;
        // A negative name length marks a write that was not packed.
        if (write.packedNameLength >= 0) {
            data.setPackedScript(row, write.index, std::get<QByteArray>(write.value),
                                 packed.substr(write.packedAt, write.packedSize), write.packedNameLength,
                                 *write.packedFor);
            continue;
        }
        // No value is the attribute's default, as a record object writes it.
        if (std::holds_alternative<std::monostate>(write.value))
            write.value = description.attribute(write.index).defaultValue;
        // A copy shares the text or bytes: what the store does not keep is let go by the caller, after
        // the lock.
        data.set(row, write.index, write.value);
    }
}

} // namespace corvantis
