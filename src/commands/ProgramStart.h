#pragma once

#include "droplets/ProgramPaths.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace corvantis::app {

// Opens the main window, listing `paths`, or edits the droplet handed over; answers the exit status.
using WindowStart = int (*)(int& argc, char** argv, const QStringList& paths,
                            const std::optional<QVariantMap>& dropletEdit);

// What `corvantis` does with its arguments: runs a command (preview, rename, save-list, a droplet),
// answers --help and --version, or hands over to `startWindow`. The commands need nothing of the
// window: the program that runs them loads no interface library, and opens the window by starting
// the window program (`kWindowProgramName`, beside it) with the same arguments.
int runProgram(int& argc, char** argv, WindowStart startWindow);

} // namespace corvantis::app
