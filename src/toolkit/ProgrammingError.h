#pragma once

#include <QString>

namespace corvantis {

// Ends the process for a mistake in a panel's description (a missing tag, a malformed directive tree),
// naming the source file that found it.
[[noreturn]] void programmingError(const char* sourceFile, const QString& message = {});

} // namespace corvantis
