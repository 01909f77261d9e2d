#pragma once

namespace corvantis::test {

// Runs every test with the program's folders moved into a temporary folder, so tests never touch the
// user's own files. Called by the main functions once their application object exists.
int runAllTestsInTemporaryFolders(int& argc, char** argv);

} // namespace corvantis::test
