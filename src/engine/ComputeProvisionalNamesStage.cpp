#include "engine/ComputeProvisionalNamesStage.h"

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

namespace {

// Records of a whole-list pass are loaded this many at a time.
constexpr int kLoadBatchSize = 1000;
// A thread of a shared pass loads fewer at a time and writes back after every batch: what it allocates
// stays in a heap of its own, which other threads do not reuse, so it keeps little at once. Each batch
// takes the store's lock twice (to read, to write); much smaller batches hand the lock from thread to
// thread so often that the hand-offs cost more than the writes.
constexpr size_t kThreadBatchSize = 500;
// A new name with this much room to grow (in UTF-16 code units) is copied before it is stored: a
// name grown by appending keeps up to twice its size.
constexpr qsizetype kSpareNameRoom = 8;

QString stageTextForActionIndex(int index)
{
    static constexpr std::array<const char*, 9> kTexts{
        "Applying first renaming action...",   "Applying second renaming action...",
        "Applying third renaming action...",   "Applying fourth renaming action...",
        "Applying fifth renaming action...",   "Applying sixth renaming action...",
        "Applying seventh renaming action...", "Applying eight renaming action...",
        "Applying ninth renaming action...",
    };
    if (index >= 0 && index < int(kTexts.size()))
        return ActionStrings::localized(kTexts[size_t(index)]);
    return ActionStrings::format(ActionStrings::localized("Applying %dth renaming action..."),
                                 {QString::number(index + 1)});
}

// A record shows only the ranges the last pass's steps set: one left by an earlier step of another
// kind would grey characters the new step never marked.
void clearExclusionRanges(FileMO& file)
{
    for (const int attribute : {NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeOriginalLengthForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeFinalLengthForSingleActionScenarioOnly})
        file.setIntegerAt(attribute, 0);
}

// A saved Boolean, as the store may hold it.
bool savedFlag(const FieldRef& field)
{
    return field.kind == FieldRef::Kind::Integer ? field.integer != 0
                                                 : field.kind == FieldRef::Kind::Real && qint64(field.real) != 0;
}

} // namespace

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

struct ComputeProvisionalNamesStage::PassState {
    QString stamp;
    qint64 rank = 0;
    quint64 processed = 0;
    QString processingFormat;
};

// What one record carries through the steps of a pass: what the steps read of it, the name the last
// step gave it, and what the pass leaves in it, which is written once the pass is done with the
// record (no step reads back what the stage writes). Its record object is only for steps that read
// more of the record: a pass over the store's columns loads it when a step first asks for it.
struct ComputeProvisionalNamesStage::RecordInPass {
    enum Script : size_t { SourceScript, ResultScript, FilterScript, ScriptSequence, kScriptCount };
    static constexpr size_t kRangeCount = 6;

    qint64 id = 0;
    FileMO* file = nullptr;
    QString path;
    QString name;      // the name on disk, as stored
    QString finalName; // the stored new name (read only for a record an earlier step visited)
    std::array<QByteArray, kScriptCount> scripts;
    bool first = false; // no earlier step of the run visited the record
    bool folder = false;
    bool passedFilter = false; // as stored, for a record without its object
    bool passedFilterWritten = false; // a filter gave `passedFilter` while the object was not loaded

    // The name the last step gave it, already in display form, so the next step takes it without
    // converting it again.
    QString carriedName;
    bool carried = false;  // `carriedName` holds the last step's result
    bool composed = false; // ... known to be in canonical composition
    bool surrogate = true; // ... may hold a code unit of a surrogate pair

    // What the pass leaves in the record.
    bool finalNameWritten = false;
    std::optional<bool> diff;
    const QString* stamp = nullptr;
    std::array<bool, kScriptCount> scriptWritten{};
    std::optional<std::array<QString, OutputContext::kRegexColumnCount>> regex;
    std::array<HeldRangeWrites::Write, kRangeCount> ranges{};
    size_t rangeCount = 0;
    // The count of records a step had named when a periodic save fell due; 0 for none.
    quint64 saveDue = 0;
};

// The records of a thread's batch as objects, loaded only when a step first asks for one.
struct ComputeProvisionalNamesStage::BatchObjects final : RecordLoader {
    StoreContext* store = nullptr;
    quint64 deferred = 0;
    std::span<const qint64> ids;
    std::vector<std::shared_ptr<FileMO>> loaded;
    bool tried = false;
    size_t cursor = 0;
    RecordInPass* current = nullptr;
    HeldRangeWrites* ranges = nullptr;

