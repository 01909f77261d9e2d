// The main function of the widget test executables: an application on the offscreen platform with
// the Fusion style and a pinned font, so sizes and pixels are the same on every machine.
#include "platform/Folders.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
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
