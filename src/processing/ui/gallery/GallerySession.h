#pragma once

#include "platform/UserDefaults.h"
#include "toolkit/ProgramStyle.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTextStream>

namespace corvantis {

// What the galleries of the action list share: the application in a fixed style and font (so the
// pictures do not depend on the desktop), the output folder named on the command line, and user
// defaults of their own, removed when the session ends.
class GallerySession {
public:
    GallerySession(int& argc, char** argv, const char* name)
        : app(argc, argv)
    {
        QApplication::setStyle(makeProgramStyle());
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
        if (argc < 2) {
            QTextStream(stderr) << "usage: " << name << " OUTPUT_FOLDER\n";
            m_status = 2;
            return;
        }
        folder = QDir(QString::fromLocal8Bit(argv[1]));
        if (!m_defaults.isValid() || (!folder.exists() && !QDir().mkpath(folder.path()))) {
            QTextStream(stderr) << "cannot write into " << folder.path() << "\n";
            m_status = 1;
            return;
        }
        UserDefaults::installStandard(new UserDefaults(m_defaults.filePath(QStringLiteral("defaults.plist"))));
    }
    ~GallerySession() { UserDefaults::installStandard(nullptr); }
    GallerySession(const GallerySession&) = delete;
    GallerySession& operator=(const GallerySession&) = delete;

    // 0 while the gallery can go on; otherwise the exit status.
    [[nodiscard]] int status() const { return m_status; }

    QApplication app;
    QDir folder;

private:
    QTemporaryDir m_defaults;
    int m_status = 0;
};

} // namespace corvantis
