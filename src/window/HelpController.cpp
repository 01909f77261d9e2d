/*
 * Wires the Help menu's actions to the help manager. Each anchor action opens a help page, each
 * web action opens a web page, and one action writes an error report in sight of the progress
 * view. The constructor installs process-wide handlers for browser failures, help anchors and
 * written or failed reports, and the destructor clears them. Report callbacks may arrive on
 * workers: they are posted to the main thread and dropped if the controller is gone by then. Every
 * failure is shown as a warning alert through the shared prompter.
 */
#include "window/HelpController.h"

#include "actions/ui/ActionPanels.h"
#include "app/HelpManager.h"
#include "engine/ErrorReportManager.h"
#include "engine/ProgressInfo.h"
#include "platform/MainThread.h"
#include "platform/Prompter.h"
#include "platform/ui/DesktopWorkspace.h"
#include "window/MainController.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace corvantis {

HelpController::HelpController(MainController& main, MainWindow& window, Prompter& prompter)
    : m_main(main)
    , m_window(window)
    , m_prompter(prompter)
{
    MainWindow& w = m_window;
    connect(w.helpAction, &QAction::triggered, this, [] { HelpManager::show(); });
    // The array is local to the constructor, so each lambda captures its anchor by value and keeps
    // its own copy after the array goes.
    const std::pair<QAction*, QString> topics[] = {
        {w.showServiceMenuHelpAction, u"ActivatingServiceMenu"_s},
        {w.showMultistepRenameHelpAction, u"MultiStepRename"_s},
        {w.showSilentDropletHelpAction, u"SilentDroplets"_s},
        {w.showRenameModeHelpAction, u"RenameMechanisms"_s},
        {w.showFilterHelpAction, u"FilterActions"_s},
        {w.showAutomationHelpAction, u"PresetsPopUp"_s},
        {w.showPresetsHelpAction, u"AboutPresets"_s},
        // Both have pages of their own among the shipped help.
        {w.showFilePairingHelpAction, u"FilePairing"_s},
        {w.showShootingDateOrderHelpAction, u"CustomShootingDatePriorityOrder"_s},
    };
    for (const auto& [action, anchor] : topics)
        connect(action, &QAction::triggered, this, [anchor] { HelpManager::showAnchor(anchor); });
    const std::pair<QAction*, HelpManager::WebPage> pages[] = {
        {w.showWhatsNewAction, HelpManager::WebPage::WhatsNew},
        {w.showVideoTutorialsAction, HelpManager::WebPage::VideoTutorials},
        {w.showJoinMailingListDialogAction, HelpManager::WebPage::MailingList},
    };
    // The page value is copied into each lambda for the same reason as the anchors above.
    for (const auto& [action, page] : pages)
        connect(action, &QAction::triggered, this, [page] { HelpManager::showWebPage(page); });
    connect(w.createProfileAction, &QAction::triggered, this, [this] { createProfile(); });

    // This handler and the anchor handler are global, so a handler left behind after destruction
    // would call into a destroyed controller.
    HelpManager::setOpenFailureHandler([this](const QUrl& page) { showPageNotOpened(page); });
    setHelpAnchorHandler([](const QString& anchor) { HelpManager::showAnchor(anchor); });
    // Reports are written on workers too: shown on the main thread, while this controller lives.
    const QPointer<HelpController> self(this);
    ErrorReportManager::setReportPresenter([self](const QString& path) {
        postToMainThread([self, path] {
            // A QPointer becomes null once the controller is destroyed, so a report that finishes
            // during or after shutdown is dropped rather than shown.
            if (self)
                self->presentReport(path);
        });
    });
    ErrorReportManager::setFailurePresenter([self](const QString& path, const QString& failure) {
        postToMainThread([self, path, failure] {
            if (self)
                self->showReportNotWritten(path, failure);
        });
    });
}

// Clears every global handler the constructor installed. After this, no failed page, help button
// or report reaches this object.
HelpController::~HelpController()
{
    ErrorReportManager::setReportPresenter({});
    ErrorReportManager::setFailurePresenter({});
    setHelpAnchorHandler({});
    HelpManager::setOpenFailureHandler({});
}

