// The main function of every widget test executable: a QApplication on the offscreen platform with the
// Fusion style and a pinned font, so sizes and pixels do not depend on the machine.
#include "support/TestRunner.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    return corvantis::test::runAllTestsInTemporaryFolders(argc, argv);
}
