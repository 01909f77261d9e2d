#include "support/TestRunner.h"

#include "platform/Folders.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace corvantis::test {

int runAllTestsInTemporaryFolders(int& argc, char** argv)
{
    QTemporaryDir folders;
    setFolderOverrideRoot(folders.path());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    UserDefaults::installStandard(nullptr);
    return result;
}

} // namespace corvantis::test
