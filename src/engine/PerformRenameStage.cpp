#include "engine/PerformRenameStage.h"

#include "actions/ActionStrings.h"
#include "core/DebugLog.h"
#include "engine/FilterManager.h"
#include "engine/GlobalSettings.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/RenameEngine.h"
#include "engine/RenameRefusals.h"
#include "engine/SourceItemManager.h"
#include "store/Node.h"
#include "store/StoreContext.h"
#include "platform/DisplayName.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "platform/WorkerThreads.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <optional>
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

// A name as the program shows it, from its file-system form.
QString shownName(const QByteArray& name)
{
    return displayNameFromFileSystemName(QFile::decodeName(name));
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

// One item to rename, as read at the start of the run: its folder (the group it belongs to) and its
// names as the file system has them.
struct PerformRenameStage::Entry {
    qint64 id = 0;
    QByteArray name;
    QByteArray finalName;
    FileIdentity identity;
    quint64 readOrder = 0; // the place of the item in the order the items were read
    int group = -1;
    int blocker = -1; // the planned sibling that holds the final name now
    int waiter = -1;  // the planned sibling that waits for this item's name
    int refusal = -1; // why the item will not be renamed (in `Plan::refusals`), found before the first move
    bool root = false;
    bool mustBeSwapped = false;
    bool independent = true;
};

// The items of one folder, in the order they are renamed.
struct PerformRenameStage::Group {
    QString path;
    FileIdentity identity;
    bool mayBeLink = false;
    bool isFolder = true; // false for the items without a parent
    qint64 id = 0;
    qint64 depth = 0;
    std::vector<int> entries;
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

struct PerformRenameStage::Plan {
    std::vector<Entry> entries;
    std::vector<Group> groups; // deepest first
    std::vector<char> done;
    // For entries that another thread handled first: which lane and which of its operations.
    std::vector<int> laneOf;
    std::vector<int> operationOf;
    std::vector<QString> refusals;
    // The final names (as shown) that the file system form does not give back: those holding ":".
    QHash<int, QString> shownFinalNames;
    bool singleSourceItem = false;
};

// A failure met on another thread, to be reported in order.
struct PerformRenameStage::Event {
    QString title;
    QString message;
    QString path;
};

// One thread's renamer and, on another thread than the run's, what it did.
struct PerformRenameStage::Lane {
    // One renaming, swap or ring: its outcomes are `outcomes[firstOutcome, endOutcome)`.
    struct Operation {
        quint32 firstOutcome = 0;
        quint32 endOutcome = 0;
        quint32 renamed = 0;
        qint32 changes = -1; // its source-item changes in `changes`; -1 for none
    };

    ItemRenamer* renamer = nullptr;
    int index = -1; // -1 for the run's own thread
    // Each outcome is an entry renamed (its index) or a failure (-1 - its index in `problems`).
    std::vector<int> outcomes;
    std::vector<Event> problems;
    std::vector<Operation> operations;
    std::vector<ItemRenamer::SourceItemChanges> changes;
    quint64 renamedBefore = 0;
    bool mustStop = false; // a failure that would be shown was met
    std::atomic<bool>* stopAll = nullptr;

    [[nodiscard]] bool deferred() const { return index >= 0; }
};

namespace {

int g_parallelMinimum = 0;
constexpr int kDefaultParallelMinimum = 4000;
constexpr unsigned kMaximumThreads = 4;

} // namespace

void PerformRenameStage::setParallelMinimumForTesting(int items)
{
    g_parallelMinimum = items;
}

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
    RenameEngine::computeNumberOfFilesThatNeedRenaming(*store, selection);
    setNumberOfItems(RenameEngine::numberOfFilesThatNeedRenaming(*store));
    updateIsIndeterminate(false);

    m_stamp = nextPassStampFor(engine(), *store);
    RenameEngine::setNumberOfActuallyRenamedFiles(0, *store);
    // The plan is read from the store as saved.
    saveOrRaise();

    const Predicate candidates =
        selection && Predicate::notEqual(u"stageFlag"_s, m_stamp) && Predicate::equal(u"diff"_s, true);
    if (!makePlan(candidates))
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
        commitBatch();
    m_plan.reset();
    return true;
}

bool PerformRenameStage::makePlan(const Predicate& candidates)
{
    StoreContext& store = *context();
    Plan& plan = *m_plan;
    const auto failed = [](const char* what, const auto& error) {
        DebugLog("could not fetch %@: %@", QString::fromLatin1(what), error.describe());
        return false;
    };

    // The marks first, by id: few items carry them.
    const auto markedIds = [&](const Predicate& mark) -> std::optional<QSet<qint64>> {
        // The mark first: most records fail it at once.
        auto marked = store.fetchIds(FetchRequest(Entity::File, mark && candidates));
        if (!marked)
            return failed("the files to rename", marked.error()), std::nullopt;
        return QSet<qint64>(marked.value().cbegin(), marked.value().cend());
    };
    const auto swapped = markedIds(Predicate::equal(u"mustBeSwapped"_s, true));
    const auto waiting = markedIds(Predicate::equal(u"canBeRenamedIndependently"_s, false));
    const auto roots = markedIds(Predicate::equal(u"root"_s, true));
    if (!swapped || !waiting || !roots)
        return false;
    // Who waits for whom: few items wait for a sibling.
    QHash<qint64, qint64> blockerOf;
    auto waiters =
        store.fetchIds(FetchRequest(Entity::Node, Predicate::notEqual(u"cannotBeRenamedBefore"_s, nullptr)));
    if (!waiters)
        return failed("the rename order", waiters.error());
    for (size_t start = 0; start < waiters.value().size(); start += kBatchSize) {
        const std::vector<qint64> batch(waiters.value().begin() + qsizetype(start),
                                        waiters.value().begin() +
                                            qsizetype(std::min(waiters.value().size(), start + kBatchSize)));
        auto nodes = store.objectsWithIds<Node>(Entity::Node, batch);
        if (!nodes)
            return failed("the rename order", nodes.error());
        for (const auto& node : nodes.value())
            blockerOf.insert(node->objectId(), node->integerAt(NodeAttr::cannotBeRenamedBefore));
        store.reset();
    }

    // The folders, deepest first.
    auto folderIds = store.fetchIds(
        FetchRequest(Entity::Node, Predicate::equal(u"treatAsFolder"_s, true),
                     {SortDescriptor::by(u"depth"_s, false), SortDescriptor::by(u"fullPath"_s, true)}));
    if (!folderIds)
        return failed("the folders", folderIds.error());
    plan.groups.reserve(folderIds.value().size() + 1);
    for (size_t start = 0; start < folderIds.value().size(); start += kBatchSize) {
        const std::vector<qint64> batch(
            folderIds.value().begin() + qsizetype(start),
            folderIds.value().begin() + qsizetype(std::min(folderIds.value().size(), start + kBatchSize)));
        auto folders = store.objectsWithIds<Node>(Entity::Node, batch);
        if (!folders)
            return failed("the folders", folders.error());
        for (const auto& folder : folders.value()) {
            Group group;
            group.id = folder->objectId();
            group.path = folder->fullPath();
            group.identity = FileIdentity::fromText(folder->fileIdentity());
            // An added folder, or the folder holding an added item, is reached by the path the user gave.
            group.mayBeLink = folder->isGhostNode() || folder->root();
            group.depth = folder->depth();
            plan.groups.push_back(std::move(group));
        }
        store.reset();
    }

    // Which folder each item is in, from the folders' children.
    QHash<qint64, int> groupOfId;
    groupOfId.reserve(qsizetype(RenameEngine::numberOfFilesThatNeedRenaming(store)));
    const size_t folderGroups = plan.groups.size();
    for (size_t g = 0; g < folderGroups; ++g) {
        auto children = store.fetchIds(
            FetchRequest(Entity::File, candidates && Predicate::equal(u"parent"_s, plan.groups[g].id)));
        if (!children)
            return failed("the files to rename", children.error());
        for (const qint64 id : children.value())
            groupOfId.insert(id, int(g));
    }
    auto parentless =
        store.fetchIds(FetchRequest(Entity::File, candidates && Predicate::equal(u"parent"_s, nullptr)));
    if (!parentless)
        return failed("the files to rename", parentless.error());
    const QSet<qint64> withoutParent(parentless.value().cbegin(), parentless.value().cend());

    // The items' texts in the order of the records; an item whose parent is no folder is not renamed.
    const FetchRequest items(Entity::File, candidates);
    auto ids = store.fetchIds(items);
    if (!ids)
        return failed("the files to rename", ids.error());
    struct Read {
        QString name;
        QString finalName;
        QString identity;
    };
    std::vector<Read> read;
    read.reserve(ids.value().size());
    plan.entries.reserve(ids.value().size());
    QHash<QString, int> parentlessGroups;
    size_t next = 0;
    QStringList keys{u"name"_s, u"finalName"_s, u"fileIdentity"_s};
    if (!withoutParent.isEmpty())
        keys.append(u"fullPath"_s); // only an item without a parent needs its path read
    auto texts = store.fetchTexts(items, keys, [&](const QStringList& values) {
        if (next >= ids.value().size())
            return;
        const qint64 id = ids.value()[next++];
        int group = groupOfId.value(id, -1);
        if (group < 0 && withoutParent.contains(id)) {
            const QString folder = folderOf(values[3]);
            group = parentlessGroups.value(folder, -1);
            if (group < 0) {
                Group parentlessGroup;
                parentlessGroup.isFolder = false;
                parentlessGroup.path = folder;
                group = int(plan.groups.size());
                parentlessGroups.insert(folder, group);
                plan.groups.push_back(std::move(parentlessGroup));
            }
        }
        if (group < 0)
            return;
        Entry entry;
        entry.id = id;
        entry.group = group;
        if (values[1].contains(u':'))
            plan.shownFinalNames.insert(int(plan.entries.size()), values[1]);
        plan.groups[size_t(group)].entries.push_back(int(plan.entries.size()));
        plan.entries.push_back(std::move(entry));
        read.push_back(Read{values[0], values[1], values[2]});
    });
    if (!texts)
        return failed("the files to rename", texts.error());
    if (next != ids.value().size()) {
        DebugLog("the files to rename changed while they were read");
        return false;
    }

    // Names as the file system has them, identities, and the rules for names (what the disk holds is
    // looked at later, for the few items others wait for): each item on its own, shared among threads.
    std::vector<QString> reasons(plan.entries.size());
    {
        const unsigned threads = plan.entries.size() < 4000 ? 1 : workerThreadCount(kMaximumThreads);
        const size_t share = (plan.entries.size() + threads - 1) / threads;
        const auto convert = [&](size_t first, size_t end) {
            RenameRefusals::FolderChecker checker;
            for (size_t i = first; i < end; ++i) {
                Entry& entry = plan.entries[i];
                const Read& values = read[i];
                entry.name = QFile::encodeName(fileSystemNameFromDisplayName(values.name));
                entry.finalName = QFile::encodeName(fileSystemNameFromDisplayName(values.finalName));
                entry.identity = FileIdentity::fromText(values.identity);
                reasons[i] =
                    checker.check(plan.groups[size_t(entry.group)].path, values.name, values.finalName, false)
                        .reason;
            }
        };
        std::vector<std::jthread> workers;
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back(convert, std::min(plan.entries.size(), t * share),
                                 std::min(plan.entries.size(), (t + 1) * share));
        convert(0, std::min(plan.entries.size(), share));
    }
    std::vector<Read>().swap(read);
    groupOfId = {};
    for (size_t i = 0; i < reasons.size(); ++i) {
        if (reasons[i].isEmpty())
            continue;
        plan.entries[i].refusal = int(plan.refusals.size());
        plan.refusals.push_back(std::move(reasons[i]));
    }
    std::vector<QString>().swap(reasons);

    QHash<qint64, int> entryOfId;
    entryOfId.reserve(qsizetype(plan.entries.size()));
    for (size_t i = 0; i < plan.entries.size(); ++i)
        entryOfId.insert(plan.entries[i].id, int(i));
    // The order they were read in.
    auto readOrder =
        store.fetchIds(FetchRequest(Entity::File, candidates, {SortDescriptor::by(u"manualOrder"_s, true)}));
    if (!readOrder)
        return failed("the files to rename", readOrder.error());
    for (size_t i = 0; i < readOrder.value().size(); ++i) {
        if (const int entry = entryOfId.value(readOrder.value()[i], -1); entry >= 0)
            plan.entries[size_t(entry)].readOrder = i;
    }
    const auto apply = [&](const QSet<qint64>& marked, const std::function<void(Entry&)>& mark) {
        for (const qint64 id : marked) {
            if (const int entry = entryOfId.value(id, -1); entry >= 0)
                mark(plan.entries[size_t(entry)]);
        }
    };
    apply(*swapped, [](Entry& e) { e.mustBeSwapped = true; });
    apply(*waiting, [](Entry& e) { e.independent = false; });
    apply(*roots, [](Entry& e) { e.root = true; });
    for (auto it = blockerOf.cbegin(); it != blockerOf.cend(); ++it) {
        const int waiter = entryOfId.value(it.key(), -1);
        const int blocker = entryOfId.value(it.value(), -1);
        if (waiter >= 0)
            plan.entries[size_t(waiter)].blocker = blocker;
        if (blocker >= 0)
            plan.entries[size_t(blocker)].waiter = waiter;
    }
    auto sourceItems = store.count(FetchRequest(Entity::Node, Predicate::equal(u"root"_s, true)));
    plan.singleSourceItem = sourceItems && sourceItems.value() <= 1;

    for (Group& group : plan.groups) {
        std::sort(group.entries.begin(), group.entries.end(), [&](int x, int y) {
            const Entry& a = plan.entries[size_t(x)];
            const Entry& b = plan.entries[size_t(y)];
            if (a.mustBeSwapped != b.mustBeSwapped)
                return a.mustBeSwapped;
            if (a.independent != b.independent)
                return a.independent;
            if (const int order = compareShownNames(a.name, b.name); order != 0)
                return order < 0;
            return a.id < b.id;
        });
    }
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
            for (const int entry : group.entries) {
                group.holdsIPhotoLibrary = group.holdsIPhotoLibrary || holds(entry, kIPhotoLibrary);
                group.holdsITunes = group.holdsITunes || holds(entry, kITunes);
            }
        }
        size_t remaining = 0;
        for (size_t g = end; g-- > first;) {
            remaining += plan.groups[g].entries.size();
            plan.groups[g].itemsToLevelEnd = remaining;
            plan.groups[g].mayShareOut = distinct;
        }
        first = end;
    }
    findRefusals();
    plan.done.assign(plan.entries.size(), 0);
    plan.laneOf.assign(plan.entries.size(), -1);
    plan.operationOf.assign(plan.entries.size(), -1);
    return true;
}

