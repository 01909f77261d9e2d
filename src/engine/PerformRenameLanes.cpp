// The lanes of a rename run: the folders of one level renamed on threads of their own, a large folder
// renamed in slices, and the batches committed as they are done.

#include "engine/PerformRenameStage.h"
#include "engine/PerformRenameStageDetail.h"

#include "actions/ActionStrings.h"
#include "core/CaseFolding.h"
#include "core/DebugLog.h"
#include "engine/FilterManager.h"
#include "engine/GlobalSettings.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ReadOrder.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/RenameRefusals.h"
#include "engine/SourceItemManager.h"
#include "store/Node.h"
#include "store/ObjectStore.h"
#include "store/SavedRecords.h"
#include "store/StoreContext.h"
#include "store/StoreTables.h"
#include "platform/DisplayName.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerThreads.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

int g_parallelMinimum = 0;
constexpr int kDefaultParallelMinimum = 4000;
int g_sliceMinimum = 0;
constexpr int kDefaultSliceMinimum = 4000;
// Folders of a level are renamed on up to this many lanes, one per processor: renames in different
// folders scale with the processors, while the renames of one folder wait for its lock in the kernel
// (a sliced folder keeps to `kMaximumThreads`).
constexpr unsigned kMaximumLanes = 8;

// A key under which two file-system names meet when a volume that folds case, or composes
// characters, could take them for one name: ASCII names lower-cased, the others folded in full. Two
// names that differ may share a key (a 64-bit hash): that only keeps their items on one thread.
quint64 foldedNameKey(const QByteArray& name)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    const auto mix = [&hash](uchar byte) { hash = (hash ^ byte) * 0x100000001b3ULL; };
    if (std::all_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) < 0x80; })) {
        for (const char c : name)
            mix(uchar(c >= 'A' && c <= 'Z' ? c | 0x20 : c));
    } else {
        const QString folded = caseFolded(QString::fromUtf8(name));
        for (const QChar c : folded) {
            mix(uchar(c.unicode()));
            mix(uchar(c.unicode() >> 8));
        }
    }
    // FNV's last bytes spread poorly over the high bits a sort compares first.
    hash ^= hash >> 31;
    hash *= 0x7fb5d329728ea185ULL;
    return hash ^ (hash >> 27);
}

} // namespace

void PerformRenameStage::setParallelMinimumForTesting(int items)
{
    g_parallelMinimum = items;
}

void PerformRenameStage::setSliceMinimumForTesting(int items)
{
    g_sliceMinimum = items;
}

size_t renamestage::sliceMinimum()
{
    return size_t(std::max(g_sliceMinimum > 0 ? g_sliceMinimum : kDefaultSliceMinimum, 2));
}

void PerformRenameStage::runLevel(size_t first, size_t end)
{
    Lane lane;
    lane.renamer = m_renamer.get();
    lane.store = context();
    size_t nextLarge = first; // the first folder after the one in hand large enough to be sliced
    for (size_t group = first; group < end && !m_shouldAbort; ++group) {
        if (maySlice(group)) {
            runSliced(lane, group);
        } else {
            // Once nothing can be asked any more, the rest of a large level, up to the next folder
            // whose own items may be shared out, is shared out folder by folder.
            if (nextLarge <= group) {
                nextLarge = group + 1;
                while (nextLarge < end && m_plan->groups[nextLarge].ids.size() < renamestage::sliceMinimum())
                    ++nextLarge;
            }
            if (mayShareOut(group, nextLarge)) {
                runShared(group, nextLarge);
                group = nextLarge - 1;
                continue;
            }
            runGroup(lane, group, true);
        }
        releaseGroup(m_plan->groups[group]);
        m_plan->groupSettled[group] = 1;
    }
}

void PerformRenameStage::releaseGroup(Group& group)
{
    // What is left of a folder once its items are handled: the names renamed stay with the host.
    std::vector<Entry>().swap(group.items);
    std::vector<int>().swap(group.entries);
    std::vector<qint64>().swap(group.ids);
    std::vector<QString>().swap(group.refusals);
    group.shownFinalNames = {};
}

bool PerformRenameStage::mayShareOut(size_t first, size_t end) const
{
    const Plan& plan = *m_plan;
    if (m_shouldBeInteractive || m_shouldAbort || !plan.singleSourceItem || end - first < 2)
        return false;
    const size_t minimum = size_t(g_parallelMinimum > 0 ? g_parallelMinimum : kDefaultParallelMinimum);
    const bool levelGoesOn = end < plan.groups.size() && plan.groups[end].isFolder &&
                             plan.groups[end].depth == plan.groups[first].depth;
    if (plan.groups[first].itemsToLevelEnd - (levelGoesOn ? plan.groups[end].itemsToLevelEnd : 0) < minimum)
        return false;
    for (size_t g = first; g < end; ++g) {
        const Group& group = plan.groups[g];
        // Each folder must be told apart from the others by what was read, and reached without a link.
        if (!group.mayShareOut || (m_shouldWarnIfInsideIPhotoLibray && group.holdsIPhotoLibrary) ||
            (m_shouldWarnIfInsideITunesLibary && group.holdsITunes))
            return false;
    }
    return true;
}

