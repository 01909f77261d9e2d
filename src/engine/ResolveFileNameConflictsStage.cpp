#include "engine/ResolveFileNameConflictsStage.h"

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "core/CaseFolding.h"
#include "core/VolumeNameRules.h"
#include "store/FileMO.h"
#include "store/FileMetadataSource.h"
#include "store/ObjectStore.h"
#include "engine/FilterManager.h"
#include "engine/PrepareForRenamingStage.h"
#include "engine/RenameEngine.h"
#include "engine/RenameEngineUtilities.h"
#include "engine/RenameRefusals.h"
#include "store/StoreContext.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"
#include "platform/WorkerThreads.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <optional>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Folders are loaded this many at a time; the context is saved after about this many items.
constexpr size_t kFolderBatchSize = 100;
constexpr quint64 kSaveInterval = 1000;

qsizetype insertionIndex(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name.size() : dot;
}

QString padded(quint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Whether the item keeps the name it has on disk: its final name is its name, or the same name in
// another Unicode normalisation, which the rename leaves alone.
bool keepsItsName(const QString& finalName, const QString& name)
{
    return finalName == name ||
           (!(isAscii(finalName) && isAscii(name)) && composedForm(finalName) == composedForm(name));
}

} // namespace

struct ResolveFileNameConflictsStage::Member {
    std::shared_ptr<FileMO> file;
    QString originalFinal; // the final name before this stage
    QString key;           // the key of the name the member will have on disk
    int group = -1;
    int master = -1;            // for a side-car that follows a master of this folder
    std::vector<int> followers; // for a master: its side-cars
    bool refused = false;       // its new name is one the rename refuses
    bool placed = false;
};

struct ResolveFileNameConflictsStage::FolderState {
    std::vector<Member> members;
    bool caseInsensitive = false;
    std::vector<std::vector<int>> groups;
    // Every key some member held or received: a new distinguished name avoids all of them.
    QSet<QString> taken;
    // The keys of the names given so far, with who has them: a name is kept only where nobody else
    // was given it.
    QHash<QString, int> given;
    // Ids of the folder's children in the selection, asked for once a group needs them.
    std::optional<QSet<qint64>> selected;
};

QString ResolveFileNameConflictsStage::stageDescription() const
{
    return localized("Resolving name conflicts...");
}

void ResolveFileNameConflictsStage::setScheme(int scheme)
{
    // Only edited settings hold another value; an empty distinguisher would never end the search
    // for a free name.
    m_scheme = scheme >= 0 && scheme < kSchemeCount ? scheme : kDefaultScheme;
}

QString ResolveFileNameConflictsStage::uNumToAlpha(qint64 number)
{
    if (number <= 0)
        return u"A"_s;
    QString letters;
    while (number > 0) {
        letters.prepend(QChar(u'A' + char16_t(number % 26)));
        number /= 26;
    }
    return letters;
}

QString ResolveFileNameConflictsStage::distinguisherText(int scheme, quint64 counter)
{
    switch (scheme) {
    case 0:
        return u"("_s + QString::number(counter + 1) + u")"_s;
    case 1:
        return u"("_s + QString::number(counter) + u")"_s;
    case 2:
        return u"("_s + uNumToAlpha(qint64(counter)).toLower() + u")"_s;
    case 3:
        return u"("_s + padded(counter + 1, 2) + u")"_s;
    case 4:
        return u"("_s + padded(counter, 2) + u")"_s;
    case 5:
        return u"("_s + padded(counter + 1, 3) + u")"_s;
    case 6:
        return u"("_s + padded(counter, 3) + u")"_s;
    case 7:
        return QString::number(counter + 1);
    case 8:
        return QString::number(counter);
    case 10:
        return padded(counter + 1, 2);
    case 11:
        return padded(counter, 2);
    case 12:
        return padded(counter + 1, 3);
    case 13:
        return padded(counter, 3);
    default:
        return uNumToAlpha(qint64(counter)).toLower();
    }
}

ResolveFileNameConflictsStage::Distinguished
ResolveFileNameConflictsStage::addDistinguisherToName(const QString& name)
{
    const QString text = distinguisherText(m_scheme, m_conflictCounter);
    ++m_conflictCounter;
    const qsizetype position = insertionIndex(name);
    return Distinguished{name.left(position) + text + name.mid(position), position, text.size()};
}

