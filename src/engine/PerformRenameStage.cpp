#include "engine/PerformRenameStage.h"

#include "actions/ActionStrings.h"
#include "core/DebugLog.h"
#include "store/FileMO.h"
#include "engine/FilterManager.h"
#include "engine/GlobalSettings.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/RenameEngine.h"
#include "engine/SourceItemManager.h"
#include "store/StoreContext.h"
#include "platform/DisplayName.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"

#include <algorithm>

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

std::shared_ptr<Node> sharedNode(Node& node)
{
    return std::static_pointer_cast<Node>(node.shared_from_this());
}

ItemRenamer::Item renamerItem(Node& node)
{
    return ItemRenamer::Item{node.name(), node.finalName(), node.root(),
                             FileIdentity::fromText(node.fileIdentity())};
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
    return m_renamer ? m_renamer->actuallyRenamedCounter() : 0;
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
    // In the presets pop-up mode the pop-up's own setting would decide; until the presets are built
    // that mode does not occur and the interactive setting decides.
    m_shouldBeInteractive = hasHost && globalSettings().shouldInteract() && !snapshot().isSilentDroplet;
    m_showErrorDialog = hasHost;
    m_shouldWarnIfInsideIPhotoLibray = globalSettings().shouldPreventAccidentalIPhotoLibraryDamage();
    m_shouldWarnIfInsideITunesLibary = globalSettings().shouldPreventAccidentalITunesLibraryDamage();
    m_shouldAbort = false;
    m_unappliedSourceItemChanges = {};
    m_renamedInBatch.clear();
    m_notedFolderId = -1;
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

    const Predicate candidates =
        selection && Predicate::notEqual(u"stageFlag"_s, m_stamp) && Predicate::equal(u"diff"_s, true);
    m_selected.clear();
    m_done.clear();
    // Every item to rename passes through both sets: sized once, they never grow in the run.
    const qsizetype expected = qsizetype(RenameEngine::numberOfFilesThatNeedRenaming(*store));
    m_selected.reserve(expected);
    m_done.reserve(expected);
    collectWaitedFor();

    // Folder by folder, the deepest first, so that a folder follows everything inside it; inside each,
    // the swaps, then the items that can go at once, then those that wait, each by name. The items of
    // a folder come together, so the folder's descriptor serves them all.
    auto folders = store->fetchIds(
        FetchRequest(Entity::Node, Predicate::equal(u"treatAsFolder"_s, true),
                     {SortDescriptor::by(u"depth"_s, false), SortDescriptor::by(u"fullPath"_s, true)}));
    if (!folders) {
        DebugLog("could not fetch the folders: %@", folders.error().describe());
        return true;
    }
    const QList<SortDescriptor> itemOrder{SortDescriptor::by(u"mustBeSwapped"_s, false),
                                          SortDescriptor::by(u"canBeRenamedIndependently"_s, false),
                                          SortDescriptor::by(u"name"_s, true)};
    std::vector<qint64> pending;
    bool fetchFailed = false;
    const auto takeItemsOf = [&](const Predicate& where) {
        auto ids = store->fetchIds(FetchRequest(Entity::File, candidates && where, itemOrder));
        if (!ids) {
            DebugLog("could not fetch the files to rename: %@", ids.error().describe());
            fetchFailed = true;
            return;
        }
        for (const qint64 id : ids.value())
            m_selected.insert(id);
        pending.insert(pending.end(), ids.value().begin(), ids.value().end());
    };
    // Renames the pending items in batches; a last batch may be short.
    const auto renamePending = [&](bool all) {
        size_t start = 0;
        while (!m_shouldAbort && pending.size() - start >= (all ? 1 : size_t(kBatchSize))) {
            const size_t end = std::min(pending.size(), start + kBatchSize);
            if (!renameBatch(std::vector<qint64>(pending.begin() + qsizetype(start),
                                                 pending.begin() + qsizetype(end))))
                return false;
            start = end;
        }
        pending.erase(pending.begin(), pending.begin() + qsizetype(start));
        return true;
    };
    for (const qint64 folder : folders.value()) {
        takeItemsOf(Predicate::equal(u"parent"_s, folder));
        if (fetchFailed || m_shouldAbort || !renamePending(false))
            return true;
    }
    takeItemsOf(Predicate::equal(u"parent"_s, nullptr));
    if (!fetchFailed)
        (void)renamePending(true);
    return true;
}

