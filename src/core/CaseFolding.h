#pragma once

#include <QString>

namespace corvantis {

// The key under which two names (or paths) compare equal on a case-insensitive folder: ICU's full
// default case folding (so "Straße" and "STRASSE" meet), brought back into composed form (NFC).
// Every case-insensitive comparison of names goes through this one function, so grouping, look-ups
// and the store's folded-path column agree with one another.
[[nodiscard]] QString caseFolded(const QString& text);

} // namespace corvantis