void PerformRenameStage::runShared(size_t first, size_t end)
{
    Plan& plan = *m_plan;
    const unsigned threads = std::min(workerThreadCount(kMaximumLanes), unsigned(end - first));
    // Each thread reads the folders it takes with its own view of the store.
    Lanes lanes(*this, end - first, threads, context()->storePointer(),
                [this, first](Lane& lane, size_t task) { runGroup(lane, first + task); });

    // The outcomes in the order of one thread, each folder as soon as its thread is done with it; what
    // no thread reached is renamed here.
    Lane own;
    own.renamer = m_renamer.get();
    own.store = context();
    for (size_t g = first; g < end; ++g) {
        lanes.waitFor(g - first);
        Group& group = plan.groups[g];
        own.renamer->setFolderIdentity(group.path, group.identity, group.mayBeLink);
        if (!group.loaded && !m_shouldAbort)
            (void)loadGroup(own, g);
        const Record& record = lanes.records[g - first];
        for (const int entry : group.entries) {
            if (plan.operationOf[size_t(entry)] >= 0)
                replay(record, entry);
            else if (!m_shouldAbort)
                renameEntry(own, entry);
            else
                continue; // one thread would have stopped before it
            if (!m_shouldAbort)
                entryHandled();
        }
        lanes.records[g - first] = {};
        releaseGroup(group);
        plan.groupSettled[g] = 1;
    }
}

bool PerformRenameStage::maySlice(size_t index) const
{
    const Plan& plan = *m_plan;
    const Group& group = plan.groups[index];
    if (m_shouldBeInteractive || m_shouldAbort || !plan.singleSourceItem || !group.isFolder)
        return false;
    static const unsigned threads = workerThreadCount(renamestage::kMaximumThreads);
    return group.ids.size() >= renamestage::sliceMinimum() &&
           !(m_shouldWarnIfInsideIPhotoLibray && group.holdsIPhotoLibrary) &&
           !(m_shouldWarnIfInsideITunesLibary && group.holdsITunes) && threads > 1;
}

std::vector<int> PerformRenameStage::sliceablePlaces(const Group& group) const
{
    // The key of every name an item has or gets (an item's new spelling of its own name is that
    // name), worked out on several threads.
    const size_t count = group.entries.size();
    std::vector<quint64> currentKeys(count);
    std::vector<quint64> nextKeys(count);
    constexpr size_t kPart = 4096;
    forEachOnThreads(
        (count + kPart - 1) / kPart, workerThreadCount(renamestage::kMaximumThreads), [&](size_t part) {
            for (size_t place = part * kPart; place < std::min(count, (part + 1) * kPart); ++place) {
                const Entry& item = entryAt(group.entries[place]);
                currentKeys[place] = foldedNameKey(item.name);
                nextKeys[place] = foldedNameKey(item.finalName);
            }
        });
    // How many names have each key (one or more), in a table open to linear probing; 0 marks a free
    // slot, so a key of 0 counts as 1.
    size_t slots = 1024;
    while (slots < 4 * count)
        slots *= 2;
    std::vector<quint64> keys(slots, 0);
    std::vector<char> several(slots, 0);
    const auto slotOf = [&](quint64 key) {
        key = key ? key : 1;
        size_t slot = size_t(key) & (slots - 1);
        while (keys[slot] != 0 && keys[slot] != key)
            slot = (slot + 1) & (slots - 1);
        return slot;
    };
    const auto note = [&](quint64 key) {
        const size_t slot = slotOf(key);
        several[slot] = keys[slot] != 0;
        keys[slot] = key ? key : 1;
    };
    for (size_t place = 0; place < count; ++place) {
        note(currentKeys[place]);
        if (nextKeys[place] != currentKeys[place])
            note(nextKeys[place]);
    }
    // A name two items touch keeps both on the run's thread, in order, so that the same one gets it.
    std::vector<int> places;
    for (size_t place = 0; place < count; ++place) {
        const Entry& item = entryAt(group.entries[place]);
        if (item.blocker < 0 && item.waiter < 0 && !item.mustBeSwapped && item.independent &&
            !m_plan->done[size_t(group.entries[place])] && !several[slotOf(currentKeys[place])] &&
            !several[slotOf(nextKeys[place])])
            places.push_back(int(place));
    }
    return places;
}

