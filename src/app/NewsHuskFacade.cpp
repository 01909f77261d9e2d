/*
 * Drives the in-app news feature: it picks a distribution channel, builds the stores for
 * impressions, app presence and feature signals, loads a news feed, and shows news items either
 * automatically or from items it adds to the Help menu. finishInitialization must come first. It
 * registers willFinishLaunching and didFinishLaunching as launch callbacks through
 * shared_from_this, so the facade must be owned by a shared_ptr. The feed, the stores and the app
 * context are shared by all later calls, and a facade whose stores failed is marked disabled.
 * Other callbacks hold weak pointers and do nothing once the facade is gone.
 */
#include "app/NewsHuskFacade.h"

#include "app/MenuItemManager.h"
#include "core/StartupInstrumentation.h"
#include "news/AppPresenceStore.h"
#include "news/CentralDatabaseManager.h"
#include "news/CompanyProduct.h"
#include "news/FeatureSignalStore.h"
#include "news/NewsImpressionStore.h"
#include "news/NewsItemEvaluator.h"
#include "news/NewsReachability.h"
#include "news/NewsWindowPresenter.h"
#include "news/NextLaunchNewsAction.h"
#include "platform/AppInfo.h"
#include "platform/Log.h"
#include "platform/Prompter.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QThread>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

// Turns a UTF-16 literal into a QString for use as a preference key.
QString key(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Looks the text up under the NewsHuskFacade translation context; when no translation exists, the
// text itself comes back.
QString helpMenuTitle(const char* text)
{
    //: help menu item
    return QCoreApplication::translate("NewsHuskFacade", text);
}

// Maps each trigger to the page source of the same name. A value outside the enum falls through to
// manual.
NewsPagePresentationSource sourceOf(NewsTrigger trigger)
{
    switch (trigger) {
    case NewsTrigger::launch:
        return NewsPagePresentationSource::launch;
    case NewsTrigger::postUpdate:
        return NewsPagePresentationSource::postUpdate;
    case NewsTrigger::finishedProcessing:
        return NewsPagePresentationSource::finishedProcessing;
    }
    return NewsPagePresentationSource::manual;
}

// Alerts as message boxes, for a facade nobody gave a prompter.
class MessageBoxPrompter : public Prompter {
public:
    // Shows only the first requested button, or OK when the request has none, and always reports
    // button 0 whatever was clicked.
    int runAlert(const AlertRequest& request) override
    {
        QMessageBox box;
        box.setIcon(request.style == AlertRequest::Style::Informational ? QMessageBox::Information
                                                                        : QMessageBox::Warning);
        box.setText(request.messageText);
        box.setInformativeText(request.informativeText);
        box.addButton(request.buttons.value(0, u"OK"_s), QMessageBox::AcceptRole);
        box.exec();
        return 0;
    }
    // Offers no file choosing: always returns no selection.
    std::optional<QStringList> runOpenPanel(const OpenPanelRequest&) override { return std::nullopt; }
};

// Windows are optional for the logic; without an interface nothing opens.
class NoWindows : public NewsWindowPresenter {
public:
    // Returns an empty handle, so showing through this presenter leaves no current window to
    // track.
    std::shared_ptr<NewsItemWindowHandle> presentItems(ItemsRequest) override { return {}; }
    void setDefaultUserAgent(std::optional<QString>) override {}
    void showOtherProducts(std::optional<QString>, NewsChannel) override {}
};

} // namespace

NewsHuskFacade::NewsHuskFacade()
    : m_appGroupSuiteName(u"K3ZP8QW2VN.net.quorvel.appnews"_s)
    , m_reachability(std::make_unique<NewsReachability>())
    , m_scheduler(defaultMainThreadScheduler())
{
}

// Closes any news window still shown when the facade is destroyed.
NewsHuskFacade::~NewsHuskFacade()
{
    if (m_currentNewsWindow)
        m_currentNewsWindow->close();
}

bool NewsHuskFacade::isInternetAvailable() const
{
    return m_reachability->isInternetAvailable();
}

// Installs a presenter that opens nothing when none was set, so callers can use the result without
// a check.
NewsWindowPresenter& NewsHuskFacade::windows()
{
    if (!m_windows)
        m_windows = std::make_shared<NoWindows>();
    return *m_windows;
}

