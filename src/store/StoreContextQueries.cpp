// The store context's queries: fetching records, ids, texts and their hashes, counts, and record
// objects by id.

#include "store/StoreContext.h"

#include "store/EngineControl.h"
#include "store/FileMO.h"
#include "store/Node.h"
#include "store/ObjectStore.h"
#include "store/ProcessingError.h"
#include "store/SortedPositions.h"
#include "store/SourceItem.h"
#include "store/StoreContextDetail.h"
#include "store/StoreTables.h"
#include "platform/Log.h"

#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

class ValuesSource final : public FieldSource {
public:
    explicit ValuesSource(const RecordValues& values)
        : m_values(values)
    {
    }
    [[nodiscard]] FieldRef field(int index) const override { return FieldRef::of(m_values[size_t(index)]); }

private:
    const RecordValues& m_values;
};

// Sorts of this many records or more are remembered for the next sort by the same keys.
constexpr size_t kRememberedOrderMinimum = 4096;

QString sortSignature(StoreTable table, const QList<SortDescriptor>& descriptors)
{
    QString signature = QString::number(int(table));
    for (const SortDescriptor& descriptor : descriptors) {
        signature += u'/' + descriptor.key + u':' + QChar(descriptor.ascending ? u'a' : u'd') +
                     QChar(descriptor.caseInsensitive ? u'i' : u's');
    }
    return signature;
}

// Records read on one thread for a sort, in shares of this many.
constexpr size_t kSortValuesShare = 8192;
// A scan of a long table goes to several threads in shares of this many rows.
constexpr int kScanShare = 65536;

} // namespace

