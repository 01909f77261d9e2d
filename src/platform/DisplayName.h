#pragma once

#include <QString>

namespace corvantis {

// On disk a name may hold ":" but never "/"; users see and type the two the other way round. These
// two functions are the only place the swap happens, so no "/" typed in a new name reaches a system call.
[[nodiscard]] QString displayNameFromFileSystemName(const QString& fileSystemName);
[[nodiscard]] QString fileSystemNameFromDisplayName(const QString& displayName);

} // namespace corvantis