void PerformRenameStage::collectWaitedFor()
{
    // Few items wait for a sibling; knowing which ones are waited for spares a look-up per file.
    m_waitedFor.clear();
    StoreContext& store = *context();
    auto waiting =
        store.fetchIds(FetchRequest(Entity::Node, Predicate::notEqual(u"cannotBeRenamedBefore"_s, nullptr)));
    if (!waiting)
        return;
    for (size_t start = 0; start < waiting.value().size(); start += kBatchSize) {
        const std::vector<qint64> batch(waiting.value().begin() + qsizetype(start),
                                        waiting.value().begin() +
                                            qsizetype(std::min(waiting.value().size(), start + kBatchSize)));
        auto nodes = store.objectsWithIds<Node>(Entity::Node, batch);
        if (!nodes)
            return;
        for (const auto& node : nodes.value())
            m_waitedFor.insert(node->integerAt(NodeAttr::cannotBeRenamedBefore));
    }
}

std::shared_ptr<Node> PerformRenameStage::waitingFor(Node& node)
{
    return m_waitedFor.contains(node.objectId()) ? node.mustBeRenamedBefore() : nullptr;
}

bool PerformRenameStage::renameBatch(const std::vector<qint64>& ids)
{
    StoreContext& store = *context();
    auto files = store.objectsWithIds<FileMO>(Entity::File, ids);
    if (!files) {
        DebugLog("could not fetch the files to rename: %@", files.error().describe());
        return false;
    }
    for (const auto& file : files.value()) {
        if (m_shouldAbort)
            break;
        renameFile(*file);
    }

    const quint64 renamed = m_renamer->actuallyRenamedCounter();
    updateCurrentActionDescription(
        localizedFormat("Renamed %lu files. Committing..", {QString::number(renamed)}));
    RenameEngine::setNumberOfActuallyRenamedFiles(renamed, store);
    const ItemRenamer::SourceItemChanges changes = m_renamer->takeSourceItemChanges();
    if (!saveAndRefaultObjects()) {
        m_unappliedSourceItemChanges = changes;
        ProcessingException::raise(u"could not save the renamed files"_s);
    }
    store.reset();
    tellHostWhatWasRenamed();

    updateCurrentActionDescription(localized("Updating source items.."));
    applySourceItemChanges(changes);
    return true;
}

void PerformRenameStage::renameFile(FileMO& file)
{
    const QString fullPath = file.fullPath();
    if (m_shouldWarnIfInsideIPhotoLibray && holdsIgnoringCase(fullPath, u"/iPhoto Library")) {
        if (showIPhotoWarningDialog())
            m_shouldWarnIfInsideIPhotoLibray = false;
        else
            m_shouldAbort = true;
    }
    if (!m_shouldAbort && m_shouldWarnIfInsideITunesLibary && holdsIgnoringCase(fullPath, u"/iTunes")) {
        if (showITunesWarningDialog())
            m_shouldWarnIfInsideITunesLibary = false;
        else
            m_shouldAbort = true;
    }
    if (m_shouldAbort || m_done.contains(file.objectId()))
        return;

    if (file.mustBeSwapped())
        swapBranch(file);
    else if (file.canBeRenamedIndependently())
        singleBranch(file);
    else
        ringBranch(file);
}

bool PerformRenameStage::isPending(Node& node)
{
    return m_selected.contains(node.objectId()) && !m_done.contains(node.objectId());
}

void PerformRenameStage::tellHostWhatWasRenamed()
{
    if (RenameEngine* renameEngine = engine(); renameEngine && !m_renamedInBatch.isEmpty())
        renameEngine->callHostAndWait([this](EngineHost& host) { host.itemsRenamed(m_renamedInBatch); });
    m_renamedInBatch.clear();
}