Result<void> StoreContext::query(const FetchRequest& request, bool ordered,
                                 const std::function<void(const std::vector<Hit>&)>& onHits, qint64* counted)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    auto matcher = request.predicate.compile(entity);
    if (!matcher)
        return matcher.error();
    SortOrder order;
    if (ordered) {
        auto sorted = sortOrder(entity, request.sortDescriptors);
        if (!sorted)
            return sorted.error();
        order = std::move(sorted).value();
    }
    const StoreTable table = entity.table();
    const auto& pending = m_pending[size_t(table)];

    std::shared_lock lock(m_store->lock());
    const auto& deleted = deletedRecordsLocked()[size_t(table)];
    const TableData& data = m_store->table(table);
    std::vector<Hit> hits;
    // A count keeps no list: on a large table its memory costs more than the scan.
    qint64 count = 0;
    const auto take = [&](Hit found) {
        if (counted)
            ++count;
        else
            hits.push_back(found);
    };
    // Whether the saved row is a hit; reads only, so several threads may ask at once.
    const auto matches = [&](int row) {
        if (!data.isLive(row))
            return false;
        const qint64 id = data.idAt(row);
        if (!entity.includes(data.entityAt(row)) || pending.contains(id) || containsSorted(deleted, id))
            return false;
        return matcher.value().matches(TableRowFields(data, row));
    };
    auto consider = [&](int row) {
        if (matches(row))
            take(Hit{data.idAt(row), row, data.entityAt(row)});
    };
    std::vector<int> rows;
    const bool sourcePath = table == StoreTable::SourceItem && matcher.value().requiredPath();
    if (sourcePath) {
        rows = data.rowsWithSourcePath(*matcher.value().requiredPath());
    } else if (const auto& path = matcher.value().requiredPath(); path && data.hasIndexes()) {
        rows = data.rowsWithFoldedPathOf(*path);
    } else if (const auto& parent = matcher.value().requiredParent(); parent && data.hasIndexes()) {
        rows = data.rowsWithParent(*parent);
    }
    const bool indexed = matcher.value().requiredPath() || matcher.value().requiredParent();
    if ((indexed && data.hasIndexes()) || sourcePath) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        for (int row : rows)
            consider(row);
    } else {
        // Room for every record up front: pages that no hit reaches are never touched, and the list
        // is not copied as it grows (twice its size for a moment, on a large table).
        if (!counted)
            hits.reserve(size_t(data.liveCount()) + pending.size());
        // A list that is to be sorted lies in large pages: every entry of it is touched.
        if (!counted && !order.isEmpty() && size_t(data.rowCount()) >= sortedpositions::kParallelMinimum)
            sortedpositions::preferLargePages(hits);
        const int rowCount = data.rowCount();
        if (rowCount < 2 * kScanShare) {
            for (int row = 0; row < rowCount; ++row)
                consider(row);
        } else {
            // A long table is scanned a share of rows at a time on several threads, each share's rows
            // kept apart and then put together in the order of the rows.
            const size_t shares = size_t((rowCount + kScanShare - 1) / kScanShare);
            std::vector<std::vector<int>> found(shares);
            std::vector<qint64> counts(shares, 0);
            forEachOnThreads(shares, workerThreadCount(4), [&](size_t share) {
                const int first = int(share) * kScanShare;
                const int end = std::min(rowCount, first + kScanShare);
                for (int row = first; row < end; ++row) {
                    if (!matches(row))
                        continue;
                    if (counted)
                        ++counts[share];
                    else
                        found[share].push_back(row);
                }
            });
            for (size_t share = 0; share < shares; ++share) {
                count += counts[share];
                for (const int row : found[share])
                    hits.push_back(Hit{data.idAt(row), row, data.entityAt(row)});
                std::vector<int>().swap(found[share]);
            }
        }
    }
    const bool savedHits = !hits.empty() || count > 0;
    bool unsavedHits = false;
    auto considerUnsaved = [&](qint64 id, const Pending& record) {
        if (!entity.includes(record.entity) || containsSorted(deleted, id))
            return;
        fillNotLoadedLocked(table, id, *record.values);
        if (matcher.value().matches(ValuesSource(*record.values))) {
            take(Hit{id, -1, record.entity});
            unsavedHits = true;
        }
    };
    if (indexed && table == StoreTable::Node) {
        indexUnsavedNodes();
        std::vector<qint64> ids;
        if (const auto& path = matcher.value().requiredPath())
            ids = m_pendingByPath.rows(foldedPathHash(*path));
        else
            ids = m_pendingByParent.rows(quint64(*matcher.value().requiredParent()));
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (qint64 id : ids) {
            if (const Pending* found = pending.find(id))
                considerUnsaved(id, *found);
        }
    } else {
        for (const auto& [id, record] : pending)
            considerUnsaved(id, record);
    }
    if (!order.isEmpty()) {
        std::vector<qint64> ids;
        ids.reserve(hits.size());
        sortedpositions::preferLargePages(ids);
        ids.resize(hits.size());
        for (size_t i = 0; i < hits.size(); ++i)
            ids[i] = hits[i].id;
        const QString sortedBy = sortSignature(table, request.sortDescriptors);
        const auto remembered = m_store->rememberedOrder(sortedBy);
        quint64 changes = 0;
        for (const int attribute : order.attributes())
            changes += data.changesOf(attribute);
        // Saved records whose sort values are as they were at the last sort by these keys, every one
        // of them in it: that sort's order is theirs, and nothing need be read or compared (unless
        // they are a small part of it, which a sort finds quicker than a walk through it).
        std::optional<std::vector<std::uint32_t>> positions;
        if (remembered && remembered->ofSavedRecords && remembered->changes == changes && !unsavedHits &&
            remembered->ids.size() <= 4 * hits.size()) {
            if (auto arranged = sortedpositions::arrangedAsListed(ids, remembered->ids);
                arranged && arranged->known == ids.size())
                positions = std::move(arranged->positions);
        }
        const bool reused = positions.has_value();
        if (!reused) {
            // The sort values are read once per record, a long list's on several threads: this
            // thread's hold on the store's lock keeps the records as they are until all are done.
            // Each thread keeps the texts it reads apart, and what it read last: the records that share
            // a text (a name in folder after folder) read it once per thread.
            const size_t shares = (hits.size() + kSortValuesShare - 1) / kSortValuesShare;
            const unsigned threads =
                hits.size() >= sortedpositions::kParallelMinimum ? workerThreadCount(4) : 1;
            SortOrder::Values values(order, hits.size(), threads);
            std::atomic<size_t> nextShare{0};
            forEachOnThreads(threads, threads, [&](size_t thread) {
                for (size_t share = nextShare++; share < shares; share = nextShare++) {
                    const size_t end = std::min(hits.size(), (share + 1) * kSortValuesShare);
                    for (size_t i = share * kSortValuesShare; i < end; ++i) {
                        if (hits[i].unsaved())
                            values.read(i, thread, ValuesSource(*pending.at(hits[i].id).values));
                        else
                            values.read(i, thread, TableRowFields(data, hits[i].row));
                    }
                }
            });
            const auto before = [&](std::uint32_t a, std::uint32_t b) {
                const int result = values.compare(a, b);
                return result != 0 ? result < 0 : hits[a].id < hits[b].id;
            };
            // Records that tie follow in id order: in a list in id order (as a walk of the table
            // finds them), the records of equal values can keep their places among themselves.
            const bool idOrder = std::is_sorted(ids.begin(), ids.end());
            const auto grouped = [&]() -> std::optional<std::vector<std::uint32_t>> {
                if (!idOrder)
                    return std::nullopt;
                return sortedpositions::sortedByGroups(
                    hits.size(), before, [&](size_t a, size_t b) { return values.compare(a, b) == 0; },
                    [&](size_t record) { return values.hash(record); });
            };
            positions =
                sortedpositions::sorted(ids, before, remembered ? &remembered->ids : nullptr, grouped);
        }
        if (!sortedpositions::isIdentity(*positions)) {
            std::vector<Hit> sorted;
            sorted.reserve(hits.size());
            sortedpositions::preferLargePages(sorted);
            for (const std::uint32_t at : *positions)
                sorted.push_back(hits[at]);
            hits.swap(sorted);
        }
        if (!reused && hits.size() >= kRememberedOrderMinimum) {
            auto kept = std::make_shared<ObjectStore::RememberedOrder>();
            kept->sortedBy = sortedBy;
            kept->changes = changes;
            kept->ofSavedRecords = !unsavedHits;
            kept->ids.reserve(hits.size());
            sortedpositions::preferLargePages(kept->ids);
            for (const Hit& hit : hits)
                kept->ids.push_back(hit.id);
            m_store->rememberOrder(std::move(kept));
        }
    } else if (!data.rowsAscendById() || (savedHits && unsavedHits)) {
        const auto before = [](const Hit& a, const Hit& b) { return a.id < b.id; };
        if (!std::is_sorted(hits.begin(), hits.end(), before))
            std::sort(hits.begin(), hits.end(), before);
    }
    if (ordered && request.fetchLimit > 0 && hits.size() > size_t(request.fetchLimit))
        hits.resize(size_t(request.fetchLimit));
    if (counted)
        *counted = count;
    onHits(hits);
    return {};
}