QString NewsHuskFacade::bundleIdentifier() const
{
    return applicationBundleIdentifier();
}

QString NewsHuskFacade::bundleShortVersion() const
{
    return applicationShortVersionString();
}

bool NewsHuskFacade::isAutomaticNewsSuppressed() const
{
    // Before finishInitialization no delegate is known, so only the stored switch counts.
    if (UserDefaults::standard().boolValue(key(kSuppressKey)))
        return true;
    const SmartAppDelegate* appDelegate = delegate();
    // A droplet run neither fetches nor shows news.
    return appDelegate && (appDelegate->isSilentDroplet() || appDelegate->isDropletRun());
}

void NewsHuskFacade::toggleSuppressAutomaticNews()
{
    UserDefaults::standard().setObject(key(kSuppressKey), !isAutomaticNewsSuppressed());
}

// The direct channel uses file-based stores, which are always made. The other channel needs all
// three stores for the app group suite; if any is missing, the method returns false without
// assigning any field.
bool NewsHuskFacade::makeStores()
{
    if (m_channel == NewsChannel::direct) {
        m_impressionStore = std::make_shared<FileImpressionStore>();
        m_presenceStore = std::make_shared<FilePresenceStore>(QString(), QString(), defaultApplicationScanner());
        m_featureSignalStore = std::make_shared<MarkerFileFeatureSignalStore>();
        return true;
    }
    std::shared_ptr<NewsImpressionStore> impressions = UserDefaultsImpressionStore::create(m_appGroupSuiteName);
    std::shared_ptr<AppPresenceStore> presence = UserDefaultsPresenceStore::create(m_appGroupSuiteName);
    std::shared_ptr<FeatureSignalStore> signalStore =
        MarkerFileFeatureSignalStore::forApplicationGroup(m_appGroupSuiteName);
    if (!impressions || !presence || !signalStore)
        return false;
    m_impressionStore = std::move(impressions);
    m_presenceStore = std::move(presence);
    m_featureSignalStore = std::move(signalStore);
    return true;
}

void NewsHuskFacade::finishInitialization(SmartAppDelegate& delegate)
{
    const double trace = StartupInstrumentation::begin(u"NewsHuskFacade.finishInitialization"_s);
    m_smartAppDelegate = &delegate;
    m_reachability->start();

    UserDefaults& defaults = UserDefaults::standard();
    // The first-launch date is written only once, so its presence tells every later launch that
    // this is not the first.
    if (defaults.hasObject(key(kFirstLaunchDateKey))) {
        m_isFirstLaunchEver = false;
    } else {
        m_isFirstLaunchEver = true;
        defaults.setObject(key(kFirstLaunchDateKey), QDateTime::currentDateTime());
    }

    // The channel is mas when that environment variable is set and direct otherwise. It must be
    // decided here because makeStores depends on it.
    m_channel = qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID") ? NewsChannel::mas : NewsChannel::direct;

    // Captures delegate by reference, which holds because the lambda is called only inside this
    // method. The registered callback itself keeps a strong pointer to the facade.
    auto addWillFinish = [&] {
        delegate.willFinishLaunchingCallbackList().push_back(
            [self = shared_from_this()](SmartAppDelegate& appDelegate, const AppNotification&) {
                self->willFinishLaunching(appDelegate);
            });
    };

    // On failure all three stores are cleared and the facade is disabled. willFinishLaunching is
    // still registered, so the Help menu still gets Other Products. didFinishLaunching is not
    // registered, so no feed is ever loaded.
    if (!makeStores()) {
        m_impressionStore.reset();
        m_presenceStore.reset();
        m_featureSignalStore.reset();
        logLine("NewsHuskFacade: App Group '%@' is unavailable — news subsystem disabled", m_appGroupSuiteName);
        m_isNewsSubsystemDisabled = true;
        addWillFinish();
        StartupInstrumentation::end(u"NewsHuskFacade.finishInitialization"_s, trace);
        return;
    }

    // Presence and signals are keyed by the bundle identifier. With an empty identifier nothing is
    // recorded, and the context starts with empty signal sets.
    const QString bundleID = bundleIdentifier();
    if (!bundleID.isEmpty())
        m_presenceStore->recordPresence(bundleID);
    updateVersionTracking();
    QSet<QString> signalSet;
    QSet<QString> sharedSignals;
    if (!bundleID.isEmpty()) {
        signalSet = m_featureSignalStore->signals(bundleID);
        sharedSignals = m_featureSignalStore->sharedSignals();
    }
    m_appContext = JsonAppContext::make(bundleID, bundleShortVersion(), currentOperatingSystemVersion(), m_channel,
                                        signalSet, sharedSignals);

    addWillFinish();
    delegate.didFinishLaunchingCallbackList().push_back(
        [self = shared_from_this()](SmartAppDelegate&, const AppNotification&) { self->didFinishLaunching(); });
    StartupInstrumentation::end(u"NewsHuskFacade.finishInitialization"_s, trace);
}