void PerformRenameStage::findRefusals()
{
    // The preview judges with the same check, so what it promised is what happens here. The rules for
    // names were checked as the items were read; what the disk holds matters only for the items that
    // others wait for, which the renamer meets at their own turn otherwise. Only the items that wait
    // or are waited for can pass a refusal on.
    Plan& plan = *m_plan;
    std::vector<int> involved;
    std::vector<int> placeOf(plan.entries.size(), -1);
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        if (plan.entries[i].blocker >= 0 || plan.entries[i].waiter >= 0) {
            placeOf[i] = int(involved.size());
            involved.push_back(int(i));
        }
    }
    if (involved.empty())
        return;
    std::vector<RenameRefusals::Item> items(involved.size());
    RenameRefusals::FolderChecker checker;
    for (size_t place = 0; place < involved.size(); ++place) {
        const int index = involved[place];
        const Entry& entry = plan.entries[size_t(index)];
        RenameRefusals::Item& item = items[place];
        item.holder = entry.blocker >= 0 ? placeOf[size_t(entry.blocker)] : -1;
        item.holderName = shownFinalName(index);
        if (entry.refusal >= 0) {
            item.reason = plan.refusals[size_t(entry.refusal)];
            continue;
        }
        if (entry.waiter < 0)
            continue;
        const RenameRefusals::ItemCheck check = checker.check(plan.groups[size_t(entry.group)].path,
                                                              shownName(entry.name), item.holderName, true);
        item.reason = check.reason;
        item.heldByOther = check.nameHeld && entry.blocker < 0;
    }
    RenameRefusals::resolve(items);
    for (size_t place = 0; place < involved.size(); ++place) {
        Entry& entry = plan.entries[size_t(involved[place])];
        if (entry.refusal >= 0 || items[place].reason.isEmpty())
            continue;
        entry.refusal = int(plan.refusals.size());
        plan.refusals.push_back(std::move(items[place].reason));
    }
}

