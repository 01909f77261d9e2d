/*
 * Keeps the process-wide pointers to the main controller and the current delegate, and forwards
 * the application's events from the delegate to that controller. setUp records the app
 * description, creates the commons and news facades, registers callbacks that run when launching
 * finishes, and gives AppWindowPresentation a source that reads the current delegate's
 * description. Each forwarding method falls back to a default when no controller is set: false, no
 * action, or TerminateReply::Now. notifyFinishedProcessing can be called from any thread and
 * reaches the news facade on the application's thread.
 */
#include "app/AppDelegate.h"

#include "app/CommonsHuskFacade.h"
#include "app/HelpManager.h"
#include "app/NewsHuskFacade.h"
#include "news/ReviewPrompter.h"
#include "news/ui/AppWindowPresentation.h"
#include "news/ui/NewsWindows.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

MainControllerAPI* g_mainController = nullptr;
AppDelegate* g_currentDelegate = nullptr;

} // namespace

MainControllerAPI::~MainControllerAPI()
{
    // Cleared only when this object is the registered one, so destroying any other instance leaves
    // the pointer alone.
    if (g_mainController == this)
        g_mainController = nullptr;
}

MainControllerAPI* MainControllerAPI::sharedInstance()
{
    return g_mainController;
}

void MainControllerAPI::setSharedInstance(MainControllerAPI* controller)
{
    // Not owned here: the controller must outlive the registration, or its destructor clears it.
    g_mainController = controller;
}

AppDelegate::AppDelegate()
{
    // The most recently constructed delegate becomes current.
    g_currentDelegate = this;
}

AppDelegate::~AppDelegate()
{
    if (g_currentDelegate == this)
        g_currentDelegate = nullptr;
}

AppDelegate* AppDelegate::current()
{
    return g_currentDelegate;
}

void AppDelegate::setUp()
{
    // The product name, a flag, and the triggers on which news may be shown.
    setAppDescription(AppDescription{
        u"Corvantis 12"_s,
        true,
        {NewsTrigger::launch, NewsTrigger::postUpdate, NewsTrigger::finishedProcessing},
    });

    m_commonsHuskFacade = std::make_shared<CommonsHuskFacade>();
    // Initialized against this delegate right after being made.
    m_commonsHuskFacade->finishInitialization(*this);

    didFinishLaunchingCallbackList().push_back([](SmartAppDelegate&, const AppNotification& notification) {
        // The controller is looked up when launching finishes rather than at set-up, so one set
        // after setUp still gets the notification.
        if (MainControllerAPI* controller = MainControllerAPI::sharedInstance())
            controller->applicationDidFinishLaunching(notification);
    });

    AppWindowPresentation::setSource([]() -> std::optional<AppWindowPresentation> {
        // Read on each call, so the answer follows the current delegate; there is none without a
        // delegate or a description.
        const AppDelegate* delegate = current();
        if (!delegate || !delegate->appDescription())
            return std::nullopt;
        const AppDescription& description = *delegate->appDescription();
        AppWindowPresentation presentation;
        presentation.hasStandardMenus = description.hasStandardMenus;
        if (!description.hasStandardMenus)
            presentation.appName = description.productName;
        return presentation;
    });
    m_newsHuskFacade = std::make_shared<NewsHuskFacade>();
    // Links of the news pages and the product tiles open like the help pages: without a browser an
    // alert names the address.
    m_newsHuskFacade->setWindowPresenter(
        makeNewsWindowPresenter([](const QUrl& url) { HelpManager::openPage(url); }));
    // The presenter is set before initialization, so initialization sees it.
    m_newsHuskFacade->finishInitialization(*this);

    // The review prompter learns at set-up whether the user is new, and dates the first use once
    // launching has finished.
    ReviewPrompter::shared().registerAtStartup();
    didFinishLaunchingCallbackList().push_back(
        [](SmartAppDelegate&, const AppNotification&) { ReviewPrompter::shared().recordFirstUseDateIfNeeded(); });
}

bool AppDelegate::isSilentDroplet() const
{
    const MainControllerAPI* controller = MainControllerAPI::sharedInstance();
    // False when no controller is set.
    return controller && controller->isSilentDroplet();
}

bool AppDelegate::isDropletRun() const
{
    const MainControllerAPI* controller = MainControllerAPI::sharedInstance();
    return controller && controller->isDropletRun();
}

TerminateReply AppDelegate::applicationShouldTerminate()
{
    MainControllerAPI* controller = MainControllerAPI::sharedInstance();
    // Without a controller the application terminates at once.
    return controller ? controller->applicationShouldTerminate() : TerminateReply::Now;
}

bool AppDelegate::applicationOpenFile(const QString& path)
{
    MainControllerAPI* controller = MainControllerAPI::sharedInstance();
    return controller && controller->applicationOpenFile(path);
}

void AppDelegate::applicationOpenFiles(const QStringList& paths)
{
    if (MainControllerAPI* controller = MainControllerAPI::sharedInstance())
        controller->applicationOpenFiles(paths);
}

void AppDelegate::notifyFinishedProcessing()
{
    QCoreApplication* application = QCoreApplication::instance();
    // Nothing to do before the application object exists or after it is gone.
    if (!application)
        return;
    if (QThread::currentThread() != application->thread()) {
        // From another thread, the call is queued to the application's thread, where this function
        // runs again and passes this check.
        QMetaObject::invokeMethod(application, [] { notifyFinishedProcessing(); }, Qt::QueuedConnection);
        return;
    }
    // The delegate is looked up when the call runs; nothing is sent without a delegate or a news
    // facade.
    if (AppDelegate* delegate = current(); delegate && delegate->m_newsHuskFacade)
        delegate->m_newsHuskFacade->notifyFinishedProcessing();
}

} // namespace corvantis
