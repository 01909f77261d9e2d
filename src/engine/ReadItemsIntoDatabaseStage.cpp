#include "engine/ReadItemsIntoDatabaseStage.h"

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

namespace {

struct Entry {
    QByteArray name;
    bool directory = false; // a directory, or a link to one
    bool symbolicLink = false;
    FileIdentity identity; // of the entry itself, a link not followed
    // Its dates and size for the sort orders, from the same look; none for a link, or for a folder
    // whose size is that of its contents.
    std::optional<AddFileSortingDataStage::Look> looked;
};

// What is worked out of a visible entry whose name is valid UTF-8 (`decoded`): the name as text,
// whether it is a package, and its record with its full path.
struct PreparedEntry {
    bool decoded = false;
    bool bundle = false;
    QString text;
    NewNodeRow row;
    bool temporaryName = false; // whether its name is one that a rename gives for a moment
};

// One folder's entries in byte order of their names. A folder of a usual size comes with every entry
// looked at and prepared by the thread that lists it; a large one with its names alone and the folder
// held open, its entries looked at and prepared a share at a time while they are read, so that the
// records of the whole folder are never held at once and the reading starts on the first share.
struct Listing {
    std::vector<Entry> entries;
    std::vector<PreparedEntry> prepared; // every entry's, or none
    std::unique_ptr<DIR, int (*)(DIR*)> folder{nullptr, &::closedir}; // a large folder's
    // The names of a large folder's entries, each followed by a NUL, in blocks that never move: a
    // name is a view of its place there rather than a heap block of its own.
    std::vector<std::unique_ptr<char[]>> nameBlocks;
    char* nextName = nullptr;
    size_t roomForNames = 0;

    QByteArray keepName(const char* name)
    {
        constexpr size_t kBlock = 65536;
        const size_t length = std::strlen(name);
        if (length + 1 > roomForNames) {
            roomForNames = std::max(kBlock, length + 1);
            nameBlocks.push_back(std::make_unique_for_overwrite<char[]>(roomForNames));
            nextName = nameBlocks.back().get();
        }
        char* kept = nextName;
        std::memcpy(kept, name, length + 1);
        nextName += length + 1;
        roomForNames -= length + 1;
        return QByteArray::fromRawData(kept, qsizetype(length));
    }
};

// Entries from which a folder counts as large, how many of its entries are prepared at a time, and how
// many shares are prepared ahead of the one being read: enough to keep the pool busy, as the looks
// take far longer than the reading.
constexpr size_t kLargeFolder = 16384;
constexpr size_t kPreparedShare = 1024;
constexpr size_t kSharesAhead = 8;
size_t g_largeFolder = kLargeFolder;
size_t g_preparedShare = kPreparedShare;

// What one look at an entry takes: its kind and identity (the device too: an entry that is a mount
// point lives on another one), and its dates and size for the sort orders.
constexpr unsigned int kLookMask = STATX_TYPE | STATX_INO | STATX_MTIME | STATX_BTIME | STATX_SIZE;

// The part of an entry's key among the entries read that its name gives: worked out ahead, on the
// threads that look at the entries.
quint64 nameKeyOf(const QByteArray& name)
{
    return quint64(qHash(name, 0));
}

// An entry's key among the entries read: its folder and the name's part mixed so that every bit of
// each moves the slot.
quint64 entryKeyOf(FileIdentity folder, quint64 nameKey)
{
    quint64 key = nameKey ^ (quint64(folder.device) * 0x9E3779B97F4A7C15ULL) ^
                  (quint64(folder.inode) * 0xC2B2AE3D27D4EB4FULL);
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDULL;
    key ^= key >> 33;
    key *= 0xC4CEB9FE1A85EC53ULL;
    key ^= key >> 33;
    return key;
}

bool startsWithDot(const QByteArray& name)
{
    return !name.isEmpty() && name.front() == '.';
}

// The name as text, or none when the bytes are not valid UTF-8.
std::optional<QString> decodedName(const QByteArray& bytes)
{
    const bool ascii = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return uchar(c) < 0x80; });
    if (ascii)
        return QString::fromLatin1(bytes);
    // A leading U+FEFF is part of the name, not a byte order mark.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Whether the name is one that a rename gives for a moment.
bool isTemporaryName(const QString& name)
{
    static const QStringList kPrefixes = ItemRenamer::temporaryNamePrefixes();
    return std::any_of(kPrefixes.cbegin(), kPrefixes.cend(),
                       [&](const QString& prefix) { return name.startsWith(prefix); });
}

QByteArray joinedPath(const QByteArray& folder, const QByteArray& name)
{
    if (folder.endsWith('/'))
        return folder + name;
    return folder + '/' + name;
}

// Gives the row the item's identity, as numbers where the store keeps it so.
void giveIdentity(NewNodeRow& row, FileIdentity identity)
{
    if (!identity.isKnown())
        return;
    const bool born = identity.birthKind != FileIdentity::Birth::Unknown;
    const char16_t kind = !born ? u' ' : identity.birthKind == FileIdentity::Birth::Time ? u'b' : u'g';
    if (!row.giveIdentityNumbers(quint64(identity.device), quint64(identity.inode), kind,
                                 born ? identity.birth : 0))
        row.fileIdentity = identity.toText();
}

// A new file record as the reading makes it, but for its id, parent and manual order, which the
// reading thread gives it.
NewNodeRow newFileRow(const QString& path, const QString& fileSystemName, bool root, bool folder,
                      FileIdentity identity, const AddFileSortingDataStage::Look* looked,
                      AddFileSortingDataStage::Needs needs)
{
    NewNodeRow row;
    row.fullPath = path;
    row.pathKey = foldedPathHash(path);
    row.name = QVStringUtilities::replaceColonWithForwardSlash(fileSystemName);
    row.finalName = row.name;
    row.treatAsFolder = folder;
    row.root = root;
    giveIdentity(row, identity);
    if (looked)
        AddFileSortingDataStage::storeSortingValues(row, path, *looked, needs);
    return row;
}