void ResolveFileNameConflictsStage::readSettings()
{
    const GlobalSettings& settings = globalSettings();
    const auto& options = snapshot().advancedOptions;
    QList<int> orders;
    if (options && options->isActive && options->isCustomConflictResolutionActive) {
        setScheme(options->scheme);
        m_firstUnchanged = options->firstUnchanged != 0;
        orders = {options->firstSortOrder, options->secondSortOrder, options->thirdSortOrder};
    } else {
        setScheme(settings.conflictResolutionScheme());
        m_firstUnchanged = settings.conflictResolutionDontChangeFirst();
        orders = {settings.conflictResolutionOrder1(), settings.conflictResolutionOrder2(),
                  settings.conflictResolutionOrder3()};
    }
    m_processFiles = settings.shouldProcessFiles();
    m_processFolders = settings.shouldProcessFolders();
    m_processSubfolders = settings.shouldProcessSubfolders();
    m_selection = FilterManager::currentFilterPredicate(settings);
    m_pairing = SideCarPairing::fromSnapshot(snapshot());

    // The kind the run does not process comes first in a group.
    m_sortDescriptors.clear();
    if (m_processFiles && !m_processFolders)
        m_sortDescriptors.append(SortDescriptor::by(u"treatAsFolder"_s, false));
    else if (!m_processFiles)
        m_sortDescriptors.append(SortDescriptor::by(u"treatAsFolder"_s, true));
    for (const int mode : std::as_const(orders)) {
        if (auto descriptor = RenameEngineUtilities::sortDescriptorForMode(mode))
            m_sortDescriptors.append(*descriptor);
    }
    // Without metadata reading no date changes, and the first sort of a folder stands.
    m_readsShootingDates = RenameEngineUtilities::sortsByShootingDate(m_sortDescriptors) &&
                           FileMetadataSource::shared()->shouldRetrieveEXIFInformation();
}

bool ResolveFileNameConflictsStage::process()
{
    StoreContext* store = context();
    if (!store || !RenameEngine::needToRedoConflictResolution(*store))
        return true;
    RenameEngine::setNeedToRedoConflictResolution(false, *store);
    const QString stamp = nextPassStampFor(engine(), *store);

    m_counter = 0;
    updateCurrentItemNumber(0);
    setNumberOfItems(RenameEngine::totalNumberOfFilesSelectedOrNot(*store));
    updateIsIndeterminate(false);
    updateCurrentActionDescription(localized("Preparing..."));
    readSettings();

    // Without subfolders only the folders that hold added items (ghost nodes) can hold a conflict
    // among selected items.
    const Entity folders = m_processSubfolders ? Entity::Node : Entity::GhostNode;
    const FetchRequest unvisited(folders, Predicate::equal(u"treatAsFolder"_s, true) &&
                                              Predicate::notEqual(u"stageFlag"_s, stamp));
    // Every folder is stamped as it is done, so one walk over the ids visits each folder once.
    auto folderIds = store->fetchIds(unvisited);
    bool failed = !folderIds;
    std::vector<qint64> ids;
    if (folderIds)
        ids = std::move(folderIds).value();
    // Where groups are ordered by shooting date, the paths of the items that share a name are
    // gathered as the folders are looked through, and their metadata read a batch of folders at a time.
    std::vector<QStringList> clashing;
    const std::vector<qint64> clean = lookForConflicts(ids, m_readsShootingDates ? &clashing : nullptr);
    quint64 savedAt = 0;
    bool saved = true;
    for (size_t first = 0; saved && first < ids.size(); first += kFolderBatchSize) {
        const size_t end = std::min(ids.size(), first + kFolderBatchSize);
        auto loaded = store->objectsWithIds<Node>(
            Entity::Node, std::vector<qint64>(ids.begin() + qsizetype(first), ids.begin() + qsizetype(end)));
        if (!loaded) {
            failed = true;
            break;
        }
        if (!clashing.empty()) {
            QStringList paths;
            for (size_t i = first; i < end; ++i)
                paths.append(std::exchange(clashing[i], {}));
            readMetadataAhead(paths);
        }
        // Folders gone meanwhile are left out of the batch; the others keep their places.
        size_t place = first;
        for (const auto& folder : loaded.value()) {
            while (place < end && ids[place] != folder->objectId())
                ++place;
            if (place < end && clean[place] >= 0) {
                for (qint64 i = 0; i < clean[place]; ++i)
                    countItem();
            } else {
                processFolder(*folder);
            }
            folder->setStageFlag(stamp);
        }
        loaded.value().clear();
        updateCurrentActionDescription(localizedFormat("%lu files processed.", {QString::number(m_counter)}));
        if (m_counter - savedAt >= kSaveInterval) {
            savedAt = m_counter;
            saved = saveAndRefaultObjects();
        }
    }
    if (!saved || failed || !saveAndRefaultObjects())
        logLine("resolving name conflicts stopped early");

    RenameEngine::computeNumberOfFilesThatNeedRenaming(
        *store, FilterManager::currentFilterPredicate(globalSettings()));
    return true;
}

