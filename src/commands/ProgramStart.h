#pragma once

#include "droplets/ProgramPaths.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace corvantis::app {

// Opens the main window, listing `paths`, or runs the droplet handed over in it (editing it, or renaming
// the files dropped on it); answers the exit status.
using WindowStart = int (*)(int& argc, char** argv, const QStringList& paths,
                            const std::optional<QVariantMap>& droplet);

// Whether the program was started where nobody reads a terminal (from a file manager or a menu) and a
// display can show dialogs.
[[nodiscard]] bool startedWithoutTerminal();

// The hand-over of a `--droplet` start that the window runs: a droplet opened for editing, and, when
// started `withoutTerminal`, one with files to rename (with its summary and questions) or one locked
// against editing (which says so in an alert). None when the command runs it and answers on the terminal.
[[nodiscard]] std::optional<QVariantMap> dropletForWindow(int argc, char** argv, bool withoutTerminal);

// What `corvantis` does with its arguments: runs a command (preview, rename, save-list, a droplet),
// answers --help and --version, or hands over to `startWindow`. The commands need nothing of the
// window: the program that runs them loads no interface library, and opens the window by starting
// the window program (`kWindowProgramName`, beside it) with the same arguments.
int runProgram(int& argc, char** argv, WindowStart startWindow);

} // namespace corvantis::app