void HelpController::createProfile()
{
    // The report is assembled on this thread and nothing is drawn until it is done: the progress view
    // is drawn with its texts first.
    ProgressInfo& progress = m_main.progressInfo();
    QStackedWidget& tabs = *m_window.mainTabView;
    QProgressBar& bar = *m_window.renameProgressBar;
    // The shown tab, the bar's range and value, and the item label are saved here so the user's
    // view comes back unchanged once the blocking write returns.
    const int shownTab = tabs.currentIndex();
    const int minimum = bar.minimum();
    const int maximum = bar.maximum();
    const int value = bar.value();
    // The count of the last run's items says nothing about a report.
    const QString itemText = m_window.progressItemLabel->text();
    m_window.progressItemLabel->clear();
    ErrorReportManager::announceProgress(progress);
    progress.forceUpdate();
    // A range of 0 to 0 turns the bar into Qt's busy indicator, since a report has no known count
    // of steps.
    bar.setRange(0, 0);
    tabs.setCurrentIndex(1);
    // The menu bar is disabled so no menu command can be chosen while the report is being written.
    m_window.menuBar()->setEnabled(false);
    m_window.repaint();

    ErrorReportManager::writeErrorReportWithString(QString(), ErrorReportManager::requestTitle(), &progress);

    m_window.menuBar()->setEnabled(true);
    tabs.setCurrentIndex(shownTab);
    // The range is restored before the value because setRange resets a value that lies outside the
    // range in effect.
    bar.setRange(minimum, maximum);
    bar.setValue(value);
    m_window.progressItemLabel->setText(itemText);
}

void HelpController::presentReport(const QString& path)
{
    const QPointer<HelpController> self(this);
    // The callback runs only when nothing could be shown. The report file is also opened with its
    // default application only when revealInFileManager returns true.
    if (DesktopWorkspace::revealInFileManager(path, [self, path] {
            if (self)
                self->showNotRevealed(path, true);
        }))
        DesktopWorkspace::openUrl(QUrl::fromLocalFile(path));
}

void HelpController::reveal(const QString& path)
{
    const QPointer<HelpController> self(this);
    // Unlike presentReport, the boolean result is ignored here: only the failure callback matters.
    DesktopWorkspace::revealInFileManager(path, [self, path] {
        if (self)
            self->showNotRevealed(path, false);
    });
}

void HelpController::showNotRevealed(const QString& path, bool report)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    // QFileInfo::exists follows links, so a dangling symbolic link would count as gone without the
    // isSymLink test. With it, a link whose target was deleted gets the second message.
    const bool gone = !QFileInfo(path).exists() && !QFileInfo(path).isSymLink();
    if (gone) {
        alert.messageText = tr("The item could not be shown because it no longer exists.");
        alert.informativeText = path;
    } else {
        // The flag only picks the wording: a report that was written, or any other item.
        alert.messageText =
            report ? tr("The error report was written, but neither a file manager nor its folder could be "
                        "opened.")
                   : tr("The item could not be shown because neither a file manager nor its folder could be "
                        "opened.");
        alert.informativeText = tr("You can find it here:\n\n%1").arg(path);
    }
    m_prompter.runAlert(alert);
}

void HelpController::showReportNotWritten(const QString& path, const QString& failure)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("The error report could not be written.");
    // The path, a blank line, then the failure text, all in the informative part under the
    // headline.
    alert.informativeText = path + u"\n\n"_s + failure;
    m_prompter.runAlert(alert);
}

void HelpController::showPageNotOpened(const QUrl& page)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("The page could not be shown because no web browser could be started.");
    // A local file URL is shown as a plain path, and any other URL in its display form, so the
    // user can paste it into a browser.
    const QString address = page.isLocalFile() ? page.toLocalFile() : page.toDisplayString();
    alert.informativeText =
        tr("Install a web browser, or open this page in one yourself:\n\n%1").arg(address);
    m_prompter.runAlert(alert);
}

} // namespace corvantis
