/*
 * Tests the application delegate layer against real Qt menus. Each delegate comes from
 * create<T>(), which calls setUp once, and the tests then call the notification methods by hand
 * and check which callbacks ran and how the Help menu changed. AppDelegate passes calls on to the
 * MainControllerAPI shared instance when one is set, and gives fixed fallback answers when none
 * is. The shared controller and the standard UserDefaults are process-wide, so any test that sets
 * one clears it again before returning.
 */
#include "app/AppDelegate.h"
#include "app/CommonsHuskFacade.h"
#include "app/MenuItemManager.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Counts setUp calls so the tests can show that create<T>() runs it exactly once. The friendship
// gives SmartAppDelegate access to this class's non-public members.
class TestDelegate : public SmartAppDelegate {
    friend class SmartAppDelegate;

public:
    int setUpRuns = 0;

protected:
    void setUp() override { ++setUpRuns; }
};

// Each answer differs from the delegate's fallback (Cancel instead of Now, true instead of false),
// so every check after setSharedInstance proves the call was really passed on and not answered
// locally.
class RecordingController : public MainControllerAPI {
public:
    QStringList calls;
    QStringList openedPaths;
    TerminateReply reply = TerminateReply::Cancel;

    // Only termination and launch completion go into `calls`; opened files go to `openedPaths`, so
    // the two lists can be checked apart.
    void applicationDidFinishLaunching(const AppNotification&) override { calls << u"didFinish"_s; }
    TerminateReply applicationShouldTerminate() override
    {
        calls << u"shouldTerminate"_s;
        return reply;
    }
    bool applicationOpenFile(const QString& path) override
    {
        openedPaths << path;
        return true;
    }
    void applicationOpenFiles(const QStringList& paths) override { openedPaths << paths; }
    [[nodiscard]] bool isSilentDroplet() const override { return true; }
};

// Turns separators into "-" and other items into their plain titles, so a whole menu layout can be
// compared as one string list.
QStringList delegateMenuTitles(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions())
        result << (action->isSeparator() ? u"-"_s : MenuItemManager::plainTitle(action));
    return result;
}

// Callbacks run in the order they were added. A callback pushed during a run waits for the next
// event. The first callback pushes a new "late" on every run, so the second event runs exactly one
// "late", while the one pushed during that event would run only on a third.
TEST(SmartAppDelegate, ListsRunInOrderAndACallbackAddedDuringARunWaitsForTheNextEvent)
{
    auto delegate = SmartAppDelegate::create<TestDelegate>();
    EXPECT_EQ(delegate->setUpRuns, 1);
    QStringList ran;
    delegate->didBecomeActiveCallbackList().push_back([&](SmartAppDelegate& d, const AppNotification& n) {
        ran << u"first "_s + n.name;
        d.didBecomeActiveCallbackList().push_back([&](SmartAppDelegate&, const AppNotification&) { ran << u"late"_s; });
    });
    delegate->didBecomeActiveCallbackList().push_back(
        [&](SmartAppDelegate&, const AppNotification&) { ran << u"second"_s; });
    delegate->applicationDidBecomeActive({u"one"_s});
    EXPECT_EQ(ran, (QStringList{u"first one"_s, u"second"_s}));
    ran.clear();
    delegate->applicationDidBecomeActive({u"two"_s});
    EXPECT_EQ(ran, (QStringList{u"first two"_s, u"second"_s, u"late"_s}));
}

// setMainMenu alone leaves menuItemManager null. The lookup must already exist when the
// will-finish-launching callbacks run, and it must have found the help group from the "Corvantis
// 12 Help" item.
TEST(SmartAppDelegate, TheMenuLookupExistsBeforeTheWillFinishLaunchingListRuns)
{
    QMenuBar bar;
    bar.addMenu(u"Help"_s)->addAction(u"Corvantis 12 Help"_s);
    auto delegate = SmartAppDelegate::create<TestDelegate>();
    delegate->setMainMenu(&bar);
    EXPECT_EQ(delegate->menuItemManager(), nullptr);
    bool foundHelp = false;
    delegate->willFinishLaunchingCallbackList().push_back([&](SmartAppDelegate& d, const AppNotification&) {
        foundHelp = d.menuItemManager() && d.menuItemManager()->helpGroup().has_value();
    });
    delegate->applicationWillFinishLaunching({u"applicationWillFinishLaunching"_s});
    EXPECT_TRUE(foundHelp);
}