QStringView containingFolderView(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringView();
    return slash == 0 ? QStringView(u"/") : QStringView(path).left(slash);
}

QString containingFolder(const QString& path)
{
    return containingFolderView(path).toString();
}

QString lastComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// What the listing thread works out for a visible entry with a valid name (`folderPath` being the
// folder's path as text), so that the reading thread mostly only stores it.
void prepare(const Entry& entry, PreparedEntry& prepared, const QString& folderPath,
             AddFileSortingDataStage::Needs needs)
{
    if (startsWithDot(entry.name))
        return;
    std::optional<QString> text = decodedName(entry.name);
    if (!text)
        return;
    prepared.decoded = true;
    prepared.text = std::move(*text);
    prepared.bundle = entry.directory && CVTSFileManager::instance().folderIsLikelyToBeABundle(prepared.text);
    prepared.row = newFileRow(pathInFolder(folderPath, prepared.text), prepared.text, false,
                              entry.directory && !prepared.bundle, entry.identity,
                              entry.looked ? &*entry.looked : nullptr, needs);
    prepared.temporaryName = isTemporaryName(prepared.row.name);
}

} // namespace

// One look at the entry `name` of the folder `dirfd` (or at the path `name` with AT_FDCWD), a link
// not followed: its kind and identity (the device too: an entry that is a mount point lives on another
// one), and its dates and size for the sort orders. Only a link needs a second look, at what it points
// to: it counts as that, as the file-system queries see it.
struct EntryLook {
    bool exists = false;
    int error = 0; // why the look failed, when it did
    bool symbolicLink = false;
    bool directory = false; // a directory, or a link to one
    FileIdentity identity;  // of the entry itself
    FileIdentity reached;   // of what it leads to
    // None for a link, or for a folder whose size is that of its contents.
    std::optional<AddFileSortingDataStage::Look> looked;
};

namespace {

EntryLook lookAtEntry(int dirfd, const char* name, bool accurateFolderSize)
{
    EntryLook look;
    struct ::statx info {};
    if (CVTSFileManager::statxAt(dirfd, name, AT_SYMLINK_NOFOLLOW, kLookMask, &info) != 0) {
        look.error = errno;
        return look;
    }
    look.exists = true;
    look.identity = FileIdentity::ofEntry(dirfd, name, info);
    look.reached = look.identity;
    look.symbolicLink = S_ISLNK(info.stx_mode);
    look.directory = S_ISDIR(info.stx_mode);
    if (look.symbolicLink) {
        struct ::stat target {};
        const bool resolved = ::fstatat(dirfd, name, &target, 0) == 0;
        look.reached = resolved ? FileIdentity::of(target) : FileIdentity{};
        look.directory = resolved && S_ISDIR(target.st_mode);
    }
    if (!look.symbolicLink && !(look.directory && accurateFolderSize))
        look.looked = AddFileSortingDataStage::Look::of(info);
    return look;
}

// Looks at the entries from `first` to `end` of the folder `dirfd`.
void lookAtEntries(int dirfd, std::vector<Entry>& entries, size_t first, size_t end, bool accurateFolderSize)
{
    for (size_t i = first; i < end; ++i) {
        Entry& entry = entries[i];
        if (EntryLook looked = lookAtEntry(dirfd, entry.name.constData(), accurateFolderSize); looked.exists) {
            entry.identity = looked.identity;
            entry.symbolicLink = looked.symbolicLink;
            entry.directory = looked.directory;
            entry.looked = looked.looked;
        }
    }
}

// One folder's entries in byte order of their names, with their kinds and identities, each visible
// one prepared unless the folder is large (`folderPath` is the path as text). The folder is opened
// without following a final link unless `followLink` (an added folder may be a link to one), and
// must be the folder `expected` when that is known: one replaced since it was listed in its parent is
// not read (ENOTDIR). `expected` is then the identity of the folder that was listed. A large folder's
// entries are looked at on several threads.
std::optional<Listing> listFolder(const QByteArray& path, const QString& folderPath,
                                             bool followLink, FileIdentity& expected, bool accurateFolderSize,
                                             AddFileSortingDataStage::Needs needs, int& error)
{
    const int fd =
        ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    struct ::stat folderStatus {};
    if (::fstat(fd, &folderStatus) != 0 || !expected.matches(folderStatus)) {
        error = ENOTDIR;
        ::close(fd);
        return std::nullopt;
    }
    expected = FileIdentity::of(folderStatus);
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        error = errno;
        ::close(fd);
        return std::nullopt;
    }
    Listing listing;
    std::vector<Entry>& entries = listing.entries;
    // A folder's size on disk tells roughly how many entries it holds; a large one gets their room
    // at once (what goes unused is never touched) and keeps their names in blocks.
    constexpr qint64 kLargeFolderBytes = 65536;
    const bool large = folderStatus.st_size >= kLargeFolderBytes;
    if (large)
        entries.reserve(size_t(std::min<qint64>(folderStatus.st_size / 16, qint64(1) << 24)));
    while (const struct ::dirent* found = ::readdir(dir)) {
        const char* name = found->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        Entry& entry = entries.emplace_back();
        entry.name = large ? listing.keepName(name) : QByteArray(name);
        entry.directory = found->d_type == DT_DIR;
        entry.symbolicLink = found->d_type == DT_LNK;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    if (entries.size() >= g_largeFolder) {
        listing.folder.reset(dir);
        return listing;
    }
    lookAtEntries(fd, entries, 0, entries.size(), accurateFolderSize);
    listing.prepared.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        prepare(entries[i], listing.prepared[i], folderPath, needs);
    ::closedir(dir);
    return listing;
}

} // namespace