std::shared_ptr<ManagedObject> StoreContext::objectForHit(StoreTable table, const Hit& hit)
{
    std::shared_ptr<ManagedObject> object;
    if (ManagedObject* known = m_objects[size_t(table)].value(hit.id))
        object = known->shared_from_this();
    else
        object = registerNew(hit.entity, hit.id, false);
    if (hit.unsaved())
        object->m_values = m_pending[size_t(table)].at(hit.id).values;
    else
        object->m_values = std::make_shared<RecordValues>(m_store->table(table).rowValues(hit.row));
    return object;
}

Result<std::vector<std::shared_ptr<ManagedObject>>> StoreContext::fetchObjects(const FetchRequest& request)
{
    const StoreTable table = EntityDescription::of(request.entity).table();
    std::vector<std::shared_ptr<ManagedObject>> objects;
    auto fetched = query(request, true, [&](const std::vector<Hit>& hits) {
        objects.reserve(hits.size());
        for (const Hit& hit : hits)
            objects.push_back(objectForHit(table, hit));
    });
    if (!fetched)
        return fetched.error();
    return objects;
}

Result<std::vector<qint64>> StoreContext::fetchIds(const FetchRequest& request)
{
    std::vector<qint64> ids;
    auto fetched = query(request, true, [&](const std::vector<Hit>& hits) {
        ids.reserve(hits.size());
        for (const Hit& hit : hits)
            ids.push_back(hit.id);
    });
    if (!fetched)
        return fetched.error();
    return ids;
}

Result<void> StoreContext::fetchTexts(const FetchRequest& request, const QStringList& keys,
                                      const std::function<void(const QStringList&)>& onRecord)
{
    return fetchTextsWithIds(request, keys,
                             [&onRecord](qint64, const QStringList& record) { onRecord(record); });
}

