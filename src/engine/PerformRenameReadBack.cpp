// Reading a folder's names back from the disk before its items are renamed, and the refusals found there.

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
    static const unsigned threads = workerThreadCount(renamestage::kMaximumThreads);
    // The saved records are read in place, which a view with unsaved changes would not see.
    if (!group.isFolder || threads < 2 || group.ids.size() < renamestage::sliceMinimum() ||
        lane.store->hasChanges())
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
                share.same =
                    share.same && next < end && group.ids[next] == id && matcher.value().matches(fields);
                if (!share.same)
                    return;
                const int at = group.firstEntry + int(next);
                Entry& entry = group.items[next++];
                const QString name = text(fields, NodeAttr::name);
                const QString finalName = text(fields, NodeAttr::finalName);
                entry.read(id, int(index), name, finalName, text(fields, NodeAttr::fileIdentity));
                if (finalName.contains(u':'))
                    share.shownFinalNames.emplace_back(at, finalName);
                if (QString reason = checker.check(group.path, name, finalName, false).reason;
                    !reason.isEmpty())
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
            lane.checker.check(group.path, renamestage::shownName(entry.name), item.holderName, true);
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

} // namespace corvantis
