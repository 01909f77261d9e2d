#pragma once

#include <QObject>

class QUrl;

namespace corvantis {

class MainController;
class MainWindow;
class Prompter;

// The Help menu: the help pages and the maker's web pages in the browser, with an alert that names the
// page when no browser could show it; and the error report, assembled with its progress in sight and
// then shown in the file manager, with an alert when it cannot be written or shown. The panels' help
// buttons, the path pop-ups and the reports written after a failed run go the same ways while it lives.
class HelpController : public QObject {
    Q_OBJECT

public:
    HelpController(MainController& main, MainWindow& window, Prompter& prompter);
    ~HelpController() override;

    // Writes the report the user asked for, the progress view showing what is being gathered.
    void createProfile();
    // Shows the item selected in the file manager, or its folder; an alert names the path when the
    // desktop could show neither.
    void reveal(const QString& path);

private:
    // Shows a written report: selected in the file manager, then opened.
    void presentReport(const QString& path);
    void showPageNotOpened(const QUrl& page);
    void showNotRevealed(const QString& path, bool report);
    void showReportNotWritten(const QString& path, const QString& failure);

    MainController& m_main;
    MainWindow& m_window;
    Prompter& m_prompter;
};

} // namespace corvantis