// Flags a post-update launch only when a different version was stored before. Stored "2.1" with
// running "2.2" sets it; a first launch with nothing stored leaves it false. The running version
// is then stored. An empty version changes nothing, not even the flag.
void NewsHuskFacade::updateVersionTracking()
{
    const QString version = bundleShortVersion();
    if (version.isEmpty())
        return;
    UserDefaults& defaults = UserDefaults::standard();
    const std::optional<QString> last = defaults.string(key(kLastKnownVersionKey));
    m_isPostUpdate = last.has_value() && *last != version;
    defaults.setObject(key(kLastKnownVersionKey), version);
}

bool NewsHuskFacade::isRecentFreshInstall() const
{
    // Only the first launch ever can count as a fresh install.
    if (!m_isFirstLaunchEver)
        return false;
    // A package keeps its build time as modification date; the status change is the unpacking.
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    const QDateTime installed = executable.metadataChangeTime();
    // Without a status-change time, the install is taken as recent, which keeps automatic news
    // back.
    if (!installed.isValid())
        return true;
    // Recent means changed less than 259200 seconds ago: a change 100000 seconds ago counts, one
    // 300000 seconds ago does not.
    return installed.secsTo(QDateTime::currentDateTime()) < 259200;
}

void NewsHuskFacade::willFinishLaunching(SmartAppDelegate& delegate)
{
    const double trace = StartupInstrumentation::begin(u"NewsHuskFacade.willFinishLaunching"_s);
    // Without a menu manager or a nonempty Help group, nothing is added.
    MenuItemManager* menus = delegate.menuItemManager();
    const std::optional<MenuItemGroup> help = menus ? menus->helpGroup() : std::nullopt;
    if (!help || help->items().isEmpty()) {
        StartupInstrumentation::end(u"NewsHuskFacade.willFinishLaunching"_s, trace);
        return;
    }
    // The new actions are parented to the menu holding the last Help item, or to that item itself
    // when no menu holds it, so they are deleted with their owner.
    QObject* owner = help->items().last();
    QMenu* helpMenu = nullptr;
    for (QObject* holder : help->items().last()->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder)) {
            owner = helpMenu = menu;
            break;
        }
    }
    std::weak_ptr<NewsHuskFacade> weak = weak_from_this();

    auto* separator = new QAction(owner);
    separator->setSeparator(true);
    auto* otherProducts = new QAction(helpMenuTitle("Other Products"), owner);
    // Connected with the action as context, so the connection ends when the action does. The weak
    // pointer makes a click after the facade is gone do nothing.
    QObject::connect(otherProducts, &QAction::triggered, otherProducts, [weak] {
        if (auto self = weak.lock())
            self->showOtherProducts();
    });
    m_otherProductsMenuItem = otherProducts;

    // Menu order is: separator, then News and the suppress switch when enabled, then Other
    // Products. insertGroup places them after the last Help item and stores them under the key
    // news.
    QList<QAction*> items{separator};
    if (!m_isNewsSubsystemDisabled) {
        auto* news = new QAction(helpMenuTitle("News"), owner);
        QObject::connect(news, &QAction::triggered, news, [weak] {
            if (auto self = weak.lock())
                self->showNewsManually();
        });
        m_newsMenuItem = news;
        // Qt menus have no alternate items: the switch stays visible, checked while suppressed.
        auto* suppress = new QAction(helpMenuTitle("Suppress Automatic News Display"), owner);
        suppress->setCheckable(true);
        QObject::connect(suppress, &QAction::triggered, suppress, [weak] {
            if (auto self = weak.lock())
                self->toggleSuppressAutomaticNews();
        });
        m_suppressMenuItem = suppress;
        items << news << suppress;
        if (helpMenu) {
            // The menu's validation: refresh the unseen marker and the switch before each opening.
            QObject::connect(helpMenu, &QMenu::aboutToShow, suppress, [weak, suppress] {
                const auto self = weak.lock();
                suppress->setChecked(self && self->isAutomaticNewsSuppressed());
                if (self)
                    self->updateNewsMenuItemTitle();
            });
        }
        // Sets the starting state; after this, each opening of the Help menu refreshes it.
        suppress->setChecked(isAutomaticNewsSuppressed());
    }
    items << otherProducts;
    menus->insertGroup(*help, MenuItemGroup(items), u"news"_s);
    StartupInstrumentation::end(u"NewsHuskFacade.willFinishLaunching"_s, trace);
}

