// The main function of every model test executable: a QCoreApplication for the main thread, and every
// program folder moved into a temporary folder so tests never touch the user's own files.
#include "platform/Folders.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folders;
    corvantis::setFolderOverrideRoot(folders.path());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    corvantis::UserDefaults::installStandard(nullptr);
    return result;
}