QString ResolveFileNameConflictsStage::keyFor(const QString& name, bool caseInsensitive) const
{
    return caseInsensitive ? caseFolded(name) : name;
}

QString ResolveFileNameConflictsStage::diskKeyFor(const QString& finalName, const QString& name,
                                                  bool caseInsensitive) const
{
    // Where the volume keeps names byte for byte, an item that keeps its name keeps its own bytes,
    // whatever normalisation the steps gave its final name: Å in NFD and Å in NFC are two names there.
    if (caseInsensitive)
        return caseFolded(finalName);
    return keepsItsName(finalName, name) ? name : finalName;
}

void ResolveFileNameConflictsStage::countItem()
{
    ++m_counter;
    updateCurrentItemNumber(m_counter);
}

std::optional<quint64> ResolveFileNameConflictsStage::itemsWithoutConflict(StoreContext& store, Node& folder,
                                                                           QStringList* clashing)
{
    // Side-cars may take their masters' distinguishers, which needs the records.
    if (m_pairing.active && !m_pairing.masterExtensions.isEmpty())
        return std::nullopt;
    const bool caseInsensitive = m_volumes.isCaseInsensitive(folder.fullPath());
    std::vector<QString> keys;
    QStringList paths;
    QStringList attributes{u"finalName"_s, u"name"_s};
    if (clashing)
        attributes.append(u"fullPath"_s);
    auto read = store.fetchTexts(FetchRequest(Entity::File, Predicate::equal(u"parent"_s, &folder)), attributes,
                                 [&](const QStringList& values) {
                                     keys.push_back(diskKeyFor(values[0].isNull() ? values[1] : values[0],
                                                               values[1], caseInsensitive));
                                     if (clashing)
                                         paths.append(values[2]);
                                 });
    if (!read)
        return std::nullopt;
    // Sorted, equal names sit side by side: cheaper than a hash set of a folder's names.
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    const auto same = [&](std::uint32_t a, std::uint32_t b) { return keys[a] == keys[b]; };
    auto run = std::adjacent_find(order.begin(), order.end(), same);
    if (run == order.end())
        return quint64(keys.size());
    if (clashing) {
        std::vector<bool> shares(keys.size(), false);
        while (run != order.end()) {
            auto next = run + 1;
            while (next != order.end() && same(*run, *next))
                ++next;
            for (auto member = run; member != next; ++member)
                shares[*member] = true;
            run = std::adjacent_find(next, order.end(), same);
        }
        for (size_t i = 0; i < shares.size(); ++i) {
            if (shares[i])
                clashing->append(paths[qsizetype(i)]);
        }
    }
    return std::nullopt;
}

void ResolveFileNameConflictsStage::readMetadataAhead(const QStringList& paths) const
{
    if (m_readsShootingDates && paths.size() > 1)
        FileMetadataSource::shared()->obtainMetaDataForPaths(paths, false);
}

bool ResolveFileNameConflictsStage::countFolderWithoutConflicts(Node& folder)
{
    const std::optional<quint64> count = itemsWithoutConflict(*context(), folder);
    if (!count)
        return false;
    for (quint64 i = 0; i < *count; ++i)
        countItem();
    return true;
}

