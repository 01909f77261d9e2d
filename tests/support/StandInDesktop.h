#pragma once

#include "platform/ui/DesktopWorkspace.h"

#include <QList>
#include <QUrl>

namespace corvantis::test {

// A desktop that starts nothing: it keeps what it was asked to open and to show in the file manager,
// and its file manager and its programs answer as the test says. Installed for its lifetime.
struct StandInDesktop {
    bool fileManagerAnswers = true;
    // Whether a program opens what it is asked to (a browser, a folder window).
    bool urlsOpen = true;
    QList<QUrl> opened;
    QList<QUrl> shown;

    StandInDesktop()
    {
        DesktopWorkspace::setBackend({[this](const QUrl& url) {
                                          opened.append(url);
                                          return urlsOpen;
                                      },
                                      [this](const QList<QUrl>& items, std::function<void(bool)> done) {
                                          shown.append(items);
                                          done(fileManagerAnswers);
                                      }});
    }
    ~StandInDesktop() { DesktopWorkspace::setBackend({}); }
    StandInDesktop(const StandInDesktop&) = delete;
    StandInDesktop& operator=(const StandInDesktop&) = delete;
};

} // namespace corvantis::test
