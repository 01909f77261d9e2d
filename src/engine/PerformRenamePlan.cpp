// The plan of a rename run: one pass over the node table, then the folders in the order they are
// renamed, each with its items in order, and the marks of the items that wait for others.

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
    // Added items whose own path does not lead through their folder's (one given through a link to a
    // folder read by another path), with that path.
    std::vector<std::pair<qint64, QString>> givenPaths;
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
                    {id, renamestage::folderOf(data.field(row, NodeAttr::fullPath).textValue()),
                     data.field(row, NodeAttr::name).textValue(),
                     data.field(row, NodeAttr::finalName).textValue(),
                     data.field(row, NodeAttr::fileIdentity).textValue()});
            if (isSwapped.matches(fields))
                found.swapped.push_back(id);
            if (isDependent.matches(fields))
                found.dependent.push_back(id);
            if (isRoot.matches(fields)) {
                found.roots.push_back(id);
                if (QString path = SourceItemManager::pathApartFromFolder(data, row); !path.isEmpty())
                    found.givenPaths.emplace_back(id, std::move(path));
            }
            if (mayHoldLibraryName(data, row) && mayBeLibrary.matches(fields))
                found.libraryNames.emplace_back(id, QFile::encodeName(fileSystemNameFromDisplayName(
                                                        data.field(row, NodeAttr::name).textValue())));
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
    join(&PlanScan::givenPaths);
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
        byId(scan.givenPaths, [](const auto& given) { return given.first; });
    }
    return scan;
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

} // namespace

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
            group.mayBeLink = data.entityAt(row) == Entity::GhostNode ||
                              data.field(row, NodeAttr::root).integerValue() != 0;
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
        const unsigned threads =
            plan.groups.size() > 4 * kSlice ? workerThreadCount(renamestage::kMaximumThreads) : 1;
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
    for (const auto& [id, path] : scan.givenPaths) {
        if (const int entry = entryOf(id); entry >= 0) {
            const QString folder = renamestage::folderOf(path);
            plan.givenFolders.insert(entry, folder);
            m_givenFolders.insert(pathInFolder(plan.groups[size_t(plan.groupOf[size_t(entry)])].path,
                                               path.mid(path.lastIndexOf(u'/') + 1)),
                                  folder);
        }
    }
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
            if (const int entry = entryOf(files.idAt(row));
                entry >= 0 && plan.readOrder[size_t(entry)] == kNotPlaced) {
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
        group.holdsIPhotoLibrary =
            group.holdsIPhotoLibrary || renamestage::nameHolds(name, renamestage::kIPhotoLibrary);
        group.holdsITunes = group.holdsITunes || renamestage::nameHolds(name, renamestage::kITunes);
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
            group.pathHoldsIPhotoLibrary =
                renamestage::holdsIgnoringCase(group.path, renamestage::kIPhotoLibrary);
            group.pathHoldsITunes = renamestage::holdsIgnoringCase(group.path, renamestage::kITunes);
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

} // namespace corvantis
