#pragma once

#include <QString>

namespace corvantis::app {

// The two programs, installed side by side: the command line, which starts the window program for
// the window.
inline constexpr char kProgramName[] = "corvantis";
inline constexpr char kWindowProgramName[] = "corvantis-window";

// The command-line program beside the running one, which droplets start and the launch checks
// remember; the running program itself when there is none.
[[nodiscard]] QString commandProgramPath();

} // namespace corvantis::app