// What one look at an added item finds: the name itself (a link, when it is one), and what it leads
// to; the item is read through that.
struct ItemLook : EntryLook {
    bool needed = false; // false: the item needed no look
    bool bundle = false; // a directory that counts as one item
    QByteArray encoded;  // the path as the file system takes it
    QByteArray name;     // its last component, as the file system takes it
    quint64 nameKey = 0; // the name's part of its key among the entries read
    // The item's own record, made ahead when records are made without record objects, and whether
    // its name is one that a rename gives for a moment.
    std::optional<NewNodeRow> row;
    bool temporaryName = false;
};

namespace {

// A folder held open by a helper that looks at added items: items come many to a folder, and an
// entry looked at from its folder spares the walk of the whole path. It is opened as the path is
// walked (a link on the way followed) and only for looks whose whole path the system would take.
class ItemFolder {
public:
    ItemFolder() = default;
    ~ItemFolder() { close(); }
    ItemFolder(const ItemFolder&) = delete;
    ItemFolder& operator=(const ItemFolder&) = delete;

    // The folder to look at `name` of `encoded` from, or AT_FDCWD to look at the whole path.
    int descriptorFor(const QByteArray& encoded, const QByteArray& name)
    {
        const qsizetype folderLength = encoded.size() - name.size() - 1;
        if (name.isEmpty() || name == "." || name == ".." || folderLength <= 0 || encoded.size() >= PATH_MAX)
            return AT_FDCWD;
        const QByteArrayView folder(encoded.constData(), folderLength);
        if (m_fd < 0 || folder != m_path) {
            close();
            m_path = folder.toByteArray();
            m_fd = ::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        return m_fd >= 0 ? m_fd : AT_FDCWD;
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    QByteArray m_path;
    int m_fd = -1;
};

ItemLook lookAtItem(const QString& path, bool accurateFolderSize, bool makesRow, ItemFolder& folder)
{
    ItemLook look;
    look.needed = true;
    look.encoded = QFile::encodeName(path);
    look.name = look.encoded.mid(look.encoded.lastIndexOf('/') + 1);
    look.nameKey = nameKeyOf(look.name);
    const int dirfd = folder.descriptorFor(look.encoded, look.name);
    static_cast<EntryLook&>(look) = lookAtEntry(
        dirfd, dirfd == AT_FDCWD ? look.encoded.constData() : look.name.constData(), accurateFolderSize);
    look.bundle = look.directory && CVTSFileManager::instance().folderIsLikelyToBeABundle(path);
    // An added item gets every sort value, as the sorting stage gives a record it finds without them.
    if (makesRow) {
        look.row = newFileRow(path, lastComponent(path), true, look.directory && !look.bundle, look.identity,
                              look.looked ? &*look.looked : nullptr, AddFileSortingDataStage::Needs());
        look.temporaryName = isTemporaryName(look.row->name);
    }
    return look;
}

} // namespace

// Lists the folders the walk comes to next on a few helper threads, so that the reading thread mostly
// finds a folder listed when it gets there. Folders wait in walk order; the helpers list only the
// first few waiting and stop while many entries are held, so that little is held ahead. A listing is
// handed over only for the very path and identity it was made for, and only while the path still
// names that folder; otherwise the reading thread lists the folder itself, with the same checks and
// messages as ever.
class FolderListingAhead {
public:
    struct Folder {
        QByteArray path;
        FileIdentity expected;
        QString textPath;
    };

    FolderListingAhead(bool accurateFolderSize, AddFileSortingDataStage::Needs needs, unsigned helpers)
        : m_accurateFolderSize(accurateFolderSize)
        , m_needs(needs)
    {
        for (unsigned i = 0; i < helpers; ++i)
            m_helpers.emplace_back([this] { work(); });
    }
    ~FolderListingAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workToDo.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }
    FolderListingAhead(const FolderListingAhead&) = delete;
    FolderListingAhead& operator=(const FolderListingAhead&) = delete;

    // The subfolders of the folder just listed, in their order: the walk enters them before anything
    // that was waiting.
    void comesNext(const std::vector<Folder>& folders)
    {
        if (folders.empty())
            return;
        std::vector<std::shared_ptr<Slot>> slots;
        slots.reserve(folders.size());
        for (const Folder& folder : folders) {
            auto slot = std::make_shared<Slot>();
            slot->folder = folder;
            slots.push_back(std::move(slot));
        }
        {
            std::lock_guard lock(m_mutex);
            m_waiting.insert(m_waiting.begin(), slots.begin(), slots.end());
        }
        m_workToDo.notify_all();
    }

    // A walk of an added folder starts: nothing waiting is needed any more.
    void clear()
    {
        std::lock_guard lock(m_mutex);
        dropUpTo(m_waiting.size());
    }

    // The entries of the folder at `path` that was `expected`, when they were listed ahead and the
    // path still names that folder; `expected` is then the identity of the folder listed. Folders
    // waiting before it were passed over by the walk and are dropped.
    std::optional<Listing> take(const QByteArray& path, FileIdentity& expected)
    {
        std::unique_lock lock(m_mutex);
        const auto found = std::find_if(m_waiting.cbegin(), m_waiting.cend(), [&](const std::shared_ptr<Slot>& slot) {
            return slot->folder.expected == expected && slot->folder.path == path;
        });
        if (found == m_waiting.cend())
            return std::nullopt;
        const std::shared_ptr<Slot> slot = *found;
        dropUpTo(size_t(found - m_waiting.cbegin()) + 1);
        m_workToDo.notify_all();
        if (slot->state == State::Waiting)
            return std::nullopt;
        m_listed.wait(lock, [&] { return slot->state != State::Listing; });
        lock.unlock();
        if (slot->state != State::Listed)
            return std::nullopt; // listed again here, for the error
        // Replaced since it was listed: opening it again tells how.
        struct ::stat status {};
        if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            FileIdentity::of(status) != slot->identity)
            return std::nullopt;
        expected = slot->identity;
        return std::move(slot->listing);
    }

private:
    // Folders listed ahead of the walk at most, and entries held at most (a few megabytes).
    static constexpr size_t kFoldersAhead = 64;
    static constexpr size_t kEntriesAhead = 32768;

