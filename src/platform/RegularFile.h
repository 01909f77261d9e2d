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
// With `owner`, a file that belongs to another user is refused (`PermissionDenied`), checked on what was
// opened.
[[nodiscard]] Result<QByteArray> readRegularFile(const QString& path, qint64 maximumSize,
                                                 std::optional<unsigned> owner = std::nullopt);

} // namespace corvantis