bool PerformRenameStage::reportRefusal(Lane& lane, int entry)
{
    const Entry& item = m_plan->entries[size_t(entry)];
    if (item.refusal < 0)
        return false;
    if (!reportProblem(lane, localized("Could not change a file name"),
                       m_plan->refusals[size_t(item.refusal)], pathOf(entry)))
        m_shouldAbort = true;
    markDone(entry);
    return true;
}

void PerformRenameStage::runLevel(size_t first, size_t end)
{
    Lane lane;
    lane.renamer = m_renamer.get();
    for (size_t group = first; group < end && !m_shouldAbort; ++group) {
        // Once nothing can be asked any more, the rest of a large level is shared out.
        if (mayShareOut(group, end)) {
            runShared(group, end);
            return;
        }
        runGroup(lane, group);
    }
}

bool PerformRenameStage::mayShareOut(size_t first, size_t end) const
{
    const Plan& plan = *m_plan;
    if (m_shouldBeInteractive || m_shouldAbort || !plan.singleSourceItem || end - first < 2)
        return false;
    const size_t minimum = size_t(g_parallelMinimum > 0 ? g_parallelMinimum : kDefaultParallelMinimum);
    if (plan.groups[first].itemsToLevelEnd < minimum)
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
    const unsigned threads = std::min(workerThreadCount(kMaximumThreads), unsigned(end - first));
    std::vector<std::unique_ptr<ItemRenamer>> renamers;
    std::vector<Lane> lanes(threads);
    std::atomic<bool> stopAll{false};
    std::atomic<size_t> nextGroup{first};
    for (unsigned i = 0; i < threads; ++i) {
        renamers.push_back(std::make_unique<ItemRenamer>(m_renamer->renameMode()));
        lanes[i].renamer = renamers.back().get();
        lanes[i].index = int(i);
        lanes[i].stopAll = &stopAll;
    }
    {
        std::vector<std::jthread> workers;
        for (unsigned i = 0; i < threads; ++i) {
            workers.emplace_back([&, i] {
                Lane& lane = lanes[i];
                for (size_t group;
                     !stopAll.load(std::memory_order_relaxed) && (group = nextGroup.fetch_add(1)) < end;)
                    runGroup(lane, group);
            });
        }
    }

    // The outcomes in the order of one thread; what no thread reached is renamed now.
    Lane own;
    own.renamer = m_renamer.get();
    for (size_t g = first; g < end; ++g) {
        const Group& group = plan.groups[g];
        own.renamer->setFolderIdentity(group.path, group.identity, group.mayBeLink);
        for (const int entry : group.entries) {
            if (plan.laneOf[size_t(entry)] >= 0)
                replay(lanes[size_t(plan.laneOf[size_t(entry)])], entry);
            else if (!m_shouldAbort)
                renameEntry(own, entry);
            else
                continue; // one thread would have stopped before it
            if (!m_shouldAbort)
                entryHandled();
        }
    }
}

