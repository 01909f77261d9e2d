/*
 * Declares the facade the application asks about news. Its state is a set of stores, flags, the
 * loaded feed and app context, menu actions and presentation helpers, mostly reached through
 * accessors and virtual methods. finishInitialization overrides HuskInitializationAPI, while
 * willFinishLaunching and didFinishLaunching are separate entry points for the launch sequence.
 * Because the class derives from std::enable_shared_from_this, it must be owned by a
 * std::shared_ptr before any member calls shared_from_this. Most behaviour is virtual, and the
 * presenter, prompter and scheduler can be replaced through setters, so a subclass can swap
 * windows, alerts and timing without changing the other methods.
 */
#pragma once

#include "app/SmartAppDelegate.h"
#include "news/JsonNewsFeed.h"
#include "news/NewsItemPresentation.h"

#include <QAction>
#include <QPointer>

#include <memory>
#include <optional>

namespace corvantis {

// Only declared here: the class holds these through pointers and references, so the header needs
// no definitions of them.
class AppPresenceStore;
class CentralDatabaseManager;
class FeatureSignalStore;
class NewsImpressionStore;
class NewsItemEvaluator;
class NewsItemWindowHandle;
class NewsReachability;
class NewsWindowPresenter;
class Prompter;

// The application's one entry to the news: it opens the news stores at set-up, adds News, the
// suppression switch and Other Products to the Help menu, loads the news database once launching has
// finished, runs a pending next-launch action, and decides when and which item to show (at launch,
// after an update, after a finished batch, on request). Main thread only.
class NewsHuskFacade : public HuskInitializationAPI, public std::enable_shared_from_this<NewsHuskFacade> {
public:
    using Trigger = JsonNewsItem::Trigger;

    // Public key strings, so code outside the class that names the same entries can use these
    // constants rather than its own spelling.
    static constexpr char16_t kSuppressKey[] = u"doNotAutomaticallyFetchOrShowNews";
    static constexpr char16_t kFirstLaunchDateKey[] = u"news.firstLaunchDate";
    static constexpr char16_t kLastKnownVersionKey[] = u"news.lastKnownVersion";

    // The constructor and destructor are only declared here because m_reachability is a
    // std::unique_ptr to a type that is incomplete in this header. Both must therefore be defined
    // where NewsReachability is complete.
    NewsHuskFacade();
    ~NewsHuskFacade() override;

    [[nodiscard]] QString appGroupSuiteName() const { return m_appGroupSuiteName; }
    [[nodiscard]] NewsChannel channel() const { return m_channel; }
    [[nodiscard]] bool isNewsSubsystemDisabled() const { return m_isNewsSubsystemDisabled; }
    // The store accessors return references to the shared pointers. A caller that copies the
    // pointer shares ownership and keeps the store alive past the facade.
    [[nodiscard]] const std::shared_ptr<NewsImpressionStore>& impressionStore() const { return m_impressionStore; }
    [[nodiscard]] const std::shared_ptr<AppPresenceStore>& presenceStore() const { return m_presenceStore; }
    [[nodiscard]] const std::shared_ptr<FeatureSignalStore>& featureSignalStore() const { return m_featureSignalStore; }
    [[nodiscard]] const std::optional<JsonAppContext>& appContext() const { return m_appContext; }
    void setAppContext(std::optional<JsonAppContext> context) { m_appContext = std::move(context); }
    [[nodiscard]] const std::optional<JsonNewsFeed>& newsFeed() const { return m_newsFeed; }
    void setNewsFeed(std::optional<JsonNewsFeed> feed) { m_newsFeed = std::move(feed); }
    [[nodiscard]] bool isPostUpdate() const { return m_isPostUpdate; }
    [[nodiscard]] bool isFirstLaunchEver() const { return m_isFirstLaunchEver; }
    [[nodiscard]] bool isInternetAvailable() const;
    // Dereferences m_reachability without a check, so it may only be called while that pointer is
    // set.
    [[nodiscard]] NewsReachability& reachability() const { return *m_reachability; }
    // Each returns null before its action has been made or after Qt has deleted it, because the
    // members are QPointers.
    [[nodiscard]] QAction* newsMenuItem() const { return m_newsMenuItem; }
    [[nodiscard]] QAction* suppressMenuItem() const { return m_suppressMenuItem; }
    [[nodiscard]] QAction* otherProductsMenuItem() const { return m_otherProductsMenuItem; }
    [[nodiscard]] const std::shared_ptr<NewsItemWindowHandle>& currentNewsWindow() const { return m_currentNewsWindow; }

