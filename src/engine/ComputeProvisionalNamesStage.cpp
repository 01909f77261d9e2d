// The naming stage: the passes over the steps, one step after another or several in one pass, and the
// steps run for one name.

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

namespace {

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

} // namespace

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