std::vector<qint64> ResolveFileNameConflictsStage::lookForConflicts(const std::vector<qint64>& folderIds,
                                                                    std::vector<QStringList>* clashing)
{
    std::vector<qint64> clean(folderIds.size(), -1);
    const size_t threads = workerThreadCount(unsigned(m_threadLimit));
    if (threads < 2 || (m_pairing.active && !m_pairing.masterExtensions.isEmpty()))
        return clean;
    if (folderIds.size() < kParallelFolders) {
        // A large folder whose names meet is resolved as a small one is, its metadata read there.
        lookThroughLargeFolders(folderIds, clean, threads);
        return clean;
    }
    // Each thread reads through a context of its own, which sees what was saved.
    if (!saveAndRefaultObjects())
        return clean;
    StoreContext& store = *context();
    if (clashing)
        clashing->assign(folderIds.size(), {});
    const size_t share = (folderIds.size() + threads - 1) / threads;
    const auto look = [&](size_t begin, size_t end) {
        StoreContext reader(store.storePointer());
        CurrentContextScope scope(&reader);
        try {
            for (size_t first = begin; first < end; first += kFolderBatchSize) {
                const size_t last = std::min(end, first + kFolderBatchSize);
                const bool loaded = RenameEngineUtilities::forEachFolderOfSlice(
                    reader, folderIds, first, last, [&](size_t place, Node& folder) {
                        if (const std::optional<quint64> count =
                                itemsWithoutConflict(reader, folder, clashing ? &(*clashing)[place] : nullptr))
                            clean[place] = qint64(*count);
                    });
                if (!loaded)
                    return;
                reader.reset();
            }
        } catch (...) {
            // A folder left unlooked at is resolved on the stage's thread, where a failure is reported.
        }
    };
    std::vector<std::thread> running;
    for (size_t begin = share; begin < folderIds.size(); begin += share) {
        const size_t end = std::min(folderIds.size(), begin + share);
        try {
            running.emplace_back(look, begin, end);
        } catch (const std::system_error&) {
            look(begin, end);
        }
    }
    look(0, std::min(folderIds.size(), share));
    for (std::thread& thread : running)
        thread.join();
    return clean;
}

void ResolveFileNameConflictsStage::lookThroughLargeFolders(const std::vector<qint64>& folderIds,
                                                            std::vector<qint64>& clean, size_t threads)
{
    StoreContext& store = *context();
    const TableData& data = store.store().table(StoreTable::Node);
    std::vector<size_t> large;
    {
        std::shared_lock lock(store.store().lock());
        for (size_t place = 0; place < folderIds.size(); ++place) {
            if (data.rowsWithParent(folderIds[place]).size() >= kLargeFolder)
                large.push_back(place);
        }
    }
    // The names are read in place, as saved.
    if (large.empty() || !saveAndRefaultObjects())
        return;
    const EntityDescription& entity = EntityDescription::of(Entity::File);
    const int finalIndex = entity.attributeIndex(u"finalName"_s);
    const int nameIndex = entity.attributeIndex(u"name"_s);
    for (const size_t place : large) {
        auto folders = store.objectsWithIds<Node>(Entity::Node, {folderIds[place]});
        if (!folders || folders.value().size() != 1)
            continue;
        Node& folder = *folders.value().front();
        const bool caseInsensitive = m_volumes.isCaseInsensitive(folder.fullPath());
        auto matcher = Predicate::equal(u"parent"_s, &folder).compile(entity);
        if (!matcher)
            continue;
        std::shared_lock lock(store.store().lock());
        // The index may name a row twice, or rows gone or moved since.
        std::vector<int> rows = data.rowsWithParent(folderIds[place]);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        std::erase_if(rows, [&](int row) {
            return !data.isLive(row) || !entity.includes(data.entityAt(row)) ||
                   !matcher.value().matches(TableRowFields(data, row));
        });
        // The hash of each item's key, a share of the items on each thread; equal keys then meet among
        // equal hashes, and only those keys are worked out again to compare them.
        const auto keyOf = [&](size_t i) {
            const QString name = data.field(rows[i], nameIndex).textValue();
            const QString finalName = data.field(rows[i], finalIndex).textValue();
            return diskKeyFor(finalName.isNull() ? name : finalName, name, caseInsensitive);
        };
        std::vector<std::pair<size_t, std::uint32_t>> hashes(rows.size());
        const auto hashShare = [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                hashes[i] = {qHash(keyOf(i)), std::uint32_t(i)};
        };
        std::vector<WorkerPool::Handle> shares;
        for (size_t share = 1; share < threads; ++share)
            shares.push_back(WorkerPool::shared().post([&, share] {
                hashShare(rows.size() * share / threads, rows.size() * (share + 1) / threads);
            }));
        hashShare(0, rows.size() / threads);
        for (const WorkerPool::Handle& share : shares)
            WorkerPool::wait(share);
        std::sort(hashes.begin(), hashes.end());
        bool meet = false;
        for (size_t i = 0; i < hashes.size() && !meet; ++i) {
            for (size_t j = i + 1; j < hashes.size() && hashes[j].first == hashes[i].first && !meet; ++j)
                meet = keyOf(hashes[i].second) == keyOf(hashes[j].second);
        }
        lock.unlock();
        if (!meet)
            clean[place] = qint64(rows.size());
    }
}

