/*
 * Collects the file rows that match a selection from the store's table, ordered by manualOrder. A
 * direct scan is tried first: it needs a selection that compiles and a context with no unsaved
 * changes, and it runs under the store's shared lock. If the rows are not in id order, or any
 * matching order is not an integer, the scan is dropped. The fallback then fetches ids sorted by
 * manualOrder through the context and maps each id back to its row.
 */
#include "engine/ReadOrder.h"

#include "store/ObjectStore.h"
#include "store/Predicate.h"
#include "store/StoreContext.h"
#include "store/StoreTables.h"

#include <algorithm>
#include <limits>
#include <shared_mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

Result<std::vector<int>> rowsInReadOrder(StoreContext& context, const Predicate& selection)
{
    const EntityDescription& entity = EntityDescription::of(Entity::File);
    const TableData& data = context.store().table(entity.table());
    const int index = entity.attributeIndex(u"manualOrder"_s);
    auto matcher = selection.compile(entity);
    // Sorted means no order has dropped yet. Unsorted means at least one order fell below the one
    // before it. NotWhole abandons the scan for the fallback.
    enum class Found { Sorted, Unsorted, NotWhole } found = Found::Sorted;
    std::vector<int> rows;
    if (matcher && !context.hasChanges()) {
        std::shared_lock lock(context.store().lock());
        if (!data.rowsAscendById())
            found = Found::NotWhole;
        // Starting at the smallest qint64 means the first row can never count as a drop. With
        // orders 3, 5, 4, the state turns Unsorted at the 4, because 4 < 5.
        qint64 last = std::numeric_limits<qint64>::min();
        rows.reserve(size_t(data.liveCount()));
        for (int row = 0; row < data.rowCount() && found != Found::NotWhole; ++row) {
            if (!data.isLive(row) || !entity.includes(data.entityAt(row)) ||
                !matcher.value().matches(TableRowFields(data, row)))
                continue;
            const FieldRef order = data.field(row, index);
            if (order.kind != FieldRef::Kind::Integer) {
                found = Found::NotWhole;
                break;
            }
            // Equal orders leave the state Sorted, because the rows are already in id order.
            if (order.integer < last)
                found = Found::Unsorted;
            last = order.integer;
            rows.push_back(row);
        }
        if (found == Found::Unsorted) {
            // Rows ascend by id: the row breaks a tie as the id would.
            std::vector<std::pair<qint64, int>> keyed;
            keyed.reserve(rows.size());
            for (const int row : rows)
                keyed.emplace_back(data.field(row, index).integer, row);
            // The pairs compare by order first and by row second, so equal orders keep their row
            // order.
            std::sort(keyed.begin(), keyed.end());
            for (size_t i = 0; i < keyed.size(); ++i)
                rows[i] = keyed[i].second;
        }
        if (found != Found::NotWhole)
            return rows;
    }
    // Swapping with an empty vector frees the capacity the scan reserved, not only the elements.
    std::vector<int>().swap(rows);
    auto ids = context.fetchIds(FetchRequest(Entity::File, selection, {SortDescriptor::by(u"manualOrder"_s)}));
    if (!ids)
        return ids.error();
    std::shared_lock lock(context.store().lock());
    rows.reserve(ids.value().size());
    for (const qint64 id : ids.value()) {
        // An id whose row is negative is skipped, so the result can be shorter than the fetched
        // list.
        if (const int row = data.rowOf(id); row >= 0)
            rows.push_back(row);
    }
    return rows;
}

} // namespace corvantis
