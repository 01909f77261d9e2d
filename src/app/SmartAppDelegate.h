#pragma once

#include "news/NewsTrigger.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QGuiApplication;
class QMenuBar;

namespace corvantis {

class MenuItemManager;
class SmartAppDelegate;

// The event a lifecycle callback runs for.
struct AppNotification {
    QString name; // "applicationDidFinishLaunching" and so on
};

using LifecycleCallback = std::function<void(SmartAppDelegate& delegate, const AppNotification& notification)>;
using LifecycleCallbackList = std::vector<LifecycleCallback>;

// The application's lifecycle as ordered lists of callbacks, so that independent modules take part in
// start-up and the other events without knowing about each other. Modules append to the lists (and
// only append); each event runs its list in order. Main thread only.
class SmartAppDelegate : public QObject {
    Q_OBJECT

public:
    // Makes the delegate and runs its `setUp`, before any lifecycle event can arrive.
    template <typename Delegate, typename... Args>
    [[nodiscard]] static std::unique_ptr<Delegate> create(Args&&... args)
    {
        auto delegate = std::unique_ptr<Delegate>(new Delegate(std::forward<Args>(args)...));
        delegate->setUp();
        return delegate;
    }
    ~SmartAppDelegate() override;

    // The lookup of the main menu's standard runs; none before will-finish-launching.
    [[nodiscard]] MenuItemManager* menuItemManager() const { return m_menuItemManager.get(); }
    void setMenuItemManager(std::unique_ptr<MenuItemManager> manager);
    // The menu bar that will-finish-launching reads into the lookup.
    void setMainMenu(QMenuBar* mainMenu);

    // What this application is; none until `setUp` sets it.
    [[nodiscard]] const std::optional<AppDescription>& appDescription() const { return m_appDescription; }
    void setAppDescription(std::optional<AppDescription> description) { m_appDescription = std::move(description); }

    [[nodiscard]] virtual bool isSilentDroplet() const { return false; }
    // A droplet renaming the files dropped on it: nothing of the run reaches the network.
    [[nodiscard]] virtual bool isDropletRun() const { return false; }
    // Whether news may show itself on the trigger: the description's triggers, else launch and update.
    [[nodiscard]] virtual bool isNewsTriggerSupported(NewsTrigger trigger) const;

    LifecycleCallbackList& willFinishLaunchingCallbackList() { return m_willFinishLaunching; }
    LifecycleCallbackList& didFinishLaunchingCallbackList() { return m_didFinishLaunching; }
    LifecycleCallbackList& willBecomeActiveCallbackList() { return m_willBecomeActive; }
    LifecycleCallbackList& didBecomeActiveCallbackList() { return m_didBecomeActive; }
    LifecycleCallbackList& willResignActiveCallbackList() { return m_willResignActive; }
    LifecycleCallbackList& didResignActiveCallbackList() { return m_didResignActive; }
    LifecycleCallbackList& willTerminateCallbackList() { return m_willTerminate; }

    // Makes the menu lookup (replacing an earlier one), then runs the list.
    virtual void applicationWillFinishLaunching(const AppNotification& notification);
    virtual void applicationDidFinishLaunching(const AppNotification& notification);
    virtual void applicationWillBecomeActive(const AppNotification& notification);
    virtual void applicationDidBecomeActive(const AppNotification& notification);
    virtual void applicationWillResignActive(const AppNotification& notification);
    virtual void applicationDidResignActive(const AppNotification& notification);
    virtual void applicationWillTerminate(const AppNotification& notification);

    // Turns the application's state changes into the become- and resign-active events (each "will"
    // right before its "did") and its end into will-terminate.
    void attachTo(QGuiApplication* application);

protected:
    SmartAppDelegate();
    // Called once by `create`; modules register here.
    virtual void setUp() {}

private:
    // Runs a copy of the list: a callback appended meanwhile runs from the next event on.
    void runList(const LifecycleCallbackList& list, const AppNotification& notification);

    std::unique_ptr<MenuItemManager> m_menuItemManager;
    std::optional<AppDescription> m_appDescription;
    QPointer<QMenuBar> m_mainMenu;
    bool m_active = false;
    LifecycleCallbackList m_willFinishLaunching;
    LifecycleCallbackList m_didFinishLaunching;
    LifecycleCallbackList m_willBecomeActive;
    LifecycleCallbackList m_didBecomeActive;
    LifecycleCallbackList m_willResignActive;
    LifecycleCallbackList m_didResignActive;
    LifecycleCallbackList m_willTerminate;
};

// A feature module's one entry point: it keeps what it needs of the delegate and appends its callbacks.
class HuskInitializationAPI {
public:
    virtual ~HuskInitializationAPI() = default;
    virtual void finishInitialization(SmartAppDelegate& delegate) = 0;
};

} // namespace corvantis
