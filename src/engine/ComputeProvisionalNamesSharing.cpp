// How a pass shares the records among threads: the order they are visited in, the shares by folder,
// and the work of each thread.

#include "engine/ComputeProvisionalNamesStage.h"
#include "engine/ComputeProvisionalNamesPass.h"

#include "actions/ActionRoles.h"
#include "actions/ActionStrings.h"
#include "actions/ChangeScript.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/classic/ActionList.h"
#include "actions/classic/CompositeActionBackend.h"
#include "actions/classic/SortBasedAction.h"
#include "options/AutoIncrementCounterManager.h"
#include "core/CVTSFileManager.h"
#include "toolkit/commons/Clock.h"
#include "store/FileMO.h"
#include "store/FileMetadataSource.h"
#include "store/ProcessingError.h"
#include "metadata/ExifToolHelper.h"
#include "engine/FilterManager.h"
#include "core/QVStringUtilities.h"
#include "store/RecordBatches.h"
#include "store/SavedRecords.h"
#include "engine/ItemRenamer.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "store/StageFlagCounter.h"
#include "store/StoreContext.h"
#include "platform/Log.h"
#include "platform/WorkerThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <limits>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

// The places of the records in the step's order; a step that may be shared visits them in id order,
// so that the records a thread takes together lie near each other in the store.
ComputeProvisionalNamesStage::SortedShares ComputeProvisionalNamesStage::inVisitingOrder(SortedShares shares)
{
    const size_t count = shares.ids.size();
    std::vector<std::uint32_t> places(count);
    for (size_t i = 0; i < count; ++i)
        places[i] = std::uint32_t(i);
    if (shares.alone && count > 0) {
        // Ids are handed out in turn, so a list's ids mostly fill a range little larger than their
        // number: the places fall into a table by id, which lists them in id order.
        const auto [low, high] = std::minmax_element(shares.ids.begin(), shares.ids.end());
        const quint64 span = quint64(*high - *low) + 1;
        if (span <= 4 * quint64(count) + 1024) {
            constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
            std::vector<std::uint32_t> byId(span, kNone);
            for (size_t i = 0; i < count; ++i)
                byId[size_t(shares.ids[i] - *low)] = std::uint32_t(i);
            size_t at = 0;
            for (const std::uint32_t place : byId) {
                if (place != kNone)
                    places[at++] = place;
            }
        } else {
            std::sort(places.begin(), places.end(),
                      [&ids = shares.ids](std::uint32_t a, std::uint32_t b) { return ids[a] < ids[b]; });
        }
        std::vector<qint64> ids(count);
        std::vector<qint64> ranks(count);
        for (size_t i = 0; i < count; ++i) {
            ids[i] = shares.ids[places[i]];
            ranks[i] = shares.ranks[places[i]];
        }
        shares.ids = std::move(ids);
        shares.ranks = std::move(ranks);
    }
    shares.places = std::move(places);
    return shares;
}

