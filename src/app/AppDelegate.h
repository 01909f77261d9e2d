#pragma once

#include "app/SmartAppDelegate.h"

#include <QStringList>

#include <memory>

namespace corvantis {

class CommonsHuskFacade;
class NewsHuskFacade;

// The platform's answer to a request to quit.
enum class TerminateReply { Cancel, Now, Later };

// What the application delegate hands on to the main window's controller, once one exists.
class MainControllerAPI {
public:
    virtual ~MainControllerAPI();

    // The controller of the main window, or none (before it is made, and in tests).
    [[nodiscard]] static MainControllerAPI* sharedInstance();
    static void setSharedInstance(MainControllerAPI* controller);

    virtual void applicationDidFinishLaunching(const AppNotification& notification) = 0;
    virtual TerminateReply applicationShouldTerminate() = 0;
    virtual bool applicationOpenFile(const QString& path) = 0;
    virtual void applicationOpenFiles(const QStringList& paths) = 0;
    [[nodiscard]] virtual bool isSilentDroplet() const = 0;
    [[nodiscard]] virtual bool isDropletRun() const { return false; }
};

// The application's delegate: registers the feature modules at set-up and forwards the requests to
// quit and to open files to the main window's controller.
class AppDelegate : public SmartAppDelegate {
    Q_OBJECT
    friend class SmartAppDelegate;

public:
    ~AppDelegate() override;

    // The running application's delegate, or none.
    [[nodiscard]] static AppDelegate* current();

    [[nodiscard]] CommonsHuskFacade* commonsHuskFacade() const { return m_commonsHuskFacade.get(); }
    [[nodiscard]] NewsHuskFacade* newsHuskFacade() const { return m_newsHuskFacade.get(); }

    [[nodiscard]] bool isSilentDroplet() const override;
    [[nodiscard]] bool isDropletRun() const override;
    // Quitting goes ahead when there is no controller to ask.
    [[nodiscard]] virtual TerminateReply applicationShouldTerminate();
    virtual bool applicationOpenFile(const QString& path);
    virtual void applicationOpenFiles(const QStringList& paths);

    // The end of a rename batch, passed on to the modules that follow it. From any thread; the work
    // happens on the main thread.
    static void notifyFinishedProcessing();

protected:
    AppDelegate();
    void setUp() override;

private:
    std::shared_ptr<CommonsHuskFacade> m_commonsHuskFacade;
    std::shared_ptr<NewsHuskFacade> m_newsHuskFacade;
};

} // namespace corvantis