// Does nothing until the News item exists, which happens only if willFinishLaunching added it
// while news was enabled.
void NewsHuskFacade::updateNewsMenuItemTitle()
{
    if (!m_newsMenuItem)
        return;
    QString title = helpMenuTitle("News");
    // Appends a bullet mark while any eligible item is unseen.
    if (hasUnseenNewsItems())
        title += u" \u2022"_s;
    m_newsMenuItem->setText(title);
}

bool NewsHuskFacade::hasUnseenNewsItems()
{
    // makeEvaluator returns null unless every store exists, so the impression store used below is
    // never null.
    if (m_isNewsSubsystemDisabled || !m_newsFeed)
        return false;
    const std::unique_ptr<NewsItemEvaluator> evaluator = makeEvaluator();
    if (!evaluator)
        return false;
    const QList<JsonNewsItem> items = evaluator->evaluate(*m_newsFeed, std::nullopt, isInternetAvailable(), false);
    for (const JsonNewsItem& item : items) {
        // Cross-sell items never count as unseen. Items are evaluated with no trigger and without
        // ignoring apps that are not installed.
        if (item.category != JsonNewsItem::Category::crossSell && !m_impressionStore->hasSeenItem(item.id))
            return true;
    }
    return false;
}

std::shared_ptr<CentralDatabaseManager> NewsHuskFacade::makeDatabaseManager()
{
    auto manager = std::make_shared<CentralDatabaseManager>();
    // The user agent comes from the app context when there is one; otherwise the manager gets
    // none.
    manager->setUserAgent(m_appContext ? std::optional<QString>(m_appContext->pageIdentity()) : std::nullopt);
    return manager;
}