// With no controller the delegate answers Now, false and false, and opening files does nothing.
// Once a controller is set, the same calls return the controller's answers.
TEST(AppDelegate, ForwardsToTheMainControllerOrFallsBackWithoutOne)
{
    auto delegate = SmartAppDelegate::create<AppDelegate>();
    EXPECT_EQ(AppDelegate::current(), delegate.get());
    EXPECT_EQ(delegate->applicationShouldTerminate(), TerminateReply::Now);
    EXPECT_FALSE(delegate->applicationOpenFile(u"/tmp/a"_s));
    delegate->applicationOpenFiles({u"/tmp/a"_s}); // nobody to take them: nothing happens
    EXPECT_FALSE(delegate->isSilentDroplet());
    delegate->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});

    RecordingController controller;
    MainControllerAPI::setSharedInstance(&controller);
    EXPECT_EQ(delegate->applicationShouldTerminate(), TerminateReply::Cancel);
    EXPECT_TRUE(delegate->applicationOpenFile(u"/tmp/one"_s));
    delegate->applicationOpenFiles({u"/tmp/b b"_s, u"/tmp/a"_s, u"/tmp/b b"_s});
    // Duplicates are kept and the order is unchanged: three paths go in and three come out.
    EXPECT_EQ(controller.openedPaths, (QStringList{u"/tmp/one"_s, u"/tmp/b b"_s, u"/tmp/a"_s, u"/tmp/b b"_s}))
        << "paths pass through unchanged and in order";
    EXPECT_TRUE(delegate->isSilentDroplet());
    delegate->applicationDidFinishLaunching({u"applicationDidFinishLaunching"_s});
    // The didFinish call made before the controller was set is absent, so only calls made while a
    // controller is set are recorded.
    EXPECT_EQ(controller.calls, (QStringList{u"shouldTerminate"_s, u"didFinish"_s}));
    // Without this, later tests would reach this stack object after it has been destroyed.
    MainControllerAPI::setSharedInstance(nullptr);

    delegate.reset();
    // create() made this delegate current, and destroying it clears that registration.
    EXPECT_EQ(AppDelegate::current(), nullptr);
    AppDelegate::notifyFinishedProcessing(); // without a delegate: nothing
}

// The Help item's title changes with the language, so the insertion point must be found whatever
// that title says. Expected layout: the help item, a separator, three news items, a separator, the
// contact item, a separator, then About.
TEST(CommonsHuskFacade, PutsTheContactItemAfterTheHelpRunOfAnyLanguage)
{
    for (const QString& helpTitle : {u"Corvantis 12 Help"_s, u"Aide Corvantis 12"_s, u"Corvantis 12 Hilfe"_s}) {
        QMenuBar bar;
        QMenu* help = bar.addMenu(u"?"_s);
        help->addAction(helpTitle);
        help->addSeparator();
        help->addAction(u"About Corvantis 12"_s);
        auto delegate = SmartAppDelegate::create<AppDelegate>();
        delegate->setMainMenu(&bar);
        delegate->applicationWillFinishLaunching({u"applicationWillFinishLaunching"_s});
        EXPECT_EQ(delegateMenuTitles(help), (QStringList{helpTitle, u"-"_s, u"News"_s, u"Suppress Automatic News Display"_s,
                                             u"Other Products"_s, u"-"_s, u"Contact the Developer"_s, u"-"_s,
                                             u"About Corvantis 12"_s}))
            << helpTitle.toStdString();
    }
    // The placeholder makes a fresh item each time.
    const auto& registry = MenuPlaceHolderHelper::shared().registry();
    // The registry pairs each placeholder key with a factory. This finds the factory for the
    // contact item.
    const auto entry = std::find_if(registry.begin(), registry.end(), [](const auto& e) {
        return e.first == CommonsHuskFacade::MenuItemPlaceHolderKeys::contactTheDeveloper;
    });
    ASSERT_NE(entry, registry.end());
    // The caller owns each returned action, so both are held in unique_ptr. Two calls must give
    // two distinct objects.
    std::unique_ptr<QAction> one(entry->second());
    std::unique_ptr<QAction> two(entry->second());
    EXPECT_NE(one.get(), two.get());
    EXPECT_EQ(one->text(), u"Contact the Developer"_s);
}

