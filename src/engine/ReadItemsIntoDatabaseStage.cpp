// The reading stage: the added items and the folders below them read into the store, in the order
// of the walk.

#include "engine/ReadItemsIntoDatabaseStage.h"
#include "engine/FolderListing.h"
#include "engine/ItemLooks.h"
#include "engine/ReadItemsDetail.h"

#include "actions/ActionStrings.h"
#include "engine/AddFileSortingDataStage.h"
#include "core/CVTSFileManager.h"
#include "core/DebugLog.h"
#include "store/FileMO.h"
#include "engine/FilterManager.h"
#include "engine/ItemRenamer.h"
#include "core/QVStringUtilities.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "store/ObjectStore.h"
#include "store/SourceItem.h"
#include "store/StoreContext.h"
#include "platform/Log.h"
#include "platform/WorkerThreads.h"

#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace corvantis {

std::atomic<quint64> ReadItemsIntoDatabaseStage::s_manualOrderCounter{0};

ReadItemsIntoDatabaseStage::ReadItemsIntoDatabaseStage() = default;

void ReadItemsIntoDatabaseStage::setLargeFolderForTesting(size_t entries, size_t share)
{
    reading::g_largeFolder = entries > 0 ? entries : reading::kLargeFolder;
    reading::g_preparedShare = share > 0 ? share : reading::kPreparedShare;
}

ReadItemsIntoDatabaseStage::~ReadItemsIntoDatabaseStage()
{
    finishAppending();
}

QString ReadItemsIntoDatabaseStage::stageDescription() const
{
    return localized("Adding items to database...");
}

// How many items ahead of the one being read the place of an entry's note is fetched.
constexpr size_t kNotedAhead = 8;