std::optional<ComputeProvisionalNamesStage::SortedShares> ComputeProvisionalNamesStage::placesForSharing(
    Action& action, const Predicate& query, const QList<SortDescriptor>& order,
    const std::vector<qint64>* folders, const QString& stamp, bool& saved)
{
    auto* sortedStep = dynamic_cast<SortBasedAction*>(&action);
    if (!sortedStep)
        return std::nullopt;
    StoreContext& store = *context();
    // The records are read from the store's columns: what this context holds goes first.
    saved = saveAndRefaultObjects();
    if (!saved)
        return std::nullopt;
    store.reset();

    // The records in the step's order; `starts` bounds the runs whose ranks count from 1 (one per
    // folder when the step numbers folder by folder, in the order the folders are listed).
    std::vector<qint64> ids;
    std::vector<size_t> starts{0};
    if (!folders) {
        auto found = store.fetchIds(FetchRequest(Entity::File, query, order));
        if (!found)
            return std::nullopt;
        ids = std::move(found).value();
    } else {
        auto all = store.fetchIds(FetchRequest(Entity::File, query));
        if (!all || all.value().size() < kParallelMinimum)
            return std::nullopt;
        auto perFolder = sortedByFolder(query, order, *folders);
        if (!perFolder)
            return std::nullopt;
        ids.reserve(all.value().size());
        for (std::vector<qint64>& folder : *perFolder) {
            ids.insert(ids.end(), folder.begin(), folder.end());
            starts.push_back(ids.size());
            folder = {};
        }
    }
    if (ids.size() < kParallelMinimum)
        return std::nullopt;
    starts.push_back(ids.size());

    // A record takes a rank when it is of a kind the steps rename.
    std::vector<std::uint8_t> renamed(ids.size(), 0);
    size_t at = 0;
    const auto read = readSavedRecords(store, Entity::File, ids, [&](qint64 id, const FieldSource& fields) {
        while (at < ids.size() && ids[at] != id)
            ++at;
        if (at == ids.size())
            return;
        renamed[at] =
            (savedFlag(fields.field(NodeAttr::treatAsFolder)) ? m_processFolders : m_processFiles) ? 1 : 0;
        ++at;
    });
    if (!read)
        return std::nullopt;

    SortedShares shares;
    shares.alone = sortedStep->namesByPlaceAlone(qint64(ids.size()));
    shares.ranks.resize(ids.size());
    for (size_t run = 0; run + 1 < starts.size(); ++run) {
        qint64 rank = 0;
        for (size_t place = starts[run]; place < starts[run + 1]; ++place) {
            shares.ranks[place] = rank;
            rank += renamed[place];
        }
    }
    shares.ids = std::move(ids);
    if (folders) {
        // Every listed folder has had its turn in this pass.
        std::vector<SavedWrite> turns;
        turns.reserve(folders->size());
        for (const qint64 folder : *folders)
            turns.push_back({folder, NodeAttr::secondaryStageFlag, StoredValue(QString(stamp))});
        writeSavedRecords(store, StoreTable::Node, turns);
    }
    return inVisitingOrder(std::move(shares));
}

