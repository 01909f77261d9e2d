// A table's indexes (folded paths, parents, source paths) and its compaction.

#include "store/StoreTables.h"

#include "store/TableDataDetail.h"

#include "core/QVStringUtilities.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <functional>

namespace corvantis {

// Uses the folded-path hash, the same one a reader may work out ahead as `NewNodeRow::pathKey`;
// `appendNodeRows` puts those keys into the same index, so both must stay the same function.
quint64 TableData::pathKey(const QString& path)
{
    return foldedPathHash(path);
}

// Puts one row into the table's indexes from its values as they stand now; `rebuild` calls it for
// every kept row. Only the source item and node tables have indexes, and a null path or a parent
// or blocker that is not an integer leaves the row out of that index.
void TableData::indexRow(int row)
{
    if (m_table == StoreTable::SourceItem) {
        const FieldRef path = field(row, SourceItemAttr::path);
        if (path.kind == FieldRef::Kind::Text)
            indexSourcePath(row, sourcePathKey(*path.text));
        return;
    }
    if (m_table != StoreTable::Node)
        return;
    const FieldRef path = field(row, NodeAttr::fullPath);
    if (path.kind == FieldRef::Kind::Text)
        m_pathIndex.add(pathKey(*path.text), row);
    const FieldRef parent = field(row, NodeAttr::parent);
    if (parent.kind == FieldRef::Kind::Integer)
        indexParent(parent.integer, row);
    const FieldRef blocker = field(row, NodeAttr::cannotBeRenamedBefore);
    if (blocker.kind == FieldRef::Kind::Integer)
        m_waitingIndex.add(quint64(blocker.integer), row);
}

// A look by key only: rows whose folded paths merely share the hash come back too, as do dead rows
// and rows whose path has changed since, so callers compare each row.
std::vector<int> TableData::rowsWithFoldedPathOf(const QString& path) const
{
    return m_pathIndex.rows(pathKey(path));
}

// An exact comparison, not a folded one. A column no record ever set means no row has a path, and
// a null text never matches, not even an empty `path`.
bool TableData::sourcePathIs(int row, QStringView path) const
{
    const Column& column = m_columns[size_t(SourceItemAttr::path)];
    return column.materialized &&
           column.texts.visit(size_t(row), [&](auto text) { return !text.isNull() && text == path; });
}

// The row's path must already be in the column: when the index is full, the row is indexed only by
// reading the column again, with room for twice the rows.
void TableData::indexSourcePath(int row, quint64 key)
{
    if (!m_sourcePathIndex.hasRoomFor(1)) {
        // Every row is indexed again, this one with them.
        reindexSourcePaths(2 * size_t(rowCount()));
        return;
    }
    m_sourcePathIndex.add(key, row);
}

// The index is made anew with room for at least every row, so rows dropped by `rebuild` leave no
// entries behind.
void TableData::reindexSourcePaths(size_t room)
{
    m_sourcePathIndex.reset(std::max(room, size_t(rowCount())));
    const Column& column = m_columns[size_t(SourceItemAttr::path)];
    if (!column.materialized)
        return;
    for (int row = 0; row < rowCount(); ++row) {
        column.texts.visit(size_t(row), [&](auto text) {
            if (text.isNull())
                return;
            // A stored text can come as another view type; it is turned into a QString so that its
            // key is worked out over the same UTF-16 characters a look by QString uses.
            if constexpr (std::is_same_v<decltype(text), QStringView>)
                m_sourcePathIndex.add(sourcePathKey(text), row);
            else
                m_sourcePathIndex.add(sourcePathKey(QString(text)), row);
        });
    }
}

// With room for `count` more rows made here, that many `indexSourcePath` or `add` calls need no
// rebuild part way through; `appendSourceItems` relies on this, since its index filler adds
// without checking room.
void TableData::reserveSourcePaths(size_t count)
{
    if (!m_sourcePathIndex.hasRoomFor(count))
        reindexSourcePaths(size_t(rowCount()) + count);
}

// The callback answers false, so the search goes on through every entry under the key and gathers
// each exact match, dead rows included.
std::vector<int> TableData::rowsWithSourcePath(const QString& path) const
{
    std::vector<int> rows;
    m_sourcePathIndex.findIf(sourcePathKey(path), [&](int row) {
        if (sourcePathIs(row, path))
            rows.push_back(row);
        return false;
    });
    return rows;
}

// Answering true at the first live exact match ends the search there.
bool TableData::hasLiveSourcePath(const QString& path, quint64 key) const
{
    return m_sourcePathIndex.findIf(key, [&](int row) { return isLive(row) && sourcePathIs(row, path); });
}

// Reserves ahead in every per-row vector the table grows on each append.
void TableData::reserveRows(size_t count)
{
    // Growing by at least half, so that many small reservations cost no more than appends do.
    const auto grow = [](auto& vector, size_t size) {
        // For example, a capacity of 1000 and 10 more rows: 1010 exceeds 1000, so 1500 are
        // reserved, not 1010.
        if (size > vector.capacity())
            vector.reserve(std::max(size, vector.capacity() + vector.capacity() / 2));
    };
    grow(m_ids, m_ids.size() + count);
    grow(m_entities, m_entities.size() + count);
    grow(m_live_rows, m_live_rows.size() + count);
    grow(m_derived, m_derived.size() + count);
    grow(m_rowOfId, m_rowOfId.size() + count);
}

// Only as many items as the shorter span holds are added. Each key must be `sourcePathKey` of its
// path, since the index is filled from `keys` and never from the texts. The paths are moved out of
// `paths`.
void TableData::appendSourceItems(std::span<QString> paths, std::span<const quint64> keys,
                                  const std::function<qint64()>& nextId)
{
    const size_t count = std::min(paths.size(), keys.size());
    if (count == 0)
        return;
    // Room is made first, so no filler below reallocates the row vectors or rebuilds the index,
    // which would read the path column while another filler writes it.
    reserveRows(count);
    reserveSourcePaths(count);
    const int first = rowCount();
    Column& pathColumn = m_columns[size_t(SourceItemAttr::path)];
    // The path column is brought up to the rows already held, so each path pushed below lands on
    // its own row.
    materialize(pathColumn, size_t(first));
    // The rows' bookkeeping, the columns and the index touch memory of their own: a long list fills
    // them on three threads at once.
    const auto rows = [&] {
        // `nextId` is called on one thread only, once per item, in order.
        for (size_t i = 0; i < count; ++i)
            addRow(nextId(), Entity::SourceItem);
    };
    const auto columns = [&] {
        for (size_t i = 0; i < m_columns.size(); ++i) {
            Column& column = m_columns[i];
            // Columns no record has set stay without storage; the rest take their default once per
            // new row.
            if (int(i) == SourceItemAttr::path) {
                // The list's paths all differ.
                for (size_t at = 0; at < count; ++at)
                    column.texts.pushDistinct(presentText(std::move(paths[at])));
            } else if (column.materialized) {
                for (size_t at = 0; at < count; ++at)
                    appendValue(column, column.defaultValue);
            }
        }
    };
    const auto index = [&] {
        // A long list's index is far larger than the caches: its places are fetched a few rows ahead.
        constexpr size_t kAhead = 16;
        for (size_t i = 0; i < count; ++i) {
            // E.g. at item 0 the place of item 16's key is fetched, so it is at hand when item 16
            // is added.
            if (i + kAhead < count)
                m_sourcePathIndex.prefetch(keys[i + kAhead]);
            m_sourcePathIndex.add(keys[i], first + int(i));
        }
    };
    // Below this many items, the three fillers run one after another on this thread.
    constexpr size_t kSideBySide = 32768;
    if (count < kSideBySide) {
        rows();
        columns();
        index();
        return;
    }
    // Each part runs one of the three fillers.
    forEachOnThreads(3, 3, [&](size_t part) {
        switch (part) {
        case 0:
            rows();
            break;
        case 1:
            columns();
            break;
        default:
            index();
            break;
        }
    });
}

// Only the last run added under the parent is extended, and only when the row comes right after
// it: rows 10, 11 and 12 with parent 5 give the run {10, 3}; row 20 with parent 5 then starts {20,
// 1}.
void TableData::indexParent(qint64 parent, int row)
{
    if (RowRun* run = m_parentIndex.lastAddedUnder(quint64(parent)); run && run->first + run->count == row)
        ++run->count;
    else
        m_parentIndex.add(quint64(parent), RowRun{row, 1});
}

// Runs are spread back into rows without checking them, so dead rows and rows whose parent has
// since changed come back too.
std::vector<int> TableData::rowsWithParent(qint64 parentId) const
{
    std::vector<int> rows;
    for (const RowRun& run : m_parentIndex.rows(quint64(parentId))) {
        for (int row = run.first; row < run.first + run.count; ++row)
            rows.push_back(row);
    }
    return rows;
}

std::vector<int> TableData::rowsWaitingFor(qint64 nodeId) const
{
    return m_waitingIndex.rows(quint64(nodeId));
}

// Compacts when dead rows and stale entries together reach the live count, or 1024 when fewer rows
// live: with 500 live and 600 dead, 600 < 1024 and nothing happens.
void TableData::compactIfWorthIt()
{
    const int dead = rowCount() - m_live;
    if (dead + m_staleIndexEntries < std::max(m_live, 1024))
        return;
    rebuild();
}

// Keeps the live rows in their order, then works out the row map and the indexes again from what
// is left.
void TableData::rebuild()
{
    std::vector<int> keep;
    keep.reserve(size_t(m_live));
    for (int row = 0; row < rowCount(); ++row) {
        if (m_live_rows[size_t(row)])
            keep.push_back(row);
    }
    // An empty vector stays empty: a column no record set, or the random keys before any key was
    // kept.
    auto pick = [&](auto& vector) {
        if (vector.empty())
            return;
        // For a text column, `emptyLike` gives a column that keeps its texts as the old one does.
        auto kept = emptyLike(vector);
        kept.reserve(keep.size());
        for (int row : keep)
            kept.push_back(vector[size_t(row)]);
        vector.swap(kept);
    };
    for (Column& column : m_columns) {
        pick(column.texts);
        // The data column keeps its packed bytes its own way.
        if (!column.data.empty())
            column.data.keepRows(keep);
        pick(column.bytes);
        pick(column.words);
        pick(column.integers);
        pick(column.reals);
        pick(column.present);
    }
    pick(m_ids);
    pick(m_entities);
    pick(m_derived);
    pick(m_identities);
    pick(m_randomKeys);
    // Every remaining row is live.
    m_live_rows.assign(keep.size(), 1);
    m_live = int(keep.size());
    m_derivedCount = size_t(std::count_if(m_derived.begin(), m_derived.end(),
                                          [](std::uint8_t flags) { return (flags & kDerivedPath) != 0; }));
    m_staleIndexEntries = 0;
    // Dropping rows can leave the ids in order again.
    m_ascending = std::is_sorted(m_ids.begin(), m_ids.end());
    m_rowOfId.clear();
    // The base becomes the smallest id left; an empty table keeps its old base. E.g. ids 7 and 9
    // give base 7 and the map [0, -1, 1].
    m_idBase = m_ids.empty() ? m_idBase : *std::min_element(m_ids.begin(), m_ids.end());
    for (int row = 0; row < rowCount(); ++row) {
        const auto slot = size_t(m_ids[size_t(row)] - m_idBase);
        if (slot >= m_rowOfId.size())
            m_rowOfId.resize(slot + 1, -1);
        m_rowOfId[slot] = row;
    }
    // Cleared indexes drop every stale entry; they are filled again from the kept rows.
    m_pathIndex.clear();
    m_parentIndex.clear();
    m_waitingIndex.clear();
    if (m_table == StoreTable::SourceItem) {
        reindexSourcePaths(size_t(rowCount()));
        return;
    }
    for (int row = 0; row < rowCount(); ++row)
        indexRow(row);
}

} // namespace corvantis