bool ReadItemsIntoDatabaseStage::process()
{
    m_filesRead = 0;
    m_file.reset();
    m_lastParentFolder.reset();
    m_lastParentId = 0;
    m_lastParentFolderPath = QString(u""_s);
    m_saveFailed = false;
    m_folderGoesOn = false;
    forgetNotedEntries();
    m_walkedFolders.clear();
    m_repeatedWalks = 0;
    m_filesBefore = true;
    m_madeTemporaryName = false;
    m_itemFolderIdentities.clear();
    m_lastItemFolder.reset();
    m_rootIdentity.reset();
    m_processingFormat = localized("Processing: %@");
    m_sortValueNeeds = AddFileSortingDataStage::needsOf(snapshot());

    updateCurrentActionDescription(localized("start processing.."));
    updateIsIndeterminate(true);
    signalQuickSwitchToLongProcessingMode();

    StoreContext* store = context();
    if (!store)
        return false;
    // The records go to the store folder by folder, unless the context holds changes of its own
    // (unsaved records could then be older than them, or deleted ones hold them).
    m_appendsRows = !m_usesRecordObjects && !store->hasChanges();
    const auto dropRows = qScopeGuard([this] {
        finishAppending();
        m_givenItems = nullptr;
        m_appendsRows = false;
        forgetRows();
        // The room for a batch of rows is not kept for the rest of the run.
        std::vector<NewNodeRow>().swap(m_rows);
        m_sending.reset();
        m_storedFolderIds.clear();
        std::vector<SentRow>().swap(m_sentRows);
        m_sentByPath = KeyIndex<int>();
        m_sentIndexed = 0;
        m_rowsByPath = KeyIndex<int>();
    });
    // Read while nothing is unsaved, so that they can be read without record objects.
    std::vector<GivenItem> sources;
    std::vector<std::shared_ptr<SourceItem>> sourceObjects;
    const bool sourcesRead = readGivenItems(sources, sourceObjects);
    RenameEngine::setNeedToRedoConflictResolution(true, *store);
    if (!sourcesRead) {
        DebugLog("No source items yet, interrupting pipeline");
        return false;
    }

    const bool processSubfolders = globalSettings().shouldProcessSubfolders();
    const auto needsReading = [processSubfolders](const GivenItem& item) {
        return !item.readInRoot || (processSubfolders && !item.readInSubfolders);
    };
    const bool readsSomething = std::any_of(sources.cbegin(), sources.cend(), needsReading);
    if (readsSomething) {
        // Every item read notes its entry: the room is made once, not grown item by item.
        makeRoomForEntries(sources.size());
        noteItemsAlreadyRead();
    }
    const QString itemFormat = localized("Processing item: %@");
    // The helpers stop, and what they listed is let go, however the reading ends.
    std::optional<FolderListingAhead> listingAhead;
    if (processSubfolders && readsSomething)
        listingAhead.emplace(globalSettings().shouldCalculateAccurateFolderSize(), m_sortValueNeeds,
                             workerThreadCount(3, 1));
    m_listingAhead = listingAhead ? &*listingAhead : nullptr;
    const auto forgetListingAhead = qScopeGuard([this] { m_listingAhead = nullptr; });
    // The items that need reading are looked at ahead, on helper threads.
    ItemLooksAhead looks(
        sources.size(),
        [&](size_t index) { return needsReading(sources[index]) ? sources[index].path : QString(); },
        globalSettings().shouldCalculateAccurateFolderSize(), m_appendsRows, workerThreadCount(4, 1));
    m_givenItems = &sources;
    for (size_t i = 0; i < sources.size(); ++i) {
        GivenItem& item = sources[i];
        m_givenAt = i;
        ItemLook& look = looks.take(i);
        if (!look.needed)
            continue; // read already, as far as the settings ask
        // The entry of an item a little further on is most likely in the same folder: where it is
        // noted is fetched while this one is read.
        if (const ItemLook* ahead = looks.lookAhead(i + kNotedAhead);
            ahead && ahead->needed && m_lastItemFolder)
            m_entriesRead.prefetch(reading::entryKeyOf(m_lastItemFolder->second, ahead->nameKey));
        // A record made ahead tells its own path as it is stored.
        if (!(m_appendsRows && look.row))
            updateCurrentActionDescription(itemFormat, item.path);
        const GivenItem before{item.id, QString(), item.readInRoot, item.readInSubfolders};
        readSourceItem(item, processSubfolders, look);
        noteItemRead(item, sourceObjects, i, before);
        if (m_saveFailed) {
            logLine("reading the items stopped after a failed save");
            return false;
        }
        // The path is not needed any more: a long list lets its texts go as it goes.
        item.path = QString();
    }
    // The last records, stored without a save of their own: the pipeline saves what else the stage
    // changed, as after every stage.
    if (m_appendsRows)
        (void)appendRowsToStore(false);
    m_givenItems = nullptr;
    forgetNotedEntries();
    m_walkedFolders.clear();
    m_itemFolderIdentities.clear();
    m_folderSpellings.clear();
    m_lastItemFolder.reset();
    reportLeftoverTemporaryNames();

    const Predicate selection = FilterManager::currentFilterPredicate(globalSettings());
    RenameEngine::computeTotalNumberOfFilesForContext(*store, selection);
    RenameEngine::computeTotalNumberOfFilesSelectedOrNotForContext(*store);
    // The command line's summary tells the selected folders after a preview too, not only once a
    // rename has prepared; the folders that only hold added items are no items of the list.
    if (const auto folders =
            store->count(FetchRequest(Entity::File, selection && Predicate::equal(u"treatAsFolder"_s, true))))
        RenameEngine::setNumberOfFolders(quint64(folders.value()), *store);
    return true;
}