void PerformRenameStage::runGroup(Lane& lane, size_t group)
{
    const Plan& plan = *m_plan;
    const Group& folder = plan.groups[group];
    if (folder.isFolder)
        lane.renamer->setFolderIdentity(folder.path, folder.identity, folder.mayBeLink);
    for (size_t i = 0; i < folder.entries.size(); ++i) {
        if (lane.deferred() ? (lane.mustStop || lane.stopAll->load(std::memory_order_relaxed))
                            : m_shouldAbort)
            return;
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

void PerformRenameStage::commitBatch()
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
    const Entry& item = m_plan->entries[size_t(entry)];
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
        m_plan->laneOf[size_t(entry)] = lane.index;
        m_plan->operationOf[size_t(entry)] = int(lane.operations.size());
        lane.operations.push_back(
            Lane::Operation{quint32(lane.outcomes.size()), quint32(lane.outcomes.size()), 0, -1});
    }
    // A refused item is asked about and reported like any rename that fails.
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
    Lane::Operation& operation = lane.operations.back();
    operation.endOutcome = quint32(lane.outcomes.size());
    operation.renamed = quint32(lane.renamer->actuallyRenamedCounter() - lane.renamedBefore);
    if (!lane.renamer->pendingSourceItemChanges().isEmpty()) {
        operation.changes = qint32(lane.changes.size());
        lane.changes.push_back(lane.renamer->takeSourceItemChanges());
    }
    if (lane.mustStop)
        lane.stopAll->store(true, std::memory_order_relaxed);
}