namespace {

// The column indexes of text attributes of the entity, by name.
Result<std::vector<int>> textAttributeIndexes(const EntityDescription& entity, const QStringList& keys)
{
    std::vector<int> indexes;
    for (const QString& key : keys) {
        const int index = entity.attributeIndex(key);
        if (index < 0 || entity.tableDescription().attribute(index).type != AttributeType::String)
            return fail(ErrorCode::InvalidArgument, u"No text attribute of that name: "_s + key);
        indexes.push_back(index);
    }
    return indexes;
}

} // namespace

Result<void>
StoreContext::fetchTextsWithIds(const FetchRequest& request, const QStringList& keys,
                                const std::function<void(qint64 id, const QStringList&)>& onRecord)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    if (keys.isEmpty())
        return fail(ErrorCode::InvalidArgument, u"No attributes asked for"_s);
    auto found = textAttributeIndexes(entity, keys);
    if (!found)
        return found.error();
    const std::vector<int>& indexes = found.value();
    const TableData& data = m_store->table(entity.table());
    // The matches are listed once; their texts are then read a chunk at a time, so a long list never
    // holds every text twice. Unsaved values are taken at once (they are few, and the callback may
    // save or reset the context); saved ones by id, leaving out records that went meanwhile.
    // The ids of the matches in order, an unsaved record's negated (ids are above 0); the unsaved
    // records' texts are in `unsavedTexts` in the same order.
    std::vector<qint64> matches;
    std::vector<QString> unsavedTexts;
    const PendingRecords& pendingRecords = m_pending[size_t(entity.table())];
    auto fetched = query(request, true, [&](const std::vector<Hit>& hits) {
        matches.reserve(hits.size());
        for (const Hit& hit : hits) {
            if (!hit.unsaved()) {
                matches.push_back(hit.id);
                continue;
            }
            matches.push_back(-hit.id);
            for (int index : indexes) {
                const FieldRef field = FieldRef::of((*pendingRecords.at(hit.id).values)[size_t(index)]);
                unsavedTexts.push_back(field.textValue());
            }
        }
    });
    if (!fetched)
        return fetched.error();
    constexpr size_t kChunk = 4096;
    // The texts of a chunk, record after record; each record is handed over in one list that is
    // filled again for the next, so a caller that keeps no copy costs no list per record.
    const size_t stride = indexes.size();
    std::vector<QString> texts;
    std::vector<qint64> ids; // of the records whose texts are in `texts`
    QStringList record(static_cast<qsizetype>(stride));
    size_t nextUnsaved = 0;
    for (size_t first = 0; first < matches.size(); first += kChunk) {
        const size_t end = std::min(matches.size(), first + kChunk);
        texts.clear();
        ids.clear();
        {
            std::shared_lock lock(m_store->lock());
            for (size_t m = first; m < end; ++m) {
                if (matches[m] < 0) {
                    for (size_t i = 0; i < stride; ++i)
                        texts.push_back(std::move(unsavedTexts[nextUnsaved++]));
                    ids.push_back(-matches[m]);
                    continue;
                }
                const int row = data.rowOf(matches[m]);
                if (row < 0)
                    continue;
                for (int index : indexes) {
                    const FieldRef field = data.field(row, index);
                    texts.push_back(field.textValue());
                }
                ids.push_back(matches[m]);
            }
        }
        // Outside the store's lock: the callback may use the store.
        for (size_t at = 0, held = 0; at < texts.size(); at += stride, ++held) {
            for (size_t i = 0; i < stride; ++i)
                record[qsizetype(i)] = std::move(texts[at + i]);
            onRecord(ids[held], record);
        }
    }
    return {};
}

