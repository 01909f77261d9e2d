#pragma once

#include "platform/Result.h"

#include <QByteArray>

namespace corvantis::plist {

// Nesting deeper than this is refused: the property-list library parses recursively and would run out
// of stack long before memory.
inline constexpr int kMaximumNesting = 512;
inline constexpr qint64 kMaximumSize = 256ll * 1024 * 1024;

// Looks over the bytes of a property list (XML or binary) before the library parses them, in one pass
// that keeps no more than a counter (XML) or one entry per object (binary): refuses more than
// `kMaximumSize` bytes, containers nested deeper than `kMaximumNesting`, a binary object that contains
// itself, and a NUL character in any text, key or string. The library aborts the program on such a NUL.
// Bytes that pass may still not be a property list; the library says so.
[[nodiscard]] Result<void> checkBeforeParsing(const QByteArray& bytes);

} // namespace corvantis::plist