void PerformRenameStage::noteRenamed(Node& item)
{
    auto* file = dynamic_cast<FileMO*>(&item);
    m_renamedInBatch.append(RenamedItem{file ? file->manualOrder() : 0, item.fullPath(),
                                        fileSystemNameFromDisplayName(item.finalName())});
}

void PerformRenameStage::noteFolderOf(Node& item)
{
    // Items come folder by folder: the folder is looked up once for all of them.
    const qint64 parentId = item.parentId();
    if (parentId == m_notedFolderId)
        return;
    m_notedFolderId = parentId;
    // An added folder, or the folder holding an added item, is reached by the path the user gave.
    if (auto parent = item.parent())
        m_renamer->setFolderIdentity(parent->fullPath(), FileIdentity::fromText(parent->fileIdentity()),
                                     parent->isGhostNode() || parent->root());
}

void PerformRenameStage::markDone(Node& node)
{
    m_done.insert(node.objectId());
}

void PerformRenameStage::renameOne(Node& item, bool treatAsRoot)
{
    const QString fullPath = item.fullPath();
    const QString finalName = item.finalName();
    noteFolderOf(item);
    if (m_renamer->renameCurrentName(item.name(), fullPath, finalName, treatAsRoot,
                                     FileIdentity::fromText(item.fileIdentity())))
        noteRenamed(item);
    else if (!displayErrorWithTitle(localized("Could not change a file name"), m_renamer->failureReasonString(),
                                    fullPath))
        m_shouldAbort = true;
    if (progressInfo())
        updateCurrentActionDescription(m_renamingFormat, fullPath, finalName);
    updateCurrentItemNumber(m_renamer->actuallyRenamedCounter());
}

void PerformRenameStage::singleBranch(FileMO& file)
{
    const auto confirmRenameOf = [this](Node& item) {
        if (!m_shouldBeInteractive)
            return Answer::GoAhead;
        const QString fullPath = item.fullPath();
        const QVariantMap info{{u"path"_s, folderOf(fullPath)},
                               {u"fullPath"_s, fullPath},
                               {u"oldName"_s, item.name()},
                               {u"newName"_s, item.finalName()}};
        return confirm([&info](EngineHost& host) { return host.confirmRename(info); });
    };

    const Answer answer = confirmRenameOf(file);
    if (m_shouldAbort)
        return;
    if (answer == Answer::GoAhead)
        renameOne(file, file.root());
    markDone(file);

    // The siblings that waited for the name just given up, each renamed with its own source-item flag.
    for (auto next = waitingFor(file); next && isPending(*next) && !m_shouldAbort; next = waitingFor(*next)) {
        DebugLog("****** dependency chain resolved ");
        const Answer chained = confirmRenameOf(*next);
        if (m_shouldAbort)
            break;
        if (chained == Answer::GoAhead)
            renameOne(*next, next->root());
        markDone(*next);
    }
}

