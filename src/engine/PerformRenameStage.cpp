#include "engine/PerformRenameStage.h"

#include "actions/ActionStrings.h"
#include "core/CaseFolding.h"
#include "core/DebugLog.h"
#include "engine/FilterManager.h"
#include "engine/GlobalSettings.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/ReadOrder.h"
#include "engine/RenameEngine.h"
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

QString folderOf(const QString& fullPath)
{
    const qsizetype slash = fullPath.lastIndexOf(u'/');
    return slash <= 0 ? u"/"_s : fullPath.left(slash);
}

// Whether `path` holds `part` (which begins with "/i") anywhere, ignoring case. Both library folders
// begin with "i": only the places where a name begins with "i" are compared, which spares the
// case-insensitive search of the whole path for most files.
bool holdsIgnoringCase(const QString& path, QStringView part)
{
    const QStringView view(path);
    for (qsizetype i = 0; i + part.size() <= view.size(); ++i) {
        if (view[i] == u'/' && (view[i + 1] == u'i' || view[i + 1] == u'I') &&
            view.sliced(i, part.size()).compare(part, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

constexpr QStringView kIPhotoLibrary = u"/iPhoto Library";
constexpr QStringView kITunes = u"/iTunes";

// Whether a file-system name is the library's, or begins with its name.
bool nameHolds(const QByteArray& name, QStringView library)
{
    // Both names begin with "i" and an ASCII letter: most names are told apart by two bytes.
    const auto lower = [](char c) { return char(c | 0x20); };
    return name.size() >= 2 && lower(name[0]) == 'i' && lower(name[1]) == lower(char(library[2].unicode())) &&
           holdsIgnoringCase(u'/' + fileSystemNameFromBytes(name), library);
}

// The threads of one pass over a long table, beside the plan's other readers.
constexpr unsigned kScanThreads = 3;

// What one pass over the node table finds for the plan besides the folders and their items: the
// candidates without a parent folder (with their texts), the marked candidates, the candidates whose
// names could be a library's, who waits for whom and how many source items the list holds. Each list
// is in id order, as the store's queries give them.
struct PlanScan {
    struct Parentless {
        qint64 id = 0;
        QString folder;
        QString name;
        QString finalName;
        QString identity;
    };
    std::vector<Parentless> parentless;
    std::vector<qint64> swapped;
    std::vector<qint64> dependent;
    std::vector<qint64> roots;
    std::vector<std::pair<qint64, QByteArray>> libraryNames;
    std::vector<std::pair<qint64, qint64>> waiters; // a node and the node it waits for
    qint64 sourceItems = 0;
};

// Reads the scan from the saved rows in place: the view must hold no changes of its own, or its queries
// would see more. A long table is read a share of rows at a time on a few threads.
Result<PlanScan> scanForPlan(StoreContext& view, const Predicate& candidates)
{
    const EntityDescription& files = EntityDescription::of(Entity::File);
    const EntityDescription& nodes = EntityDescription::of(Entity::Node);
    Predicate libraryLike = Predicate::falsePredicate();
    for (const char* start : {"it", "iT", "It", "IT", "ip", "iP", "Ip", "IP"})
        libraryLike = libraryLike || Predicate::beginsWith(u"name"_s, QString::fromLatin1(start));
    std::vector<Result<PredicateMatcher>> compiled;
    for (const Predicate& predicate : {candidates, Predicate::equal(u"mustBeSwapped"_s, true),
                                       Predicate::equal(u"canBeRenamedIndependently"_s, false),
                                       Predicate::equal(u"root"_s, true), libraryLike})
        compiled.push_back(predicate.compile(files));
    compiled.push_back(Predicate::equal(u"root"_s, true).compile(nodes));
    for (const auto& matcher : compiled) {
        if (!matcher)
            return matcher.error();
    }
    const PredicateMatcher& isCandidate = compiled[0].value();
    const PredicateMatcher& isSwapped = compiled[1].value();
    const PredicateMatcher& isDependent = compiled[2].value();
    const PredicateMatcher& isRoot = compiled[3].value();
    const PredicateMatcher& mayBeLibrary = compiled[4].value();
    const PredicateMatcher& isSourceItem = compiled[5].value();
    if (view.hasChanges() || files.table() != nodes.table())
        return fail(ErrorCode::InvalidArgument, u"The plan's rows cannot be read in place"_s);

    // Both library names begin with "i" and a "t" or a "p": most names are passed over by two
    // characters without making a text of them.
    const auto mayHoldLibraryName = [](const TableData& data, int row) {
        TextKey key;
        if (!data.textKey(row, NodeAttr::name, key) || key.workedOut)
            return true;
        const size_t length = key.wide ? key.size / 2 : key.size;
        if (length < 2)
            return false;
        const auto at = [&](size_t i) {
            return key.wide ? char16_t(static_cast<const char16_t*>(key.bytes)[i])
                            : char16_t(static_cast<const uchar*>(key.bytes)[i]);
        };
        const char16_t second = at(1) | 0x20;
        return (at(0) | 0x20) == u'i' && (second == u't' || second == u'p');
    };

    constexpr int kShare = 8192;
    const std::shared_ptr<ObjectStore>& store = view.storePointer();
    std::shared_lock lock(store->lock());
    const TableData& data = store->table(files.table());
    const int rowCount = data.rowCount();
    std::vector<PlanScan> shares(size_t((rowCount + kShare - 1) / kShare));
    const unsigned threads = rowCount >= 2 * kShare ? workerThreadCount(kScanThreads) : 1;
    forEachOnThreads(shares.size(), threads, [&](size_t share) {
        PlanScan& found = shares[share];
        const int end = std::min(rowCount, int(share + 1) * kShare);
        for (int row = int(share) * kShare; row < end; ++row) {
            if (!data.isLive(row))
                continue;
            const Entity entity = data.entityAt(row);
            if (!nodes.includes(entity))
                continue;
            const qint64 id = data.idAt(row);
            const TableRowFields fields(data, row);
            // "!= nil" and "== nil" hold as the value is there or not.
            if (const FieldRef blocker = data.field(row, NodeAttr::cannotBeRenamedBefore);
                blocker.kind != FieldRef::Kind::Null)
                found.waiters.emplace_back(id, blocker.integerValue());
            if (isSourceItem.matches(fields))
                ++found.sourceItems;
            if (!files.includes(entity) || !isCandidate.matches(fields))
                continue;
            if (data.field(row, NodeAttr::parent).kind == FieldRef::Kind::Null)
                found.parentless.push_back(
                    {id, folderOf(data.field(row, NodeAttr::fullPath).textValue()), data.field(row, NodeAttr::name).textValue(),
                     data.field(row, NodeAttr::finalName).textValue(), data.field(row, NodeAttr::fileIdentity).textValue()});
            if (isSwapped.matches(fields))
                found.swapped.push_back(id);
            if (isDependent.matches(fields))
                found.dependent.push_back(id);
            if (isRoot.matches(fields))
                found.roots.push_back(id);
            if (mayHoldLibraryName(data, row) && mayBeLibrary.matches(fields))
                found.libraryNames.emplace_back(
                    id, QFile::encodeName(fileSystemNameFromDisplayName(data.field(row, NodeAttr::name).textValue())));
        }
    });
    const bool idOrder = data.rowsAscendById();
    lock.unlock();

    PlanScan scan;
    const auto join = [&](auto member) {
        auto& all = scan.*member;
        for (PlanScan& share : shares) {
            auto& part = share.*member;
            all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
            std::decay_t<decltype(part)>().swap(part);
        }
    };
    join(&PlanScan::parentless);
    join(&PlanScan::swapped);
    join(&PlanScan::dependent);
    join(&PlanScan::roots);
    join(&PlanScan::libraryNames);
    join(&PlanScan::waiters);
    for (const PlanScan& share : shares)
        scan.sourceItems += share.sourceItems;
    if (!idOrder) {
        const auto byId = [](auto& list, auto idOf) {
            std::sort(list.begin(), list.end(),
                      [&](const auto& a, const auto& b) { return idOf(a) < idOf(b); });
        };
        byId(scan.parentless, [](const PlanScan::Parentless& read) { return read.id; });
        std::sort(scan.swapped.begin(), scan.swapped.end());
        std::sort(scan.dependent.begin(), scan.dependent.end());
        std::sort(scan.roots.begin(), scan.roots.end());
        byId(scan.libraryNames, [](const auto& named) { return named.first; });
        byId(scan.waiters, [](const auto& waiter) { return waiter.first; });
    }
    return scan;
}

// A name as the program shows it, from its file-system form.
QString shownName(const QByteArray& name)
{
    return displayNameFromFileSystemName(fileSystemNameFromBytes(name));
}

// Compares two file-system names in the order of the names as shown ("/" for ":"): UTF-8 bytes
// compare as their code points do.
int compareShownNames(const QByteArray& a, const QByteArray& b)
{
    const auto shown = [](char c) { return c == ':' ? '/' : c; };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const auto x = uchar(shown(a[i]));
        const auto y = uchar(shown(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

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

const QString PerformRenameStage::kAlreadySwitchedToLionModeOnceKey = u"alreadySwitchedToLionModeOnce"_s;

PerformRenameStage::PerformRenameStage() = default;

PerformRenameStage::~PerformRenameStage() = default;

QString PerformRenameStage::stageDescription() const
{
    return localized("Performing renames...");
}

quint64 PerformRenameStage::actuallyRenamedCounter() const
{
    return (m_renamer ? m_renamer->actuallyRenamedCounter() : 0) + m_renamedElsewhere;
}

int PerformRenameStage::renameModeForRun()
{
    const int mode = globalSettings().getRenameMode();
    if (mode != 2)
        return mode;
    // Mode 2 is the old default: it is turned into 0 once, after which the user's choice stands.
    const bool switched = performOnMainThreadAndWait([] {
        UserDefaults& defaults = UserDefaults::standard();
        if (defaults.boolValue(kAlreadySwitchedToLionModeOnceKey))
            return false;
        QVariantMap actions =
            defaults.dictionary(GlobalSettings::kActionsDefaultsKey).value_or(QVariantMap());
        QVariantMap parameters = actions.value(GlobalSettings::kGlobalSettingsName).toMap();
        parameters.insert(u"renameMode"_s, qint64(0));
        actions.insert(GlobalSettings::kGlobalSettingsName, parameters);
        defaults.setObject(GlobalSettings::kActionsDefaultsKey, actions);
        defaults.setObject(kAlreadySwitchedToLionModeOnceKey, true);
        return true;
    });
    return switched ? 0 : mode;
}

// One item to rename: its folder (the group it belongs to) and its place in the order of reading and
// its marks, known once the plan is made; its names as the file system has them and its identity,
// known once its folder is read, on the thread that renames it.
struct PerformRenameStage::Entry {
    qint64 id = 0;
    QByteArray name;
    QByteArray finalName;
    FileIdentity identity;
    int group = -1;
    int blocker = -1; // the planned sibling that holds the final name now
    int waiter = -1;  // the planned sibling that waits for this item's name
    int refusal = -1; // why the item will not be renamed (in its group's `refusals`), found before its
                      // folder's first move
    bool root = false;
    bool mustBeSwapped = false;
    bool independent = true;

    // The item as the store holds it: its names as shown, and its identity as text.
    void read(qint64 record, int inGroup, const QString& shownName, const QString& shownFinalName,
              const QString& identityText)
    {
        id = record;
        group = inGroup;
        name = QFile::encodeName(fileSystemNameFromDisplayName(shownName));
        finalName = QFile::encodeName(fileSystemNameFromDisplayName(shownFinalName));
        identity = FileIdentity::fromText(identityText);
    }
};

// The items of one folder, in the order they are renamed.
struct PerformRenameStage::Group {
    QString path;
    FileIdentity identity;
    bool mayBeLink = false;
    bool isFolder = true; // false for the items without a parent
    qint64 id = 0;
    qint64 depth = 0;
    // The folder's items are `Plan::entries[firstEntry, firstEntry + count)`, in the order of `ids`
    // (as the store lists them); `entries` holds them in the order of renaming once they are read.
    int firstEntry = 0;
    std::vector<qint64> ids;
    std::vector<Entry> items;
    std::vector<int> entries;
    bool loaded = false;
    std::vector<QString> refusals;
    // The final names (as shown) that the file system form does not give back: those holding ":".
    QHash<int, QString> shownFinalNames;
    // Worked out once the plan is made: whether the folder may be renamed on another thread, whether
    // a library warning could arise in it, and the items from it to the end of its level.
    bool mayShareOut = false;
    bool holdsIPhotoLibrary = false;
    bool holdsITunes = false;
    // Whether the folder's own path holds one of the libraries.
    bool pathHoldsIPhotoLibrary = false;
    bool pathHoldsITunes = false;
    size_t itemsToLevelEnd = 0;
};

// An item's marks, for the few items that wait, are waited for, or are source items.
struct PerformRenameStage::Marks {
    int blocker = -1;
    int waiter = -1;
    bool root = false;
    bool mustBeSwapped = false;
    bool independent = true;
};

// Each entry is known by its index: its folder's `firstEntry` plus its place in the folder's `ids`.
struct PerformRenameStage::Plan {
    Predicate candidates;
    std::vector<Group> groups; // deepest first
    std::vector<int> groupOf;
    std::vector<quint32> readOrder; // the place of each item in the order the items were read
    // The items by their place in that order, when every item has one; and the folders whose items
    // were all handled. Every item before `settledPlace` belongs to such a folder.
    std::vector<int> entryAtPlace;
    std::vector<char> groupSettled;
    size_t settledPlace = 0;
    QHash<int, Marks> marks;        // only read once the plan is made
    std::vector<char> done;
    // For entries that another thread handled first: which of its group's operations.
    std::vector<int> operationOf;
    bool singleSourceItem = false;
};

// A failure met on another thread, to be reported in order.
struct PerformRenameStage::Event {
    QString title;
    QString message;
    QString path;
};

// What another thread did in one folder, taken in order by the run's thread once the folder is done.
struct PerformRenameStage::Record {
    // One renaming, swap or ring: its outcomes are `outcomes[firstOutcome, endOutcome)`.
    struct Operation {
        quint32 firstOutcome = 0;
        quint32 endOutcome = 0;
        quint32 renamed = 0;
        qint32 changes = -1; // its source-item changes in `changes`; -1 for none
    };

    // Each outcome is an entry renamed (its index) or a failure (-1 - its index in `problems`).
    std::vector<int> outcomes;
    std::vector<Event> problems;
    std::vector<Operation> operations;
    std::vector<ItemRenamer::SourceItemChanges> changes;
};

// One thread's renamer, the view of the store it reads folders with and, on another thread than the
// run's, where what it does is recorded.
struct PerformRenameStage::Lane {
    ItemRenamer* renamer = nullptr;
    StoreContext* store = nullptr;
    RenameRefusals::FolderChecker checker;
    int index = -1; // -1 for the run's own thread
    Record* record = nullptr;
    quint64 renamedBefore = 0;
    bool mustStop = false;       // a failure that would be shown was met
    bool stopsAtFailure = false; // whether a failure would be shown to the user
    std::atomic<bool>* stopAll = nullptr;

    [[nodiscard]] bool deferred() const { return index >= 0; }
};

// Tasks taken in turn by lanes on threads of their own, each lane with its own renamer (and a view of
// the store when one is given); each task's outcomes go to its record. The run's thread waits for the
// tasks one by one, in order. Leaving early (a save that failed) stops the lanes before they are
// waited for.
struct PerformRenameStage::Lanes {
    std::vector<Record> records;
    std::vector<char> finished;
    std::mutex mutex;
    std::condition_variable settled;
    unsigned running = 0;
    std::atomic<bool> stopAll{false};
    std::atomic<size_t> nextTask{0};
    std::function<void(Lane&, size_t)> work;
    std::vector<std::jthread> workers;

    Lanes(const PerformRenameStage& stage, size_t tasks, unsigned threads,
          const std::shared_ptr<ObjectStore>& store, std::function<void(Lane&, size_t)> doTask)
        : records(tasks)
        , finished(tasks, 0)
        , running(threads)
        , work(std::move(doTask))
    {
        const bool stopsAtFailure = stage.m_showErrorDialog && stage.engine() != nullptr;
        const int renameMode = stage.m_renamer->renameMode();
        workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([this, i, store, stopsAtFailure, renameMode] {
                ItemRenamer renamer(renameMode);
                std::optional<StoreContext> view;
                if (store)
                    view.emplace(store);
                Lane lane;
                lane.renamer = &renamer;
                lane.store = view ? &*view : nullptr;
                lane.index = int(i);
                lane.stopAll = &stopAll;
                lane.stopsAtFailure = stopsAtFailure;
                for (size_t task; !stopAll.load(std::memory_order_relaxed) &&
                                  (task = nextTask.fetch_add(1)) < records.size();) {
                    lane.record = &records[task];
                    work(lane, task);
                    {
                        const std::lock_guard lock(mutex);
                        finished[task] = 1;
                    }
                    settled.notify_all();
                }
                {
                    const std::lock_guard lock(mutex);
                    --running;
                }
                settled.notify_all();
            });
        }
    }
    ~Lanes()
    {
        stopAll.store(true);
        workers.clear();
    }
    Lanes(const Lanes&) = delete;
    Lanes& operator=(const Lanes&) = delete;

    // Waits until the task is done, or no lane is left to do it.
    void waitFor(size_t task)
    {
        std::unique_lock lock(mutex);
        settled.wait(lock, [&] { return finished[task] || running == 0; });
    }
};

namespace {

int g_parallelMinimum = 0;
constexpr int kDefaultParallelMinimum = 4000;
int g_sliceMinimum = 0;
constexpr int kDefaultSliceMinimum = 4000;
constexpr unsigned kMaximumThreads = 4;
// Folders of a level are renamed on up to this many lanes, one per processor: renames in different
// folders scale with the processors, while the renames of one folder wait for its lock in the kernel
// (a sliced folder keeps to `kMaximumThreads`).
constexpr unsigned kMaximumLanes = 8;

} // namespace

void PerformRenameStage::setParallelMinimumForTesting(int items)
{
    g_parallelMinimum = items;
}

void PerformRenameStage::setSliceMinimumForTesting(int items)
{
    g_sliceMinimum = items;
}

namespace {

size_t sliceMinimum()
{
    return size_t(std::max(g_sliceMinimum > 0 ? g_sliceMinimum : kDefaultSliceMinimum, 2));
}

} // namespace

void PerformRenameStage::startRun()
{
    m_renamer = std::make_unique<ItemRenamer>(renameModeForRun());
    const bool hasHost = engine() != nullptr;
    // Without a host nobody can answer: the run goes on without asking and records its failures.
    // In the presets pop-up mode the window puts the pop-up's own box in place of the interactive setting.
    m_shouldBeInteractive = hasHost && globalSettings().shouldInteract() && !snapshot().isSilentDroplet;
    m_showErrorDialog = hasHost;
    m_shouldWarnIfInsideIPhotoLibray = globalSettings().shouldPreventAccidentalIPhotoLibraryDamage();
    m_shouldWarnIfInsideITunesLibary = globalSettings().shouldPreventAccidentalITunesLibraryDamage();
    m_shouldAbort = false;
    m_unappliedSourceItemChanges = {};
    m_batchChanges = {};
    m_renamedInBatch.clear();
    m_renamedElsewhere = 0;
    m_handled = 0;
    m_plan = std::make_unique<Plan>();
    m_renamingFormat = localized("Renaming %@ to %@");
}

bool PerformRenameStage::process()
{
    StoreContext* store = context();
    if (!store)
        return true;
    startRun();

    updateCurrentActionDescription(localized("Preparing.."));
    updateIsIndeterminate(true);
    updateCurrentItemNumber(0);
    const Predicate selection = FilterManager::currentFilterPredicate(globalSettings());

    m_stamp = nextPassStampFor(engine(), *store);
    RenameEngine::setNumberOfActuallyRenamedFiles(0, *store);
    // The plan is read from the store as saved.
    saveOrRaise();

    // No item carries the new stamp yet: the plan holds every selected item whose name changes, which
    // is the number of items that need renaming.
    const Predicate candidates =
        selection && Predicate::notEqual(u"stageFlag"_s, m_stamp) && Predicate::equal(u"diff"_s, true);
    const bool planned = makePlan(candidates);
    if (planned) {
        RenameEngine::setNumberOfFilesThatNeedRenaming(m_plan->groupOf.size(), *store);
        // Saved, so that a large folder's items can be read in place on several threads.
        saveOrRaise();
    } else {
        RenameEngine::computeNumberOfFilesThatNeedRenaming(*store, selection);
    }
    setNumberOfItems(RenameEngine::numberOfFilesThatNeedRenaming(*store));
    updateIsIndeterminate(false);
    if (!planned)
        return true;

    // Folder by folder, the deepest first, so that a folder follows everything inside it; inside each,
    // the swaps, then the items that can go at once, then those that wait, each by name.
    const std::vector<Group>& groups = m_plan->groups;
    for (size_t first = 0; first < groups.size() && !m_shouldAbort;) {
        size_t end = first + 1;
        while (end < groups.size() && groups[end].isFolder && groups[end].depth == groups[first].depth)
            ++end;
        runLevel(first, end);
        first = end;
    }
    // The last batch, short or left early; and what other threads did after the user stopped.
    if (m_handled % size_t(kBatchSize) != 0 || !m_renamedInBatch.isEmpty() || !m_batchChanges.isEmpty() ||
        !m_renamer->pendingSourceItemChanges().isEmpty())
        commitBatch(true);
    m_plan.reset();
    return true;
}

bool PerformRenameStage::makePlan(const Predicate& candidates)
{
    StoreContext& store = *context();
    Plan& plan = *m_plan;
    plan.candidates = candidates;
    const auto failed = [](const char* what, const auto& error) {
        DebugLog("could not fetch %@: %@", QString::fromLatin1(what), error.describe());
        return false;
    };

    // The order the items were read in, and what else one pass over the table finds (the items
    // without a folder, the marks, the names that could lie in a library, who waits for whom), are
    // read meanwhile, each on a thread of its own with its own view of the store.
    std::optional<Result<std::vector<int>>> readOrder;
    std::jthread orderReader([&] {
        StoreContext view(store.storePointer());
        readOrder = rowsInReadOrder(view, candidates);
    });
    std::optional<Result<PlanScan>> scanned;
    std::jthread scanner([&] {
        StoreContext view(store.storePointer());
        scanned = scanForPlan(view, candidates);
    });
    // The folders, deepest first.
    auto folderIds = store.fetchIds(
        FetchRequest(Entity::Node, Predicate::equal(u"treatAsFolder"_s, true),
                     {SortDescriptor::by(u"depth"_s, false), SortDescriptor::by(u"fullPath"_s, true)}));
    if (!folderIds)
        return failed("the folders", folderIds.error());
    plan.groups.reserve(folderIds.value().size() + 1);
    // Read in place, without loading the records: the run's view holds nothing unsaved here.
    if (store.hasChanges())
        return failed("the folders", fail(ErrorCode::InvalidArgument, u"The folders were changed unsaved"_s));
    {
        const EntityDescription& nodes = EntityDescription::of(Entity::Node);
        std::shared_lock lock(store.store().lock());
        const TableData& data = store.store().table(nodes.table());
        for (const qint64 id : folderIds.value()) {
            const int row = data.rowOf(id);
            if (row < 0 || !nodes.includes(data.entityAt(row)))
                continue;
            Group group;
            group.id = id;
            group.path = data.field(row, NodeAttr::fullPath).textValue();
            group.identity = FileIdentity::fromText(data.field(row, NodeAttr::fileIdentity).textValue());
            // An added folder, or the folder holding an added item, is reached by the path the user gave.
            group.mayBeLink =
                data.entityAt(row) == Entity::GhostNode || data.field(row, NodeAttr::root).integerValue() != 0;
            group.depth = data.field(row, NodeAttr::depth).integerValue();
            plan.groups.push_back(std::move(group));
        }
    }

    // Which items each folder holds: their names are read later, folder by folder, by the thread that
    // renames them.
    // Many folders are listed on a few threads, each with its own view of the store as saved.
    {
        constexpr size_t kSlice = 32;
        std::atomic<size_t> nextFolder{0};
        std::atomic<bool> listed{true};
        const auto listFolders = [&] {
            StoreContext view(store.storePointer());
            for (size_t first; listed.load(std::memory_order_relaxed) &&
                               (first = nextFolder.fetch_add(kSlice)) < plan.groups.size();) {
                for (size_t g = first; g < std::min(plan.groups.size(), first + kSlice); ++g) {
                    Group& group = plan.groups[g];
                    auto children = view.fetchIds(
                        FetchRequest(Entity::File, candidates && Predicate::equal(u"parent"_s, group.id)));
                    if (!children) {
                        DebugLog("could not fetch the files to rename: %@", children.error().describe());
                        listed.store(false);
                        break;
                    }
                    group.ids = std::move(children).value();
                }
            }
        };
        const unsigned threads = plan.groups.size() > 4 * kSlice ? workerThreadCount(kMaximumThreads) : 1;
        {
            std::vector<std::jthread> helpers;
            for (unsigned t = 1; t < threads; ++t)
                helpers.emplace_back(listFolders);
            listFolders();
        }
        if (!listed.load())
            return false;
    }
    size_t total = 0;
    for (Group& group : plan.groups) {
        group.firstEntry = int(total);
        total += group.ids.size();
    }
    scanner.join();
    if (!*scanned)
        return failed("the files to rename", scanned->error());
    const PlanScan& scan = scanned->value();
    // The items whose parent is no folder are grouped by the folder of their path: few lists hold any.
    if (!scan.parentless.empty()) {
        const std::vector<PlanScan::Parentless>& read = scan.parentless;
        // Each folder's items in one range, the folders in the order they first come.
        QHash<QString, int> parentlessGroups;
        std::vector<std::vector<size_t>> members;
        for (size_t i = 0; i < read.size(); ++i) {
            int group = parentlessGroups.value(read[i].folder, -1);
            if (group < 0) {
                group = int(members.size());
                parentlessGroups.insert(read[i].folder, group);
                members.emplace_back();
            }
            members[size_t(group)].push_back(i);
        }
        Lane planLane;
        for (const std::vector<size_t>& items : members) {
            Group group;
            group.isFolder = false;
            group.loaded = true;
            group.path = read[items.front()].folder;
            group.firstEntry = int(total);
            for (const size_t i : items) {
                const int index = int(total++);
                Entry entry;
                entry.read(read[i].id, int(plan.groups.size()), read[i].name, read[i].finalName,
                           read[i].identity);
                if (read[i].finalName.contains(u':'))
                    group.shownFinalNames.insert(index, read[i].finalName);
                if (QString reason =
                        planLane.checker.check(group.path, read[i].name, read[i].finalName, false).reason;
                    !reason.isEmpty()) {
                    entry.refusal = int(group.refusals.size());
                    group.refusals.push_back(std::move(reason));
                }
                group.ids.push_back(entry.id);
                group.items.push_back(std::move(entry));
            }
            plan.groups.push_back(std::move(group));
        }
    }
    plan.groupOf.resize(total);
    for (size_t g = 0; g < plan.groups.size(); ++g)
        std::fill_n(plan.groupOf.begin() + plan.groups[g].firstEntry, plan.groups[g].ids.size(), int(g));

    // Ids to entries, for the marks and the order of reading.
    // Record ids are mostly dense: a table indexed by id where they are, sorted pairs otherwise.
    qint64 lowest = std::numeric_limits<qint64>::max();
    qint64 highest = std::numeric_limits<qint64>::min();
    for (const Group& group : plan.groups) {
        for (const qint64 id : group.ids) {
            lowest = std::min(lowest, id);
            highest = std::max(highest, id);
        }
    }
    const bool dense = total > 0 && highest - lowest < qint64(4 * total + 1024);
    std::vector<int> entryAtId;
    std::vector<std::pair<qint64, int>> entryOfId;
    if (dense)
        entryAtId.assign(size_t(highest - lowest + 1), -1);
    else
        entryOfId.reserve(total);
    for (const Group& group : plan.groups) {
        for (size_t i = 0; i < group.ids.size(); ++i) {
            if (dense)
                entryAtId[size_t(group.ids[i] - lowest)] = group.firstEntry + int(i);
            else
                entryOfId.emplace_back(group.ids[i], group.firstEntry + int(i));
        }
    }
    std::sort(entryOfId.begin(), entryOfId.end());
    const auto entryOf = [&](qint64 id) {
        if (dense)
            return id >= lowest && id <= highest ? entryAtId[size_t(id - lowest)] : -1;
        const auto found =
            std::lower_bound(entryOfId.cbegin(), entryOfId.cend(), std::pair<qint64, int>(id, -1));
        return found != entryOfId.cend() && found->first == id ? found->second : -1;
    };

    // The marks by id: few items carry them.
    const auto mark = [&](const std::vector<qint64>& ids, const std::function<void(Marks&)>& apply) {
        for (const qint64 id : ids) {
            if (const int entry = entryOf(id); entry >= 0)
                apply(plan.marks[entry]);
        }
    };
    mark(scan.swapped, [](Marks& m) { m.mustBeSwapped = true; });
    mark(scan.dependent, [](Marks& m) { m.independent = false; });
    mark(scan.roots, [](Marks& m) { m.root = true; });
    // Who waits for whom: few items wait for a sibling.
    for (const auto& [node, heldBy] : scan.waiters) {
        const int waiter = entryOf(node);
        const int blocker = entryOf(heldBy);
        if (waiter >= 0)
            plan.marks[waiter].blocker = blocker;
        if (blocker >= 0)
            plan.marks[blocker].waiter = waiter;
    }
    orderReader.join();
    if (!*readOrder)
        return failed("the files to rename", readOrder->error());
    constexpr quint32 kNotPlaced = std::numeric_limits<quint32>::max();
    plan.readOrder.assign(total, kNotPlaced);
    plan.entryAtPlace.reserve(total);
    {
        // The rows are where they were read unless the store changed meanwhile: a row past the table
        // or gone is skipped, and an item met twice keeps its first place.
        std::shared_lock lock(store.store().lock());
        const TableData& files = store.store().table(EntityDescription::of(Entity::File).table());
        for (size_t i = 0; i < readOrder->value().size(); ++i) {
            const int row = readOrder->value()[i];
            if (row < 0 || row >= files.rowCount() || !files.isLive(row))
                continue;
            if (const int entry = entryOf(files.idAt(row)); entry >= 0 && plan.readOrder[size_t(entry)] == kNotPlaced) {
                plan.readOrder[size_t(entry)] = quint32(i);
                plan.entryAtPlace.push_back(entry);
            }
        }
    }
    // Items missing from the order (the store changed meanwhile) are told at the end only.
    if (plan.entryAtPlace.size() != total || readOrder->value().size() != total)
        std::vector<int>().swap(plan.entryAtPlace);
    readOrder.reset();
    for (const auto& [id, name] : scan.libraryNames) {
        const int entry = entryOf(id);
        if (entry < 0)
            continue;
        Group& group = plan.groups[size_t(plan.groupOf[size_t(entry)])];
        group.holdsIPhotoLibrary = group.holdsIPhotoLibrary || nameHolds(name, kIPhotoLibrary);
        group.holdsITunes = group.holdsITunes || nameHolds(name, kITunes);
    }
    plan.singleSourceItem = scan.sourceItems <= 1;

    // What the choice of threads needs, per level.
    for (size_t first = 0; first < plan.groups.size();) {
        size_t end = first + 1;
        while (end < plan.groups.size() && plan.groups[end].isFolder &&
               plan.groups[end].depth == plan.groups[first].depth)
            ++end;
        QSet<FileIdentity> seen;
        bool distinct = true;
        for (size_t g = first; g < end; ++g) {
            Group& group = plan.groups[g];
            distinct = distinct && group.isFolder && !group.mayBeLink && group.identity.isKnown() &&
                       !seen.contains(group.identity);
            seen.insert(group.identity);
            group.pathHoldsIPhotoLibrary = holdsIgnoringCase(group.path, kIPhotoLibrary);
            group.pathHoldsITunes = holdsIgnoringCase(group.path, kITunes);
            group.holdsIPhotoLibrary =
                group.holdsIPhotoLibrary || (group.pathHoldsIPhotoLibrary && !group.ids.empty());
            group.holdsITunes = group.holdsITunes || (group.pathHoldsITunes && !group.ids.empty());
        }
        size_t remaining = 0;
        for (size_t g = end; g-- > first;) {
            remaining += plan.groups[g].ids.size();
            plan.groups[g].itemsToLevelEnd = remaining;
            plan.groups[g].mayShareOut = distinct;
        }
        first = end;
    }
    plan.done.assign(total, 0);
    plan.operationOf.assign(total, -1);
    plan.groupSettled.assign(plan.groups.size(), 0);
    Lane planLane;
    for (Group& group : plan.groups) {
        if (group.loaded)
            arrangeGroup(planLane, group);
    }
    return true;
}

void PerformRenameStage::sortGroup(Group& group)
{
    const auto before = [&](int x, int y) {
        const Entry& a = group.items[size_t(x - group.firstEntry)];
        const Entry& b = group.items[size_t(y - group.firstEntry)];
        if (a.mustBeSwapped != b.mustBeSwapped)
            return a.mustBeSwapped;
        if (a.independent != b.independent)
            return a.independent;
        if (const int order = compareShownNames(a.name, b.name); order != 0)
            return order < 0;
        return a.id < b.id;
    };
    // The items mostly come read in the order of their names already.
    if (!std::is_sorted(group.entries.begin(), group.entries.end(), before))
        std::sort(group.entries.begin(), group.entries.end(), before);
}

bool PerformRenameStage::loadGroup(Lane& lane, size_t index)
{
    Plan& plan = *m_plan;
    Group& group = plan.groups[index];
    if (group.loaded)
        return true;
    group.loaded = true;
    // The names, identities and the rules for names, read the way the folder's items were listed when
    // the plan was made; what the disk holds is looked at for the few items others wait for.
    // One query gives the ids and the texts: the folder holds the same items when the ids come as
    // the plan listed them.
    const Predicate matching = plan.candidates && Predicate::equal(u"parent"_s, group.id);
    const FetchRequest items(Entity::File, matching);
    bool same = true;
    if (const std::optional<bool> read = readGroupInShares(lane, index, matching)) {
        same = *read;
    } else {
        group.items.reserve(group.ids.size());
        auto texts = lane.store->fetchTextsWithIds(
            items, {u"name"_s, u"finalName"_s, u"fileIdentity"_s}, [&](qint64 id, const QStringList& values) {
                same = same && group.items.size() < group.ids.size() && group.ids[group.items.size()] == id;
                if (!same)
                    return;
                const int at = group.firstEntry + int(group.items.size());
                Entry& entry = group.items.emplace_back();
                entry.read(id, int(index), values[0], values[1], values[2]);
                if (values[1].contains(u':'))
                    group.shownFinalNames.insert(at, values[1]);
                if (QString reason = lane.checker.check(group.path, values[0], values[1], false).reason;
                    !reason.isEmpty()) {
                    entry.refusal = int(group.refusals.size());
                    group.refusals.push_back(std::move(reason));
                }
            });
        same = same && texts && group.items.size() == group.ids.size();
    }
    if (!same) {
        // What the folder holds changed since the plan was made: none of its items is renamed blind.
        DebugLog("the files to rename in %@ changed while they were read", group.path);
        std::vector<Entry>().swap(group.items);
        for (size_t i = 0; i < group.ids.size(); ++i)
            plan.done[size_t(group.firstEntry) + i] = 1;
        return false;
    }
    arrangeGroup(lane, group);
    return true;
}

std::optional<bool> PerformRenameStage::readGroupInShares(Lane& lane, size_t index, const Predicate& matching)
{
    Plan& plan = *m_plan;
    Group& group = plan.groups[index];
    static const unsigned threads = workerThreadCount(kMaximumThreads);
    // The saved records are read in place, which a view with unsaved changes would not see.
    if (!group.isFolder || threads < 2 || group.ids.size() < sliceMinimum() || lane.store->hasChanges())
        return std::nullopt;
    auto matcher = matching.compile(EntityDescription::of(Entity::File));
    if (!matcher)
        return std::nullopt;

    // Each share's refusals and shown final names by the item's place, merged in order afterwards so
    // that they come out as one thread reads them; the last task counts what the folder holds now.
    struct Share {
        std::vector<std::pair<int, QString>> refusals;
        std::vector<std::pair<int, QString>> shownFinalNames;
        bool same = true;
    };
    const size_t count = group.ids.size();
    // More shares than threads, so that a thread held up elsewhere leaves its share to the others.
    const size_t shares = std::min(count, size_t(4) * threads);
    std::vector<Share> read(shares);
    std::optional<Result<qint64>> held;
    group.items.resize(count);
    const std::shared_ptr<ObjectStore>& store = lane.store->storePointer();
    forEachOnThreads(shares + 1, threads, [&](size_t task) {
        StoreContext view(store);
        if (task == shares) {
            held = view.count(FetchRequest(Entity::File, matching));
            return;
        }
        Share& share = read[task];
        RenameRefusals::FolderChecker checker;
        const size_t first = count * task / shares;
        const size_t end = count * (task + 1) / shares;
        size_t next = first;
        const auto text = [](const FieldSource& fields, int attribute) {
            FieldRef field = fields.field(attribute);
            if (field.kind != FieldRef::Kind::Text)
                return QString();
            return field.text == &field.derived ? std::move(field.derived) : *field.text;
        };
        const auto done = readSavedRecords(
            view, Entity::File, std::span(group.ids).subspan(first, end - first),
            [&](qint64 id, const FieldSource& fields) {
                // A record gone or no longer a candidate in this folder leaves the folder unrenamed.
                share.same = share.same && next < end && group.ids[next] == id && matcher.value().matches(fields);
                if (!share.same)
                    return;
                const int at = group.firstEntry + int(next);
                Entry& entry = group.items[next++];
                const QString name = text(fields, NodeAttr::name);
                const QString finalName = text(fields, NodeAttr::finalName);
                entry.read(id, int(index), name, finalName, text(fields, NodeAttr::fileIdentity));
                if (finalName.contains(u':'))
                    share.shownFinalNames.emplace_back(at, finalName);
                if (QString reason = checker.check(group.path, name, finalName, false).reason; !reason.isEmpty())
                    share.refusals.emplace_back(int(next - 1), std::move(reason));
            });
        share.same = share.same && done && next == end;
    });
    bool same = held && *held && held->value() == qint64(count);
    for (Share& share : read) {
        same = same && share.same;
        if (!same)
            break;
        for (auto& [at, name] : share.shownFinalNames)
            group.shownFinalNames.insert(at, std::move(name));
        for (auto& [item, reason] : share.refusals) {
            group.items[size_t(item)].refusal = int(group.refusals.size());
            group.refusals.push_back(std::move(reason));
        }
    }
    return same;
}

void PerformRenameStage::arrangeGroup(Lane& lane, Group& group)
{
    const Plan& plan = *m_plan;
    // Only siblings wait for each other: a mark that leads out of the folder is not followed.
    const auto sibling = [&](int other) {
        return other >= group.firstEntry && other < group.firstEntry + int(group.items.size()) ? other : -1;
    };
    if (!plan.marks.isEmpty()) {
        for (size_t i = 0; i < group.items.size(); ++i) {
            const auto marks = plan.marks.constFind(group.firstEntry + int(i));
            if (marks == plan.marks.cend())
                continue;
            Entry& entry = group.items[i];
            entry.blocker = sibling(marks->blocker);
            entry.waiter = sibling(marks->waiter);
            entry.root = marks->root;
            entry.mustBeSwapped = marks->mustBeSwapped;
            entry.independent = marks->independent;
        }
    }
    group.entries.resize(group.items.size());
    for (size_t i = 0; i < group.items.size(); ++i)
        group.entries[i] = group.firstEntry + int(i);
    sortGroup(group);
    findRefusals(lane, group);
}

void PerformRenameStage::findRefusals(Lane& lane, Group& group)
{
    // The preview judges with the same check, so what it promised is what happens here. The rules for
    // names were checked as the items were read; what the disk holds matters only for the items that
    // others wait for, which the renamer meets at their own turn otherwise. Only the items that wait
    // or are waited for can pass a refusal on, and only to siblings.
    std::vector<int> involved;
    const auto placeOf = [&](int entry) {
        const auto found = std::lower_bound(involved.cbegin(), involved.cend(), entry);
        return found != involved.cend() && *found == entry ? int(found - involved.cbegin()) : -1;
    };
    for (size_t i = 0; i < group.ids.size(); ++i) {
        const int index = group.firstEntry + int(i);
        if (entryAt(index).blocker >= 0 || entryAt(index).waiter >= 0)
            involved.push_back(index);
    }
    if (involved.empty())
        return;
    std::vector<RenameRefusals::Item> items(involved.size());
    for (size_t place = 0; place < involved.size(); ++place) {
        const int index = involved[place];
        const Entry& entry = entryAt(index);
        RenameRefusals::Item& item = items[place];
        item.holder = entry.blocker >= 0 ? placeOf(entry.blocker) : -1;
        item.holderName = shownFinalName(index);
        if (entry.refusal >= 0) {
            item.reason = group.refusals[size_t(entry.refusal)];
            continue;
        }
        if (entry.waiter < 0)
            continue;
        const RenameRefusals::ItemCheck check =
            lane.checker.check(group.path, shownName(entry.name), item.holderName, true);
        item.reason = check.reason;
        item.heldByOther = check.nameHeld && entry.blocker < 0;
    }
    RenameRefusals::resolve(items);
    for (size_t place = 0; place < involved.size(); ++place) {
        Entry& entry = entryAt(involved[place]);
        if (entry.refusal >= 0 || items[place].reason.isEmpty())
            continue;
        entry.refusal = int(group.refusals.size());
        group.refusals.push_back(std::move(items[place].reason));
    }
}

bool PerformRenameStage::reportRefusal(Lane& lane, int entry)
{
    const Entry& item = entryAt(entry);
    if (item.refusal < 0)
        return false;
    if (!reportProblem(lane, localized("Could not change a file name"),
                       m_plan->groups[size_t(item.group)].refusals[size_t(item.refusal)], pathOf(entry)))
        m_shouldAbort = true;
    markDone(entry);
    return true;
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
                while (nextLarge < end && m_plan->groups[nextLarge].ids.size() < sliceMinimum())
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
    static const unsigned threads = workerThreadCount(kMaximumThreads);
    return group.ids.size() >= sliceMinimum() &&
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
    forEachOnThreads((count + kPart - 1) / kPart, workerThreadCount(kMaximumThreads), [&](size_t part) {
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
    const unsigned threads = workerThreadCount(kMaximumThreads - 1);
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

ItemRenamer::SourceItemChanges PerformRenameStage::takeSourceItemChanges()
{
    ItemRenamer::SourceItemChanges changes = std::exchange(m_batchChanges, {});
    if (m_renamer && !m_renamer->pendingSourceItemChanges().isEmpty()) {
        const ItemRenamer::SourceItemChanges own = m_renamer->takeSourceItemChanges();
        changes.changeFrom += own.changeFrom;
        changes.changeTo += own.changeTo;
        changes.removed += own.removed;
        changes.added += own.added;
    }
    return changes;
}

void PerformRenameStage::renameEntry(Lane& lane, int entry)
{
    const Entry& item = entryAt(entry);
    if (!lane.deferred()) {
        if (m_shouldWarnIfInsideIPhotoLibray && holds(entry, kIPhotoLibrary)) {
            if (showIPhotoWarningDialog())
                m_shouldWarnIfInsideIPhotoLibray = false;
            else
                m_shouldAbort = true;
        }
        if (!m_shouldAbort && m_shouldWarnIfInsideITunesLibary && holds(entry, kITunes)) {
            if (showITunesWarningDialog())
                m_shouldWarnIfInsideITunesLibary = false;
            else
                m_shouldAbort = true;
        }
        if (m_shouldAbort)
            return;
    }
    if (m_plan->done[size_t(entry)])
        return;

    lane.renamedBefore = lane.renamer->actuallyRenamedCounter();
    if (lane.deferred()) {
        Record& record = *lane.record;
        m_plan->operationOf[size_t(entry)] = int(record.operations.size());
        record.operations.push_back(
            Record::Operation{quint32(record.outcomes.size()), quint32(record.outcomes.size()), 0, -1});
    }
    // A refused item is reported like any rename that fails, without a question first.
    if (item.refusal >= 0)
        singleBranch(lane, entry);
    else if (item.mustBeSwapped)
        swapBranch(lane, entry);
    else if (item.independent)
        singleBranch(lane, entry);
    else
        ringBranch(lane, entry);
    finishOperation(lane, entry);
}

void PerformRenameStage::finishOperation(Lane& lane, int entry)
{
    (void)entry;
    if (!lane.deferred()) {
        // Kept in the order of the run, with those of other threads.
        if (!lane.renamer->pendingSourceItemChanges().isEmpty()) {
            const ItemRenamer::SourceItemChanges own = lane.renamer->takeSourceItemChanges();
            m_batchChanges.changeFrom += own.changeFrom;
            m_batchChanges.changeTo += own.changeTo;
            m_batchChanges.removed += own.removed;
            m_batchChanges.added += own.added;
        }
        return;
    }
    Record& record = *lane.record;
    Record::Operation& operation = record.operations.back();
    operation.endOutcome = quint32(record.outcomes.size());
    operation.renamed = quint32(lane.renamer->actuallyRenamedCounter() - lane.renamedBefore);
    if (!lane.renamer->pendingSourceItemChanges().isEmpty()) {
        operation.changes = qint32(record.changes.size());
        record.changes.push_back(lane.renamer->takeSourceItemChanges());
    }
    if (lane.mustStop)
        lane.stopAll->store(true, std::memory_order_relaxed);
}

void PerformRenameStage::replay(const Record& record, int entry)
{
    const Record::Operation& operation = record.operations[size_t(m_plan->operationOf[size_t(entry)])];
    const bool stoppedBefore = m_shouldAbort;
    m_renamedElsewhere += operation.renamed;
    if (operation.changes >= 0) {
        const ItemRenamer::SourceItemChanges& changes = record.changes[size_t(operation.changes)];
        m_batchChanges.changeFrom += changes.changeFrom;
        m_batchChanges.changeTo += changes.changeTo;
        m_batchChanges.removed += changes.removed;
        m_batchChanges.added += changes.added;
    }
    for (quint32 i = operation.firstOutcome; i < operation.endOutcome; ++i) {
        const int outcome = record.outcomes[i];
        if (outcome >= 0) {
            noteRenamed(outcome);
            // Told now and then: these renames are done already, and a commit soon says so.
            if (progressInfo() && !m_shouldAbort && m_handled % 256 == 0)
                updateCurrentActionDescription(m_renamingFormat, pathOf(outcome),
                                               fileSystemNameFromDisplayName(shownFinalName(outcome)));
            continue;
        }
        const Event& event = record.problems[size_t(-1 - outcome)];
        if (m_shouldAbort) {
            // Done on another thread while the user was deciding to stop: kept on record.
            if (stoppedBefore)
                addErrorWithTitle(event.title, event.message, event.path);
        } else if (!displayErrorWithTitle(event.title, event.message, event.path)) {
            m_shouldAbort = true;
        }
    }
    updateCurrentItemNumber(actuallyRenamedCounter());
}

QString PerformRenameStage::pathOf(int entry) const
{
    const Entry& item = entryAt(entry);
    const QString& folder = m_plan->groups[size_t(item.group)].path;
    const QString name = fileSystemNameFromBytes(item.name);
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString PerformRenameStage::shownFinalName(int entry) const
{
    const QHash<int, QString>& kept = m_plan->groups[size_t(m_plan->groupOf[size_t(entry)])].shownFinalNames;
    const auto found = kept.constFind(entry);
    return found != kept.cend() ? found.value() : shownName(entryAt(entry).finalName);
}

bool PerformRenameStage::holds(int entry, QStringView library) const
{
    // Each library's name begins a path component: in the folder's path, or as the item's own name.
    const Entry& item = entryAt(entry);
    const Group& group = m_plan->groups[size_t(item.group)];
    return (library == kIPhotoLibrary ? group.pathHoldsIPhotoLibrary : group.pathHoldsITunes) ||
           nameHolds(item.name, library);
}

PerformRenameStage::Entry& PerformRenameStage::entryAt(int entry) const
{
    Group& group = m_plan->groups[size_t(m_plan->groupOf[size_t(entry)])];
    return group.items[size_t(entry - group.firstEntry)];
}

bool PerformRenameStage::isPending(int entry) const
{
    return entry >= 0 && !m_plan->done[size_t(entry)];
}

quint64 PerformRenameStage::settledPlaces() const
{
    Plan* plan = m_plan.get();
    if (!plan)
        return 0;
    // Only the items of folders handled whole are settled: a folder's items are renamed together.
    while (plan->settledPlace < plan->entryAtPlace.size() &&
           plan->groupSettled[size_t(plan->groupOf[size_t(plan->entryAtPlace[plan->settledPlace])])])
        ++plan->settledPlace;
    return plan->settledPlace;
}

void PerformRenameStage::tellHostWhatWasRenamed()
{
    if (RenameEngine* renameEngine = engine(); renameEngine && !m_renamedInBatch.isEmpty()) {
        const quint64 settled = settledPlaces();
        renameEngine->callHostAndWait(
            [this, settled](EngineHost& host) { host.itemsRenamed(m_renamedInBatch, settled); });
    }
    m_renamedInBatch.clear();
}

void PerformRenameStage::noteRenamed(Lane& lane, int entry)
{
    if (lane.deferred())
        lane.record->outcomes.push_back(entry);
    else
        noteRenamed(entry);
}

void PerformRenameStage::noteRenamed(int entry)
{
    const Entry& item = entryAt(entry);
    m_renamedInBatch.append(RenamedItem{m_plan->readOrder[size_t(entry)],
                                        m_plan->groups[size_t(item.group)].path, item.name, item.finalName});
}

bool PerformRenameStage::reportProblem(Lane& lane, const QString& title, const QString& message,
                                       const QString& path)
{
    if (!lane.deferred())
        return displayErrorWithTitle(title, message, path);
    lane.record->outcomes.push_back(-1 - int(lane.record->problems.size()));
    lane.record->problems.push_back(Event{title, message, path});
    // A failure the user would see stops the threads: the run reports it in its order.
    if (lane.stopsAtFailure)
        lane.mustStop = true;
    return true;
}

void PerformRenameStage::markDone(int entry)
{
    m_plan->done[size_t(entry)] = 1;
}

void PerformRenameStage::renameOne(Lane& lane, int entry)
{
    const Entry& item = entryAt(entry);
    if (item.refusal >= 0)
        (void)reportRefusal(lane, entry);
    else if (lane.renamer->renameInFolder(m_plan->groups[size_t(item.group)].path, item.name, item.finalName,
                                          item.root, item.identity))
        noteRenamed(lane, entry);
    else if (!reportProblem(lane, localized("Could not change a file name"),
                            lane.renamer->failureReasonString(), pathOf(entry)))
        m_shouldAbort = true;
    if (!lane.deferred()) {
        if (progressInfo())
            updateCurrentActionDescription(m_renamingFormat, pathOf(entry),
                                           fileSystemNameFromDisplayName(shownFinalName(entry)));
        updateCurrentItemNumber(actuallyRenamedCounter());
    }
}

void PerformRenameStage::singleBranch(Lane& lane, int entry)
{
    const auto confirmRenameOf = [this, &lane](int item) {
        const Entry& planned = entryAt(item);
        // A refused item is not asked about: it is reported, as its row in the preview foretold.
        if (lane.deferred() || !m_shouldBeInteractive || planned.refusal >= 0)
            return Answer::GoAhead;
        const QVariantMap info{{u"path"_s, m_plan->groups[size_t(planned.group)].path},
                               {u"fullPath"_s, pathOf(item)},
                               {u"oldName"_s, shownName(planned.name)},
                               {u"newName"_s, shownFinalName(item)}};
        return confirm([&info](EngineHost& host) { return host.confirmRename(info); });
    };
    const auto stopped = [this, &lane] { return !lane.deferred() && m_shouldAbort; };

    const Answer answer = confirmRenameOf(entry);
    if (stopped())
        return;
    if (answer == Answer::GoAhead)
        renameOne(lane, entry);
    markDone(entry);

    // The siblings that waited for the name just given up, each renamed with its own source-item flag.
    for (int next = entryAt(entry).waiter; isPending(next) && !stopped(); next = entryAt(next).waiter) {
        DebugLog("****** dependency chain resolved ");
        const Answer chained = confirmRenameOf(next);
        if (stopped())
            break;
        if (chained == Answer::GoAhead)
            renameOne(lane, next);
        markDone(next);
    }
}

void PerformRenameStage::swapBranch(Lane& lane, int entry)
{
    const Entry& file = entryAt(entry);
    const int partnerEntry = file.waiter;
    if (!isPending(partnerEntry) || entryAt(partnerEntry).waiter != entry) {
        // The marks no longer describe a pair: an ordinary rename reports what stands in the way.
        singleBranch(lane, entry);
        return;
    }
    const Entry& partner = entryAt(partnerEntry);
    DebugLog("****** swap ");
    const QString& folder = m_plan->groups[size_t(file.group)].path;
    const QString filePath = pathOf(entry);
    const QString partnerPath = pathOf(partnerEntry);
    const QString name = shownName(file.name);
    const QString partnerName = shownName(partner.name);
    Answer answer = Answer::GoAhead;
    if (!lane.deferred()) {
        const QVariantMap info{{u"path"_s, folder},
                               {u"fullPathFirst"_s, filePath},
                               {u"fullPathSecond"_s, partnerPath},
                               {u"oldName"_s, name},
                               {u"newName"_s, shownFinalName(entry)}};
        answer = confirm([&info](EngineHost& host) { return host.confirmSwap(info); });
        if (m_shouldAbort)
            return;
    }

    if (answer == Answer::GoAhead) {
        ItemRenamer& renamer = *lane.renamer;
        const bool swapped = renamer.swapItems(
            folder, ItemRenamer::Item{name, shownFinalName(entry), file.root, file.identity},
            ItemRenamer::Item{partnerName, shownFinalName(partnerEntry), partner.root, partner.identity});
        bool goOn = true;
        // Told as the disk holds them, as every name of a problem is.
        const QStringList names{fileSystemNameFromBytes(file.name), fileSystemNameFromBytes(partner.name)};
        if (!swapped && renamer.lastGroupFailure() == ItemRenamer::GroupFailure::LeftChanged) {
            goOn = reportProblem(
                lane, localizedFormat("Could not swap file names '%@' and '%@'.", names),
                renamer.failureReasonString(), filePath);
        } else if (!swapped) {
            // A reason that says what happened (an item changed or vanished) beats the general one.
            const QString reason = renamer.failureReasonString();
            goOn = reportProblem(
                lane,
                localizedFormat("Could not swap file names '%@' and '%@'. Neither file was renamed.", names),
                reason != ItemRenamer::accessReasonText()
                    ? reason
                    : localized(
                          "You may not have sufficient access privileges to rename either or both files, "
                          "they may be locked, or the files may be on a read-only medium, an incompatible "
                          "external drive or an unsupported remote file system."),
                filePath);
        } else {
            for (const int member : {entry, partnerEntry}) {
                if (!renamer.caseFixFailures().contains(member == entry ? name : partnerName))
                    noteRenamed(lane, member);
            }
            // Exchanged, but an item kept its partner's spelling of the name.
            const QString reason = renamer.failureReasonString();
            for (const QString& kept : renamer.caseFixFailures()) {
                const QString nowAt =
                    folder + u'/' + fileSystemNameFromDisplayName(kept == name ? partnerName : name);
                if (goOn)
                    goOn = reportProblem(lane, localized("Could not change a file name"), reason, nowAt);
            }
        }
        if (!goOn)
            m_shouldAbort = true;
        DebugLog("Swap %@ and %@", filePath, partnerPath);
        if (!lane.deferred()) {
            updateCurrentActionDescription(localizedFormat("Swap %@ and %@", {filePath, partnerPath}));
            updateCurrentItemNumber(actuallyRenamedCounter());
        }
    }
    markDone(entry);
    markDone(partnerEntry);
}

std::vector<int> PerformRenameStage::ringStartingAt(int entry) const
{
    std::vector<int> members{entry};
    int next = entryAt(entry).blocker;
    for (; next >= 0 && next != entry; next = entryAt(next).blocker) {
        const Entry& item = entryAt(next);
        // A walk longer than the plan has gone round a loop without `entry`: no ring of it. (Looking
        // for a repeated member instead would take the square of a long ring's length.)
        const bool looped = members.size() > m_plan->groupOf.size();
        if (looped || !isPending(next) || item.mustBeSwapped || item.independent)
            return {};
        members.push_back(next);
    }
    if (next < 0 || members.size() < 2)
        return {};
    return members;
}

void PerformRenameStage::ringBranch(Lane& lane, int entry)
{
    DebugLog("********** resolving dependency chain **********");
    const std::vector<int> ring = ringStartingAt(entry);
    if (ring.empty()) {
        // Blocked by an item that is not renamed in this run: the rename fails and says why.
        singleBranch(lane, entry);
        return;
    }
    const QString folder = m_plan->groups[size_t(entryAt(entry).group)].path;
    if (!lane.deferred()) {
        if (m_shouldBeInteractive) {
            const QVariantMap info{{u"fullPath"_s, folder}};
            const ConfirmationChoice choice =
                askHost([&info](EngineHost& host) { return host.confirmNameCycle(info); });
            if (choice == ConfirmationChoice::ThisAndAllLater)
                m_shouldBeInteractive = false;
            if (choice == ConfirmationChoice::Stop) {
                m_shouldAbort = true;
                return;
            }
        }
        // After a ring the rest of the run goes on without asking.
        m_shouldBeInteractive = false;
    }

    QList<ItemRenamer::Item> members;
    for (const int member : ring) {
        const Entry& item = entryAt(member);
        members.append(
            ItemRenamer::Item{shownName(item.name), shownFinalName(member), item.root, item.identity});
    }
    if (lane.renamer->renameRing(folder, members)) {
        for (const int member : ring)
            noteRenamed(lane, member);
    } else {
        const bool beforeAnyChange =
            lane.renamer->lastGroupFailure() == ItemRenamer::GroupFailure::BeforeAnyChange;
        const QString title =
            beforeAnyChange
                ? localized("Could not perform a temporary rename while resolving a dependency chain.")
                : localized("Could not undo a temporary rename while resolving a dependency chain.");
        QString path = folder;
        for (const int member : ring) {
            if (shownName(entryAt(member).name) == lane.renamer->failedItemName())
                path = pathOf(member);
        }
        if (!reportProblem(lane, title, lane.renamer->failureReasonString(), path))
            m_shouldAbort = true;
    }
    for (const int member : ring)
        markDone(member);
    if (!lane.deferred())
        updateCurrentItemNumber(actuallyRenamedCounter());
}

PerformRenameStage::Answer
PerformRenameStage::confirm(const std::function<ConfirmationChoice(EngineHost&)>& request)
{
    if (!m_shouldBeInteractive)
        return Answer::GoAhead;
    const ConfirmationChoice choice = askHost(request);
    if (choice == ConfirmationChoice::ThisAndAllLater)
        m_shouldBeInteractive = false;
    if (choice == ConfirmationChoice::Stop)
        m_shouldAbort = true;
    return !m_shouldBeInteractive || choice == ConfirmationChoice::ThisOne ? Answer::GoAhead : Answer::Skip;
}

ConfirmationChoice PerformRenameStage::askHost(const std::function<ConfirmationChoice(EngineHost&)>& request)
{
    RenameEngine* renameEngine = engine();
    if (!renameEngine)
        return ConfirmationChoice::ThisAndAllLater;
    // The main thread may need the store while the user decides: commit first.
    saveOrRaise();
    EngineHost& host = renameEngine->host();
    return performOnMainThreadAndWait([&] { return request(host); });
}

void PerformRenameStage::saveOrRaise()
{
    if (auto saved = context()->save(); !saved) {
        m_unappliedSourceItemChanges = takeSourceItemChanges();
        ProcessingException::raise(u"could not save the renamed files: "_s + saved.error().describe());
    }
}

bool PerformRenameStage::displayErrorWithTitle(const QString& title, const QString& message,
                                               const QString& path)
{
    if (m_showErrorDialog && engine()) {
        const QVariantMap info{
            {u"title"_s, title}, {u"message"_s, message}, {u"fullPath"_s, path}, {u"path"_s, folderOf(path)}};
        const ConfirmationChoice choice =
            askHost([&info](EngineHost& host) { return host.reportProblem(info); });
        if (choice == ConfirmationChoice::ThisAndAllLater)
            m_showErrorDialog = false;
        return choice != ConfirmationChoice::Stop;
    }
    addErrorWithTitle(title, message, path);
    return true;
}

bool PerformRenameStage::showIPhotoWarningDialog()
{
    return askHost([](EngineHost& host) { return host.showIPhotoWarning(); }) != ConfirmationChoice::Stop;
}

bool PerformRenameStage::showITunesWarningDialog()
{
    return askHost([](EngineHost& host) { return host.showITunesWarning(); }) != ConfirmationChoice::Stop;
}

void PerformRenameStage::applySourceItemChanges(const ItemRenamer::SourceItemChanges& changes)
{
    if (changes.isEmpty() || !snapshot().listOutlivesRename)
        return;
    DebugLog("-- finished renaming, now removing old source times, then adding new source items");
    CurrentContextScope scope(context());
    // Every old path goes before the new ones come, each step with one save: items that swapped names
    // both stay in the list, and a list of 100,000 renamed items is not saved 200,000 times.
    SourceItemManager::removeItems(changes.changeFrom + changes.removed);
    DebugLog("source item paths to be added: %@", changes.added);
    (void)SourceItemManager::addSourceItems(changes.changeTo + changes.added);
}

void PerformRenameStage::recordCompletedWorkAfterException(StoreContext& context)
{
    StoreContext* previous = this->context();
    setManagedObjectContext(&context);
    applySourceItemChanges(std::exchange(m_unappliedSourceItemChanges, {}));
    tellHostWhatWasRenamed();
    applySourceItemChanges(takeSourceItemChanges());
    setManagedObjectContext(previous);
}

} // namespace corvantis