void NewsHuskFacade::didFinishLaunching()
{
    const double trace = StartupInstrumentation::begin(u"NewsHuskFacade.didFinishLaunching"_s);
    windows().setDefaultUserAgent(userAgent(NewsPagePresentationSource::manual));

    // The direct channel makes its database manager and loads the stored database right away. The
    // other channel reads the bundled file and keeps no manager, so the fetch callback below
    // always reports failure there.
    if (m_channel == NewsChannel::direct) {
        m_databaseManager = makeDatabaseManager();
        const double load = StartupInstrumentation::begin(u"NewsHuskFacade.loadDirectDatabase"_s);
        m_newsFeed = m_databaseManager->loadDatabase();
        StartupInstrumentation::end(u"NewsHuskFacade.loadDirectDatabase"_s, load);
        // Only the file-based presence store gets a scan; any other store type is left alone.
        if (auto* filePresence = dynamic_cast<FilePresenceStore*>(m_presenceStore.get())) {
            StartupInstrumentation::mark(u"NewsHuskFacade dispatching direct presence scan"_s);
            filePresence->scheduleDirectPresenceScan();
        }
    } else {
        const double load = StartupInstrumentation::begin(u"NewsHuskFacade.loadBundledDatabase"_s);
        loadBundledDatabase();
        StartupInstrumentation::end(u"NewsHuskFacade.loadBundledDatabase"_s, load);
    }

    const double pending = StartupInstrumentation::begin(u"NewsHuskFacade.handlePendingNextLaunchAction"_s);
    std::weak_ptr<NewsHuskFacade> weak = weak_from_this();
    std::shared_ptr<CentralDatabaseManager> manager = m_databaseManager;
    // The controller gets four callbacks: the eligible manual items, a lookup by identifier, a
    // presenter, and a fetch. On success the fetch replaces the feed before reporting true.
    NextLaunchNewsActionController controller(
        m_channel, std::make_shared<NextLaunchNewsActionStore>(),
        [weak] {
            const auto self = weak.lock();
            return self ? self->manualNewsItems(false) : QList<JsonNewsItem>();
        },
        [weak](const QString& identifier) -> std::optional<JsonNewsItem> {
            const auto self = weak.lock();
            return self ? self->itemWithIdentifier(identifier) : std::nullopt;
        },
        [weak](const JsonNewsItem& item, bool specific) {
            if (auto self = weak.lock())
                self->showNewsItem(item,
                                   specific ? NewsPagePresentationSource::nextLaunchShowItem
                                            : NewsPagePresentationSource::nextLaunchShowFirstEligible,
                                   false);
        },
        [weak, manager](std::function<void(bool)> completion) {
            if (!manager) {
                completion(false);
                return;
            }
            manager->fetchNow([weak, completion](std::optional<JsonNewsFeed> feed) {
                if (!feed) {
                    completion(false);
                    return;
                }
                if (auto self = weak.lock())
                    self->m_newsFeed = std::move(feed);
                completion(true);
            });
        });
    // Once the pending action is handled, the menu title is refreshed. Then, unless news is
    // suppressed or the result asks to skip it, a stale database is refreshed and automatic news
    // is scheduled 1.0 seconds later. The trigger is postUpdate after a version change and launch
    // otherwise.
    controller.handlePendingAction(isAutomaticNewsSuppressed(), [weak, pending, manager](
                                                                    NextLaunchNewsActionHandlingResult result) {
        StartupInstrumentation::end(u"NewsHuskFacade.handlePendingNextLaunchAction"_s, pending);
        const auto self = weak.lock();
        if (!self)
            return;
        self->updateNewsMenuItemTitle();
        if (self->isAutomaticNewsSuppressed() || result.shouldSkipAutomaticNews)
            return;
        if (manager)
            manager->refreshIfStale();
        self->scheduleAutomaticNews(self->m_isPostUpdate ? NewsTrigger::postUpdate : NewsTrigger::launch, 1.0);
    });
    StartupInstrumentation::end(u"NewsHuskFacade.didFinishLaunching"_s, trace);
}

std::optional<JsonNewsItem> NewsHuskFacade::itemWithIdentifier(const QString& identifier) const
{
    if (!m_newsFeed)
        return std::nullopt;
    // Cancelled identifiers apply to plain items, whole test groups and single variants alike.
    const QSet<QString> cancelled(m_newsFeed->cancelledItems.begin(), m_newsFeed->cancelledItems.end());
    // Plain items are searched before test-group variants. The first match that is not cancelled
    // and is offered on this channel wins; a matching variant is turned into an item by makeItem.
    for (const JsonNewsItem& item : m_newsFeed->items) {
        if (item.id == identifier && !cancelled.contains(item.id) && item.channel.contains(m_channel))
            return item;
    }
    for (const JsonTestGroup& group : m_newsFeed->testGroups) {
        if (cancelled.contains(group.id))
            continue;
        for (const JsonTestGroup::Variant& variant : group.variants) {
            if (variant.id == identifier && !cancelled.contains(variant.id) && variant.channel.contains(m_channel))
                return makeItem(variant, group);
        }
    }
    return std::nullopt;
}