void ReadItemsIntoDatabaseStage::noteItemsAlreadyRead()
{
    // Items read by earlier previews stay in the store; one reached again by another path is not read
    // a second time. Their folders are looked at once each.
    QHash<QString, FileIdentity> folders;
    const auto identityOf = [&](const QString& folder) {
        auto known = folders.constFind(folder);
        if (known == folders.cend()) {
            known = folders.insert(folder, reading::identityOfFolder(folder));
            if (known->isKnown() && !m_folderSpellings.contains(*known))
                m_folderSpellings.insert(*known, folder);
        }
        return *known;
    };
    // The folders that hold added items first: an item given through another path to one of them
    // hangs under it with its own path, which does not spell the folder as its node does.
    (void)context()->fetchTexts(FetchRequest(Entity::GhostNode), {u"fullPath"_s},
                                [&](const QStringList& values) { (void)identityOf(values[0]); });
    bool any = false;
    const auto fetched =
        context()->fetchTexts(FetchRequest(Entity::File), {u"fullPath"_s}, [&](const QStringList& values) {
            any = true;
            (void)isReadAlready(identityOf(reading::containingFolder(values[0])),
                                QFile::encodeName(reading::lastComponent(values[0])), values[0]);
        });
    m_filesBefore = any || !fetched;
}

void ReadItemsIntoDatabaseStage::noteTemporaryName(const QString& name)
{
    m_madeTemporaryName = m_madeTemporaryName || reading::isTemporaryName(name);
}

bool ReadItemsIntoDatabaseStage::isReadAlready(FileIdentity folder, const QByteArray& name,
                                               const QString& path, std::optional<quint64> nameKey)
{
    // An item is an entry of a folder: hard links with other names or in other folders are items of
    // their own, while the same entry reached through a link or a mount is one.
    if (!folder.isKnown())
        return false;
    // A visible entry of a walked folder was read by that walk when its record is there.
    if (const auto walks = m_walkedFolders.constFind(folder);
        walks != m_walkedFolders.cend() && !reading::startsWithDot(name)) {
        finishAppending();
        StoreContext& store = *context();
        const QString entryName = reading::lastComponent(path);
        for (const QString& walked : *walks) {
            const QString entryPath = pathInFolder(walked, entryName);
            const auto found =
                store.count(FetchRequest(Entity::File, Predicate::equal(u"fullPath"_s, entryPath)));
            if ((found && found.value() > 0) || !rowsWithPath(entryPath, true).empty()) {
                DebugLog("%@ was read already through another path; it is read once", path);
                return true;
            }
        }
    }
    const quint64 key = reading::entryKeyOf(folder, nameKey ? *nameKey : reading::nameKeyOf(name));
    if (!noteEntry(folder, name, key)) {
        DebugLog("%@ was read already through another path; it is read once", path);
        return true;
    }
    return false;
}

void ReadItemsIntoDatabaseStage::makeRoomForEntries(size_t count)
{
    // Most names are short.
    const size_t bytes = m_entryNamesUsed + count * 16;
    // Fresh memory is slow to touch the first time, a page at a time: the set and the names are two
    // blocks of it, and a long list's are touched side by side.
    constexpr size_t kSideBySide = 65536;
    forEachOnThreads(2, count >= kSideBySide ? 2 : 1, [&](size_t part) {
        if (part == 0)
            m_entriesRead.reserve(count);
        else if (m_entryNames.size() < bytes)
            m_entryNames.resize(bytes);
    });
}

quint32 ReadItemsIntoDatabaseStage::appendEntryName(const QByteArray& name)
{
    const auto at = quint32(m_entryNamesUsed);
    const auto length = quint32(name.size());
    const size_t end = m_entryNamesUsed + sizeof length + size_t(name.size());
    if (end > m_entryNames.size())
        m_entryNames.resize(std::max(end, 2 * m_entryNames.size()));
    std::memcpy(m_entryNames.data() + at, &length, sizeof length);
    std::memcpy(m_entryNames.data() + at + sizeof length, name.constData(), size_t(name.size()));
    m_entryNamesUsed = end;
    return at;
}

