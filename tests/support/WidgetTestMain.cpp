// The main function of every widget test executable: a QApplication on the offscreen platform with a
// pinned font, so sizes and pixels do not depend on the machine, and every program folder moved into a
// temporary folder.
#include "platform/Folders.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    QTemporaryDir folders;
    corvantis::setFolderOverrideRoot(folders.path());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    corvantis::UserDefaults::installStandard(nullptr);
    return result;
}
