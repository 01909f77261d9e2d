#include "app/HelpManager.h"
#include "engine/ErrorReportManager.h"
#include "engine/ProgressInfo.h"
#include "engine/RenameEngine.h"
#include "platform/UserDefaults.h"
#include "presets/PresetsManager.h"
#include "platform/ui/DesktopWorkspace.h"
#include "window/MainController.h"
#include "window/MainWindow.h"
#include "window/ui/InfoPane.h"
#include "window/ui/PathPopUpButton.h"
#include "window/ui/PreviewTableView.h"
#include "support/ScriptedPrompter.h"
#include "support/ServeUntil.h"
#include "support/StandInDesktop.h"
#include "support/TempTree.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::serveUntil;

// The launched window with a browser and a file manager that only keep what they were asked to show.
class HelpMenuTest : public ::testing::Test, protected test::StandInDesktop {
protected:
    void SetUp() override
    {
        HelpManager::setUrlOpener([this](const QUrl& url) {
            pages.append(url);
            return browserInstalled;
        });
        controller = std::make_unique<MainController>(
            prompter, UserDefaults::standard(),
            MainController::Options{StoreStack::defaultOptions(), {}, tree.path(u"presets"_s)});
        controller->setTerminateHandler([] {});
        controller->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
        settle();
    }

    void TearDown() override
    {
        controller.reset();
        QFile::remove(ErrorReportManager::reportFilePath());
        HelpManager::setUrlOpener({});
        UserDefaults::standard().removePersistentDomain();
    }

    void settle()
    {
        ASSERT_TRUE(
            serveUntil([this] { return !controller->isPreviewPending() && !controller->isAddingFiles(); }));
        controller->engine().waitUntilIdle();
    }

    test::ScriptedPrompter prompter;
    test::TempTree tree;
    std::unique_ptr<MainController> controller;
    bool browserInstalled = true;
    QList<QUrl> pages;
};

TEST_F(HelpMenuTest, EveryHelpCommandOpensItsPageAndWithoutABrowserAnAlertNamesIt)
{
    MainWindow& w = controller->window();
    const auto anchor = [](const char16_t* name) {
        return HelpManager::urlForAnchor(QString::fromUtf16(name));
    };
    const struct {
        QAction* action;
        QUrl page;
    } cases[] = {
        {w.helpAction, HelpManager::urlForAnchor(std::nullopt)},
        {w.showServiceMenuHelpAction, anchor(u"ActivatingServiceMenu")},
        {w.showMultistepRenameHelpAction, anchor(u"MultiStepRename")},
        {w.showSilentDropletHelpAction, anchor(u"SilentDroplets")},
        {w.showRenameModeHelpAction, anchor(u"RenameMechanisms")},
        {w.showFilterHelpAction, anchor(u"FilterActions")},
        {w.showAutomationHelpAction, anchor(u"PresetsPopUp")},
        {w.showPresetsHelpAction, anchor(u"AboutPresets")},
        {w.showFilePairingHelpAction, anchor(u"FilePairing")},
        {w.showShootingDateOrderHelpAction, anchor(u"CustomShootingDatePriorityOrder")},
        {w.showWhatsNewAction, HelpManager::webPageUrl(HelpManager::WebPage::WhatsNew)},
        {w.showVideoTutorialsAction, HelpManager::webPageUrl(HelpManager::WebPage::VideoTutorials)},
        {w.showJoinMailingListDialogAction, HelpManager::webPageUrl(HelpManager::WebPage::MailingList)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action->text().toStdString());
        ASSERT_TRUE(c.action->isEnabled());
        pages.clear();
        c.action->trigger();
        ASSERT_EQ(pages, QList<QUrl>{c.page});
        if (c.page.isLocalFile()) {
            // The shipped page exists and holds the section it is opened at.
            QFile page(c.page.toLocalFile());
            ASSERT_TRUE(page.open(QIODevice::ReadOnly));
            if (c.page.hasFragment()) {
                EXPECT_TRUE(page.readAll().contains(u"id=\"%1\""_s.arg(c.page.fragment()).toUtf8()));
            }
        } else {
            EXPECT_EQ(c.page.scheme(), u"https"_s);
        }
    }
    EXPECT_TRUE(prompter.alerts.isEmpty());

    // F1 with no browser: the alert names the page's file, for the user to open by hand.
    browserInstalled = false;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(serveUntil([&] { return w.isActiveWindow(); }));
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(prompter.alerts.size(), 1);
    const QString index = HelpManager::urlForAnchor(std::nullopt).toLocalFile();
    EXPECT_TRUE(QFileInfo::exists(index));
    EXPECT_TRUE(prompter.alerts[0].messageText.contains(u"no web browser"_s));
    EXPECT_TRUE(prompter.alerts[0].informativeText.endsWith(u'\n' + index))
        << prompter.alerts[0].informativeText.toStdString();
    // A web page names its address.
    w.showVideoTutorialsAction->trigger();
    ASSERT_EQ(prompter.alerts.size(), 2);
    EXPECT_TRUE(prompter.alerts[1].informativeText.endsWith(
        HelpManager::webPageUrl(HelpManager::WebPage::VideoTutorials).toString()));
}