bool ReadItemsIntoDatabaseStage::noteEntry(FileIdentity folder, const QByteArray& name, quint64 key)
{
    // Items come many to a folder: the folder is looked up once for them.
    if (!m_lastEntryFolder || !(m_lastEntryFolder->first == folder)) {
        const auto found = m_entryFolders.constFind(folder);
        const quint32 number = found != m_entryFolders.cend()
                                   ? *found
                                   : *m_entryFolders.insert(folder, quint32(m_entryFolders.size()));
        m_lastEntryFolder.emplace(folder, number);
    }
    const quint32 at = appendEntryName(name);
    if (m_entriesRead.insert(NotedEntry{&m_entryNames, m_lastEntryFolder->second, at}, key))
        return true;
    m_entryNamesUsed = at;
    return false;
}

bool ReadItemsIntoDatabaseStage::entryIsNoted(FileIdentity folder, const QByteArray& name, quint64 key)
{
    const auto found = m_entryFolders.constFind(folder);
    if (found == m_entryFolders.cend())
        return false;
    const quint32 at = appendEntryName(name);
    const bool noted = m_entriesRead.contains(NotedEntry{&m_entryNames, *found, at}, key);
    m_entryNamesUsed = at;
    return noted;
}

void ReadItemsIntoDatabaseStage::forgetNotedEntries()
{
    m_entriesRead.clear();
    std::vector<char>().swap(m_entryNames);
    m_entryNamesUsed = 0;
    m_entryFolders.clear();
    m_lastEntryFolder.reset();
}

bool ReadItemsIntoDatabaseStage::noteWalk(FileIdentity folder, const QString& folderPath)
{
    if (!folder.isKnown())
        return true; // nothing to tell it by: every entry is checked
    QStringList& walks = m_walkedFolders[folder];
    walks.append(folderPath);
    if (walks.size() == 1)
        return false;
    ++m_repeatedWalks;
    return true;
}

void ReadItemsIntoDatabaseStage::reportLeftoverTemporaryNames()
{
    // Only the records of earlier runs and those just made can have such names: when there were
    // none before and none was made with one, nothing needs a look.
    if (!m_filesBefore && !m_madeTemporaryName)
        return;
    // Names that a rename gives for a moment and that only a run that was ended by force leaves.
    Predicate temporary = Predicate::falsePredicate();
    for (const QString& prefix : ItemRenamer::temporaryNamePrefixes())
        temporary = temporary || Predicate::beginsWith(u"name"_s, prefix);
    QList<QStringList> found;
    auto fetched = context()->fetchTexts(
        FetchRequest(Entity::File, temporary, {SortDescriptor::by(u"fullPath"_s)}),
        {u"fullPath"_s, u"name"_s}, [&found](const QStringList& values) { found.append(values); });
    if (!fetched)
        return;
    for (const QStringList& values : std::as_const(found)) {
        const auto origin = ItemRenamer::originOfTemporaryItem(values[0]);
        if (!origin)
            continue;
        const QString message =
            origin->name.isEmpty()
                ? localized("This item still has a temporary name that a rename which was interrupted gave "
                            "it. Its original name is not known.")
            : origin->whole
                ? ActionStrings::format(localized("This item still has a temporary name that a rename which "
                                                  "was interrupted gave it. Its original name was \"%@\"."),
                                        {origin->name})
                : ActionStrings::format(
                      localized("This item still has a temporary name that a rename which "
                                "was interrupted gave it. Its original name was too long to "
                                "be kept whole: it began with \"%@\"."),
                      {origin->name});
        addErrorWithTitle(localized("Left over from an interrupted run"), message, values[0]);
    }
}