    enum class State { Waiting, Listing, Listed, Failed };
    struct Slot {
        Folder folder;
        State state = State::Waiting;
        bool dropped = false;
        Listing listing;
        FileIdentity identity;
    };

    // With the lock held.
    void dropUpTo(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            Slot& slot = *m_waiting[i];
            if (slot.state == State::Listed)
                m_heldEntries -= slot.listing.entries.size();
            slot.dropped = true;
        }
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + qsizetype(count));
    }

    // With the lock held: the first folder near the front of the walk not listed yet.
    std::shared_ptr<Slot> nextToList() const
    {
        if (m_heldEntries >= kEntriesAhead)
            return nullptr;
        const size_t window = std::min(m_waiting.size(), kFoldersAhead);
        for (size_t i = 0; i < window; ++i) {
            if (m_waiting[i]->state == State::Waiting)
                return m_waiting[i];
        }
        return nullptr;
    }

    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            std::shared_ptr<Slot> slot;
            m_workToDo.wait(lock, [&] { return m_stopping || (slot = nextToList()) != nullptr; });
            if (m_stopping)
                return;
            slot->state = State::Listing;
            lock.unlock();
            int error = 0;
            FileIdentity identity = slot->folder.expected;
            std::optional<Listing> listing =
                listFolder(slot->folder.path, slot->folder.textPath, false, identity, m_accurateFolderSize,
                           m_needs, error);
            lock.lock();
            if (listing) {
                slot->listing = std::move(*listing);
                slot->identity = identity;
                slot->state = State::Listed;
                if (!slot->dropped)
                    m_heldEntries += slot->listing.entries.size();
            } else {
                slot->state = State::Failed;
            }
            m_listed.notify_all();
        }
    }

    const bool m_accurateFolderSize;
    const AddFileSortingDataStage::Needs m_needs;
    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_listed;
    std::deque<std::shared_ptr<Slot>> m_waiting;
    size_t m_heldEntries = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_helpers;
};

// Looks at the added items on a few helper threads, a few shares ahead of the reading thread, which
// then mostly only notes and stores what was found. The paths of a share are asked for on the reading
// thread when the share is handed out; an item whose path comes null needs no look. The helpers take
// a share in runs of neighbouring items, which mostly lie in one folder.
class ItemLooksAhead {
public:
    using PathOf = std::function<QString(size_t index)>;

    ItemLooksAhead(size_t count, PathOf pathOf, bool accurateFolderSize, bool makesRows, unsigned helpers)
        : m_count(count)
        , m_pathOf(std::move(pathOf))
        , m_accurateFolderSize(accurateFolderSize)
        , m_makesRows(makesRows)
    {
        for (size_t i = 0; i < kSharesAhead && m_handedOut < m_count; ++i)
            handOutShare();
        for (unsigned i = 0; i < std::max(1u, helpers) && !m_inFlight.empty(); ++i) {
            try {
                m_helpers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    ~ItemLooksAhead()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_workToDo.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }
    ItemLooksAhead(const ItemLooksAhead&) = delete;
    ItemLooksAhead& operator=(const ItemLooksAhead&) = delete;

    // The look at the item `index`; asked for in ascending order. It stays until a later share is
    // asked for: a share done with goes to the helpers, which empty it for a later share, so that what
    // the looks still hold is freed off the reading thread and their room is not made again.
    ItemLook& take(size_t index)
    {
        while (!m_inFlight.empty() && index >= m_inFlight.front()->first + m_inFlight.front()->looks.size()) {
            {
                std::lock_guard lock(m_mutex);
                if (!m_helpers.empty())
                    m_spent.push_back(std::move(m_inFlight.front()));
                m_inFlight.pop_front();
            }
            m_workToDo.notify_one();
            m_frontDone = false;
            handOutShare();
        }
        if (m_inFlight.empty()) {
            m_none = ItemLook();
            return m_none;
        }
        Share& share = *m_inFlight.front();
        if (!m_frontDone) {
            std::unique_lock lock(m_mutex);
            if (m_helpers.empty()) {
                // No helper could be started: the reading thread looks itself.
                ItemFolder folder;
                while (share.nextRun < share.runs)
                    lookAtRun(share, share.nextRun++, folder, lock);
            }
            m_shareDone.wait(lock, [&] { return share.runsLeft == 0; });
            m_frontDone = true;
        }
        return share.looks[index - share.first];
    }
    // The look at the item `index` when it lies in the share of the last item taken; none otherwise.
    [[nodiscard]] const ItemLook* lookAhead(size_t index) const
    {
        if (m_inFlight.empty() || !m_frontDone)
            return nullptr;
        const Share& share = *m_inFlight.front();
        return index >= share.first && index < share.first + share.looks.size() ? &share.looks[index - share.first]
                                                                                : nullptr;
    }

private:
    // Items a share, shares handed out ahead at most, and items a helper takes at once.
    static constexpr size_t kShare = 2048;
    static constexpr size_t kSharesAhead = 4;
    static constexpr size_t kRun = 64;

    struct Share {
        size_t first = 0;
        std::vector<QString> paths;
        std::vector<ItemLook> looks;
        // With the lock held.
        size_t nextRun = 0;
        size_t runs = 0;
        size_t runsLeft = 0;
    };

    void handOutShare()
    {
        if (m_handedOut >= m_count)
            return;
        // A share let go is used again: its room is there already.
        std::unique_ptr<Share> share;
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                share = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!share)
            share = std::make_unique<Share>();
        share->first = m_handedOut;
        share->nextRun = 0;
        const size_t count = std::min(kShare, m_count - m_handedOut);
        m_handedOut += count;
        share->paths.reserve(count);
        bool any = false;
        for (size_t i = share->first; i < share->first + count; ++i) {
            share->paths.push_back(m_pathOf(i));
            any = any || !share->paths.back().isNull();
        }
        share->looks.resize(count);
        share->runs = any ? (count + kRun - 1) / kRun : 0;
        share->runsLeft = share->runs;
        {
            std::lock_guard lock(m_mutex);
            m_inFlight.push_back(std::move(share));
        }
        m_workToDo.notify_all();
    }

    // Looks at the run `run` of the share, without the lock that `lock` holds meanwhile.
    void lookAtRun(Share& share, size_t run, ItemFolder& folder, std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        const size_t end = std::min(share.looks.size(), (run + 1) * kRun);
        for (size_t at = run * kRun; at < end; ++at) {
            if (!share.paths[at].isNull())
                share.looks[at] = lookAtItem(share.paths[at], m_accurateFolderSize, m_makesRows, folder);
        }
        lock.lock();
        if (--share.runsLeft == 0)
            m_shareDone.notify_all();
    }

    // With the lock held: the first share in flight with a run not taken yet.
    Share* nextShare() const
    {
        for (const std::unique_ptr<Share>& share : m_inFlight) {
            if (share->nextRun < share->runs)
                return share.get();
        }
        return nullptr;
    }

    void work()
    {
        ItemFolder folder;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_workToDo.wait(lock, [&] { return m_stopping || !m_spent.empty() || nextShare() != nullptr; });
            if (m_stopping)
                return;
            if (!m_spent.empty()) {
                std::unique_ptr<Share> spent = std::move(m_spent.front());
                m_spent.pop_front();
                lock.unlock();
                spent->paths.clear();
                for (ItemLook& look : spent->looks)
                    look = ItemLook();
                lock.lock();
                m_free.push_back(std::move(spent));
                continue;
            }
            // Taken with the lock held: the share stays until its last run is done.
            if (Share* share = nextShare())
                lookAtRun(*share, share->nextRun++, folder, lock);
        }
    }