TEST_F(HelpMenuTest, TheErrorReportCommandShowsItsProgressThenTheReportInTheFileManager)
{
    const QString listed = tree.file(u"Trip/a.txt"_s);
    controller->applicationOpenFiles({listed});
    settle();
    MainWindow& w = controller->window();
    QList<int> tabs;
    QObject::connect(w.mainTabView, &QStackedWidget::currentChanged, [&](int index) {
        tabs.append(index);
        if (index == 1) {
            // What the view shows while the report is put together.
            EXPECT_EQ(w.progressStageLabel->text(), u"Writing comprehensive error report..."_s);
            EXPECT_TRUE(w.progressActionLabel->text().startsWith(u"It may take several minutes"_s));
        }
    });

    fileManagerAnswers = false;
    w.createProfileAction->trigger();
    EXPECT_EQ(tabs, (QList<int>{1, 0}));
    EXPECT_TRUE(w.menuBar()->isEnabled());
    const QString report = ErrorReportManager::reportFilePath();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(ErrorReportManager::requestTitle() + u"Version: "_s));
    // The store of the window is in it, with the listed file.
    EXPECT_TRUE(text.contains(listed));
    EXPECT_FALSE(text.contains(u"database dump failed."_s));

    // Selected in the file manager, then opened; without a file manager its folder opens instead.
    ASSERT_TRUE(serveUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(shown, QList<QUrl>{QUrl::fromLocalFile(report)});
    EXPECT_EQ(opened,
              (QList<QUrl>{QUrl::fromLocalFile(QFileInfo(report).path()), QUrl::fromLocalFile(report)}));

    // A report written on a worker after a failed run is shown the same way, its progress published.
    fileManagerAnswers = true;
    shown.clear();
    opened.clear();
    w.progressStageLabel->clear();
    std::thread worker([&] {
        ErrorReportManager::writeErrorReportWithString(
            u"Exception caught:\n"_s, ErrorReportManager::exceptionTitle(), &controller->progressInfo());
    });
    worker.join();
    ASSERT_TRUE(serveUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(shown, QList<QUrl>{QUrl::fromLocalFile(report)});
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(report)});
    EXPECT_TRUE(serveUntil(
        [&] { return w.progressStageLabel->text() == u"Writing comprehensive error report..."_s; }));
    EXPECT_TRUE(prompter.alerts.isEmpty());
}

// Without a file manager and without a program for the folder, the path pop-ups and the error report
// say where the item is; a report that cannot be written says where and why.
TEST_F(HelpMenuTest, WhatTheDesktopCannotShowAndAReportNotWrittenAreToldWithThePath)
{
    const QString file = tree.file(u"Trip/a.txt"_s);
    controller->applicationOpenFiles({file});
    settle();
    MainWindow& w = controller->window();
    fileManagerAnswers = false;
    urlsOpen = false;

    w.previewTableView->selectRow(0);
    const QList<QAction*> components = w.previewPaneView->pathPopUp().menu()->actions();
    ASSERT_GE(components.size(), 2);
    components[1]->trigger();
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_TRUE(prompter.alerts[0].messageText.contains(u"neither a file manager nor its folder"_s))
        << prompter.alerts[0].messageText.toStdString();
    EXPECT_TRUE(prompter.alerts[0].informativeText.endsWith(u'\n' + tree.path(u"Trip"_s)));

    const QString report = ErrorReportManager::reportFilePath();
    w.createProfileAction->trigger();
    ASSERT_TRUE(serveUntil([&] { return prompter.alerts.size() == 2; }));
    EXPECT_TRUE(prompter.alerts[1].messageText.startsWith(u"The error report was written"_s));
    EXPECT_TRUE(prompter.alerts[1].informativeText.endsWith(u'\n' + report));
    // The report speaks of the computer it was written on.
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains(u"what happened on this computer"_s));
    EXPECT_FALSE(text.contains(u"your Mac"_s));
    written.close();

    // The report's place is taken (as a full volume refuses it): the alert names the path and the failure.
    ASSERT_TRUE(QFile::remove(report));
    ASSERT_TRUE(QDir().mkpath(report));
    w.createProfileAction->trigger();
    ASSERT_TRUE(serveUntil([&] { return prompter.alerts.size() == 3; }));
    EXPECT_EQ(prompter.alerts[2].messageText, u"The error report could not be written."_s);
    EXPECT_TRUE(prompter.alerts[2].informativeText.startsWith(report + u"\n\n"_s));
    EXPECT_GT(prompter.alerts[2].informativeText.size(), report.size() + 2);
    EXPECT_TRUE(QDir(report).removeRecursively());
    EXPECT_TRUE(w.menuBar()->isEnabled());
}

