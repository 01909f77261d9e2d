// The main function of every widget test executable: a QApplication on the offscreen platform with the
// Fusion style and a pinned font, so sizes and pixels do not depend on the machine.
#include "support/TestRunner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>

#include <optional>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt makes one of its own in the temporary folder and leaves it there; a
    // death test's child inherits this one.
    std::optional<QTemporaryDir> runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtime.emplace(QDir::tempPath() + QStringLiteral("/corvantis-widget-tests-runtime-XXXXXX"));
        if (runtime->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    }
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    return corvantis::test::runAllTestsInTemporaryFolders(argc, argv);
}