// The application's delegate for a program whose menus are not laid out the standard way.
class NonStandardMenusDelegate : public AppDelegate {
    friend class SmartAppDelegate;

protected:
    // The base setUp runs first so that appDescription() holds a value to copy. Only
    // hasStandardMenus changes, and every other field of the description is kept.
    void setUp() override
    {
        AppDelegate::setUp();
        AppDescription description = *appDescription();
        description.hasStandardMenus = false;
        setAppDescription(description);
    }
};

// A delegate with no description supports the launch and post-update news triggers but not
// finished-processing. AppDelegate's description, whose product is "Corvantis 12", adds
// finished-processing.
TEST(SmartAppDelegate, NewsTriggersFollowTheDescription)
{
    auto plain = SmartAppDelegate::create<TestDelegate>();
    EXPECT_FALSE(plain->appDescription().has_value());
    EXPECT_TRUE(plain->isNewsTriggerSupported(NewsTrigger::launch));
    EXPECT_TRUE(plain->isNewsTriggerSupported(NewsTrigger::postUpdate));
    EXPECT_FALSE(plain->isNewsTriggerSupported(NewsTrigger::finishedProcessing));

    auto application = SmartAppDelegate::create<AppDelegate>();
    ASSERT_TRUE(application->appDescription().has_value());
    EXPECT_EQ(application->appDescription()->productName, u"Corvantis 12"_s);
    EXPECT_TRUE(application->isNewsTriggerSupported(NewsTrigger::finishedProcessing));
}

// With hasStandardMenus false, no contact item and none of the separators around it appear.
TEST(CommonsHuskFacade, WithoutTheStandardMenusTheMenuStaysUntouched)
{
    QMenuBar bar;
    QMenu* help = bar.addMenu(u"Help"_s);
    help->addAction(u"Corvantis 12 Help"_s);
    auto delegate = SmartAppDelegate::create<NonStandardMenusDelegate>();
    delegate->setMainMenu(&bar);
    delegate->applicationWillFinishLaunching({u"applicationWillFinishLaunching"_s});
    // Only the news items, which do not depend on the menu layout, follow the Help run.
    EXPECT_EQ(delegateMenuTitles(help), (QStringList{u"Corvantis 12 Help"_s, u"-"_s, u"News"_s,
                                         u"Suppress Automatic News Display"_s, u"Other Products"_s}));
}

// A menu with no help item gets nothing at all, not even the news items.
TEST(CommonsHuskFacade, AMenuWithoutHelpStaysUntouched)
{
    QMenuBar bar;
    QMenu* file = bar.addMenu(u"File"_s);
    file->addAction(u"Open\u2026"_s);
    auto delegate = SmartAppDelegate::create<AppDelegate>();
    delegate->setMainMenu(&bar);
    delegate->applicationWillFinishLaunching({u"applicationWillFinishLaunching"_s});
    EXPECT_EQ(delegateMenuTitles(file), QStringList{u"Open\u2026"_s});
}

// The standard defaults are pointed at a file in a temporary folder, so setting contactPageURL
// does not touch any real settings.
TEST(CommonsHuskFacade, TheContactPageIsAlwaysAWebPage)
{
    QTemporaryDir folder;
    UserDefaults::installStandard(new UserDefaults(folder.filePath(u"d.plist"_s)));
    const QUrl standard = CommonsHuskFacade::contactPageUrl();
    EXPECT_EQ(standard.scheme(), u"https"_s);
    UserDefaults::standard().setObject(u"contactPageURL"_s, u"https://example.org/write-to-us"_s);
    EXPECT_EQ(CommonsHuskFacade::contactPageUrl(), QUrl(u"https://example.org/write-to-us"_s));
    // A setting that would open a local file or start a program falls back to the product's page.
    UserDefaults::standard().setObject(u"contactPageURL"_s, u"file:///usr/bin/xterm"_s);
    EXPECT_EQ(CommonsHuskFacade::contactPageUrl(), standard);
    // Removes the temporary standard defaults so that later tests do not use a file whose folder
    // is about to be deleted.
    UserDefaults::installStandard(nullptr);
}

} // namespace
} // namespace corvantis