Result<void> StoreContext::fetchTextHashes(const FetchRequest& request, const QStringList& keys,
                                           std::vector<size_t>& hashes)
{
    const EntityDescription& entity = EntityDescription::of(request.entity);
    auto found = textAttributeIndexes(entity, keys);
    if (!found)
        return found.error();
    const std::vector<int>& indexes = found.value();
    const TableData& data = m_store->table(entity.table());
    const PendingRecords& pendingRecords = m_pending[size_t(entity.table())];
    const auto hashOf = [](const FieldRef& field) {
        return field.kind == FieldRef::Kind::Text ? qHash(*field.text) : qHash(QStringView());
    };
    // A saved text is hashed where it lies; one kept in single bytes is widened first, for the hash
    // of a text does not depend on how the store keeps it.
    QVarLengthArray<char16_t, 256> widened;
    return query(request, true, [&](const std::vector<Hit>& hits) {
        hashes.reserve(hashes.size() + hits.size() * indexes.size());
        for (const Hit& hit : hits) {
            for (const int index : indexes) {
                TextKey key;
                if (hit.unsaved()) {
                    hashes.push_back(
                        hashOf(FieldRef::of((*pendingRecords.at(hit.id).values)[size_t(index)])));
                } else if (!data.textKey(hit.row, index, key) || key.workedOut) {
                    // A worked-out text's key is that of the text it follows from.
                    hashes.push_back(hashOf(data.field(hit.row, index)));
                } else if (key.wide) {
                    hashes.push_back(qHash(QStringView(static_cast<const char16_t*>(key.bytes),
                                                       qsizetype(key.size / sizeof(char16_t)))));
                } else {
                    const auto* bytes = static_cast<const uchar*>(key.bytes);
                    widened.resize(qsizetype(key.size));
                    std::copy(bytes, bytes + key.size, widened.begin());
                    hashes.push_back(qHash(QStringView(widened.constData(), widened.size())));
                }
            }
        }
    });
}

Result<qint64> StoreContext::count(const FetchRequest& request)
{
    qint64 count = 0;
    auto counted = query(
        request, false, [](const std::vector<Hit>&) {}, &count);
    if (!counted)
        return counted.error();
    return count;
}

Result<std::vector<std::shared_ptr<ManagedObject>>>
StoreContext::objectsWithIdsUntyped(Entity entity, const std::vector<qint64>& ids, quint64 deferred)
{
    // A pass that loads records in part writes several values to each: room for them up front.
    const size_t headroom = deferred ? 12 : 0;
    const EntityDescription& description = EntityDescription::of(entity);
    const StoreTable table = description.table();
    auto& registered = m_objects[size_t(table)];
    const auto& pending = m_pending[size_t(table)];
    // The values are taken under the store's lock, the objects made after it: a long list holds
    // up no save meanwhile.
    struct Found {
        ManagedObject* known;
        Entity entity;
        qint64 id;
        std::shared_ptr<RecordValues> values; // none for a loaded object
    };
    std::vector<Found> found;
    found.reserve(ids.size());
    {
        std::shared_lock lock(m_store->lock());
        const auto& deleted = deletedRecordsLocked()[size_t(table)];
        const TableData& data = m_store->table(table);
        for (qint64 id : ids) {
            ManagedObject* known = registered.value(id);
            if (known && !known->isFault()) {
                if (!known->m_deleted && description.includes(known->entity()))
                    found.push_back(Found{known, known->entity(), id, nullptr});
                continue;
            }
            if (containsSorted(deleted, id))
                continue;
            if (const Pending* unsaved = pending.find(id)) {
                if (description.includes(unsaved->entity))
                    found.push_back(Found{known, unsaved->entity, id, unsaved->values});
                continue;
            }
            const int row = data.rowOf(id);
            if (row < 0 || !description.includes(data.entityAt(row)))
                continue;
            found.push_back(Found{known, data.entityAt(row), id,
                                  std::make_shared<RecordValues>(data.rowValues(row, deferred, headroom))});
        }
    }
    std::vector<std::shared_ptr<ManagedObject>> objects;
    objects.reserve(found.size());
    for (Found& each : found) {
        std::shared_ptr<ManagedObject> object =
            each.known ? each.known->shared_from_this() : registerNew(each.entity, each.id, false);
        if (each.values)
            object->m_values = std::move(each.values);
        objects.push_back(std::move(object));
    }
    return objects;
}

std::shared_ptr<ManagedObject> StoreContext::existingObject(StoreTable table, qint64 id)
{
    if (ManagedObject* known = m_objects[size_t(table)].value(id); known && !known->isFault())
        return known->m_deleted ? nullptr : known->shared_from_this();
    // The widest entity of the table: `Node` for the node table.
    Entity entity = Entity::Node;
    switch (table) {
    case StoreTable::Node:
        break;
    case StoreTable::SourceItem:
        entity = Entity::SourceItem;
        break;
    case StoreTable::EngineControl:
        entity = Entity::EngineControl;
        break;
    case StoreTable::ProcessingError:
        entity = Entity::ProcessingError;
        break;
    }
    auto objects = objectsWithIdsUntyped(entity, {id});
    if (!objects || objects.value().empty())
        return nullptr;
    return objects.value().front();
}

} // namespace corvantis