void ResolveFileNameConflictsStage::processFolder(Node& folder)
{
    StoreContext& store = *context();
    // Most folders hold no two items with the same new name: their names are read, not their records.
    if (countFolderWithoutConflicts(folder))
        return;
    // Sorted once by the group order; each group is then a subsequence in that order.
    const FetchRequest sorted(Entity::File, Predicate::equal(u"parent"_s, &folder), m_sortDescriptors);
    auto children = store.fetch<FileMO>(sorted);
    if (!children) {
        logLine("could not read the items of %@: %@", folder.fullPath(), children.error().describe());
        return;
    }
    if (children.value().empty())
        return;

    FolderState state;
    state.caseInsensitive = m_volumes.isCaseInsensitive(folder.fullPath());
    // Shooting dates are read only for the items that share a name, and the folder sorted again.
    if (m_readsShootingDates) {
        QHash<QString, int> holders;
        const auto keyOf = [&](FileMO& file) {
            return diskKeyFor(file.finalName().isNull() ? file.name() : file.finalName(), file.name(),
                              state.caseInsensitive);
        };
        std::vector<FileMO*> sharing;
        for (const auto& file : children.value())
            ++holders[keyOf(*file)];
        for (const auto& file : children.value()) {
            if (holders.value(keyOf(*file)) > 1)
                sharing.push_back(file.get());
        }
        QStringList paths;
        paths.reserve(qsizetype(sharing.size()));
        for (FileMO* file : sharing)
            paths.append(file->fullPath());
        readMetadataAhead(paths);
        for (FileMO* file : sharing)
            file->obtainShootingDate();
        if (!sharing.empty())
            children = store.fetch<FileMO>(sorted);
        if (!children)
            return;
    }
    state.members.reserve(children.value().size());
    const VolumeNameRules rules = VolumeNameRules::forFolder(folder.fullPath());
    QHash<QString, int> groupOfKey;
    for (auto& file : children.value()) {
        Member member;
        member.originalFinal = file->finalName();
        if (member.originalFinal.isNull())
            member.originalFinal = file->name();
        // A name the rename refuses takes no part: two empty names are not made "a" and "b". The
        // item keeps its current name on disk, which a distinguished name must then avoid.
        if (!keepsItsName(member.originalFinal, file->name()) &&
            !RenameRefusals::reasonAgainstNewName(member.originalFinal, file->name(), &rules).isEmpty()) {
            member.refused = true;
            state.taken.insert(keyFor(file->name(), state.caseInsensitive));
            member.file = std::move(file);
            state.members.push_back(std::move(member));
            continue;
        }
        member.key = diskKeyFor(member.originalFinal, file->name(), state.caseInsensitive);
        member.file = std::move(file);
        auto found = groupOfKey.constFind(member.key);
        if (found == groupOfKey.constEnd()) {
            found = groupOfKey.insert(member.key, int(state.groups.size()));
            state.groups.emplace_back();
        }
        member.group = found.value();
        state.groups[size_t(member.group)].push_back(int(state.members.size()));
        state.members.push_back(std::move(member));
    }
    children.value().clear();
    for (auto key = groupOfKey.keyBegin(); key != groupOfKey.keyEnd(); ++key)
        state.taken.insert(*key);

    markFollowers(state, folder);

    // What the run does not rename keeps its name first, so every name given later avoids it.
    for (int index = 0; index < int(state.members.size()); ++index) {
        Member& member = state.members[size_t(index)];
        if (member.refused) {
            member.placed = true;
            countItem();
        } else if (member.master < 0 && !isSelected(state, folder, member)) {
            keepName(state, index, state.groups[size_t(member.group)].size() > 1);
        }
    }
    // A side-car whose master keeps its name keeps the name that goes with it.
    for (int index = 0; index < int(state.members.size()); ++index) {
        const Member& member = state.members[size_t(index)];
        if (member.master < 0 && member.placed && !member.refused)
            placeFollowers(state, index, {});
    }
    // Masters and their side-cars first; an item that shares its name with a side-car comes after
    // them, so it never takes the distinguisher that belongs to a pair.
    std::vector<int> later;
    for (int group = 0; group < int(state.groups.size()); ++group) {
        const std::vector<int>& indexes = state.groups[size_t(group)];
        const bool withFollowers = std::any_of(indexes.cbegin(), indexes.cend(), [&](int index) {
            return state.members[size_t(index)].master >= 0;
        });
        if (withFollowers)
            later.push_back(group);
        else
            resolveGroup(state, group);
    }
    for (const int group : later)
        resolveGroup(state, group);
}

