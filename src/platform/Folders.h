#pragma once

#include "platform/Result.h"

#include <QString>

namespace corvantis {

// The places the program keeps its files, named as the desktop conventions of other systems name
// them. `folderPath` maps each to its XDG place on Linux; every caller goes through it.
enum class StandardFolder {
    ApplicationSupport, // $XDG_DATA_HOME/<name>, mode 0700
    Preferences,        // $XDG_CONFIG_HOME/corvantis
    Caches,             // $XDG_CACHE_HOME/corvantis
    RuntimeStore,       // $XDG_RUNTIME_DIR/corvantis, else /dev/shm/corvantis-<uid> when it is this user's own
                        // (else below the cache folder); tmpfs for the in-memory store
    Home,               // the user's home folder
};

// The application-support folder's name, as older releases created it.
inline constexpr char16_t kApplicationSupportFolderName[] = u"Corvantis 12";

// The folder's path, created (with mode 0700 where the folder is ours) when missing.
[[nodiscard]] QString folderPath(StandardFolder folder);

// The XDG base folder that `variable` names, else `belowHome` below the home folder (HOME).
[[nodiscard]] QString xdgBaseFolder(const char* variable, const QString& belowHome);

// Makes the folder, with the missing folders above it; an error with the reason of the level that could
// not be made. Below a home folder that does not exist (HOME unset, empty or naming nothing) nothing is
// made: the error says where nothing can be saved, and the log says it once.
[[nodiscard]] Result<void> makeFolder(const QString& path);

// Whether the path lies in a place named below a home folder that does not exist.
[[nodiscard]] bool isBelowMissingHome(const QString& path);

// Makes the folder with mode 0700 when missing; answers whether it is a folder (not a link) that this
// user owns and no one else may enter, setting mode 0700 on an own folder that had more. A folder in a
// place every user can write to is used only then.
[[nodiscard]] bool ensurePrivateFolderOfThisUser(const QString& path);

// Points every folder below `root` (root/data, root/config, root/cache, root/runtime, root/home), so
// tests never touch the user's real folders. An empty root restores the real places. The environment
// variable CORVANTIS_FOLDERS_ROOT has the same effect at start-up.
void setFolderOverrideRoot(const QString& root);
[[nodiscard]] QString folderOverrideRoot();

} // namespace corvantis
