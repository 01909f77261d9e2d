// The main function of every model test executable: a QCoreApplication for the main thread.
#include "support/TestRunner.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return corvantis::test::runAllTestsInTemporaryFolders(argc, argv);
}