    void start(std::span<const qint64> batch)
    {
        ids = batch;
        loaded.clear();
        tried = false;
        cursor = 0;
    }
    FileMO* load() override
    {
        if (!current)
            return nullptr;
        if (current->file)
            return current->file;
        if (!tried) {
            tried = true;
            auto objects = store->objectsWithIds<FileMO>(Entity::File, std::vector<qint64>(ids.begin(), ids.end()),
                                                         deferred);
            if (objects)
                loaded = std::move(objects).value();
        }
        // The records are visited in the order they were loaded in.
        for (size_t i = 0; i < loaded.size(); ++i) {
            const size_t at = (cursor + i) % loaded.size();
            if (loaded[at]->objectId() != current->id)
                continue;
            cursor = at + 1;
            current->file = loaded[at].get();
            // A verdict the filter gave before the object was loaded is the object's from now on.
            if (current->passedFilterWritten)
                current->file->setPassedFilter(current->passedFilter);
            if (ranges)
                ranges->attach(current->file);
            return current->file;
        }
        return nullptr;
    }
};

// A problem a step had with a record, kept until it can go into the stage's context.
struct ComputeProvisionalNamesStage::Problem {
    QString title;
    QString message;
    QString path;
};

// Where a run of records is worked: the context that holds them, the steps that name them, and the
// output context every visit reuses (so its scripts keep their storage). The stage's own lane uses
// the stage's context and steps; a thread's lane has its own of both and keeps its problems.
struct ComputeProvisionalNamesStage::Lane {
    StoreContext* store = nullptr;
    CompositeActionBackend* steps = nullptr;
    OutputContext output;
    bool offStageThread = false;
    std::vector<Problem> problems;
    // A thread's lane: the objects of its batch, for the steps that ask for them.
    BatchObjects* objects = nullptr;
};

ComputeProvisionalNamesStage::ComputeProvisionalNamesStage(const ActionList* registry)
    : m_registry(registry)
    , m_lane(std::make_unique<Lane>())
{
}

ComputeProvisionalNamesStage::~ComputeProvisionalNamesStage() = default;

QString ComputeProvisionalNamesStage::stageDescription() const
{
    return localized("Computing new file names...");
}

QString ComputeProvisionalNamesStage::nextStamp()
{
    if (RenameEngine* renameEngine = engine())
        return renameEngine->nextStageFlagCounter(*context());
    // A stage run on its own (tests) keeps a counter of its own.
    static StageFlagCounter counter;
    auto stamp = counter.nextStageFlagCounter(*context());
    if (!stamp)
        ProcessingException::raise(stamp.error().describe());
    return stamp.value();
}

bool ComputeProvisionalNamesStage::process()
{
    AutoIncrementCounterManager::sharedInstance()->resetHighestCounterIndex();
    m_runFileManager.emplace(Clock::nowAsDate());
    m_usedStageFlagDic.clear();
    m_aFilterWasAlreadyAppliedInThisSession = false;

    StoreContext* store = context();
    if (!store)
        return true;
    updateCurrentActionDescription(localized("Preparing.."));
    updateIsIndeterminate(true);
    updateCurrentItemNumber(0);
    setNumberOfItems(RenameEngine::totalNumberOfFiles(*store));
    updateIsIndeterminate(false);

    m_processFiles = globalSettings().shouldProcessFiles();
    m_processFolders = globalSettings().shouldProcessFolders();
    m_keepChangeScripts = snapshot().keepsChangeScripts;

    m_compositeBackend = makeSteps();

    bool renamingActionRan = false;
    const int count = m_compositeBackend->count();
    for (int index = 0; index < count; ++index) {
        Action* action = m_compositeBackend->actionAtIndex(index);
        // A filter is applied whether it is active or not; any other step only when active.
        const bool filter = action->isFilter();
        if (!filter && !action->isActive())
            continue;
        std::vector<int> indexes{index};
        if (filter || runsInSharedPass(*action)) {
            // The active steps that follow and need no order join the pass; inactive ones are skipped.
            // Behind a filter they take the records that passed it, right after it.
            for (int next = index + 1; next < count; ++next) {
                Action* following = m_compositeBackend->actionAtIndex(next);
                if (following->isFilter() || (following->isActive() && !runsInSharedPass(*following)))
                    break;
                if (following->isActive())
                    indexes.push_back(next);
                index = next;
            }
        }
        renamingActionRan = renamingActionRan || !filter || indexes.size() > 1;
        if (!processForActionIndexes(indexes))
            break;
        if (filter)
            m_aFilterWasAlreadyAppliedInThisSession = true;
    }
    if (!renamingActionRan)
        copyCurrentToNewName();

    RenameEngine::computeNumberOfFilesThatNeedRenaming(
        *store, FilterManager::currentFilterPredicate(globalSettings()));
    return true;
}