std::optional<std::vector<std::vector<qint64>>>
ComputeProvisionalNamesStage::sortedByFolder(const Predicate& query, const QList<SortDescriptor>& order,
                                             const std::vector<qint64>& folders)
{
    // Each folder's records are sorted on their own, a few folders at a time on each thread, each
    // thread asking the store through a context of its own.
    std::vector<std::vector<qint64>> perFolder(folders.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const unsigned threads = workerThreadCount(unsigned(m_threadLimit));
    forEachOnThreads(threads, threads, [&](size_t) {
        StoreContext reader(context()->storePointer());
        constexpr size_t kFoldersAtATime = 16;
        while (!failed) {
            const size_t first = next.fetch_add(kFoldersAtATime);
            if (first >= folders.size())
                break;
            for (size_t i = first; i < std::min(folders.size(), first + kFoldersAtATime); ++i) {
                auto found = reader.fetchIds(
                    FetchRequest(Entity::File, Predicate::equal(u"parent"_s, folders[i]) && query, order));
                if (!found) {
                    failed = true;
                    break;
                }
                perFolder[i] = std::move(found).value();
            }
        }
    });
    if (failed)
        return std::nullopt;
    return perFolder;
}

bool ComputeProvisionalNamesStage::processOnThreads(const std::vector<int>& indexes,
                                                    std::vector<PassState>& passes,
                                                    const std::vector<qint64>& ids, const Predicate& query,
                                                    size_t threads, bool filterLeads,
                                                    const SortedShares* sorted)
{
    StoreContext& store = *context();
    // The threads load the records into contexts of their own: what this one holds goes first.
    if (!saveAndRefaultObjects())
        return false;
    store.reset();

    // A step numbers the records of the kinds it renames: a batch starts where the records before it
    // leave off.
    std::vector<qint64> folders;
    if (!sorted && m_processFiles != m_processFolders) {
        auto found =
            store.fetchIds(FetchRequest(Entity::File, query && Predicate::equal(u"treatAsFolder"_s, true)));
        if (!found)
            return false;
        folders = std::move(found).value();
        std::sort(folders.begin(), folders.end());
    }
    const auto rankAt = [&](size_t place) -> qint64 {
        const qint64 foldersBefore =
            folders.empty() ? 0
                            : std::lower_bound(folders.begin(), folders.end(), ids[place]) - folders.begin();
        if (m_processFiles && m_processFolders)
            return qint64(place);
        if (m_processFiles)
            return qint64(place) - foldersBefore;
        return m_processFolders ? foldersBefore : 0;
    };

    struct Worker {
        std::unique_ptr<StoreContext> store;
        std::unique_ptr<CompositeActionBackend> steps;
        Lane lane;
        std::vector<PassState> passes;
        // The problems of each batch the worker took, by the batch's place in the list.
        std::vector<std::pair<size_t, std::vector<Problem>>> problems;
        bool saved = true;
        std::exception_ptr failure;
    };
    std::vector<Worker> workers(threads);
    for (Worker& worker : workers) {
        worker.store = std::make_unique<StoreContext>(store.storePointer());
        worker.steps = makeSteps();
        worker.lane.store = worker.store.get();
        worker.lane.steps = worker.steps.get();
        worker.lane.offStageThread = true;
        worker.passes = passes;
        for (PassState& pass : worker.passes) {
            pass.processed = 0;
            // A text of its own: every record the worker visits holds it, and a text shared among
            // threads would have its count of holders changed by all of them at once.
            pass.stamp = QString(pass.stamp.constData(), pass.stamp.size());
        }
    }

    // A record brings along what the pass reads or writes (a write of an unchanged value then
    // changes nothing); the rest stays in the store unless a step asks for it.
    quint64 deferred = ~quint64(0);
    for (int attribute :
         {NodeAttr::fullPath, NodeAttr::name, NodeAttr::finalName, NodeAttr::diff, NodeAttr::treatAsFolder,
          NodeAttr::stageFlag, NodeAttr::parent, NodeAttr::slaved, NodeAttr::passedFilter,
          NodeAttr::sourceNameChangeScript, NodeAttr::resultNameChangeScript, NodeAttr::filterChangeScript,
          NodeAttr::changeScriptSequence, NodeAttr::distinguisherRangeLocation,
          NodeAttr::distinguisherRangeLength,
          NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly,
          NodeAttr::exclusionRangeOriginalLengthForSingleActionScenarioOnly,
          NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly,
          NodeAttr::exclusionRangeFinalLengthForSingleActionScenarioOnly})
        deferred &= ~(quint64(1) << attribute);

    // The shares are taken in turn, so a worker that is held up leaves more of them to the others; a
    // worker loads its share a few records at a time.
    std::atomic<size_t> nextShare{0};
    std::atomic<bool> stop{false};
    std::atomic<quint64> done{0};
    const auto work = [&](Worker& worker) {
        CurrentContextScope scope(worker.store.get());
        BatchObjects objects;
        objects.store = worker.store.get();
        objects.deferred = deferred;
        worker.lane.objects = &objects;
        std::vector<RecordInPass> inBatch;
        std::vector<SavedWrite> writes;
        std::string packed; // the change scripts of `writes`, packed
        try {
            while (worker.saved && !stop) {
                const size_t chunk = nextShare.fetch_add(1) * size_t(kLoadBatchSize);
                if (chunk >= ids.size())
                    break;
                const size_t chunkEnd = std::min(ids.size(), chunk + size_t(kLoadBatchSize));
                // A step that reads one file's metadata has the files of the whole share read side by
                // side, as on one thread; no other thread asks for them.
                const ExifToolHelper::ReadAhead readAhead([&worker, &ids, chunk, chunkEnd] {
                    QStringList paths;
                    auto records = worker.store->objectsWithIds<FileMO>(
                        Entity::File, std::vector<qint64>(ids.begin() + qsizetype(chunk),
                                                          ids.begin() + qsizetype(chunkEnd)));
                    if (records) {
                        for (const auto& record : records.value())
                            paths.append(record->fullPath());
                    }
                    return paths;
                });
                for (size_t begin = chunk; begin < chunkEnd && worker.saved && !stop;
                     begin += kThreadBatchSize) {
                    const size_t end = std::min(chunkEnd, begin + kThreadBatchSize);
                    const std::span<const qint64> batch(ids.data() + begin, end - begin);
                    // The records are read straight from the store's columns, and what the pass leaves
                    // in them is written back there; only a step that reads more of a record makes
                    // the batch's record objects.
                    inBatch.clear();
                    const auto read =
                        readSavedRecords(*worker.store, Entity::File, batch,
                                         [this, &inBatch](qint64 id, const FieldSource& fields) {
                                             readRecord(id, fields, inBatch.emplace_back());
                                         });
                    // A failed read ends the pass where it is, as a failed walk does on one thread.
                    if (!read) {
                        stop = true;
                        break;
                    }
                    objects.start(batch);
                    const qint64 rank = rankAt(begin);
                    for (PassState& pass : worker.passes)
                        pass.rank = rank;
                    size_t place = begin;
                    for (RecordInPass& record : inBatch) {
                        // A record's place in the step's order is known up front; the records of a
                        // batch are read in the order of the list, and one gone meanwhile is skipped.
                        if (sorted) {
                            while (place < end && ids[place] != record.id)
                                ++place;
                            for (PassState& pass : worker.passes)
                                pass.rank = place < end ? sorted->ranks[place] : 0;
                        }
                        objects.current = &record;
                        visitRecord(worker.lane, record, indexes, worker.passes, filterLeads);
                        writeRecord(record, writes, packed);
                        if (sorted && place < end && !worker.lane.problems.empty())
                            worker.problems.emplace_back(sorted->places[place],
                                                         std::exchange(worker.lane.problems, {}));
                    }
                    objects.current = nullptr;
                    if (!worker.lane.problems.empty())
                        worker.problems.emplace_back(begin, std::exchange(worker.lane.problems, {}));
                    updateCurrentItemNumber(done += quint64(end - begin));
                    objects.start({});
                    writeSavedRecords(*worker.store, StoreTable::Node, writes, packed);
                    writes.clear();
                    packed.clear();
                    worker.saved = bool(worker.store->save());
                }
            }
            worker.saved = bool(worker.store->save()) && worker.saved;
        } catch (...) {
            worker.failure = std::current_exception();
        }
        if (!worker.saved || worker.failure)
            stop = true;
        worker.lane.objects = nullptr;
        objects.start({});
        worker.store->reset();
    };
    std::vector<std::thread> running;
    for (size_t i = 1; i < workers.size(); ++i) {
        try {
            running.emplace_back(work, std::ref(workers[i]));
        } catch (const std::system_error&) {
            work(workers[i]);
        }
    }
    work(workers.front());
    for (std::thread& thread : running)
        thread.join();

    // What one thread would have left: the problems in the order of the records, the counts summed.
    std::vector<std::pair<size_t, std::vector<Problem>>*> problems;
    bool saved = true;
    for (Worker& worker : workers) {
        if (worker.failure)
            std::rethrow_exception(worker.failure);
        for (auto& batch : worker.problems)
            problems.push_back(&batch);
        for (size_t step = 0; step < passes.size(); ++step) {
            passes[step].processed += worker.passes[step].processed;
            passes[step].rank += worker.passes[step].processed;
        }
        saved = saved && worker.saved;
    }
    std::sort(problems.begin(), problems.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* batch : problems) {
        for (const Problem& problem : batch->second)
            addErrorWithTitle(problem.title, problem.message, problem.path);
    }
    updateCurrentItemNumber(passes.front().processed);
    return saved;
}

} // namespace corvantis