bool ReadItemsIntoDatabaseStage::readGivenItems(std::vector<GivenItem>& items,
                                                std::vector<std::shared_ptr<SourceItem>>& objects)
{
    StoreContext& store = *context();
    const FetchRequest all(Entity::SourceItem);
    if (!m_appendsRows) {
        auto fetched = store.fetch<SourceItem>(all);
        if (!fetched)
            return false;
        objects = std::move(fetched).value();
        items.reserve(objects.size());
        for (const auto& object : objects)
            items.push_back(
                {object->objectId(), object->path(), object->readInRoot(), object->readInSubfolders()});
        return !items.empty();
    }
    // Nothing unsaved: the values are read from the saved records, without a record object each.
    const auto flag = [](const FieldRef& field) {
        return field.kind == FieldRef::Kind::Integer ? field.integer != 0
               : field.kind == FieldRef::Kind::Real  ? field.real != 0
                                                     : false;
    };
    const auto itemAt = [&flag](const TableData& data, int row) {
        const FieldRef path = data.field(row, SourceItemAttr::path);
        return GivenItem{data.idAt(row), path.textValue(), flag(data.field(row, SourceItemAttr::readInRoot)),
                         flag(data.field(row, SourceItemAttr::readInSubfolders))};
    };
    {
        // Rows in id order are the items in the list's order: they are read in place, a long list's
        // in shares of rows on several threads, each share's items going to their own places.
        std::shared_lock lock(store.store().lock());
        const TableData& data = store.store().table(StoreTable::SourceItem);
        if (data.rowsAscendById()) {
            const EntityDescription& description = EntityDescription::of(Entity::SourceItem);
            const auto given = [&](int row) {
                return data.isLive(row) && description.includes(data.entityAt(row));
            };
            constexpr int kShare = 32768;
            const int rows = data.rowCount();
            const size_t shares = size_t((rows + kShare - 1) / kShare);
            std::vector<size_t> starts(shares + 1, 0); // where each share's items go
            for (size_t share = 0; share < shares; ++share) {
                size_t count = 0;
                for (int row = int(share) * kShare, end = std::min(rows, row + kShare); row < end; ++row)
                    count += given(row) ? 1 : 0;
                starts[share + 1] = starts[share] + count;
            }
            items.resize(starts.back());
            forEachOnThreads(shares, shares > 1 ? workerThreadCount(4) : 1, [&](size_t share) {
                size_t at = starts[share];
                for (int row = int(share) * kShare, end = std::min(rows, row + kShare); row < end; ++row) {
                    if (given(row))
                        items[at++] = itemAt(data, row);
                }
            });
            return !items.empty();
        }
    }
    auto ids = store.fetchIds(all);
    if (!ids)
        return false;
    items.reserve(ids.value().size());
    const auto read = readSavedRecordsInShares(
        store, Entity::SourceItem, ids.value(), [&](qint64 id, const FieldSource& fields) {
            const FieldRef path = fields.field(SourceItemAttr::path);
            items.push_back({id, path.textValue(), flag(fields.field(SourceItemAttr::readInRoot)),
                             flag(fields.field(SourceItemAttr::readInSubfolders))});
        });
    return read && !items.empty();
}

void ReadItemsIntoDatabaseStage::noteItemRead(const GivenItem& item,
                                              const std::vector<std::shared_ptr<SourceItem>>& objects,
                                              size_t index, const GivenItem& before)
{
    if (!objects.empty()) {
        SourceItem& object = *objects[index];
        if (item.readInRoot != before.readInRoot)
            object.setReadInRoot(item.readInRoot);
        if (item.readInSubfolders != before.readInSubfolders)
            object.setReadInSubfolders(item.readInSubfolders);
        return;
    }
    if (item.readInRoot != before.readInRoot)
        m_itemWrites.push_back({item.id, SourceItemAttr::readInRoot, StoredValue(qint64(item.readInRoot))});
    if (item.readInSubfolders != before.readInSubfolders)
        m_itemWrites.push_back(
            {item.id, SourceItemAttr::readInSubfolders, StoredValue(qint64(item.readInSubfolders))});
}