std::unique_ptr<CompositeActionBackend> ComputeProvisionalNamesStage::makeSteps() const
{
    const ActionList& registry = m_registry ? *m_registry : ActionList::sharedActionList();
    auto steps = std::make_unique<CompositeActionBackend>(registry);
    const QVariantMap& flatList = snapshot().flatParameterList;
    // A list without steps renames nothing; it never turns into the placeholder step.
    if (FlatParameterList::hasSteps(flatList))
        (void)steps->initializeBackendWithFlatParameterList(flatList);
    else
        (void)steps->initializeBackendWithFlatParameterList(FlatParameterList::make({}, 0));
    return steps;
}

bool ComputeProvisionalNamesStage::runsInSharedPass(Action& action)
{
    return !action.isFilter() && !action.requiresSorting();
}

bool ComputeProvisionalNamesStage::processForActionIndex(int index)
{
    return processForActionIndexes({index});
}

bool ComputeProvisionalNamesStage::processForActionIndexes(const std::vector<int>& indexes)
{
    StoreContext& store = *context();
    const int index = indexes.front();
    updateStageText(stageTextForActionIndex(index));
    Action& action = *m_compositeBackend->actionAtIndex(index);

    std::vector<PassState> passes(indexes.size());
    const QString processingFormat = localized("Processing: %@");
    for (PassState& each : passes) {
        each.stamp = nextStamp();
        each.processingFormat = processingFormat;
        m_usedStageFlagDic.insert(each.stamp);
    }
    PassState& pass = passes.front();
    Lane& lane = *m_lane;
    lane.store = &store;
    lane.steps = m_compositeBackend.get();

    const Predicate notThisPass = Predicate::notEqual(u"stageFlag"_s, pass.stamp);
    const Predicate noSideCar = Predicate::notEqual(u"slaved"_s, true);
    Predicate selection = FilterManager::currentFilterPredicateIncludingAllFilesAndFolders(globalSettings());
    if (!action.isFilter() && m_aFilterWasAlreadyAppliedInThisSession)
        selection = selection && Predicate::equal(u"passedFilter"_s, true);

    const bool filterLeads = action.isFilter();
    const bool sorted = action.requiresSorting();
    const bool folderByFolder = sorted && !action.shouldUseGlobalSorting();
    const QList<SortDescriptor> order = sorted ? RenameEngineUtilities::sortDescriptorsForModes(
                                                     action.getSortingMode(), action.getSortingMode2())
                                               : QList<SortDescriptor>();

    // One repetition covers the whole list, or one folder when the step numbers folder by folder.
    // The folders are listed once: asking the store again for "a folder not yet visited" before each
    // one would scan all records a thousand times over in a large list.
    std::vector<qint64> folderIds;
    if (folderByFolder) {
        auto folders = store.fetchIds(
            FetchRequest(Entity::Node, Predicate::notEqual(u"secondaryStageFlag"_s, pass.stamp) &&
                                           Predicate::equal(u"treatAsFolder"_s, true)));
        if (!folders)
            return true;
        folderIds = std::move(folders).value();
    }
    // A step whose names follow from the record and its place alone shares a long list among threads
    // once the places are known: one sorted fetch over the whole list, its records grouped by folder
    // when the step numbers folder by folder. An order by shooting date reads the dates folder by
    // folder first, so such a step keeps to the walk below when it numbers folder by folder.
    const size_t threads = workerThreadCount(unsigned(m_threadLimit));
    bool datesObtained = false;
    if (sorted && threads > 1 && !(folderByFolder && RenameEngineUtilities::sortsByShootingDate(order))) {
        const Predicate query = selection && notThisPass && noSideCar;
        bool saved = true;
        if (RenameEngineUtilities::sortsByShootingDate(order)) {
            saved = obtainShootingDates(FetchRequest(Entity::File, query));
            datesObtained = true;
        }
        std::optional<SortedShares> shares;
        if (saved)
            shares = placesForSharing(action, query, order, folderByFolder ? &folderIds : nullptr, pass.stamp,
                                      saved);
        if (shares || !saved) {
            // A step that carries something from file to file takes the records in order, on this
            // thread, from the store's columns all the same.
            if (shares)
                saved = processOnThreads(indexes, passes, shares->ids, query, shares->alone ? threads : 1,
                                         filterLeads, &*shares);
            return endPass(saved, pass.processed);
        }
    }

    const size_t repetitions = folderByFolder ? folderIds.size() : 1;
    for (size_t repetition = 0; repetition < repetitions; ++repetition) {
        Predicate query = selection && notThisPass && noSideCar;
        if (folderByFolder) {
            auto folders = store.objectsWithIds<Node>(Entity::Node, {folderIds[repetition]});
            if (!folders || folders.value().empty())
                continue;
            Node& folder = *folders.value().front();
            folder.setSecondaryStageFlag(pass.stamp);
            // Side-car files take their names from their masters later: they take no rank here either.
            query = Predicate::equal(u"parent"_s, &folder) && notThisPass && selection && noSideCar;
            pass.rank = 0;
        }

        bool saved = true;
        if (!datesObtained && RenameEngineUtilities::sortsByShootingDate(order))
            saved = obtainShootingDates(FetchRequest(Entity::File, query));
        // Order-free steps, led by a filter or not, may share a long list among threads: each record's
        // verdict is its own.
        std::optional<std::vector<qint64>> shared;
        if (saved && !sorted && threads > 1) {
            auto ids = store.fetchIds(FetchRequest(Entity::File, query));
            if (ids && ids.value().size() >= kParallelMinimum)
                shared = std::move(ids).value();
        }
        if (shared) {
            saved = processOnThreads(indexes, passes, *shared, query, threads, filterLeads);
        } else {
            RecordBatches<FileMO> batches(store, FetchRequest(Entity::File, query, order), kLoadBatchSize);
            std::vector<std::shared_ptr<FileMO>> batch;
            while (saved && batches.next(batch)) {
                // A step that reads one file's metadata has the whole batch's read side by side.
                const ExifToolHelper::ReadAhead readAhead(ExifToolHelper::ReadAhead::pathsOf(batch));
                for (const auto& file : batch) {
                    RecordInPass record;
                    readRecord(*file, record);
                    visitRecord(lane, record, indexes, passes, filterLeads);
                    writeRecord(record, *file);
                    if (record.saveDue != 0) {
                        updateCurrentActionDescription(localizedFormat(
                            "%lu new names calculated. Committing.", {QString::number(record.saveDue)}));
                        saved = saveAndRefaultFiles();
                        if (!saved)
                            break;
                    }
                }
            }
        }

        if (!endPass(saved, pass.processed))
            return false;
    }
    return true;
}