// Each failure is logged and leaves m_newsFeed as it was.
void NewsHuskFacade::loadBundledDatabase()
{
    const QString path = resourcePath(u"news-database-mas.json"_s);
    if (path.isEmpty()) {
        logLine("{Kelvary} NewsHuskFacade: no bundled news-database-mas.json found");
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logLine("{Kelvary} NewsHuskFacade: failed to decode news database: %@", file.errorString());
        return;
    }
    Decoded<JsonNewsFeed> decoded = JsonNewsFeed::decode(file.readAll());
    if (const DecodingError* error = std::get_if<DecodingError>(&decoded)) {
        logLine("{Kelvary} NewsHuskFacade: failed to decode news database: %@", error->describe());
        return;
    }
    m_newsFeed = std::get<JsonNewsFeed>(std::move(decoded));
}

void NewsHuskFacade::notifyFinishedProcessing()
{
    // A zero delay: the evaluation runs right away on the application thread, or is queued to it.
    if (!m_isNewsSubsystemDisabled)
        scheduleAutomaticNews(NewsTrigger::finishedProcessing, 0);
}

void NewsHuskFacade::scheduleAutomaticNews(Trigger trigger, double delay)
{
    // The same suppression rules as isAutomaticNewsSuppressed, checked again at scheduling time,
    // plus a check that the delegate supports this trigger.
    if (UserDefaults::standard().boolValue(key(kSuppressKey)))
        return;
    const SmartAppDelegate* appDelegate = delegate();
    if (!appDelegate || appDelegate->isSilentDroplet() || appDelegate->isDropletRun())
        return;
    if (!appDelegate->isNewsTriggerSupported(trigger))
        return;
    std::weak_ptr<NewsHuskFacade> weak = weak_from_this();
    auto run = [weak, trigger] {
        if (auto self = weak.lock())
            self->evaluateAndPresentAutomaticNews(trigger);
    };
    // The delay is in seconds and the scheduler takes milliseconds, so 1.0 becomes 1000. The
    // scheduler's return value is not kept.
    if (delay > 0) {
        StartupInstrumentation::mark(u"NewsHuskFacade scheduled automatic "_s + rawValue(trigger) + u" display"_s);
        (void)m_scheduler(int(delay * 1000), run);
        return;
    }
    // Without a delay, the run happens inline on the application thread and is otherwise queued to
    // the application object, so evaluation always happens on that thread.
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        run();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), run, Qt::QueuedConnection);
}

void NewsHuskFacade::evaluateAndPresentAutomaticNews(Trigger trigger)
{
    StartupInstrumentation::mark(u"NewsHuskFacade.evaluateAndPresentAutomaticNews fired for "_s + rawValue(trigger));
    const SmartAppDelegate* appDelegate = delegate();
    // Trigger support is checked again when the call fires, since it runs after the delay.
    if (!appDelegate || !appDelegate->isNewsTriggerSupported(trigger))
        return;
    if (isRecentFreshInstall())
        return;
    if (!m_newsFeed)
        return;
    const std::unique_ptr<NewsItemEvaluator> evaluator = makeEvaluator();
    if (!evaluator)
        return;
    // Only the first evaluated item is considered.
    const QList<JsonNewsItem> items = evaluator->evaluate(*m_newsFeed, trigger, isInternetAvailable(), false);
    if (items.isEmpty())
        return;
    const JsonNewsItem& item = items.first();
    // Showing depends on a saved impression; once saved, the item is presented with automatic set.
    if (!m_impressionStore->recordImpression(item.id)) {
        logLine("NewsHuskFacade: impression for %@ could not be persisted, not showing it automatically", item.id);
        return;
    }
    showNewsItem(item, sourceOf(trigger), true);
}

std::optional<QString> NewsHuskFacade::userAgent(NewsPagePresentationSource source) const
{
    if (!m_appContext)
        return std::nullopt;
    return m_appContext->pageIdentity(source);
}