    // Where windows and alerts go; the defaults are the real windows and message boxes.
    void setWindowPresenter(std::shared_ptr<NewsWindowPresenter> presenter) { m_windows = std::move(presenter); }
    void setPrompter(std::shared_ptr<Prompter> prompter) { m_prompter = std::move(prompter); }
    void setScheduler(MainThreadScheduler scheduler) { m_scheduler = std::move(scheduler); }

    [[nodiscard]] bool isAutomaticNewsSuppressed() const;
    virtual void toggleSuppressAutomaticNews();
    void finishInitialization(SmartAppDelegate& delegate) override;
    virtual void willFinishLaunching(SmartAppDelegate& delegate);
    virtual void didFinishLaunching();
    virtual void loadBundledDatabase();
    virtual void updateVersionTracking();
    [[nodiscard]] virtual bool isRecentFreshInstall() const;
    virtual void showNewsItem(const JsonNewsItem& item, NewsPagePresentationSource source, bool automatic);
    virtual void showNewsItems(const QList<JsonNewsItem>& items, NewsPagePresentationSource source);
    virtual void updateNewsMenuItemTitle();
    [[nodiscard]] virtual bool hasUnseenNewsItems();
    // The caller owns the returned evaluator.
    [[nodiscard]] virtual std::unique_ptr<NewsItemEvaluator> makeEvaluator();
    [[nodiscard]] virtual QList<JsonNewsItem> manualNewsItems(bool ignoringNotInstalled);
    virtual void notifyFinishedProcessing();
    virtual void scheduleAutomaticNews(Trigger trigger, double delay);
    virtual void evaluateAndPresentAutomaticNews(Trigger trigger);
    virtual void showNewsManually();
    virtual void showNoNewsAlert();
    virtual void showOtherProducts();
    virtual void recordFeatureSignal(const QString& signal);
    [[nodiscard]] virtual bool hasFeatureSignal(const QString& signal);
    [[nodiscard]] virtual bool hasSharedFeatureSignal(const QString& signal);
    // The lookup a next-launch action uses: an item or test-group variant by identifier, for this build.
    [[nodiscard]] std::optional<JsonNewsItem> itemWithIdentifier(const QString& identifier) const;

protected:
    // The stores of the channel; false when the store edition's group cannot be opened.
    virtual bool makeStores();
    // Protected virtual factories and bundle lookups, so a subclass can supply another database
    // manager or other identifiers.
    [[nodiscard]] virtual std::shared_ptr<CentralDatabaseManager> makeDatabaseManager();
    [[nodiscard]] virtual QString bundleIdentifier() const;
    [[nodiscard]] virtual QString bundleShortVersion() const;

    // Protected so that an overriding makeStores can assign them.
    std::shared_ptr<NewsImpressionStore> m_impressionStore;
    std::shared_ptr<AppPresenceStore> m_presenceStore;
    std::shared_ptr<FeatureSignalStore> m_featureSignalStore;

private:
    void showItemsNow();
    [[nodiscard]] std::optional<QString> userAgent(NewsPagePresentationSource source) const;
    [[nodiscard]] NewsWindowPresenter& windows();
    [[nodiscard]] QString signalBundleIdentifier() const;
    // Null once the delegate object has been destroyed, since m_smartAppDelegate is a QPointer.
    [[nodiscard]] SmartAppDelegate* delegate() const { return m_smartAppDelegate.data(); }

    QString m_appGroupSuiteName;
    // Direct unless something sets it otherwise.
    NewsChannel m_channel = NewsChannel::direct;
    bool m_isNewsSubsystemDisabled = false;
    std::optional<JsonAppContext> m_appContext;
    std::optional<JsonNewsFeed> m_newsFeed;
    bool m_isPostUpdate = false;
    QPointer<SmartAppDelegate> m_smartAppDelegate;
    bool m_isFirstLaunchEver = false;
    std::unique_ptr<NewsReachability> m_reachability;
    QPointer<QAction> m_newsMenuItem;
    QPointer<QAction> m_suppressMenuItem;
    QPointer<QAction> m_otherProductsMenuItem;
    std::shared_ptr<NewsItemWindowHandle> m_currentNewsWindow;
    std::shared_ptr<CentralDatabaseManager> m_databaseManager;
    std::shared_ptr<NewsWindowPresenter> m_windows;
    std::shared_ptr<Prompter> m_prompter;
    MainThreadScheduler m_scheduler;
};

} // namespace corvantis