TEST_F(HelpMenuTest, ThePathPopUpsRevealTheChosenComponentSelectedInItsFolder)
{
    const QString folder = tree.folder(u"Tom & Jerry"_s);
    const QString file = tree.file(u"Tom & Jerry/run.sh"_s);
    controller->applicationOpenFiles({file});
    settle();
    MainWindow& w = controller->window();
    PathPopUpButton& pane = w.previewPaneView->pathPopUp();
    EXPECT_FALSE(pane.isEnabled());
    w.previewTableView->selectRow(0);
    ASSERT_TRUE(pane.isEnabled());
    const QList<QAction*> items = pane.menu()->actions();
    ASSERT_EQ(items.size(), PathPopUpButton::componentPaths(file).size());
    EXPECT_EQ(items[0]->text(), u"run.sh"_s);
    EXPECT_EQ(items[1]->text(), u"Tom && Jerry"_s);
    EXPECT_EQ(items.last()->text(), u"/"_s);

    items[1]->trigger();
    items[0]->trigger();
    EXPECT_EQ(shown, (QList<QUrl>{QUrl::fromLocalFile(folder), QUrl::fromLocalFile(file)}));
    EXPECT_TRUE(opened.isEmpty());

    // The pop-over's pop-up does the same and closes it; without a file manager the folder holding the
    // item opens, never the item itself.
    fileManagerAnswers = false;
    shown.clear();
    controller->showPreviewPopOver(&w.previewPaneView->picture());
    QWidget* popOver = controller->previewPopOver();
    ASSERT_NE(popOver, nullptr);
    auto* popUp = popOver->findChild<PathPopUpButton*>();
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->path(), file);
    popUp->menu()->actions().first()->trigger();
    EXPECT_EQ(controller->previewPopOver(), nullptr);
    EXPECT_EQ(shown, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});

    w.previewTableView->clearSelection();
    EXPECT_FALSE(pane.isEnabled());
    EXPECT_TRUE(pane.menu()->actions().isEmpty());
}

// The presets menu opens the presets folder; without a program that opens folders the file manager shows
// it, and without that either an alert names the folder instead of nothing happening.
TEST_F(HelpMenuTest, TheRevealPresetsFolderCommandNamesTheFolderWhenNothingCanShowIt)
{
    MainWindow& w = controller->window();
    const QString folder = controller->presetsManager().localFolder();
    const auto reveal = [&] {
        Q_EMIT w.presetsMenu->aboutToShow();
        QAction* item = nullptr;
        for (QAction* action : w.presetsMenu->actions()) {
            if (action->text() == u"Reveal Presets Folder in the File Manager"_s)
                item = action;
        }
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
    };
    reveal();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
    EXPECT_TRUE(shown.isEmpty());
    // No program opens folders: the file manager shows it selected.
    urlsOpen = false;
    reveal();
    EXPECT_EQ(shown, QList<QUrl>{QUrl::fromLocalFile(folder)});
    EXPECT_TRUE(prompter.alerts.isEmpty());

    fileManagerAnswers = false;
    reveal();
    ASSERT_EQ(prompter.alerts.size(), 1);
    EXPECT_TRUE(prompter.alerts[0].messageText.contains(u"neither a file manager nor its folder"_s))
        << prompter.alerts[0].messageText.toStdString();
    EXPECT_TRUE(prompter.alerts[0].informativeText.endsWith(u'\n' + folder))
        << prompter.alerts[0].informativeText.toStdString();
}

} // namespace
} // namespace corvantis