void NewsHuskFacade::showNewsItem(const JsonNewsItem& item, NewsPagePresentationSource source, bool automatic)
{
    // Only one news window is tracked, and a new request closes the previous one.
    if (m_currentNewsWindow)
        m_currentNewsWindow->close();
    std::weak_ptr<NewsHuskFacade> weak = weak_from_this();
    NewsWindowPresenter::ItemsRequest request;
    request.items = {item};
    request.channel = m_channel;
    request.userAgent = userAgent(source);
    // Automatic pages are presented only after a successful load. Their shouldPresent callback
    // records the presentation time and returns the store's result to the presenter.
    request.presentsAfterSuccessfulLoad = automatic;
    request.onItemViewed = [weak](const JsonNewsItem& viewed) {
        if (auto self = weak.lock()) {
            self->m_impressionStore->markItemSeen(viewed.id);
            self->updateNewsMenuItemTitle();
        }
    };
    if (automatic) {
        request.shouldPresent = [weak](const JsonNewsItem&) {
            const auto self = weak.lock();
            return self && self->m_impressionStore->recordAutomaticPresentation(QDateTime::currentDateTime());
        };
    }
    // A page can fail while its window is being made, before the window is known here.
    auto slot = std::make_shared<std::weak_ptr<NewsItemWindowHandle>>();
    auto failedEarly = std::make_shared<bool>(false);
    // A failure before presentItems returns finds the slot empty and only sets failedEarly, which
    // keeps the returned window from being stored. A later failure clears the current window only
    // if it is still this window, not a newer one.
    request.onPresentationFailure = [weak, slot, failedEarly](const JsonNewsItem& failed, const QString& reason) {
        logLine("NewsHuskFacade: automatic news item %@ was not shown: %@", failed.id, reason);
        const auto window = slot->lock();
        if (!window) {
            *failedEarly = true;
            return;
        }
        const auto self = weak.lock();
        if (self && self->m_currentNewsWindow == window)
            self->m_currentNewsWindow.reset();
    };
    std::shared_ptr<NewsItemWindowHandle> window = windows().presentItems(std::move(request));
    *slot = window;
    if (!*failedEarly)
        m_currentNewsWindow = window;
}

void NewsHuskFacade::showNewsItems(const QList<JsonNewsItem>& items, NewsPagePresentationSource source)
{
    if (m_currentNewsWindow)
        m_currentNewsWindow->close();
    std::weak_ptr<NewsHuskFacade> weak = weak_from_this();
    NewsWindowPresenter::ItemsRequest request;
    request.items = items;
    request.channel = m_channel;
    request.userAgent = userAgent(source);
    // Manual viewing records an impression, ignoring its result, as well as marking the item seen.
    request.onItemViewed = [weak](const JsonNewsItem& viewed) {
        if (auto self = weak.lock()) {
            (void)self->m_impressionStore->recordImpression(viewed.id);
            self->m_impressionStore->markItemSeen(viewed.id);
            self->updateNewsMenuItemTitle();
        }
    };
    m_currentNewsWindow = windows().presentItems(std::move(request));
}

void NewsHuskFacade::showNewsManually()
{
    if (m_isNewsSubsystemDisabled)
        return;
    // The mas channel shows items from the feed it already has; direct fetches first.
    if (m_channel == NewsChannel::mas) {
        showItemsNow();
        return;
    }
    std::shared_ptr<CentralDatabaseManager> manager = makeDatabaseManager();
    std::weak_ptr<NewsHuskFacade> weak = weak_from_this();
    // The manager is captured so it lives until its fetch completes. A failed fetch keeps the old
    // feed and still shows what there is.
    manager->fetchNow([weak, manager](std::optional<JsonNewsFeed> feed) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (feed)
            self->m_newsFeed = std::move(feed);
        self->showItemsNow();
    });
}

void NewsHuskFacade::showItemsNow()
{
    // Retries while ignoring apps that are not installed, and shows the no-news alert only if that
    // also finds nothing.
    QList<JsonNewsItem> items = manualNewsItems(false);
    if (items.isEmpty())
        items = manualNewsItems(true);
    if (items.isEmpty())
        showNoNewsAlert();
    else
        showNewsItems(items, NewsPagePresentationSource::manual);
}

QList<JsonNewsItem> NewsHuskFacade::manualNewsItems(bool ignoringNotInstalled)
{
    if (!m_newsFeed)
        return {};
    const std::unique_ptr<NewsItemEvaluator> evaluator = makeEvaluator();
    if (!evaluator)
        return {};
    QList<JsonNewsItem> items;
    for (const JsonNewsItem& item :
         evaluator->evaluate(*m_newsFeed, std::nullopt, isInternetAvailable(), ignoringNotInstalled)) {
        if (item.category != JsonNewsItem::Category::crossSell)
            items.append(item);
    }
    return items;
}