void ReadItemsIntoDatabaseStage::readSourceItem(GivenItem& item, bool processSubfolders, ItemLook& look)
{
    const QString& path = item.path;
    // The item is the name itself (a link, when it is one); its contents are read through it.
    if (path == u"/" || (look.reached.isKnown() && look.reached == rootIdentity())) {
        if (!item.readInRoot)
            addErrorWithTitle(localized("The root folder cannot be renamed"),
                              localized("The root folder \"/\" has no name to change and was left out."),
                              path);
        item.readInRoot = true;
        return;
    }
    const bool needsRoot = !item.readInRoot;
    const bool needsContents = processSubfolders && !item.readInSubfolders;
    if ((needsRoot || needsContents) &&
        isReadAlready(identityOfItemFolder(reading::containingFolderView(path)), look.name, path,
                      look.nameKey)) {
        item.readInRoot = true;
        item.readInSubfolders = true;
        return;
    }

    // An item given through another path to a folder read already (a link to it, a mount of it
    // elsewhere) hangs under the node of the path the folder was read by, with its neighbours, whose
    // names it may take or swap; it keeps the path the user gave, which lists and the list of items
    // know it by.
    QString itemFolder;
    if (needsRoot && look.exists) {
        const QStringView folderView = reading::containingFolderView(path);
        QString spelled = spellingOfFolder(folderView.toString(), identityOfItemFolder(folderView));
        if (spelled != folderView) {
            DebugLog("%@ hangs under %@, the path its folder was read by", path, spelled);
            itemFolder = std::move(spelled);
        }
    }

    const AddFileSortingDataStage::Look* dates = look.looked ? &*look.looked : nullptr;
    const bool invisible = look.exists && QStringView(path).mid(path.lastIndexOf(u'/') + 1).startsWith(u'.');
    // The record made ahead, or one made now.
    const auto insertItself = [&](bool folder) {
        m_itemFolder = itemFolder;
        const auto plainFolder = qScopeGuard([this] { m_itemFolder.clear(); });
        if (m_appendsRows && look.row)
            return appendRecord(std::move(*look.row), look.temporaryName);
        return insertRecord(path, reading::lastComponent(path), true, folder, look.identity, dates);
    };

    // An item gone since it was added still counts as a file, but the preview must not pass for one
    // that read it: its rename would fail.
    if (look.needed && needsRoot && (look.error == ENOENT || look.error == ENOTDIR))
        addErrorWithTitle(localized("An item could not be read"),
                          localized("This file or folder no longer exists: it was moved, renamed or deleted "
                                    "after it was added."),
                          path);
    // A path that no longer exists counts as a file.
    if (!look.directory || look.bundle) {
        if (needsRoot && !invisible) {
            if (!insertItself(false))
                return;
            item.readInRoot = true;
        }
        return;
    }
    if (!invisible && needsRoot) {
        if (!insertItself(true))
            return;
        item.readInRoot = true;
    }
    if (needsContents) {
        item.readInSubfolders = true;
        (void)walkFolder(path, look.encoded, true, look.reached);
    }
}

QString ReadItemsIntoDatabaseStage::spellingOfFolder(const QString& folderPath, FileIdentity identity)
{
    if (!identity.isKnown())
        return folderPath;
    const auto known = m_folderSpellings.constFind(identity);
    if (known != m_folderSpellings.cend())
        return *known;
    m_folderSpellings.insert(identity, folderPath);
    return folderPath;
}

FileIdentity ReadItemsIntoDatabaseStage::rootIdentity()
{
    if (!m_rootIdentity)
        m_rootIdentity = reading::identityOfFolder(u"/"_s);
    return *m_rootIdentity;
}

FileIdentity ReadItemsIntoDatabaseStage::identityOfItemFolder(QStringView folderPath)
{
    // Items given one by one come many to a folder, mostly one folder after another: each folder is
    // looked at once a run, and the last one is at hand without a look-up.
    if (m_lastItemFolder && folderPath == m_lastItemFolder->first)
        return m_lastItemFolder->second;
    const QString path = folderPath.toString();
    auto known = m_itemFolderIdentities.constFind(path);
    if (known == m_itemFolderIdentities.cend())
        known = m_itemFolderIdentities.insert(path, reading::identityOfFolder(path));
    m_lastItemFolder.emplace(path, *known);
    return *known;
}

