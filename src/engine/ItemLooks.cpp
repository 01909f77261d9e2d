// A look at one added item.

#include "engine/ItemLooks.h"

#include "engine/FolderListing.h"

#include "actions/ActionStrings.h"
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

ItemLook lookAtItem(const QString& path, bool accurateFolderSize, bool makesRow, ItemFolder& folder)
{
    ItemLook look;
    look.needed = true;
    look.encoded = QFile::encodeName(path);
    // The name is cut from the encoded bytes, so it matches what the file system is asked for;
    // with no slash, lastIndexOf gives -1 and the whole path is the name.
    look.name = look.encoded.mid(look.encoded.lastIndexOf('/') + 1);
    look.nameKey = nameKeyOf(look.name);
    const int dirfd = folder.descriptorFor(look.encoded, look.name);
    // Only the EntryLook part is overwritten, so needed, encoded, name and nameKey stay. With
    // AT_FDCWD the whole encoded path is looked up instead of the bare name.
    static_cast<EntryLook&>(look) = lookAtEntry(
        dirfd, dirfd == AT_FDCWD ? look.encoded.constData() : look.name.constData(), accurateFolderSize);
    // A bundle is then made into a row with its directory flag cleared, as one item.
    look.bundle = look.directory && CVTSFileManager::instance().folderIsLikelyToBeABundle(path);
    // An added item gets every sort value, as the sorting stage gives a record it finds without them.
    if (makesRow) {
        look.row = newFileRow(path, lastComponent(path), true, look.directory && !look.bundle, look.identity,
                              look.looked ? &*look.looked : nullptr, AddFileSortingDataStage::Needs());
        // Set only when a row is made; otherwise it stays false.
        look.temporaryName = isTemporaryName(look.row->name);
    }
    return look;
}

} // namespace corvantis::reading