std::unique_ptr<NewsItemEvaluator> NewsHuskFacade::makeEvaluator()
{
    if (!m_appContext || !m_impressionStore || !m_presenceStore || !m_featureSignalStore)
        return nullptr;
    // Works on a copy of the context with signals re-read from the store, since signals may have
    // been recorded after the context was made.
    JsonAppContext context = *m_appContext;
    context.featureSignals = m_featureSignalStore->signals(context.bundleID);
    context.sharedFeatureSignals = m_featureSignalStore->sharedSignals();
    auto evaluator = std::make_unique<NewsItemEvaluator>(context, m_impressionStore, m_presenceStore);
    const QVariant firstLaunch = UserDefaults::standard().object(key(kFirstLaunchDateKey));
    // A stored first-launch value of any other type is ignored.
    if (firstLaunch.typeId() == QMetaType::QDateTime)
        evaluator->setFirstLaunchDate(firstLaunch.toDateTime());
    return evaluator;
}

void NewsHuskFacade::showNoNewsAlert()
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Informational;
    if (isInternetAvailable()) {
        //: news alert title
        alert.messageText = QCoreApplication::translate("NewsHuskFacade", "No News");
        //: news alert message
        alert.informativeText =
            QCoreApplication::translate("NewsHuskFacade", "There are no news items to display at this time.");
    } else {
        //: news alert title
        alert.messageText = QCoreApplication::translate("NewsHuskFacade", "No Internet Connection");
        //: news alert message
        alert.informativeText = QCoreApplication::translate(
            "NewsHuskFacade", "News items require an internet connection. Please check your connection and try again.");
    }
    //: button
    alert.buttons = {QCoreApplication::translate("NewsHuskFacade", "OK")};
    // Falls back to message boxes when no prompter was set.
    if (!m_prompter)
        m_prompter = std::make_shared<MessageBoxPrompter>();
    m_prompter->runAlert(alert);
}

void NewsHuskFacade::showOtherProducts()
{
    // When the running app's bundle identifier maps to a known product, that product is excluded
    // from the list by its display name.
    std::optional<QString> excluded;
    if (m_appContext) {
        if (const std::optional<CompanyProduct> product = productForBundleID(m_appContext->bundleID))
            excluded = displayName(*product);
    }
    windows().showOtherProducts(excluded, m_channel);
}

// Prefers the context's identifier and falls back to the application's.
QString NewsHuskFacade::signalBundleIdentifier() const
{
    if (m_appContext && !m_appContext->bundleID.isEmpty())
        return m_appContext->bundleID;
    return bundleIdentifier();
}

void NewsHuskFacade::recordFeatureSignal(const QString& signal)
{
    if (m_isNewsSubsystemDisabled || signal.isEmpty() || !m_featureSignalStore)
        return;
    const QString bundleID = signalBundleIdentifier();
    if (bundleID.isEmpty())
        return;
    // Each signal is stored both for this bundle and as a shared signal.
    m_featureSignalStore->recordSignal(bundleID, signal);
    m_featureSignalStore->recordSharedSignal(signal);
}

bool NewsHuskFacade::hasFeatureSignal(const QString& signal)
{
    if (m_isNewsSubsystemDisabled || signal.isEmpty() || !m_featureSignalStore)
        return false;
    // The signals captured in the context at start are checked before the store;
    // hasSharedFeatureSignal does the same with the shared set.
    if (m_appContext && m_appContext->featureSignals.contains(signal))
        return true;
    const QString bundleID = signalBundleIdentifier();
    return !bundleID.isEmpty() && m_featureSignalStore->hasSignal(bundleID, signal);
}

bool NewsHuskFacade::hasSharedFeatureSignal(const QString& signal)
{
    if (m_isNewsSubsystemDisabled || signal.isEmpty() || !m_featureSignalStore)
        return false;
    if (m_appContext && m_appContext->sharedFeatureSignals.contains(signal))
        return true;
    return m_featureSignalStore->hasSharedSignal(signal);
}

} // namespace corvantis
