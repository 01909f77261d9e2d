#include "support/TestRunner.h"

#include "platform/Folders.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace corvantis::test {

namespace {

// Where the test process keeps its folders, for the processes its death tests start.
constexpr char kFoldersVariable[] = "CORVANTIS_TEST_FOLDERS";

} // namespace

int runAllTestsInTemporaryFolders(int& argc, char** argv)
{
    // A death test runs the executable again, and that child ends in the death it tests, with no
    // chance to remove its folders: they go inside the parent's, which the parent removes.
    const bool deathTestChild = std::any_of(argv, argv + argc, [](const char* argument) {
        return std::string_view(argument).starts_with("--gtest_internal_run_death_test");
    });
    const QString parent = qEnvironmentVariable(kFoldersVariable);
    std::optional<QTemporaryDir> folders;
    if (deathTestChild && !parent.isEmpty())
        folders.emplace(parent + QStringLiteral("/death-test-XXXXXX"));
    else
        folders.emplace();
    if (!deathTestChild)
        qputenv(kFoldersVariable, folders->path().toLocal8Bit());
    setFolderOverrideRoot(folders->path());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    UserDefaults::installStandard(nullptr);
    return result;
}

} // namespace corvantis::test
