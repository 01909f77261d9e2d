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
#include <mutex>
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
    RenameEngine::computeNumberOfFolders(*store, FilterManager::currentFilterPredicate(globalSettings()));
    setNumberOfItems(RenameEngine::numberOfFolders(*store));
    updateIsIndeterminate(false);

    const QString stamp = nextPassStampFor(engine(), *store);
    m_foldersDone = 0;

    // The folder list is taken once; the stamps still mark what is done.
    const FetchRequest folders(Entity::Node, Predicate::equal(u"treatAsFolder"_s, true) &&
                                                 Predicate::notEqual(u"stageFlag"_s, stamp));
    auto ids = store->fetchIds(folders);
    if (!ids) {
        DebugLog("could not fetch the folders: %@", ids.error().describe());
        return true;
    }
    const std::vector<qint64>& all = ids.value();
    const std::vector<char> mayHold = foldersThatMayHoldBlockedItems(all);
    size_t place = 0;
    for (size_t start = 0; start < all.size(); start += kBatchSize) {
        const std::vector<qint64> batch(all.begin() + qsizetype(start),
                                        all.begin() + qsizetype(std::min(all.size(), start + kBatchSize)));
        auto loaded = store->objectsWithIds<Node>(Entity::Node, batch);
        if (!loaded) {
            DebugLog("could not fetch the folders: %@", loaded.error().describe());
            break;
        }
        for (const auto& folder : loaded.value()) {
            // The records come in the order asked for; one that no longer exists is left out.
            while (place < all.size() && all[place] != folder->objectId())
                ++place;
            const bool mayHoldBlocked = place >= all.size() || mayHold[place];
            if (folder->stageFlag() == stamp)
                continue;
            prepareFolder(*folder, mayHoldBlocked);
            folder->setStageFlag(stamp);
            updateCurrentItemNumber(++m_foldersDone);
        }
        updateCurrentActionDescription(
            localizedFormat("Prepared %d folders. Committing..", {QString::number(m_foldersDone)}));
        if (!saveAndRefaultObjects())
            ProcessingException::raise(u"could not save the rename order"_s);
        store->reset();
    }
    return true;
}

bool PrepareForRenamingStage::isCaseInsensitive(const QString& folderPath)
{
    const auto known = m_caseInsensitiveFolders.constFind(folderPath);
    if (known != m_caseInsensitiveFolders.cend())
        return known.value();
    const bool caseInsensitive = m_volumes.isCaseInsensitive(folderPath);
    m_caseInsensitiveFolders.insert(folderPath, caseInsensitive);
    return caseInsensitive;
}

std::vector<char> PrepareForRenamingStage::foldersThatMayHoldBlockedItems(const std::vector<qint64>& folders)
{
    // Each thread reads a slice of folders at a time with its own view of the store, which holds
    // what earlier stages saved: the names do not change in this stage.
    std::vector<char> mayHold(folders.size(), 1);
    constexpr size_t kSlice = 64;
    const unsigned threads =
        folders.size() > kSlice ? workerThreadCount(4) : 1;
    std::atomic<size_t> next{0};
    const std::shared_ptr<ObjectStore> storePointer = context()->storePointer();
    const auto work = [&] {
        StoreContext view(storePointer);
        for (size_t first; (first = next.fetch_add(kSlice)) < folders.size();) {
            const size_t end = std::min(folders.size(), first + kSlice);
            RenameEngineUtilities::forEachFolderOfSlice(view, folders, first, end, [&](size_t place, Node& folder) {
                mayHold[place] =
                    mayHoldBlockedItem(view, folder.objectId(), m_volumes.isCaseInsensitive(folder.fullPath()));
            });
            view.reset();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
    }
    return mayHold;
}

bool PrepareForRenamingStage::mayHoldBlockedItem(StoreContext& store, qint64 folder, bool caseInsensitive)
{
    // The changed items first: most folders hold none, or none whose new name is a current name here.
    // Names are compared by the hashes of their keys: two keys that share one only send the folder
    // through the full comparison, which tells them apart.
    const Predicate inFolder = Predicate::equal(u"parent"_s, folder);
    std::vector<size_t> wanted;
    if (!store.fetchTexts(FetchRequest(Entity::Node, inFolder && Predicate::equal(u"diff"_s, true)),
                          {u"finalName"_s}, [&](const QStringList& values) {
                              wanted.push_back(qHash(siblingKey(values[0], caseInsensitive)));
                          }))
        return true;
    if (wanted.empty())
        return false;
    std::sort(wanted.begin(), wanted.end());
    bool met = false;
    // A final name that is a current name here, the item's own included (a change of case), sends the
    // folder through the full comparison.
    if (!store.fetchTexts(FetchRequest(Entity::Node, inFolder), {u"name"_s}, [&](const QStringList& values) {
            met = met || std::binary_search(wanted.cbegin(), wanted.cend(),
                                            qHash(siblingKey(values[0], caseInsensitive)));
        }))
        return true;
    return met;
}

void PrepareForRenamingStage::prepareFolder(Node& folder, bool mayHoldBlocked)
{
    const QString path = folder.fullPath();
    updateCurrentActionDescription(localizedFormat("Processing: %@", {path}));
    const qint32 depth = getDepthFor(folder);
    folder.setDepth(depth);
    const bool caseInsensitive = isCaseInsensitive(path);
    // Most folders hold no item that wants a sibling's name: their records are not loaded.
    if (!mayHoldBlocked)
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
