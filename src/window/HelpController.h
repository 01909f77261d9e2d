#pragma once

#include <QObject>

class QUrl;

namespace corvantis {

class MainController;
class MainWindow;
class Prompter;

// The Help menu: the help pages and the maker's web pages in the browser, with an alert that names the
// page when no browser could show it; and the error report, assembled with its progress in sight and
// then shown in the file manager. The panels' help buttons and the reports written after a failed run
// go the same ways while it lives.
class HelpController : public QObject {
    Q_OBJECT

public:
    HelpController(MainController& main, MainWindow& window, Prompter& prompter);
    ~HelpController() override;

    // Writes the report the user asked for, the progress view showing what is being gathered.
    void createProfile();
    // Shows a written report: selected in the file manager, then opened. Any thread.
    static void presentReport(const QString& path);

private:
    void showPageNotOpened(const QUrl& page);

    MainController& m_main;
    MainWindow& m_window;
    Prompter& m_prompter;
};

} // namespace corvantis
