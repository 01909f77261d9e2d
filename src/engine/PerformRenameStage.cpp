// The rename stage: the run that renames the items in the plan's order, one at a time, in swaps or in
// rings, asks and reports.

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
    m_givenFolders.clear();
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
        if (m_shouldWarnIfInsideIPhotoLibray && holds(entry, renamestage::kIPhotoLibrary)) {
            if (showIPhotoWarningDialog())
                m_shouldWarnIfInsideIPhotoLibray = false;
            else
                m_shouldAbort = true;
        }
        if (!m_shouldAbort && m_shouldWarnIfInsideITunesLibary && holds(entry, renamestage::kITunes)) {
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

const QString& PerformRenameStage::folderPathOf(int entry) const
{
    const auto given = m_plan->givenFolders.constFind(entry);
    return given != m_plan->givenFolders.cend() ? *given : m_plan->groups[size_t(entryAt(entry).group)].path;
}

QString PerformRenameStage::pathOf(int entry) const
{
    return pathInFolder(folderPathOf(entry), fileSystemNameFromBytes(entryAt(entry).name));
}

QString PerformRenameStage::shownFinalName(int entry) const
{
    const QHash<int, QString>& kept = m_plan->groups[size_t(m_plan->groupOf[size_t(entry)])].shownFinalNames;
    const auto found = kept.constFind(entry);
    return found != kept.cend() ? found.value() : renamestage::shownName(entryAt(entry).finalName);
}

bool PerformRenameStage::holds(int entry, QStringView library) const
{
    // Each library's name begins a path component: in the folder's path, or as the item's own name.
    const Entry& item = entryAt(entry);
    const Group& group = m_plan->groups[size_t(item.group)];
    return (library == renamestage::kIPhotoLibrary ? group.pathHoldsIPhotoLibrary : group.pathHoldsITunes) ||
           renamestage::nameHolds(item.name, library);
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
    m_renamedInBatch.append(
        RenamedItem{m_plan->readOrder[size_t(entry)], folderPathOf(entry), item.name, item.finalName});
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
                               {u"oldName"_s, renamestage::shownName(planned.name)},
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
    const QString name = renamestage::shownName(file.name);
    const QString partnerName = renamestage::shownName(partner.name);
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
            goOn = reportProblem(lane, localizedFormat("Could not swap file names '%@' and '%@'.", names),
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
        members.append(ItemRenamer::Item{renamestage::shownName(item.name), shownFinalName(member), item.root,
                                         item.identity});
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
            if (renamestage::shownName(entryAt(member).name) == lane.renamer->failedItemName())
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
        const QVariantMap info{{u"title"_s, title},
                               {u"message"_s, message},
                               {u"fullPath"_s, path},
                               {u"path"_s, renamestage::folderOf(path)}};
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
    // The renamer names items by their folders' nodes; an item given through another path to its
    // folder is known in the list by that path, old and new.
    ItemRenamer::SourceItemChanges given = changes;
    const auto inGivenFolders = [this](QStringList& from, QStringList& to) {
        for (qsizetype i = 0; i < from.size() && i < to.size(); ++i) {
            const auto folder = m_givenFolders.constFind(from[i]);
            if (folder == m_givenFolders.cend())
                continue;
            from[i] = pathInFolder(*folder, from[i].mid(from[i].lastIndexOf(u'/') + 1));
            to[i] = pathInFolder(*folder, to[i].mid(to[i].lastIndexOf(u'/') + 1));
        }
    };
    if (!m_givenFolders.isEmpty()) {
        inGivenFolders(given.changeFrom, given.changeTo);
        inGivenFolders(given.removed, given.added);
    }
    // Every old path goes before the new ones come, each step with one save: items that swapped names
    // both stay in the list, and a list of 100,000 renamed items is not saved 200,000 times.
    SourceItemManager::removeItems(given.changeFrom + given.removed);
    DebugLog("source item paths to be added: %@", given.added);
    (void)SourceItemManager::addSourceItems(given.changeTo + given.added);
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