ReadItemsIntoDatabaseStage::WalkResult
ReadItemsIntoDatabaseStage::walkFolder(const QString& folderPath, const QByteArray& encodedFolderPath,
                                       bool followLink, FileIdentity identity)
{
    int error = 0;
    std::optional<reading::Listing> listing;
    if (m_listingAhead) {
        // Only the folders inside an added one are listed ahead, never through a link.
        if (followLink)
            m_listingAhead->clear();
        else
            listing = m_listingAhead->take(encodedFolderPath, identity);
    }
    if (!listing)
        listing = reading::listFolder(encodedFolderPath, folderPath, followLink, identity,
                                      globalSettings().shouldCalculateAccurateFolderSize(), m_sortValueNeeds,
                                      error);
    if (!listing) {
        DebugLog("cannot read the folder %@ (error %d)", folderPath, error);
        reportUnreadableFolder(folderPath, error);
        return WalkResult::Done;
    }
    std::vector<reading::Entry>& entries = listing->entries;
    // A large folder's entries are prepared a share at a time, the next share on the pool while
    // this one is read.
    const bool preparedAhead = listing->prepared.size() == entries.size();
    // A large folder's shares are looked at and prepared on the pool, a few ahead of the one read.
    const size_t shares = (entries.size() + reading::g_preparedShare - 1) / reading::g_preparedShare;
    constexpr size_t ahead = reading::kSharesAhead;
    std::array<std::vector<reading::PreparedEntry>, ahead> preparedShares;
    std::array<WorkerPool::Handle, ahead> preparing;
    const int folderFd = listing->folder ? ::dirfd(listing->folder.get()) : -1;
    const bool accurateFolderSize = globalSettings().shouldCalculateAccurateFolderSize();
    const auto prepareShare = [&](size_t share) {
        if (share >= shares)
            return;
        preparing[share % ahead] = WorkerPool::shared().post([&, share] {
            const size_t first = share * reading::g_preparedShare;
            const size_t end = std::min(entries.size(), first + reading::g_preparedShare);
            reading::lookAtEntries(folderFd, entries, first, end, accurateFolderSize);
            std::vector<reading::PreparedEntry>& prepared = preparedShares[share % ahead];
            prepared.clear();
            prepared.resize(end - first);
            for (size_t i = first; i < end; ++i)
                reading::prepare(entries[i], prepared[i - first], folderPath, m_sortValueNeeds);
        });
    };
    // Leaving early waits for the shares being prepared, which refer to this frame.
    const auto waitForShares = qScopeGuard([&] {
        for (const WorkerPool::Handle& job : preparing)
            WorkerPool::wait(job);
    });
    if (!preparedAhead) {
        for (size_t share = 0; share < ahead; ++share)
            prepareShare(share);
    }
    // The subfolders this walk enters among the entries from `first` on, in its order: all of them,
    // or a large folder's a share at a time, once the share is looked at.
    const auto announceSubfolders = [&](size_t first, const std::vector<reading::PreparedEntry>& prepared) {
        if (!m_listingAhead)
            return;
        std::vector<FolderListingAhead::Folder> next;
        for (size_t i = 0; i < prepared.size(); ++i) {
            const reading::Entry& entry = entries[first + i];
            if (entry.directory && !entry.symbolicLink && prepared[i].decoded && !prepared[i].bundle)
                next.push_back({reading::joinedPath(encodedFolderPath, entry.name), entry.identity,
                                prepared[i].row.fullPath});
        }
        m_listingAhead->comesNext(next);
    };
    if (preparedAhead)
        announceSubfolders(0, listing->prepared);
    if (identity.isKnown() && !m_folderSpellings.contains(identity))
        m_folderSpellings.insert(identity, folderPath);
    // A folder walked for the first time is noted as a whole rather than entry by entry: its entries
    // need a look only when it is reached again, or when some were noted one by one.
    const bool walkedBefore = noteWalk(identity, folderPath);
    const int repeatsBefore = m_repeatedWalks;
    int undecodable = 0;
    std::vector<reading::PreparedEntry> share;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t inShare = i % reading::g_preparedShare;
        if (!preparedAhead && inShare == 0) {
            const size_t next = i / reading::g_preparedShare;
            WorkerPool::wait(preparing[next % ahead]);
            share.swap(preparedShares[next % ahead]);
            prepareShare(next + ahead);
            announceSubfolders(i, share);
        }
        reading::Entry& entry = entries[i];
        reading::PreparedEntry& prepared = preparedAhead ? listing->prepared[i] : share[inShare];
        // Invisible items are skipped, and with an invisible folder everything below it.
        if (reading::startsWithDot(entry.name))
            continue;
        if (!prepared.decoded) {
            ++undecodable;
            continue;
        }
        // Moved away with the row: copied only for a folder to walk into.
        const QString& path = prepared.row.fullPath;
        if (walkedBefore || m_repeatedWalks != repeatsBefore) {
            if (isReadAlready(identity, entry.name, path))
                continue;
        } else if (entryIsNoted(identity, entry.name,
                                reading::entryKeyOf(identity, reading::nameKeyOf(entry.name)))) {
            DebugLog("%@ was read already through another path; it is read once", path);
            continue;
        }
        // A package is one item; nothing inside it is read.
        const bool folder = entry.directory && !prepared.bundle;
        // A link to a folder is listed as a folder but not entered: it may lead out of the tree or
        // round in a circle.
        const bool entered = folder && !entry.symbolicLink;
        const QString walkedPath = entered ? path : QString();
        m_folderGoesOn = entries.size() - i > kSaveInterval;
        const bool inserted = m_appendsRows ? appendRecord(std::move(prepared.row), prepared.temporaryName)
                                            : insertRecord(path, prepared.text, false, folder, entry.identity,
                                                           entry.looked ? &*entry.looked : nullptr);
        if (!inserted)
            return WalkResult::SaveFailed;
        if (!entered)
            continue;
        // The rest of this folder's entries go under the node found for them already rather than
        // being looked up again after the subfolder.
        std::shared_ptr<Node> folderNode = m_lastParentFolder;
        const qint64 folderNodeId = m_lastParentId;
        QString folderNodePath = m_lastParentFolderPath;
        if (walkFolder(walkedPath, reading::joinedPath(encodedFolderPath, entry.name), false,
                       entry.identity) == WalkResult::SaveFailed)
            return WalkResult::SaveFailed;
        m_lastParentFolder = std::move(folderNode);
        m_lastParentId = folderNodeId;
        m_lastParentFolderPath = std::move(folderNodePath);
    }
    reportUndecodableNames(folderPath, undecodable);
    // A large folder's entries are let go on the pool while the reading goes on.
    if (entries.size() >= reading::g_largeFolder)
        (void)WorkerPool::shared().post([spent = std::make_shared<reading::Listing>(std::move(*listing))] {});
    return WalkResult::Done;
}

void ReadItemsIntoDatabaseStage::reportUnreadableFolder(const QString& folderPath, int error)
{
    QString reason;
    switch (error) {
    case EACCES:
    case EPERM:
        reason = localized("You do not have permission to open this folder.");
        break;
    case ENAMETOOLONG:
        reason = localized("The path of this folder is too long to open.");
        break;
    case ENOENT:
        reason = localized("This folder no longer exists.");
        break;
    case ENOTDIR:
    case ELOOP:
        reason = localized("This folder was replaced while it was being read.");
        break;
    default:
        reason = QString::fromLocal8Bit(std::strerror(error)) + u'.';
    }
    addErrorWithTitle(localized("A folder could not be read"),
                      reason + u' ' + localized("Nothing inside it was read."), folderPath);
}

void ReadItemsIntoDatabaseStage::reportUndecodableNames(const QString& folderPath, int count)
{
    if (count == 0)
        return;
    addErrorWithTitle(localized("Names that cannot be read"),
                      ActionStrings::format(localized("%d items in this folder have names that are not valid "
                                                      "UTF-8. They were left out."),
                                            {QString::number(count)}),
                      folderPath);
}

} // namespace corvantis
