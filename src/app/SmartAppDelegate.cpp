/*
 * Runs the application's lifecycle as lists of callbacks. Each event method copies its list and
 * calls every callback in order with the delegate and a named notification. attachTo ties these
 * methods to a QGuiApplication, turning state changes into paired will/did events and quitting
 * into will-terminate. Will-finish-launching also builds the menu lookup from the main menu set
 * beforehand.
 */
#include "app/SmartAppDelegate.h"

#include "app/MenuItemManager.h"

#include <QGuiApplication>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace corvantis {

SmartAppDelegate::SmartAppDelegate() = default;

SmartAppDelegate::~SmartAppDelegate() = default;

void SmartAppDelegate::setMainMenu(QMenuBar* mainMenu)
{
    // Held through a QPointer, so a menu bar deleted before will-finish-launching is passed on as
    // null.
    m_mainMenu = mainMenu;
}

void SmartAppDelegate::setMenuItemManager(std::unique_ptr<MenuItemManager> manager)
{
    m_menuItemManager = std::move(manager);
}

bool SmartAppDelegate::isNewsTriggerSupported(NewsTrigger trigger) const
{
    // Used while no description is set: launch and post-update only.
    static const std::set<NewsTrigger> defaultTriggers{NewsTrigger::launch, NewsTrigger::postUpdate};
    const std::set<NewsTrigger>& supported =
        m_appDescription ? m_appDescription->supportedNewsTriggers : defaultTriggers;
    return supported.contains(trigger);
}

void SmartAppDelegate::runList(const LifecycleCallbackList& list, const AppNotification& notification)
{
    // Copying first keeps the loop valid when a callback appends to the same list, which could
    // reallocate the vector.
    const LifecycleCallbackList snapshot = list;
    for (const LifecycleCallback& callback : snapshot)
        callback(*this, notification);
}

void SmartAppDelegate::applicationWillFinishLaunching(const AppNotification& notification)
{
    // Built before the callbacks run, so they can already use menuItemManager.
    m_menuItemManager = std::make_unique<MenuItemManager>(m_mainMenu.data());
    runList(m_willFinishLaunching, notification);
}

void SmartAppDelegate::applicationDidFinishLaunching(const AppNotification& notification)
{
    runList(m_didFinishLaunching, notification);
}

void SmartAppDelegate::applicationWillBecomeActive(const AppNotification& notification)
{
    runList(m_willBecomeActive, notification);
}

void SmartAppDelegate::applicationDidBecomeActive(const AppNotification& notification)
{
    runList(m_didBecomeActive, notification);
}

void SmartAppDelegate::applicationWillResignActive(const AppNotification& notification)
{
    runList(m_willResignActive, notification);
}

void SmartAppDelegate::applicationDidResignActive(const AppNotification& notification)
{
    runList(m_didResignActive, notification);
}

void SmartAppDelegate::applicationWillTerminate(const AppNotification& notification)
{
    runList(m_willTerminate, notification);
}

void SmartAppDelegate::attachTo(QGuiApplication* application)
{
    // Records the starting state, so the first change is compared against the real state and not
    // against false.
    m_active = application->applicationState() == Qt::ApplicationActive;
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        // Only a change between active and not active fires events. For example, going from
        // inactive to hidden, both not active, fires nothing.
        if (active == m_active)
            return;
        m_active = active;
        if (active) {
            applicationWillBecomeActive({u"applicationWillBecomeActive"_s});
            applicationDidBecomeActive({u"applicationDidBecomeActive"_s});
        } else {
            applicationWillResignActive({u"applicationWillResignActive"_s});
            applicationDidResignActive({u"applicationDidResignActive"_s});
        }
    });
    connect(application, &QCoreApplication::aboutToQuit, this,
            [this] { applicationWillTerminate({u"applicationWillTerminate"_s}); });
}

} // namespace corvantis