void PerformRenameStage::runSliced(Lane& own, size_t index, size_t from)
{
    if (!loadGroup(own, index))
        return;
    Plan& plan = *m_plan;
    const Group& group = plan.groups[index];
    own.renamer->setFolderIdentity(group.path, group.identity, group.mayBeLink);
    std::vector<int> places = sliceablePlaces(group);
    places.erase(places.begin(), std::lower_bound(places.begin(), places.end(), int(from)));
    // The kernel takes one folder's renames one at a time: three threads keep it busy, more only wait
    // for its lock.
    const unsigned threads = workerThreadCount(renamestage::kMaximumThreads - 1);
    if (places.size() < 2) {
        runGroup(own, index, false, from);
        return;
    }
    // Slices small enough for the run's thread to follow closely, large enough to cost little.
    const size_t sliceSize = std::clamp<size_t>(places.size() / (8 * threads), 1, 512);
    Lanes lanes(*this, (places.size() + sliceSize - 1) / sliceSize, threads, nullptr,
                [&](Lane& lane, size_t slice) {
                    lane.renamer->setFolderIdentity(group.path, group.identity, group.mayBeLink);
                    const size_t end = std::min(places.size(), (slice + 1) * sliceSize);
                    for (size_t p = slice * sliceSize;
                         p < end && !lane.mustStop && !lane.stopAll->load(std::memory_order_relaxed); ++p)
                        renameEntry(lane, group.entries[size_t(places[p])]);
                });

    // In the folder's order: the items of the slices as their threads left them, the others here,
    // meanwhile. What no thread reached is renamed here too.
    size_t nextPlace = 0;
    for (size_t place = from; place < group.entries.size(); ++place) {
        const int entry = group.entries[place];
        if (nextPlace < places.size() && size_t(places[nextPlace]) == place) {
            const size_t slice = nextPlace++ / sliceSize;
            lanes.waitFor(slice);
            if (plan.operationOf[size_t(entry)] >= 0)
                replay(lanes.records[slice], entry);
            else if (!m_shouldAbort)
                renameEntry(own, entry);
            else
                continue;
            if (nextPlace % sliceSize == 0)
                lanes.records[slice] = {};
        } else if (!m_shouldAbort) {
            renameEntry(own, entry);
        } else {
            continue; // one thread would have stopped before it
        }
        if (m_shouldAbort)
            lanes.stopAll.store(true, std::memory_order_relaxed);
        else
            entryHandled();
    }
}

void PerformRenameStage::runGroup(Lane& lane, size_t group, bool maySliceRest, size_t from)
{
    if (!loadGroup(lane, group))
        return;
    const Plan& plan = *m_plan;
    const Group& folder = plan.groups[group];
    if (folder.isFolder)
        lane.renamer->setFolderIdentity(folder.path, folder.identity, folder.mayBeLink);
    for (size_t i = from; i < folder.entries.size(); ++i) {
        if (lane.deferred() ? (lane.mustStop || lane.stopAll->load(std::memory_order_relaxed))
                            : m_shouldAbort)
            return;
        // Once nothing can be asked any more (the first answer was for all), the rest of a large folder
        // is shared out.
        if (maySliceRest && !m_shouldBeInteractive && maySlice(group)) {
            runSliced(lane, group, i);
            return;
        }
        renameEntry(lane, folder.entries[i]);
        if (!lane.deferred())
            entryHandled();
    }
}

void PerformRenameStage::entryHandled()
{
    if (++m_handled % size_t(kBatchSize) == 0)
        commitBatch();
}

void PerformRenameStage::commitBatch(bool last)
{
    StoreContext& store = *context();
    const quint64 renamed = actuallyRenamedCounter();
    updateCurrentActionDescription(
        localizedFormat("Renamed %lu files. Committing..", {QString::number(renamed)}));
    RenameEngine::setNumberOfActuallyRenamedFiles(renamed, store);
    const ItemRenamer::SourceItemChanges changes = takeSourceItemChanges();
    if (!saveAndRefaultObjects()) {
        m_unappliedSourceItemChanges = changes;
        ProcessingException::raise(u"could not save the renamed files"_s);
    }
    store.reset();
    tellHostWhatWasRenamed();
    // The list may take long to follow a renamed folder that holds many items: the plan is let go
    // first.
    if (last)
        m_plan.reset();

    updateCurrentActionDescription(localized("Updating source items.."));
    applySourceItemChanges(changes);
}

} // namespace corvantis
