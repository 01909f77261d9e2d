#include "engine/PrepareForRenamingStage.h"

#include "core/CaseFolding.h"
#include "core/DebugLog.h"
#include "engine/FilterManager.h"
#include "store/Node.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "store/StageFlagCounter.h"
#include "store/StoreContext.h"
#include "store/Predicate.h"

#include "platform/WorkerThreads.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis {

QString nextPassStampFor(RenameEngine* engine, StoreContext& context)
{
    if (engine)
        return engine->nextStageFlagCounter(context);
    static std::mutex mutex;
    static StageFlagCounter counter;
    std::lock_guard lock(mutex);
    auto stamp = counter.nextStageFlagCounter(context);
    if (!stamp)
        ProcessingException::raise(stamp.error().describe());
    return stamp.value();
}

PrepareForRenamingStage::PrepareForRenamingStage() = default;

PrepareForRenamingStage::~PrepareForRenamingStage() = default;

QString PrepareForRenamingStage::stageDescription() const
{
    return localized("Preparing for renaming stage...");
}

qint32 PrepareForRenamingStage::getDepthFor(Node& node)
{
    // A record that is its own ancestor must not make this walk endless.
    qint32 depth = 0;
    QSet<qint64> seen{node.objectId()};
    for (auto parent = node.parent(); parent; parent = parent->parent()) {
        if (seen.contains(parent->objectId())) {
            DebugLog("the folders above %@ form a cycle", node.fullPath());
            break;
        }
        seen.insert(parent->objectId());
        ++depth;
    }
    return depth;
}

QString PrepareForRenamingStage::siblingKey(const QString& name, bool caseInsensitive)
{
    return caseInsensitive ? caseFolded(name) : name;
}

std::shared_ptr<Node> PrepareForRenamingStage::cannotBeRenamedBefore(Node& item, const SiblingMap& siblings,
                                                                     bool caseInsensitive)
{
    if (!item.diff())
        return nullptr;
    const auto holder = siblings.constFind(siblingKey(item.finalName(), caseInsensitive));
    if (holder == siblings.cend() || holder.value().get() == &item)
        return nullptr;
    return holder.value();
}

bool PrepareForRenamingStage::process()
{
    StoreContext* store = context();
    if (!store)
        return true;
    updateCurrentActionDescription(localized("Preparing.."));
    updateIsIndeterminate(true);
    // The folder list is taken once; the stamps still mark what is done. Where every folder counts,
    // the list is the count.
    const Predicate selection = FilterManager::currentFilterPredicate(globalSettings());
    const FetchRequest folders(Entity::Node, Predicate::equal(u"treatAsFolder"_s, true));
    std::optional<Result<std::vector<qint64>>> ids;
    if (selection.isTrue())
        ids = store->fetchIds(folders);
    if (ids && *ids)
        RenameEngine::setNumberOfFolders(quint64(ids->value().size()), *store);
    else
        RenameEngine::computeNumberOfFolders(*store, selection);
    setNumberOfItems(RenameEngine::numberOfFolders(*store));
    updateIsIndeterminate(false);

    const QString stamp = nextPassStampFor(engine(), *store);
    m_foldersDone = 0;
    m_processingFormat = localized("Processing: %@");

    if (!ids || !*ids)
        ids = store->fetchIds(folders);
    if (!*ids) {
        DebugLog("could not fetch the folders: %@", ids->error().describe());
        return true;
    }
    const std::vector<qint64>& all = ids->value();
    // The folders are only written here: what was needed of them is in their surveys. The first batch
    // is loaded while they are surveyed.
    constexpr quint64 kNothingRead = ~quint64(0);
    const auto load = [&](size_t start) {
        return store->objectsWithIds<Node>(
            Entity::Node, std::vector<qint64>(all.begin() + qsizetype(start),
                                              all.begin() + qsizetype(std::min(all.size(), start + kBatchSize))),
            kNothingRead);
    };
    std::optional<Result<std::vector<std::shared_ptr<Node>>>> firstBatch;
    std::vector<FolderSurvey> surveys = surveyFolders(all, stamp, [&] { firstBatch = load(0); });
    workOutDepths(all, surveys);
    size_t place = 0;
    for (size_t start = 0; start < all.size(); start += kBatchSize) {
        auto loaded = start == 0 && firstBatch ? std::move(*firstBatch) : load(start);
        if (!loaded) {
            DebugLog("could not fetch the folders: %@", loaded.error().describe());
            break;
        }
        for (const auto& folder : loaded.value()) {
            // The records come in the order asked for; one that no longer exists is left out.
            while (place < all.size() && all[place] != folder->objectId())
                ++place;
            FolderSurvey unsurveyed;
            FolderSurvey& survey = place < all.size() ? surveys[place] : unsurveyed;
            if (!survey.found) {
                survey.path = folder->fullPath();
                survey.stamped = folder->stageFlag() == stamp;
                survey.caseInsensitive = m_volumes.isCaseInsensitive(survey.path);
                survey.mayHoldBlocked = true;
                survey.depth = -1;
            }
            if (survey.stamped)
                continue;
            prepareFolder(*folder, survey);
            folder->setStageFlag(stamp);
            updateCurrentItemNumber(++m_foldersDone);
            // Held no longer than its batch.
            survey.path = QString();
        }
        updateCurrentActionDescription(
            localizedFormat("Prepared %d folders. Committing..", {QString::number(m_foldersDone)}));
        if (!saveAndRefaultObjects())
            ProcessingException::raise(u"could not save the rename order"_s);
        store->reset();
    }
    return true;
}