void ResolveFileNameConflictsStage::markFollowers(FolderState& state, Node& folder)
{
    if (!m_pairing.active || m_pairing.masterExtensions.isEmpty())
        return;
    QHash<QString, int> byPath;
    for (int index = 0; index < int(state.members.size()); ++index) {
        Member& member = state.members[size_t(index)];
        if (!member.file->slaved() || member.refused)
            continue;
        if (byPath.isEmpty()) {
            for (int other = 0; other < int(state.members.size()); ++other)
                byPath.insert(SideCarPairing::foldedKey(state.members[size_t(other)].file->fullPath()),
                              other);
        }
        for (const QString& candidate : m_pairing.masterCandidates(member.file->fullPath())) {
            const int master = byPath.value(SideCarPairing::foldedKey(candidate), -1);
            if (master >= 0 && master != index) {
                // A master whose new name is refused keeps its name; its side-car goes its own way.
                if (!state.members[size_t(master)].refused)
                    member.master = master;
                break;
            }
        }
    }
    // A side-car the run does not rename keeps its name like any other such item.
    for (int index = 0; index < int(state.members.size()); ++index) {
        Member& member = state.members[size_t(index)];
        if (member.master >= 0 && !isSelected(state, folder, member))
            member.master = -1;
        if (member.master >= 0)
            state.members[size_t(member.master)].followers.push_back(index);
    }
}

bool ResolveFileNameConflictsStage::isSelected(FolderState& state, Node& folder, const Member& member)
{
    if (!state.selected) {
        auto ids = context()->fetchIds(
            FetchRequest(Entity::File, Predicate::equal(u"parent"_s, &folder) && m_selection));
        state.selected.emplace();
        // Without the selection nobody is known to be renamed, so nobody is given a distinguisher.
        if (ids)
            *state.selected = QSet<qint64>(ids.value().begin(), ids.value().end());
        else
            logLine("could not read the selection in %@: %@", folder.fullPath(), ids.error().describe());
    }
    return state.selected->contains(member.file->objectId());
}

QString ResolveFileNameConflictsStage::followerNameFor(const Member& follower,
                                                       const QString& masterName) const
{
    return SideCarPairing::followerName(masterName, follower.file->name());
}

bool ResolveFileNameConflictsStage::isFree(const FolderState& state, const QString& key, int member) const
{
    const auto found = state.given.constFind(key);
    return found == state.given.cend() || found.value() == member;
}