    const size_t m_count;
    const PathOf m_pathOf;
    const bool m_accurateFolderSize;
    const bool m_makesRows;
    // The reading thread's: items in shares handed out, and whether the first share in flight is done.
    size_t m_handedOut = 0;
    bool m_frontDone = false;
    std::mutex m_mutex;
    std::condition_variable m_workToDo;
    std::condition_variable m_shareDone;
    std::deque<std::unique_ptr<Share>> m_inFlight;
    std::deque<std::unique_ptr<Share>> m_spent; // done with, for a helper to empty
    std::vector<std::unique_ptr<Share>> m_free; // emptied, for the next shares
    ItemLook m_none;                            // the look past the last item
    bool m_stopping = false;
    std::vector<std::thread> m_helpers;
};

ReadItemsIntoDatabaseStage::ReadItemsIntoDatabaseStage() = default;

void ReadItemsIntoDatabaseStage::setLargeFolderForTesting(size_t entries, size_t share)
{
    g_largeFolder = entries > 0 ? entries : kLargeFolder;
    g_preparedShare = share > 0 ? share : kPreparedShare;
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
        if (const ItemLook* ahead = looks.lookAhead(i + kNotedAhead); ahead && ahead->needed && m_lastItemFolder)
            m_entriesRead.prefetch(entryKeyOf(m_lastItemFolder->second, ahead->nameKey));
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

namespace {

FileIdentity identityOfFolder(const QString& folderPath)
{
    struct ::stat status {};
    return ::stat(QFile::encodeName(folderPath).constData(), &status) == 0 ? FileIdentity::of(status)
                                                                            : FileIdentity{};
}

} // namespace

void ReadItemsIntoDatabaseStage::noteItemsAlreadyRead()
{
    // Items read by earlier previews stay in the store; one reached again by another path is not read
    // a second time. Their folders are looked at once each.
    QHash<QString, FileIdentity> folders;
    const auto identityOf = [&](const QString& folder) {
        auto known = folders.constFind(folder);
        if (known == folders.cend()) {
            known = folders.insert(folder, identityOfFolder(folder));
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
            (void)isReadAlready(identityOf(containingFolder(values[0])),
                                QFile::encodeName(lastComponent(values[0])), values[0]);
        });
    m_filesBefore = any || !fetched;
}

void ReadItemsIntoDatabaseStage::noteTemporaryName(const QString& name)
{
    m_madeTemporaryName = m_madeTemporaryName || isTemporaryName(name);
}

bool ReadItemsIntoDatabaseStage::isReadAlready(FileIdentity folder, const QByteArray& name, const QString& path,
                                               std::optional<quint64> nameKey)
{
    // An item is an entry of a folder: hard links with other names or in other folders are items of
    // their own, while the same entry reached through a link or a mount is one.
    if (!folder.isKnown())
        return false;
    // A visible entry of a walked folder was read by that walk when its record is there.
    if (const auto walks = m_walkedFolders.constFind(folder); walks != m_walkedFolders.cend() && !startsWithDot(name)) {
        finishAppending();
        StoreContext& store = *context();
        const QString entryName = lastComponent(path);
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
    const quint64 key = entryKeyOf(folder, nameKey ? *nameKey : nameKeyOf(name));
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
        const quint32 number =
            found != m_entryFolders.cend() ? *found : *m_entryFolders.insert(folder, quint32(m_entryFolders.size()));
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
    auto fetched = context()->fetchTexts(FetchRequest(Entity::File, temporary, {SortDescriptor::by(u"fullPath"_s)}),
                                         {u"fullPath"_s, u"name"_s},
                                         [&found](const QStringList& values) { found.append(values); });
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
        return GivenItem{data.idAt(row), path.textValue(),
                         flag(data.field(row, SourceItemAttr::readInRoot)),
                         flag(data.field(row, SourceItemAttr::readInSubfolders))};
    };
    {
        // Rows in id order are the items in the list's order: they are read in place, a long list's
        // in shares of rows on several threads, each share's items going to their own places.
        std::shared_lock lock(store.store().lock());
        const TableData& data = store.store().table(StoreTable::SourceItem);
        if (data.rowsAscendById()) {
            const EntityDescription& description = EntityDescription::of(Entity::SourceItem);
            const auto given = [&](int row) { return data.isLive(row) && description.includes(data.entityAt(row)); };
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
            items.push_back({id, path.textValue(),
                             flag(fields.field(SourceItemAttr::readInRoot)),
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
                              localized("The root folder \"/\" has no name to change and was left out."), path);
        item.readInRoot = true;
        return;
    }
    const bool needsRoot = !item.readInRoot;
    const bool needsContents = processSubfolders && !item.readInSubfolders;
    if ((needsRoot || needsContents) &&
        isReadAlready(identityOfItemFolder(containingFolderView(path)), look.name, path,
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
        const QStringView folderView = containingFolderView(path);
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
        return insertRecord(path, lastComponent(path), true, folder, look.identity, dates);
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
        m_rootIdentity = identityOfFolder(u"/"_s);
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
        known = m_itemFolderIdentities.insert(path, identityOfFolder(path));
    m_lastItemFolder.emplace(path, *known);
    return *known;
}

ReadItemsIntoDatabaseStage::WalkResult
ReadItemsIntoDatabaseStage::walkFolder(const QString& folderPath, const QByteArray& encodedFolderPath,
                                       bool followLink, FileIdentity identity)
{
    int error = 0;
    std::optional<Listing> listing;
    if (m_listingAhead) {
        // Only the folders inside an added one are listed ahead, never through a link.
        if (followLink)
            m_listingAhead->clear();
        else
            listing = m_listingAhead->take(encodedFolderPath, identity);
    }
    if (!listing)
        listing = listFolder(encodedFolderPath, folderPath, followLink, identity,
                             globalSettings().shouldCalculateAccurateFolderSize(), m_sortValueNeeds, error);
    if (!listing) {
        DebugLog("cannot read the folder %@ (error %d)", folderPath, error);
        reportUnreadableFolder(folderPath, error);
        return WalkResult::Done;
    }
    std::vector<Entry>& entries = listing->entries;
    // A large folder's entries are prepared a share at a time, the next share on the pool while
    // this one is read.
    const bool preparedAhead = listing->prepared.size() == entries.size();
    // A large folder's shares are looked at and prepared on the pool, a few ahead of the one read.
    const size_t shares = (entries.size() + g_preparedShare - 1) / g_preparedShare;
    constexpr size_t ahead = kSharesAhead;
    std::array<std::vector<PreparedEntry>, ahead> preparedShares;
    std::array<WorkerPool::Handle, ahead> preparing;
    const int folderFd = listing->folder ? ::dirfd(listing->folder.get()) : -1;
    const bool accurateFolderSize = globalSettings().shouldCalculateAccurateFolderSize();
    const auto prepareShare = [&](size_t share) {
        if (share >= shares)
            return;
        preparing[share % ahead] = WorkerPool::shared().post([&, share] {
            const size_t first = share * g_preparedShare;
            const size_t end = std::min(entries.size(), first + g_preparedShare);
            lookAtEntries(folderFd, entries, first, end, accurateFolderSize);
            std::vector<PreparedEntry>& prepared = preparedShares[share % ahead];
            prepared.clear();
            prepared.resize(end - first);
            for (size_t i = first; i < end; ++i)
                prepare(entries[i], prepared[i - first], folderPath, m_sortValueNeeds);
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
    const auto announceSubfolders = [&](size_t first, const std::vector<PreparedEntry>& prepared) {
        if (!m_listingAhead)
            return;
        std::vector<FolderListingAhead::Folder> next;
        for (size_t i = 0; i < prepared.size(); ++i) {
            const Entry& entry = entries[first + i];
            if (entry.directory && !entry.symbolicLink && prepared[i].decoded && !prepared[i].bundle)
                next.push_back(
                    {joinedPath(encodedFolderPath, entry.name), entry.identity, prepared[i].row.fullPath});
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
    std::vector<PreparedEntry> share;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t inShare = i % g_preparedShare;
        if (!preparedAhead && inShare == 0) {
            const size_t next = i / g_preparedShare;
            WorkerPool::wait(preparing[next % ahead]);
            share.swap(preparedShares[next % ahead]);
            prepareShare(next + ahead);
            announceSubfolders(i, share);
        }
        Entry& entry = entries[i];
        PreparedEntry& prepared = preparedAhead ? listing->prepared[i] : share[inShare];
        // Invisible items are skipped, and with an invisible folder everything below it.
        if (startsWithDot(entry.name))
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
        } else if (entryIsNoted(identity, entry.name, entryKeyOf(identity, nameKeyOf(entry.name)))) {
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
        if (walkFolder(walkedPath, joinedPath(encodedFolderPath, entry.name), false, entry.identity) ==
            WalkResult::SaveFailed)
            return WalkResult::SaveFailed;
        m_lastParentFolder = std::move(folderNode);
        m_lastParentId = folderNodeId;
        m_lastParentFolderPath = std::move(folderNodePath);
    }
    reportUndecodableNames(folderPath, undecodable);
    // A large folder's entries are let go on the pool while the reading goes on.
    if (entries.size() >= g_largeFolder)
        (void)WorkerPool::shared().post([spent = std::make_shared<Listing>(std::move(*listing))] {});
    return WalkResult::Done;
}

void ReadItemsIntoDatabaseStage::reportUnreadableFolder(const QString& folderPath, int error)
{
    QString reason;
    switch (error) {
    case EACCES:
    case EPERM: reason = localized("You do not have permission to open this folder."); break;
    case ENAMETOOLONG: reason = localized("The path of this folder is too long to open."); break;
    case ENOENT: reason = localized("This folder no longer exists."); break;
    case ENOTDIR:
    case ELOOP: reason = localized("This folder was replaced while it was being read."); break;
    default: reason = QString::fromLocal8Bit(std::strerror(error)) + u'.';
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

bool ReadItemsIntoDatabaseStage::createOneFileWithPath(const QString& path, bool root, bool folder,
                                                       FileIdentity identity,
                                                       const AddFileSortingDataStage::Look* looked)
{
    return insertRecord(path, lastComponent(path), root, folder, identity, looked);
}

bool ReadItemsIntoDatabaseStage::insertRecord(const QString& path, const QString& fileSystemName, bool root,
                                              bool folder, FileIdentity identity,
                                              const AddFileSortingDataStage::Look* looked)
{
    if (m_appendsRows) {
        NewNodeRow row = newFileRow(path, fileSystemName, root, folder, identity, looked,
                                    root ? AddFileSortingDataStage::Needs() : m_sortValueNeeds);
        const bool temporaryName = isTemporaryName(row.name);
        return appendRecord(std::move(row), temporaryName);
    }
    StoreContext* store = context();
    if (!store)
        return false;
    updateCurrentActionDescription(m_processingFormat, path);

    m_file = store->insertFile();
    m_file->setManualOrder(s_manualOrderCounter.fetch_add(1));
    m_file->setFullPath(path);
    const QString name = QVStringUtilities::replaceColonWithForwardSlash(fileSystemName);
    noteTemporaryName(name);
    m_file->setName(name);
    m_file->setFinalName(name);
    m_file->setRoot(root);
    m_file->setTreatAsFolder(folder);
    if (identity.isKnown())
        m_file->setFileIdentity(identity.toText());
    // An added item gets every value, as the sorting stage gives a record it finds without them.
    if (looked)
        AddFileSortingDataStage::storeSortingValues(*m_file, path, *looked,
                                                    root ? AddFileSortingDataStage::Needs() : m_sortValueNeeds);

    // Items come folder by folder: the folder's node is looked up when the folder changes.
    const QStringView folderPath =
        m_itemFolder.isEmpty() ? containingFolderView(path) : QStringView(m_itemFolder);
    if (!m_lastParentFolder || folderPath != m_lastParentFolderPath) {
        QString parentPath = folderPath.toString();
        m_lastParentFolder = folderNodeFor(parentPath);
        m_lastParentFolderPath = std::move(parentPath);
    }
    m_file->setParent(m_lastParentFolder.get());

    return countRecordAndSaveWhenDue();
}

bool ReadItemsIntoDatabaseStage::countRecordAndSaveWhenDue()
{
    ++m_filesRead;
    if (m_filesRead % kSaveInterval != 0)
        return true;
    updateCurrentActionDescription(localizedFormat("%lu files read. Committing..", {QString::number(m_filesRead)}));
    // Only the file records are let go: the stage holds every source item anyway, and only it changes
    // them while it runs, so refaulting them would just read them all again. Rows made since the last
    // save follow the context's own changes into the store.
    if (m_appendsRows ? appendRowsToStore(true) : saveAndRefaultFiles())
        return true;
    logLine("could not save the items read so far");
    m_saveFailed = true;
    return false;
}

std::shared_ptr<Node> ReadItemsIntoDatabaseStage::folderNodeFor(const QString& folderPath)
{
    if (m_lastParentFolder && folderPath == m_lastParentFolderPath)
        return m_lastParentFolder;
    StoreContext& store = *context();
    auto found = store.fetch<Node>(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, folderPath)));
    if (found && found.value().size() == 1)
        return found.value().front();
    auto ghost = store.insertGhostNode();
    ghost->setFullPath(folderPath);
    ghost->setName(QVStringUtilities::replaceColonWithForwardSlash(lastComponent(folderPath)));
    ghost->setTreatAsFolder(true);
    // The folder that holds an added item, reached as the user gave its path.
    if (const FileIdentity identity = identityOfFolder(folderPath); identity.isKnown())
        ghost->setFileIdentity(identity.toText());
    return ghost;
}

bool ReadItemsIntoDatabaseStage::appendRecord(NewNodeRow&& row, bool temporaryName)
{
    StoreContext* store = context();
    if (!store)
        return false;
    updateCurrentActionDescription(m_processingFormat, row.fullPath);
    m_madeTemporaryName = m_madeTemporaryName || temporaryName;

    // The record's id first, then its folder's (a ghost's may follow), as when the record is inserted.
    row.id = store->store().nextObjectId(StoreTable::Node);
    row.entity = Entity::File;
    row.manualOrder = qint64(s_manualOrderCounter.fetch_add(1));
    // A batch's rows are moved once: the room of a batch, kept from one to the next, is made at once.
    if (m_rows.capacity() < size_t(kSaveInterval))
        m_rows.reserve(size_t(kSaveInterval) + 16);
    const size_t at = m_rows.size();
    m_rows.push_back(std::move(row));
    const QStringView folderPath =
        m_itemFolder.isEmpty() ? containingFolderView(m_rows[at].fullPath) : QStringView(m_itemFolder);
    if (m_lastParentId == 0 || folderPath != m_lastParentFolderPath) {
        QString parentPath = folderPath.toString();
        m_lastParentId = nodeIdFor(parentPath);
        m_lastParentFolderPath = std::move(parentPath);
    }
    m_rows[at].parent = m_lastParentId;

    return countRecordAndSaveWhenDue();
}

qint64 ReadItemsIntoDatabaseStage::nodeIdFor(const QString& folderPath)
{
    // The one record with the path, stored or among the rows made since; a ghost otherwise. The rows
    // sent last may be in the store already or not: each record counts once, by its id.
    StoreContext& store = *context();
    std::vector<qint64> ids;
    if (const auto looked = m_storedFolderIds.constFind(folderPath); looked != m_storedFolderIds.cend()) {
        ids = *looked;
    } else {
        finishAppending();
        if (const auto stored =
                store.fetchIds(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, folderPath))))
            ids.assign(stored.value().cbegin(), stored.value().cend());
    }
    for (int row : rowsWithPath(folderPath, false))
        ids.push_back(m_rows[size_t(row)].id);
    const std::vector<qint64> sent = sentRowsWithPath(folderPath);
    ids.insert(ids.end(), sent.cbegin(), sent.cend());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (ids.size() == 1)
        return ids.front();
    NewNodeRow ghost;
    ghost.id = store.store().nextObjectId(StoreTable::Node);
    ghost.entity = Entity::GhostNode;
    ghost.fullPath = folderPath;
    ghost.pathKey = foldedPathHash(folderPath);
    ghost.name = QVStringUtilities::replaceColonWithForwardSlash(lastComponent(folderPath));
    ghost.treatAsFolder = true;
    // The folder that holds an added item, reached as the user gave its path.
    giveIdentity(ghost, identityOfFolder(folderPath));
    m_rows.push_back(std::move(ghost));
    return m_rows.back().id;
}

namespace {

// The places in `rows` (each with a `pathKey` and a `fullPath`) with exactly this path that `accept`
// takes. The rows are indexed by path as far as `indexed` on the first ask after they grew.
template <class Row, class Accept>
std::vector<int> placesWithPath(const std::vector<Row>& rows, KeyIndex<int>& index, size_t& indexed,
                                const QString& path, const Accept& accept)
{
    std::vector<int> found;
    if (rows.empty())
        return found;
    for (; indexed < rows.size(); ++indexed)
        index.add(rows[indexed].pathKey, int(indexed));
    for (int place : index.rows(foldedPathHash(path))) {
        const Row& row = rows[size_t(place)];
        if (row.fullPath == path && accept(row))
            found.push_back(place);
    }
    return found;
}

} // namespace

std::vector<int> ReadItemsIntoDatabaseStage::rowsWithPath(const QString& path, bool filesOnly)
{
    // Only folders walked again and the folders of added items ask: the rows are indexed then.
    return placesWithPath(m_rows, m_rowsByPath, m_rowsIndexed, path, [filesOnly](const NewNodeRow& made) {
        return !filesOnly || made.entity == Entity::File;
    });
}

std::vector<qint64> ReadItemsIntoDatabaseStage::sentRowsWithPath(const QString& path)
{
    std::vector<qint64> found;
    for (const int place : placesWithPath(m_sentRows, m_sentByPath, m_sentIndexed, path, [](const SentRow&) {
             return true;
         }))
        found.push_back(m_sentRows[size_t(place)].id);
    return found;
}

bool ReadItemsIntoDatabaseStage::appendRowsToStore(bool saveFirst)
{
    // The rows sent before go first, then the context's own changes: the rows' folders may be among
    // them.
    finishAppending();
    m_storedFolderIds.clear();
    // The texts of the rows sent before are let go on the thread that appends the next ones.
    std::vector<SentRow> spent = std::move(m_sentRows);
    m_sentRows.clear();
    m_sentByPath.clear();
    m_sentIndexed = 0;
    if (saveFirst && !saveAndRefaultFiles()) {
        forgetRows();
        return false;
    }
    StoreContext* store = context();
    // Only added items still to come, or the rest of a large folder, gain from it: a walk asks the
    // store at every folder.
    const bool itemsFollow = m_givenItems && m_givenAt + 1 < m_givenItems->size();
    if (!saveFirst || m_rows.size() < 256 || !(itemsFollow || m_folderGoesOn)) {
        store->appendNewNodes(m_rows);
        // The items these rows were read from are marked read in the same step.
        writeSavedRecords(*store, StoreTable::SourceItem, m_itemWrites);
        forgetRows();
        return true;
    }
    // The rows go to the store on a pool thread while the next ones are made; the folders of
    // the items that come next are looked up first, as the store is without them, and the rows sent
    // are kept at hand for those look-ups. A walk looks its folders up in the store once the rows are
    // there, and needs neither.
    if (itemsFollow) {
        lookUpNextItemFolders();
        m_sentRows.reserve(m_rows.size());
        for (const NewNodeRow& row : m_rows)
            m_sentRows.push_back(
                {row.fullPath, row.id, row.pathKey != 0 ? row.pathKey : foldedPathHash(row.fullPath)});
    }
    if (!m_sending)
        m_sending = std::make_unique<Sending>();
    Sending* const sending = m_sending.get();
    // The rows' room goes back and forth between the two.
    std::swap(sending->rows, m_rows);
    std::swap(sending->itemWrites, m_itemWrites);
    forgetRows();
    auto append = [store, sending, spent = std::move(spent)]() mutable {
        store->appendNewNodes(sending->rows);
        // The items these rows were read from are marked read in the same step.
        writeSavedRecords(*store, StoreTable::SourceItem, sending->itemWrites);
        sending->rows.clear();
        sending->itemWrites.clear();
        std::vector<SentRow>().swap(spent);
    };
    m_appending = WorkerPool::shared().post(std::move(append));
    return true;
}

void ReadItemsIntoDatabaseStage::finishAppending()
{
    WorkerPool::wait(m_appending);
    m_appending.reset();
}

void ReadItemsIntoDatabaseStage::lookUpNextItemFolders()
{
    if (!m_givenItems)
        return;
    StoreContext& store = *context();
    // As many items as make the records up to the next save, when each makes one.
    const size_t end = std::min(m_givenItems->size(), m_givenAt + size_t(kSaveInterval));
    QStringView last;
    for (size_t i = m_givenAt; i < end; ++i) {
        const QString& path = (*m_givenItems)[i].path;
        const QStringView folder = containingFolderView(path);
        if (path.isEmpty() || folder.isEmpty() || folder == last)
            continue;
        last = folder;
        const QString folderPath = folder.toString();
        if (m_storedFolderIds.contains(folderPath))
            continue;
        std::vector<qint64> ids;
        if (const auto stored =
                store.fetchIds(FetchRequest(Entity::Node, Predicate::equal(u"fullPath"_s, folderPath))))
            ids.assign(stored.value().cbegin(), stored.value().cend());
        else
            continue; // asked again when needed
        m_storedFolderIds.insert(folderPath, std::move(ids));
    }
}

void ReadItemsIntoDatabaseStage::forgetRows()
{
    m_rows.clear();
    m_itemWrites.clear();
    m_rowsByPath.clear();
    m_rowsIndexed = 0;
}

} // namespace corvantis