std::vector<PrepareForRenamingStage::FolderSurvey>
PrepareForRenamingStage::surveyFolders(const std::vector<qint64>& folders, const QString& stamp,
                                       const std::function<void()>& meanwhile)
{
    // Each thread reads a slice of folders at a time with its own view of the store, which holds
    // what earlier stages saved: the names do not change in this stage.
    std::vector<FolderSurvey> surveys(folders.size());
    constexpr size_t kSlice = 64;
    const size_t slices = (folders.size() + kSlice - 1) / kSlice;
    const unsigned threads = unsigned(std::min<size_t>(workerThreadCount(8), slices));
    // Of a folder only what the survey reads is loaded.
    const quint64 notRead = ~((quint64(1) << NodeAttr::fullPath) | (quint64(1) << NodeAttr::parent) |
                              (quint64(1) << NodeAttr::stageFlag));
    std::atomic<size_t> next{0};
    const std::shared_ptr<ObjectStore> storePointer = context()->storePointer();
    const auto work = [&] {
        StoreContext view(storePointer);
        // Each folder is asked once: a thread keeps its own answers rather than wait on the others'.
        VolumeCaseSensitivity volumes;
        for (size_t first; (first = next.fetch_add(kSlice)) < folders.size();) {
            const size_t end = std::min(folders.size(), first + kSlice);
            // A folder left unread is surveyed by the stage's own thread.
            RenameEngineUtilities::forEachFolderOfSlice(
                view, folders, first, end,
                [&](size_t place, Node& folder) {
                    FolderSurvey& survey = surveys[place];
                    survey.path = folder.fullPath();
                    survey.parent = folder.parentId();
                    survey.stamped = folder.stageFlag() == stamp;
                    survey.caseInsensitive = volumes.isCaseInsensitive(survey.path);
                    if (!survey.stamped)
                        survey.mayHoldBlocked = mayHoldBlockedItem(view, folder.objectId(), survey.caseInsensitive);
                    survey.found = true;
                },
                notRead);
            view.reset();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        meanwhile();
        work();
    }
    return surveys;
}

void PrepareForRenamingStage::workOutDepths(const std::vector<qint64>& folders, std::vector<FolderSurvey>& surveys)
{
    QHash<qint64, size_t> placeOf;
    placeOf.reserve(qsizetype(folders.size()));
    for (size_t place = 0; place < folders.size(); ++place) {
        if (surveys[place].found)
            placeOf.insert(folders[place], place);
    }
    // A walk up from a folder stops at the first folder whose depth is known; a walk that leaves the
    // folders or comes back onto itself leaves each folder on it to `getDepthFor`.
    enum : char { Unknown, OnWalk, Known, LeftToRecords };
    std::vector<char> state(folders.size(), Unknown);
    std::vector<size_t> walk;
    for (size_t first = 0; first < folders.size(); ++first) {
        if (!surveys[first].found || state[first] != Unknown)
            continue;
        walk.clear();
        qint32 top = -1; // the depth of the walk's last folder
        for (size_t at = first;;) {
            state[at] = OnWalk;
            walk.push_back(at);
            if (surveys[at].parent == 0) {
                top = 0;
                break;
            }
            const auto parent = placeOf.constFind(surveys[at].parent);
            if (parent == placeOf.cend())
                break;
            if (state[*parent] == Known) {
                top = surveys[*parent].depth + 1;
                break;
            }
            if (state[*parent] != Unknown)
                break;
            at = *parent;
        }
        for (size_t step = 0; step < walk.size(); ++step) {
            state[walk[step]] = top >= 0 ? Known : LeftToRecords;
            if (top >= 0)
                surveys[walk[step]].depth = top + qint32(walk.size() - 1 - step);
        }
    }
}

bool PrepareForRenamingStage::mayHoldBlockedItem(StoreContext& store, qint64 folder, bool caseInsensitive)
{
    // Names are compared by the hashes of their keys: two keys that share one only send the folder
    // through the full comparison, which tells them apart. Both names of each item come in one read:
    // a final name other than the item's own name is looked for among the current names whether or
    // not the item changes (an unchanged item can only send its folder through the full comparison
    // for nothing), and a final name that is the item's own blocks only where two items share a key.
    const FetchRequest items(Entity::Node, Predicate::equal(u"parent"_s, folder));
    const QStringList names{u"name"_s, u"finalName"_s};
    std::vector<size_t> hashes; // of each item's name, then of its final name
    if (caseInsensitive) {
        if (!store.fetchTexts(items, names, [&](const QStringList& values) {
                hashes.push_back(qHash(siblingKey(values[0], true)));
                hashes.push_back(qHash(siblingKey(values[1], true)));
            }))
            return true;
    } else if (!store.fetchTextHashes(items, names, hashes)) {
        return true;
    }
    // The current names' hashes are gathered in the front of the list, the wanted ones apart. A final
    // name that hashes as the item's own name can meet only a sibling whose name hashes the same,
    // which the look for a shared hash finds.
    const size_t count = hashes.size() / 2;
    std::vector<size_t> wanted;
    for (size_t item = 0; item < count; ++item) {
        const size_t name = hashes[2 * item];
        if (const size_t finalName = hashes[2 * item + 1]; finalName != name)
            wanted.push_back(finalName);
        hashes[item] = name;
    }
    hashes.resize(count);
    if (wanted.empty() && count < 2)
        return false;
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.cbegin(), hashes.cend()) != hashes.cend())
        return true;
    return std::any_of(wanted.cbegin(), wanted.cend(), [&](size_t key) {
        return std::binary_search(hashes.cbegin(), hashes.cend(), key);
    });
}

