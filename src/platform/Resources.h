#pragma once

#include <QString>

namespace corvantis {

// Finds a file shipped beside the program (helper scripts, tables, strings). Looked up, in order: the
// folder named by CORVANTIS_RESOURCES (tests), the override set with `setResourcesFolder`,
// `<executable folder>/resources`, the source tree's resources folder for builds, and the installed
// data folder `<prefix>/share/corvantis`. Returns the empty string when the file is nowhere.
[[nodiscard]] QString resourcePath(const QString& relativePath);

void setResourcesFolder(const QString& folder);

} // namespace corvantis