bool ComputeProvisionalNamesStage::endPass(bool saved, quint64 processed)
{
    StoreContext& store = *context();
    updateCurrentActionDescription(
        localizedFormat("%lu provisional names computed. Committing..", {QString::number(processed)}));
    saved = saveAndRefaultObjects() && saved;
    store.reset();
    // After a failed save the reset brings the pass's records back unstamped: end the pass rather
    // than go on as if they had been stored.
    if (!saved) {
        logLine("computing new names stopped after a failed save");
        return false;
    }
    return true;
}

std::optional<ComputeProvisionalNamesStage::SortedShares>
ComputeProvisionalNamesStage::placesForSharing(Action& action, const Predicate& query,
                                              const QList<SortDescriptor>& order,
                                              const std::vector<qint64>* folders, const QString& stamp,
                                              bool& saved)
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
        renamed[at] = (savedFlag(fields.field(NodeAttr::treatAsFolder)) ? m_processFolders : m_processFiles) ? 1 : 0;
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
            folders.empty() ? 0 : std::lower_bound(folders.begin(), folders.end(), ids[place]) - folders.begin();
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
                        Entity::File,
                        std::vector<qint64>(ids.begin() + qsizetype(chunk), ids.begin() + qsizetype(chunkEnd)));
                    if (records) {
                        for (const auto& record : records.value())
                            paths.append(record->fullPath());
                    }
                    return paths;
                });
                for (size_t begin = chunk; begin < chunkEnd && worker.saved && !stop; begin += kThreadBatchSize) {
                    const size_t end = std::min(chunkEnd, begin + kThreadBatchSize);
                    const std::span<const qint64> batch(ids.data() + begin, end - begin);
                    // The records are read straight from the store's columns, and what the pass leaves
                    // in them is written back there; only a step that reads more of a record makes
                    // the batch's record objects.
                    inBatch.clear();
                    const auto read = readSavedRecords(*worker.store, Entity::File, batch,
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
                            worker.problems.emplace_back(sorted->places[place], std::exchange(worker.lane.problems, {}));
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
    std::sort(problems.begin(), problems.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* batch : problems) {
        for (const Problem& problem : batch->second)
            addErrorWithTitle(problem.title, problem.message, problem.path);
    }
    updateCurrentItemNumber(passes.front().processed);
    return saved;
}

bool ComputeProvisionalNamesStage::obtainShootingDates(const FetchRequest& request)
{
    StoreContext& store = *context();
    RecordBatches<FileMO> batches(store, request, kLoadBatchSize);
    std::vector<std::shared_ptr<FileMO>> batch;
    const auto metadata = FileMetadataSource::shared();
    while (batches.next(batch)) {
        // Read side by side first; each record then finds its values in the cache.
        if (metadata->shouldRetrieveEXIFInformation()) {
            QStringList paths;
            for (const auto& file : batch)
                paths.append(file->fullPath());
            metadata->obtainMetaDataForPaths(paths, false);
        }
        for (const auto& file : batch)
            file->obtainShootingDate();
        batch.clear();
        if (!saveAndRefaultObjects())
            return false;
    }
    return true;
}

void ComputeProvisionalNamesStage::clearChangeScripts(RecordInPass& record)
{
    for (size_t script = 0; script < RecordInPass::kScriptCount; ++script) {
        // Removing a value that is not there changes nothing.
        if (!record.scripts[script].isNull()) {
            record.scripts[script] = QByteArray();
            record.scriptWritten[script] = true;
        }
    }
}

void ComputeProvisionalNamesStage::readRecord(FileMO& file, RecordInPass& record) const
{
    record.id = file.objectId();
    record.file = &file;
    record.path = file.fullPath();
    record.name = file.name();
    record.first = isFirstAppliedAction(file.stringRefAt(NodeAttr::stageFlag));
    if (!record.first)
        record.finalName = file.finalName();
    record.folder = file.treatAsFolder();
    record.passedFilter = file.passedFilter();
    record.scripts = {file.sourceNameChangeScript(), file.resultNameChangeScript(), file.filterChangeScript(),
                      file.changeScriptSequence()};
}

void ComputeProvisionalNamesStage::readRecord(qint64 id, const FieldSource& fields, RecordInPass& record) const
{
    const auto text = [&fields](int index) {
        FieldRef field = fields.field(index);
        if (field.kind != FieldRef::Kind::Text)
            return QString();
        return field.text == &field.derived ? std::move(field.derived) : *field.text;
    };
    const auto flag = [&fields](int index) { return savedFlag(fields.field(index)); };
    record.id = id;
    record.path = text(NodeAttr::fullPath);
    record.name = text(NodeAttr::name);
    const FieldRef stamp = fields.field(NodeAttr::stageFlag);
    record.first = isFirstAppliedAction(stamp.textValue());
    // A record first visited in this run starts its scripts afresh: only whether it has them counts.
    const auto data = [&fields, first = record.first](int index) {
        const FieldRef field = fields.field(index);
        if (first)
            return field.hasBytes() ? QByteArray("", 0) : QByteArray();
        return field.bytes();
    };
    if (!record.first)
        record.finalName = text(NodeAttr::finalName);
    record.folder = flag(NodeAttr::treatAsFolder);
    record.passedFilter = flag(NodeAttr::passedFilter);
    record.scripts = {data(NodeAttr::sourceNameChangeScript), data(NodeAttr::resultNameChangeScript),
                      data(NodeAttr::filterChangeScript), data(NodeAttr::changeScriptSequence)};
}

void ComputeProvisionalNamesStage::writeRecord(RecordInPass& record, FileMO& file)
{
    if (record.finalNameWritten)
        file.setFinalName(record.finalName);
    if (record.diff)
        file.setDiff(*record.diff);
    if (record.passedFilterWritten)
        file.setPassedFilter(record.passedFilter);
    if (record.stamp)
        file.setStageFlag(*record.stamp);
    if (record.scriptWritten[RecordInPass::SourceScript])
        file.setSourceNameChangeScript(record.scripts[RecordInPass::SourceScript]);
    if (record.scriptWritten[RecordInPass::ResultScript])
        file.setResultNameChangeScript(record.scripts[RecordInPass::ResultScript]);
    if (record.scriptWritten[RecordInPass::FilterScript])
        file.setFilterChangeScript(record.scripts[RecordInPass::FilterScript]);
    if (record.scriptWritten[RecordInPass::ScriptSequence])
        file.setChangeScriptSequence(record.scripts[RecordInPass::ScriptSequence]);
    if (record.regex) {
        for (int column = 1; column <= OutputContext::kRegexColumnCount; ++column)
            file.setRegex(column, (*record.regex)[size_t(column - 1)]);
    }
    for (size_t i = 0; i < record.rangeCount; ++i)
        file.setIntegerAt(record.ranges[i].attribute, record.ranges[i].value);
}

void ComputeProvisionalNamesStage::writeRecord(RecordInPass& record, std::vector<SavedWrite>& writes,
                                               std::string& packed)
{
    const qint64 id = record.id;
    const auto text = [](QString&& value) { return value.isNull() ? StoredValue() : StoredValue(std::move(value)); };
    if (record.finalNameWritten) {
        // The name stays in the store for the rest of the run: it keeps no room to grow.
        if (record.finalName.capacity() - record.finalName.size() >= kSpareNameRoom)
            record.finalName = QString(record.finalName.constData(), record.finalName.size());
        writes.push_back({id, NodeAttr::finalName, text(QString(record.finalName))});
    }
    if (record.diff)
        writes.push_back({id, NodeAttr::diff, qint64(*record.diff ? 1 : 0)});
    if (record.passedFilterWritten)
        writes.push_back({id, NodeAttr::passedFilter, qint64(record.passedFilter ? 1 : 0)});
    if (record.stamp)
        writes.push_back({id, NodeAttr::stageFlag, text(QString(*record.stamp))});
    static constexpr std::array<int, RecordInPass::kScriptCount> kScriptAttributes{
        NodeAttr::sourceNameChangeScript, NodeAttr::resultNameChangeScript, NodeAttr::filterChangeScript,
        NodeAttr::changeScriptSequence};
    for (size_t script = 0; script < RecordInPass::kScriptCount; ++script) {
        if (!record.scriptWritten[script])
            continue;
        QByteArray& value = record.scripts[script];
        if (value.isNull()) {
            writes.push_back({id, kScriptAttributes[script], StoredValue()});
            continue;
        }
        // Packed here rather than under the store's lock; the result script may name the new name.
        writes.push_back(SavedWrite::changeScript(id, kScriptAttributes[script], std::move(value),
                                                  script == RecordInPass::ResultScript ? record.finalName
                                                                                       : record.name,
                                                  packed));
    }
    if (record.regex) {
        for (int column = 1; column <= OutputContext::kRegexColumnCount; ++column)
            writes.push_back({id, NodeAttr::regex1 + column - 1, text(std::move((*record.regex)[size_t(column - 1)]))});
    }
    for (size_t i = 0; i < record.rangeCount; ++i)
        writes.push_back({id, record.ranges[i].attribute, record.ranges[i].value});
}

void ComputeProvisionalNamesStage::visitRecord(Lane& lane, RecordInPass& record, const std::vector<int>& indexes,
                                               std::vector<PassState>& passes, bool filterLeads)
{
    if (!lane.offStageThread)
        updateCurrentActionDescription(passes.front().processingFormat, record.path);
    // The ranges the steps set are held for the record, each as last set. A record shows only the
    // ranges the last pass's steps set: one left by an earlier step of another kind would grey
    // characters the new step never marked.
    HeldRangeWrites ranges;
    ranges.attach(record.file);
    for (const int attribute : {NodeAttr::exclusionRangeOriginalLocationForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeOriginalLengthForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly,
                                NodeAttr::exclusionRangeFinalLengthForSingleActionScenarioOnly})
        ranges.set(attribute, 0);
    if (lane.objects)
        lane.objects->ranges = &ranges;
    for (size_t step = 0; step < indexes.size(); ++step) {
        // The steps behind a filter take only the records that passed it; for the others the filter's
        // visit is the last. The filter marks the record object, or the record when it loaded none.
        if (step > 0 && filterLeads && !(record.file ? record.file->passedFilter() : record.passedFilter))
            break;
        const bool last = step + 1 == indexes.size() || (filterLeads && step == 0);
        // Every step of the pass stamps the record, so only the first can find it unvisited.
        visit(lane, record, *lane.steps->actionAtIndex(indexes[step]), indexes[step], passes[step],
              record.first && step == 0, last);
    }
    if (lane.objects)
        lane.objects->ranges = nullptr;
    record.rangeCount = 0;
    for (const HeldRangeWrites::Write& write : ranges) {
        if (record.rangeCount < record.ranges.size())
            record.ranges[record.rangeCount++] = write;
    }
}

void ComputeProvisionalNamesStage::reportProblem(Lane& lane, const QString& title, const QString& message,
                                                 const QString& path)
{
    if (lane.offStageThread)
        lane.problems.push_back(Problem{title, message, path});
    else
        addErrorWithTitle(title, message, path);
}

void ComputeProvisionalNamesStage::visit(Lane& lane, RecordInPass& record, Action& action, int index,
                                         PassState& pass, bool first, bool last)
{
    // A name carried from the previous step is the record's new name, already in display form.
    const bool carried = record.carried;
    // The carried name moves out of the record: the step's result takes its place.
    const QString currentName = carried ? std::move(record.carriedName) : first ? record.name : record.finalName;
    record.carried = false;

    // A record first visited in this run starts with fresh script lists.
    QByteArray sourceScripts;
    QByteArray resultScripts;
    QByteArray filterScripts;
    QByteArray sequence;
    if (m_keepChangeScripts && !first && index >= 1) {
        sourceScripts = record.scripts[RecordInPass::SourceScript];
        if (!sourceScripts.isEmpty())
            sequence = record.scripts[RecordInPass::ScriptSequence];
        resultScripts = record.scripts[RecordInPass::ResultScript];
        filterScripts = record.scripts[RecordInPass::FilterScript];
    }

    QString newName;
    const bool applies = record.folder ? m_processFolders : m_processFiles;
    if (applies) {
        bool mayHoldSurrogates = false;
        OutputContext& output = lane.output;
        RecordLoader* loader = record.file ? nullptr : lane.objects;
        if (carried)
            runStep(record.path, currentName, record.composed, NameFacts{false, record.surrogate}, action,
                    pass.rank, record.file, loader, record.folder, output, mayHoldSurrogates);
        else
            runStep(record.path, currentName, false, std::nullopt, action, pass.rank, record.file, loader,
                    record.folder, output, mayHoldSurrogates);
        // A filter that read only the name and kind leaves its verdict here, the object not loaded.
        if (output.passedFilter && !record.file) {
            record.passedFilter = *output.passedFilter;
            record.passedFilterWritten = true;
        }
        // Names are stored as UTF-8, where half a surrogate pair would silently become a "?": such a
        // result is refused here, with the renamer's reason, and the step leaves the name as it was.
        if (mayHoldSurrogates && !output.newName.isValidUtf16()) {
            reportProblem(lane, localized("Could not change a file name"),
                          ItemRenamer::reasonAgainstNewName(output.newName), record.path);
            output.newName = currentName;
            output.sourceNameChangeScript.clear();
            output.resultNameChangeScript.clear();
            newName = currentName;
        } else {
            newName = std::move(output.newName);
            record.carriedName = newName;
            record.carried = true;
            record.composed = output.newNameIsComposed;
            record.surrogate = mayHoldSurrogates;
        }
        if (m_keepChangeScripts) {
            // The filter script stays short while it only names the steps (see FileMO); the first
            // step that marks something in it writes it out in full.
            const FilterScript* filter = output.filterChangeScript && !output.filterChangeScript->entries.empty()
                                             ? &*output.filterChangeScript
                                             : nullptr;
            const QByteArray& namesOnly = FileMO::namesOnlyFilterScript();
            if (!filter && (filterScripts == namesOnly || (filterScripts.isEmpty() && sourceScripts.isEmpty()))) {
                filterScripts = namesOnly;
            } else {
                if (filterScripts == namesOnly)
                    filterScripts = FileMO::filterScriptNamingSteps(sourceScripts);
                appendFilterScriptStep(filterScripts, currentName, filter);
            }
            appendChangeScriptStep(sourceScripts, currentName, output.sourceNameChangeScript);
            appendChangeScriptStep(resultScripts, newName, output.resultNameChangeScript);
            appendChangeScriptSequenceStep(sequence, index);
            record.scripts = {std::move(sourceScripts), std::move(resultScripts), std::move(filterScripts),
                              std::move(sequence)};
            record.scriptWritten.fill(true);
        } else if (first) {
            clearChangeScripts(record);
        }
        if (!output.problem.isEmpty())
            reportProblem(lane, action.actionName(), output.problem, record.path);
        if (!output.unchangedReason.isEmpty())
            reportProblem(lane, ProcessingError::leftUnchangedTitle(), output.unchangedReason, record.path);
        if (output.regex)
            record.regex = *output.regex;
        ++pass.rank;
        ++pass.processed;
        if (!lane.offStageThread)
            updateCurrentItemNumber(pass.processed);
    } else {
        newName = currentName;
        if (first)
            clearChangeScripts(record);
    }

    // No step reads the new name or the stamp from the record: between the steps of a pass the name
    // is carried in memory, and the record takes what the last step leaves. A name not carried on
    // (a refused result, an item of a kind not renamed) is read back by the next step.
    if (last || !record.carried) {
        record.finalName = newName;
        record.finalNameWritten = true;
    }
    if (last) {
        const bool composed = record.carried && record.composed;
        record.diff = (composed ? newName : composedForm(newName)) != composedForm(record.name);
        record.stamp = &pass.stamp;
    }

    // A thread's lane saves between its batches.
    if (applies && !lane.offStageThread && pass.processed % kRefaultInterval == 0)
        record.saveDue = pass.processed;
}

OutputContext ComputeProvisionalNamesStage::processAndReturnOutputContextFor(const QString& path,
                                                                             const QString& currentName,
                                                                             Action& action, qint64 rank,
                                                                             FileMO* file)
{
    bool mayHoldSurrogates = false;
    OutputContext output;
    runStep(path, currentName, false, std::nullopt, action, rank, file, nullptr, std::nullopt, output,
            mayHoldSurrogates);
    return output;
}

void ComputeProvisionalNamesStage::runStep(const QString& path, const QString& displayName, bool composed,
                                           std::optional<NameFacts> facts, Action& action, qint64 rank,
                                           FileMO* file, RecordLoader* loader, std::optional<bool> folder,
                                           OutputContext& output, bool& mayHoldSurrogates)
{
    InputContext input;
    input.inputPath = path;
    // The step sees the name as the disk holds it and as the user sees it: a ":" is a ":". ":" and "/"
    // are both characters of their own, so the exchange keeps the composition.
    input.currentName = displayName;
    if (displayName.contains(u'/')) {
        input.currentName = QVStringUtilities::replaceForwardSlashWithColon(displayName);
        if (facts)
            facts->colon = true;
    }
    input.currentNameIsComposed = composed;
    input.currentNameFacts = facts;
    input.fileManager = m_runFileManager ? &*m_runFileManager : &CVTSFileManager::instance();
    input.rank = rank + 1;
    input.fileMo = file;
    input.recordLoader = loader;
    input.folder = folder;
    output.clear();
    action.executeWithInputContext(input, output);
    // A step that looked at its new name while making it says what it saw; a name grown long over
    // many steps is then not read once more.
    const NameFacts newFacts = output.newNameFacts ? *output.newNameFacts : factsOf(output.newName);
    // The store keeps a name with "/" for ":", so a ":" the step wrote and a "/" (which the disk can
    // only hold as ":") are one name.
    if (newFacts.colon)
        output.newName = QVStringUtilities::replaceColonWithForwardSlash(output.newName);
    mayHoldSurrogates = newFacts.surrogate;
}

void ComputeProvisionalNamesStage::copyCurrentToNewName()
{
    StoreContext& store = *context();
    updateStageText(localized("No renaming action is active..."));
    const QString stamp = nextStamp();
    RecordBatches<FileMO> batches(
        store,
        FetchRequest(Entity::File,
                     FilterManager::currentFilterPredicateIncludingAllFilesAndFolders(globalSettings()) &&
                         Predicate::notEqual(u"stageFlag"_s, stamp)),
        kCopyBatchSize);
    quint64 count = 0;
    std::vector<std::shared_ptr<FileMO>> batch;
    while (batches.next(batch)) {
        for (const auto& file : batch) {
            file->setFinalName(file->name());
            file->setDiff(false);
            file->setStageFlag(stamp);
            file->setChangeScriptSequence(QByteArray());
            file->setSourceNameChangeScript(QByteArray());
            file->setResultNameChangeScript(QByteArray());
            clearExclusionRanges(*file);
            updateCurrentItemNumber(++count);
        }
        updateCurrentActionDescription(
            localizedFormat("%lu names left unchanged. Committing..", {QString::number(count)}));
        batch.clear();
        const bool saved = saveAndRefaultObjects();
        store.reset();
        if (!saved) {
            logLine("leaving names unchanged stopped after a failed save");
            break;
        }
    }
}

} // namespace corvantis