void PerformRenameStage::replay(const Lane& lane, int entry)
{
    const Lane::Operation& operation = lane.operations[size_t(m_plan->operationOf[size_t(entry)])];
    const bool stoppedBefore = m_shouldAbort;
    m_renamedElsewhere += operation.renamed;
    if (operation.changes >= 0) {
        const ItemRenamer::SourceItemChanges& changes = lane.changes[size_t(operation.changes)];
        m_batchChanges.changeFrom += changes.changeFrom;
        m_batchChanges.changeTo += changes.changeTo;
        m_batchChanges.removed += changes.removed;
        m_batchChanges.added += changes.added;
    }
    for (quint32 i = operation.firstOutcome; i < operation.endOutcome; ++i) {
        const int outcome = lane.outcomes[i];
        if (outcome >= 0) {
            noteRenamed(outcome);
            // Told now and then: these renames are done already, and a commit soon says so.
            if (progressInfo() && !m_shouldAbort && m_handled % 256 == 0)
                updateCurrentActionDescription(m_renamingFormat, pathOf(outcome), shownFinalName(outcome));
            continue;
        }
        const Event& event = lane.problems[size_t(-1 - outcome)];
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
    const Entry& item = m_plan->entries[size_t(entry)];
    const QString& folder = m_plan->groups[size_t(item.group)].path;
    const QString name = QFile::decodeName(item.name);
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString PerformRenameStage::shownFinalName(int entry) const
{
    const auto kept = m_plan->shownFinalNames.constFind(entry);
    return kept != m_plan->shownFinalNames.cend() ? kept.value()
                                                  : shownName(m_plan->entries[size_t(entry)].finalName);
}

bool PerformRenameStage::holds(int entry, QStringView library) const
{
    // Each library's name begins a path component: in the folder's path, or as the item's own name.
    const Entry& item = m_plan->entries[size_t(entry)];
    const Group& group = m_plan->groups[size_t(item.group)];
    if (library == kIPhotoLibrary ? group.pathHoldsIPhotoLibrary : group.pathHoldsITunes)
        return true;
    // Both names begin with "i" and an ASCII letter: most names are told apart by two bytes.
    const auto lower = [](char c) { return char(c | 0x20); };
    return item.name.size() >= 2 && lower(item.name[0]) == 'i' &&
           lower(item.name[1]) == lower(char(library[2].unicode())) &&
           holdsIgnoringCase(u'/' + QFile::decodeName(item.name), library);
}

bool PerformRenameStage::isPending(int entry) const
{
    return entry >= 0 && !m_plan->done[size_t(entry)];
}

void PerformRenameStage::tellHostWhatWasRenamed()
{
    if (RenameEngine* renameEngine = engine(); renameEngine && !m_renamedInBatch.isEmpty())
        renameEngine->callHostAndWait([this](EngineHost& host) { host.itemsRenamed(m_renamedInBatch); });
    m_renamedInBatch.clear();
}

void PerformRenameStage::noteRenamed(Lane& lane, int entry)
{
    if (lane.deferred())
        lane.outcomes.push_back(entry);
    else
        noteRenamed(entry);
}

void PerformRenameStage::noteRenamed(int entry)
{
    const Entry& item = m_plan->entries[size_t(entry)];
    m_renamedInBatch.append(
        RenamedItem{item.readOrder, m_plan->groups[size_t(item.group)].path, item.name, item.finalName});
}

bool PerformRenameStage::reportProblem(Lane& lane, const QString& title, const QString& message,
                                       const QString& path)
{
    if (!lane.deferred())
        return displayErrorWithTitle(title, message, path);
    lane.outcomes.push_back(-1 - int(lane.problems.size()));
    lane.problems.push_back(Event{title, message, path});
    // A failure the user would see stops the threads: the run reports it in its order.
    if (m_showErrorDialog && engine())
        lane.mustStop = true;
    return true;
}

void PerformRenameStage::markDone(int entry)
{
    m_plan->done[size_t(entry)] = 1;
}

void PerformRenameStage::renameOne(Lane& lane, int entry)
{
    const Entry& item = m_plan->entries[size_t(entry)];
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
            updateCurrentActionDescription(m_renamingFormat, pathOf(entry), shownFinalName(entry));
        updateCurrentItemNumber(actuallyRenamedCounter());
    }
}

void PerformRenameStage::singleBranch(Lane& lane, int entry)
{
    const auto confirmRenameOf = [this, &lane](int item) {
        if (lane.deferred() || !m_shouldBeInteractive)
            return Answer::GoAhead;
        const Entry& planned = m_plan->entries[size_t(item)];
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
    for (int next = m_plan->entries[size_t(entry)].waiter; isPending(next) && !stopped();
         next = m_plan->entries[size_t(next)].waiter) {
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
    const Entry& file = m_plan->entries[size_t(entry)];
    const int partnerEntry = file.waiter;
    if (!isPending(partnerEntry) || m_plan->entries[size_t(partnerEntry)].waiter != entry) {
        // The marks no longer describe a pair: an ordinary rename reports what stands in the way.
        singleBranch(lane, entry);
        return;
    }
    const Entry& partner = m_plan->entries[size_t(partnerEntry)];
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
        if (!swapped && renamer.lastGroupFailure() == ItemRenamer::GroupFailure::LeftChanged) {
            goOn = reportProblem(
                lane, localizedFormat("Could not swap file names '%@' and '%@'.", {name, partnerName}),
                renamer.failureReasonString(), filePath);
        } else if (!swapped) {
            // A reason that says what happened (an item changed or vanished) beats the general one.
            const QString reason = renamer.failureReasonString();
            goOn = reportProblem(
                lane,
                localizedFormat("Could not swap file names '%@' and '%@'. Neither file was renamed.",
                                {name, partnerName}),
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
    int next = m_plan->entries[size_t(entry)].blocker;
    for (; next >= 0 && next != entry; next = m_plan->entries[size_t(next)].blocker) {
        const Entry& item = m_plan->entries[size_t(next)];
        // A walk longer than the plan has gone round a loop without `entry`: no ring of it. (Looking
        // for a repeated member instead would take the square of a long ring's length.)
        const bool looped = members.size() > m_plan->entries.size();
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
    const QString folder = m_plan->groups[size_t(m_plan->entries[size_t(entry)].group)].path;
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
        const Entry& item = m_plan->entries[size_t(member)];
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
            if (shownName(m_plan->entries[size_t(member)].name) == lane.renamer->failedItemName())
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
    if (changes.isEmpty())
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
