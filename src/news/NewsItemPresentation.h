#pragma once

#include "news/JsonNewsFeed.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

// What the news item window offers the presentation logic: a panel with one web page in it.
class NewsItemSurface {
public:
    virtual ~NewsItemSurface() = default;
    virtual void setTitle(const QString& title) = 0;
    // Loads the page with the given request time-out in seconds.
    virtual void loadPage(const QUrl& url, int requestTimeoutSeconds) = 0;
    // Clears the page and says the current item cannot be shown.
    virtual void showUnavailablePage() = 0;
    virtual void stopLoading() = 0;
    // Makes the window key and brings it to the front.
    virtual void presentWindow() = 0;
    virtual void closeWindow() = 0;
    virtual void setNavigationEnabled(bool back, bool forward) = 0;
    // Hands a link to the desktop's browser.
    virtual void openExternally(const QUrl& url) = 0;
};

// Runs a function later on the main thread; the answer cancels it.
using CancelScheduled = std::function<void()>;
using MainThreadScheduler = std::function<CancelScheduled(int milliseconds, std::function<void()>)>;
[[nodiscard]] MainThreadScheduler defaultMainThreadScheduler();

// The behaviour of a news item window: which item shows, when an automatic presentation may appear
// (after its first page loaded and the owner agreed), when it gives up (load error, error status,
// time-out, refusal), and where links go. Main thread only.
class NewsItemPresentation : public std::enable_shared_from_this<NewsItemPresentation> {
public:
    static constexpr int kLoadTimeoutSeconds = 20;
    static constexpr int kRequestTimeoutSeconds = 60;
    static constexpr int kDefaultWidth = 560;
    static constexpr int kDefaultHeight = 480;

    using ItemViewed = std::function<void(const JsonNewsItem&)>;
    using ShouldPresent = std::function<bool(const JsonNewsItem&)>;
    using PresentationFailure = std::function<void(const JsonNewsItem&, const QString&)>;

    // `items` must not be empty; the index is clamped into it.
    NewsItemPresentation(QList<JsonNewsItem> items, qint64 currentIndex, NewsChannel channel,
                         bool presentsAfterSuccessfulLoad);

    // The content size the first item asks for, within sane bounds.
    [[nodiscard]] static QSize contentSize(const JsonNewsItem& item, const QSize& available = {});
    // The item's page: a page of the "NewsMAS" resources in the store edition, a web address otherwise.
    [[nodiscard]] static std::optional<QUrl> resolveURL(const JsonNewsItem& item, NewsChannel channel);

    void setSurface(NewsItemSurface* surface) { m_surface = surface; }
    void setScheduler(MainThreadScheduler scheduler) { m_scheduler = std::move(scheduler); }
    void setDecorateTitle(std::function<QString(const QString&)> decorate) { m_decorateTitle = std::move(decorate); }
    void setOnItemViewed(ItemViewed f) { m_onItemViewed = std::move(f); }
    void setShouldPresent(ShouldPresent f) { m_shouldPresent = std::move(f); }
    void setOnPresentationFailure(PresentationFailure f) { m_onPresentationFailure = std::move(f); }

    // Shows a manual window at once, or arms the time-out of an automatic one; then loads the item.
    void start();

    [[nodiscard]] const QList<JsonNewsItem>& items() const { return m_items; }
    [[nodiscard]] qint64 currentIndex() const { return m_currentIndex; }
    [[nodiscard]] const JsonNewsItem& currentItem() const { return m_items.at(m_currentIndex); }
    [[nodiscard]] bool isAwaitingFirstLoad() const { return m_isAwaitingFirstLoad; }
    [[nodiscard]] bool presentsAfterSuccessfulLoad() const { return m_presentsAfterSuccessfulLoad; }
    [[nodiscard]] bool hasNavigation() const { return m_items.size() > 1; }
    [[nodiscard]] bool canNavigateBack() const { return m_currentIndex > 0; }
    [[nodiscard]] bool canNavigateForward() const { return m_currentIndex < m_items.size() - 1; }

    void navigateBack();
    void navigateForward();

    // Events of the page.
    void pageDidFinishLoading();
    // Answers whether the response may be shown.
    [[nodiscard]] bool mainFrameResponse(int httpStatus);
    void pageDidFail(const QString& description, bool ignorable);
    // Answers whether the page may follow the navigation; link clicks go to the browser instead.
    [[nodiscard]] bool decideNavigation(const QUrl& url, bool isLinkActivation);

private:
    void loadCurrentItem();
    void startLoadTimeout();
    void cancelTimeout();
    void loadDidFail(const QString& message);
    void failPresentation(const JsonNewsItem& item, const QString& message);
    void updateNavigationButtons();

    QList<JsonNewsItem> m_items;
    qint64 m_currentIndex = 0;
    NewsChannel m_channel;
    bool m_presentsAfterSuccessfulLoad;
    bool m_isAwaitingFirstLoad = false;
    NewsItemSurface* m_surface = nullptr;
    MainThreadScheduler m_scheduler;
    CancelScheduled m_cancelTimeout;
    std::function<QString(const QString&)> m_decorateTitle;
    ItemViewed m_onItemViewed;
    ShouldPresent m_shouldPresent;
    PresentationFailure m_onPresentationFailure;
};

} // namespace corvantis
