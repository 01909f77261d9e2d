// Looking at a folder's entries and listing a folder.

#include "engine/FolderListing.h"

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

namespace corvantis::reading {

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
        if (EntryLook looked = lookAtEntry(dirfd, entry.name.constData(), accurateFolderSize);
            looked.exists) {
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
std::optional<Listing> listFolder(const QByteArray& path, const QString& folderPath, bool followLink,
                                  FileIdentity& expected, bool accurateFolderSize,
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

} // namespace corvantis::reading