void PerformRenameStage::swapBranch(FileMO& file)
{
    auto partner = file.mustBeRenamedBefore();
    if (!partner || !isPending(*partner) || partner->mustBeRenamedBefore().get() != &file) {
        // The marks no longer describe a pair: an ordinary rename reports what stands in the way.
        singleBranch(file);
        return;
    }
    DebugLog("****** swap ");
    const QString fullPath = file.fullPath();
    const QString partnerPath = partner->fullPath();
    const QString folder = folderOf(fullPath);
    const QVariantMap info{{u"path"_s, folder},
                           {u"fullPathFirst"_s, fullPath},
                           {u"fullPathSecond"_s, partnerPath},
                           {u"oldName"_s, file.name()},
                           {u"newName"_s, file.finalName()}};
    const Answer answer = confirm([&info](EngineHost& host) { return host.confirmSwap(info); });
    if (m_shouldAbort)
        return;

    if (answer == Answer::GoAhead) {
        const QString name = file.name();
        const QString partnerName = partner->name();
        noteFolderOf(file);
        const bool swapped = m_renamer->swapItems(folder, renamerItem(file), renamerItem(*partner));
        bool goOn = true;
        if (!swapped && m_renamer->lastGroupFailure() == ItemRenamer::GroupFailure::LeftChanged) {
            goOn = displayErrorWithTitle(
                localizedFormat("Could not swap file names '%@' and '%@'.", {name, partnerName}),
                m_renamer->failureReasonString(), fullPath);
        } else if (!swapped) {
            // A reason that says what happened (an item changed or vanished) beats the general one.
            const QString reason = m_renamer->failureReasonString();
            goOn = displayErrorWithTitle(
                localizedFormat("Could not swap file names '%@' and '%@'. Neither file was renamed.",
                                {name, partnerName}),
                reason != ItemRenamer::accessReasonText()
                    ? reason
                    : localized("You may not have sufficient access privileges to rename either or both files, "
                                "they may be locked, or the files may be on a read-only medium, an incompatible "
                                "external drive or an unsupported remote file system."),
                fullPath);
        } else {
            for (Node* member : {static_cast<Node*>(&file), partner.get()}) {
                if (!m_renamer->caseFixFailures().contains(member->name()))
                    noteRenamed(*member);
            }
            // Exchanged, but an item kept its partner's spelling of the name.
            const QString reason = m_renamer->failureReasonString();
            for (const QString& kept : m_renamer->caseFixFailures()) {
                const QString nowAt =
                    folder + u'/' + fileSystemNameFromDisplayName(kept == name ? partnerName : name);
                if (goOn)
                    goOn = displayErrorWithTitle(localized("Could not change a file name"), reason, nowAt);
            }
        }
        if (!goOn)
            m_shouldAbort = true;
        DebugLog("Swap %@ and %@", fullPath, partnerPath);
        updateCurrentActionDescription(localizedFormat("Swap %@ and %@", {fullPath, partnerPath}));
        updateCurrentItemNumber(m_renamer->actuallyRenamedCounter());
    }
    markDone(file);
    markDone(*partner);
}

std::vector<std::shared_ptr<Node>> PerformRenameStage::ringStartingAt(FileMO& file)
{
    std::vector<std::shared_ptr<Node>> members{sharedNode(file)};
    auto next = file.cannotBeRenamedBefore();
    for (; next && next.get() != &file; next = next->cannotBeRenamedBefore()) {
        const bool seen =
            std::any_of(members.cbegin(), members.cend(),
                        [&next](const std::shared_ptr<Node>& member) { return member == next; });
        if (seen || !isPending(*next) || next->mustBeSwapped() || next->canBeRenamedIndependently())
            return {};
        members.push_back(next);
    }
    if (!next || members.size() < 2)
        return {};
    return members;
}

void PerformRenameStage::ringBranch(FileMO& file)
{
    DebugLog("********** resolving dependency chain **********");
    const std::vector<std::shared_ptr<Node>> ring = ringStartingAt(file);
    if (ring.empty()) {
        // Blocked by an item that is not renamed in this run: the rename fails and says why.
        singleBranch(file);
        return;
    }
    const QString folder = folderOf(file.fullPath());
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

    QList<ItemRenamer::Item> members;
    for (const auto& member : ring)
        members.append(renamerItem(*member));
    noteFolderOf(file);
    if (m_renamer->renameRing(folder, members)) {
        for (const auto& member : ring)
            noteRenamed(*member);
    } else {
        const bool beforeAnyChange =
            m_renamer->lastGroupFailure() == ItemRenamer::GroupFailure::BeforeAnyChange;
        const QString title =
            beforeAnyChange
                ? localized("Could not perform a temporary rename while resolving a dependency chain.")
                : localized("Could not undo a temporary rename while resolving a dependency chain.");
        QString path = folder;
        for (const auto& member : ring) {
            if (member->name() == m_renamer->failedItemName())
                path = member->fullPath();
        }
        if (!displayErrorWithTitle(title, m_renamer->failureReasonString(), path))
            m_shouldAbort = true;
    }
    for (const auto& member : ring)
        markDone(*member);
    updateCurrentItemNumber(m_renamer->actuallyRenamedCounter());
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
        m_unappliedSourceItemChanges = m_renamer->takeSourceItemChanges();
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
    if (m_renamer)
        applySourceItemChanges(m_renamer->takeSourceItemChanges());
    setManagedObjectContext(previous);
}

} // namespace corvantis