void PrepareForRenamingStage::prepareFolder(Node& folder, const FolderSurvey& survey)
{
    const QString& path = survey.path;
    updateCurrentActionDescription(m_processingFormat, path);
    folder.setDepth(survey.depth >= 0 ? survey.depth : getDepthFor(folder));
    const bool caseInsensitive = survey.caseInsensitive;
    // Most folders hold no item that wants a sibling's name: their records are not loaded.
    if (!survey.mayHoldBlocked)
        return;
    auto children = folder.children();
    if (!children) {
        DebugLog("could not fetch the children of %@: %@", path, children.error().describe());
        return;
    }
    SiblingMap siblings;
    siblings.reserve(qsizetype(children.value().size()));
    for (const auto& child : children.value())
        siblings.insert(siblingKey(child->name(), caseInsensitive), child);

    for (const auto& child : children.value()) {
        const auto blocker = cannotBeRenamedBefore(*child, siblings, caseInsensitive);
        if (!blocker)
            continue;
        child->setCanBeRenamedIndependently(false);
        child->setCannotBeRenamedBefore(blocker.get());
        if (cannotBeRenamedBefore(*blocker, siblings, caseInsensitive) == child) {
            child->setMustBeSwapped(true);
            blocker->setMustBeSwapped(true);
        }
    }
}

} // namespace corvantis
