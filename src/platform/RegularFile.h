#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace corvantis {

// Reads a file that a user picked or that stored settings name. Only a regular file is opened, without
// blocking, and what was opened is checked again, so a FIFO or a device (/dev/zero) can neither hang
// the program nor fill its memory, not even when it is swapped in between. Errors: `NotFound` when
// nothing is at the path, `Unsupported` for something other than a regular file, `PermissionDenied` or
// `Io` when it cannot be read, `TooLarge` above `maximumSize` bytes.
// With `owner`, only a file that the user means to share is read, checked on what was opened: one that
// belongs to `owner`, that someone besides its owner may read, that has one link (a second name of a
// key reads as the key) and that lies outside the system's folders. Others are refused
// (`PermissionDenied`).
[[nodiscard]] Result<QByteArray> readRegularFile(const QString& path, qint64 maximumSize,
                                                 std::optional<unsigned> owner = std::nullopt);

// Whether the path lies in a folder of the system's own (/etc, /var, /proc, /sys, /dev, /run), whose
// files belong to the system or hold the user's private data (the mail spool).
[[nodiscard]] bool isInSystemFolder(const QString& path);

} // namespace corvantis
