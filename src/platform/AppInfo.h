#pragma once

#include <QString>

namespace corvantis {

// The program's version: the one source for the command line, the error report and the news.
[[nodiscard]] QString applicationVersion();
[[nodiscard]] QString applicationName();

// The address the error report asks users to send it to: the user default "supportAddress", else the
// address the build was configured with.
[[nodiscard]] QString supportAddress();

} // namespace corvantis
