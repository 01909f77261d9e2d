#pragma once

namespace corvantis {

// Installs the application's tag lists into the shared extraction helper, together with the tags the
// desktop-metadata reader derives its keys from. Must run before the first extraction request, since
// the extraction child is started with the lists of that moment. Runs once per process; later calls
// change nothing.
void initializeExifTool();

} // namespace corvantis