bool ResolveFileNameConflictsStage::followersMayTake(const FolderState& state, int master,
                                                     const QString& masterName, bool distinguished) const
{
    for (const int index : state.members[size_t(master)].followers) {
        const QString key =
            keyFor(followerNameFor(state.members[size_t(index)], masterName), state.caseInsensitive);
        if (distinguished ? state.taken.contains(key) : !isFree(state, key, index))
            return false;
    }
    return true;
}

void ResolveFileNameConflictsStage::keepName(FolderState& state, int index, bool inGroup)
{
    Member& member = state.members[size_t(index)];
    member.placed = true;
    if (!inGroup && member.followers.empty()) {
        state.given.insert(member.key, index);
        countItem();
        return;
    }
    assignName(state, member, Distinguished{member.originalFinal, 0, 0});
    state.given.insert(member.key, index);
}

void ResolveFileNameConflictsStage::resolveGroup(FolderState& state, int group)
{
    std::vector<int> indexes;
    bool kept = false;
    for (const int index : state.groups[size_t(group)]) {
        const Member& member = state.members[size_t(index)];
        if (member.master >= 0)
            continue;
        if (member.placed)
            kept = true;
        else
            indexes.push_back(index);
    }
    if (indexes.empty())
        return;
    // Alone with its name unless a side-car took it first.
    const bool alone = !kept && state.groups[size_t(group)].size() == 1;
    m_conflictCounter = 0;
    for (const int index : indexes) {
        Member& member = state.members[size_t(index)];
        const bool mayKeep = alone || (!kept && m_firstUnchanged && m_conflictCounter == 0);
        if (mayKeep && isFree(state, member.key, index) &&
            followersMayTake(state, index, member.originalFinal, false)) {
            keepName(state, index, !alone);
            placeFollowers(state, index, {});
            kept = true;
            continue;
        }
        Distinguished result;
        do {
            result = addDistinguisherToName(member.originalFinal);
        } while (state.taken.contains(keyFor(result.name, state.caseInsensitive)) ||
                 !followersMayTake(state, index, result.name, true));
        member.placed = true;
        assignName(state, member, result);
        state.given.insert(member.key, index);
        placeFollowers(state, index, result);
    }
}

void ResolveFileNameConflictsStage::placeFollowers(FolderState& state, int master,
                                                   const Distinguished& result)
{
    const Member& owner = state.members[size_t(master)];
    const QString masterName = result.length > 0 ? result.name : owner.originalFinal;
    for (const int index : owner.followers) {
        Member& follower = state.members[size_t(index)];
        if (follower.placed)
            continue;
        follower.placed = true;
        const QString name = followerNameFor(follower, masterName);
        Distinguished own{name, 0, 0};
        if (result.length > 0) {
            // The master's distinguisher, at the same place before the side-car's extension.
            const qsizetype position = insertionIndex(name);
            own.length = result.length;
            own.position = position - result.length;
        } else if (!isFree(state, keyFor(name, state.caseInsensitive), index)) {
            // Only where the master is not renamed and something else was given the matching name:
            // the side-car then needs a distinguisher of its own.
            const quint64 counter = m_conflictCounter;
            m_conflictCounter = 0;
            do {
                own = addDistinguisherToName(name);
            } while (state.taken.contains(keyFor(own.name, state.caseInsensitive)));
            m_conflictCounter = counter;
        }
        assignName(state, follower, own);
        state.given.insert(follower.key, index);
    }
}

void ResolveFileNameConflictsStage::assignName(FolderState& state, Member& member,
                                               const Distinguished& result)
{
    FileMO& file = *member.file;
    file.setFinalName(result.name);
    if (result.length > 0) {
        const qint64 exclusion =
            file.integerAt(NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly);
        if (exclusion >= result.position)
            file.setIntegerAt(NodeAttr::exclusionRangeFinalLocationForSingleActionScenarioOnly,
                              exclusion + result.length);
    }
    RenameActionHelper::setDistinguisherRange(result.position, result.length, &file);
    file.setDiff(composedForm(result.name) != composedForm(file.name()));

    member.key = result.length > 0 ? keyFor(result.name, state.caseInsensitive)
                                   : diskKeyFor(result.name, file.name(), state.caseInsensitive);
    state.taken.insert(member.key);
    countItem();
}

} // namespace corvantis
