/*
 * Drives one news item window through a NewsItemSurface. Manual windows appear at once. Automatic
 * ones (presentsAfterSuccessfulLoad) stay hidden until the first page loads and the ShouldPresent
 * callback agrees, and close with a failure report on a load error, an error status, a time-out or
 * a refusal. m_isAwaitingFirstLoad gates the viewed callback and failure handling; once cleared,
 * load errors are only logged. The time-out callback reaches the object through weak_from_this, so
 * the object must be owned by a std::shared_ptr before start, or the callback finds nothing and
 * does nothing.
 */
#include "news/NewsItemPresentation.h"

#include "news/AppStoreCampaignTracking.h"
#include "platform/Log.h"
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace corvantis {

// The timer hangs off the application object and deletes itself after firing. The QPointer guard
// makes cancelling after it fired, or twice, do nothing.
MainThreadScheduler defaultMainThreadScheduler()
{
    return [](int milliseconds, std::function<void()> work) -> CancelScheduled {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
            timer->deleteLater();
            work();
        });
        timer->start(milliseconds);
        QPointer<QTimer> guard(timer);
        return [guard] {
            if (guard) {
                guard->stop();
                guard->deleteLater();
            }
        };
    };
}

NewsItemPresentation::NewsItemPresentation(QList<JsonNewsItem> items, qint64 currentIndex, NewsChannel channel,
                                           bool presentsAfterSuccessfulLoad)
    : m_items(std::move(items))
    , m_currentIndex(std::clamp<qint64>(currentIndex, 0, std::max<qint64>(0, m_items.size() - 1)))
    , m_channel(channel)
    , m_presentsAfterSuccessfulLoad(presentsAfterSuccessfulLoad)
    , m_scheduler(defaultMainThreadScheduler())
{
    Q_ASSERT(!m_items.isEmpty());
}

QSize NewsItemPresentation::contentSize(const JsonNewsItem& item, const QSize& available)
{
    // The feed's figures are outside input: keep them between a usable minimum and the screen.
    constexpr qint64 kSmallest = 320;
    // A missing or non-positive available size caps each side at 4096.
    const qint64 maxWidth = available.isValid() && available.width() > 0 ? available.width() : 4096;
    const qint64 maxHeight = available.isValid() && available.height() > 0 ? available.height() : 4096;
    const qint64 width = item.display.minWidth.value_or(kDefaultWidth);
    const qint64 height = item.display.minHeight.value_or(kDefaultHeight);
    // The lower bound is 320 unless the screen is smaller, which keeps clamp's low end at or below
    // its high end. Example: minWidth 200 on 1440 gives 320; 5000 gives 1440; on a 300-wide screen
    // either gives 300.
    return QSize(int(std::clamp(width, std::min(kSmallest, maxWidth), maxWidth)),
                 int(std::clamp(height, std::min(kSmallest, maxHeight), maxHeight)));
}

std::optional<QUrl> NewsItemPresentation::resolveURL(const JsonNewsItem& item, NewsChannel channel)
{
    if (channel == NewsChannel::mas) {
        // A file name of the folder, nothing that could leave it.
        const QString& name = item.url;
        // Rejecting slashes, backslashes and a leading dot also rules out "." and "..".
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.'))
            return std::nullopt;
        const QString path = resourcePath(QStringLiteral("NewsMAS/") + name);
        if (path.isEmpty() || !QFileInfo(path).isFile())
            return std::nullopt;
        return QUrl::fromLocalFile(path);
    }
    // Other channels need a strictly parsed address that isLoadableNewsPage accepts.
    const QUrl url(item.url, QUrl::StrictMode);
    if (!isLoadableNewsPage(url))
        return std::nullopt;
    return url;
}

void NewsItemPresentation::start()
{
    if (m_presentsAfterSuccessfulLoad) {
        // Set before loadCurrentItem so the first item is not reported as viewed until its page
        // has loaded.
        m_isAwaitingFirstLoad = true;
        startLoadTimeout();
    } else if (m_surface) {
        m_surface->presentWindow();
    }
    loadCurrentItem();
}

void NewsItemPresentation::loadCurrentItem()
{
    const JsonNewsItem item = currentItem();
    if (m_surface)
        m_surface->setTitle(m_decorateTitle ? m_decorateTitle(item.title) : item.title);
    // Automatic windows report the first item from pageDidFinishLoading instead.
    if (!m_isAwaitingFirstLoad && m_onItemViewed)
        m_onItemViewed(item);
    const std::optional<QUrl> url = resolveURL(item, m_channel);
    if (!url) {
        // Read before loadDidFail, because a failing automatic window clears the flag and closes.
        const bool closes = m_presentsAfterSuccessfulLoad && m_isAwaitingFirstLoad;
        loadDidFail(QStringLiteral("cannot resolve URL"));
        // An open window never leaves the previous item's page under this item's title.
        if (!closes && m_surface)
            m_surface->showUnavailablePage();
        updateNavigationButtons();
        return;
    }
    if (m_surface)
        m_surface->loadPage(*url, kRequestTimeoutSeconds);
    updateNavigationButtons();
}

void NewsItemPresentation::startLoadTimeout()
{
    cancelTimeout();
    std::weak_ptr<NewsItemPresentation> weak = weak_from_this();
    // The callback does nothing if the first load already ended.
    m_cancelTimeout = m_scheduler(kLoadTimeoutSeconds * 1000, [weak] {
        const auto self = weak.lock();
        if (!self || !self->m_isAwaitingFirstLoad)
            return;
        // Cleared first so that cancelTimeout inside failPresentation finds nothing to cancel.
        self->m_cancelTimeout = {};
        if (self->m_surface)
            self->m_surface->stopLoading();
        self->loadDidFail(QStringLiteral("timed out after %1 seconds").arg(kLoadTimeoutSeconds));
    });
}

void NewsItemPresentation::cancelTimeout()
{
    if (m_cancelTimeout) {
        // Moved out before the call so a nested cancelTimeout sees an empty slot.
        CancelScheduled cancel = std::move(m_cancelTimeout);
        m_cancelTimeout = {};
        cancel();
    }
}

void NewsItemPresentation::pageDidFinishLoading()
{
    if (!m_isAwaitingFirstLoad)
        return;
    const JsonNewsItem item = currentItem();
    // A refusal closes the still hidden window and reports the failure.
    if (m_shouldPresent && !m_shouldPresent(item)) {
        failPresentation(item, QStringLiteral("presentation declined, the automatic display could not be recorded"));
        return;
    }
    // Cleared before showing the window, so later page events follow the shown-window rules.
    m_isAwaitingFirstLoad = false;
    cancelTimeout();
    if (m_surface)
        m_surface->presentWindow();
    if (m_onItemViewed)
        m_onItemViewed(item);
}

bool NewsItemPresentation::mainFrameResponse(int httpStatus)
{
    // Only during the first load of an automatic window do statuses of 400 and up fail it; false
    // tells the page not to show the response.
    if (!m_isAwaitingFirstLoad || httpStatus < 400)
        return true;
    loadDidFail(QStringLiteral("http status %1").arg(httpStatus));
    return false;
}

void NewsItemPresentation::pageDidFail(const QString& description, bool ignorable)
{
    if (!ignorable)
        loadDidFail(description);
}

bool NewsItemPresentation::decideNavigation(const QUrl& url, bool isLinkActivation)
{
    // Loads the page starts itself go ahead; link clicks never load inside the window.
    if (!isLinkActivation)
        return true;
    if (url.isValid() && !url.isEmpty()) {
        // The link is tagged with the current item's id before it leaves the app.
        const QUrl tagged = AppStoreCampaignTracking::campaignURL(url, currentItem().id);
        if (isExternallyOpenableLink(tagged) && m_surface)
            m_surface->openExternally(tagged);
        else if (!isExternallyOpenableLink(tagged))
            logLine("NewsItemWindow: not opening a link that is no web address: %@", url.toDisplayString());
    }
    // Refused in every case, so the window keeps its page.
    return false;
}

void NewsItemPresentation::loadDidFail(const QString& message)
{
    logLine("NewsItemWindow: could not load %@: %@", currentItem().url, message);
    // Once the window is shown, or for a manual window, failures are only logged.
    if (m_presentsAfterSuccessfulLoad && m_isAwaitingFirstLoad)
        failPresentation(currentItem(), message);
}

void NewsItemPresentation::failPresentation(const JsonNewsItem& item, const QString& message)
{
    // Cleared first so that events arriving after the close are ignored.
    m_isAwaitingFirstLoad = false;
    cancelTimeout();
    if (m_surface)
        m_surface->closeWindow();
    if (m_onPresentationFailure)
        m_onPresentationFailure(item, message);
}

void NewsItemPresentation::updateNavigationButtons()
{
    // Buttons are touched only when there is more than one item.
    if (m_surface && hasNavigation())
        m_surface->setNavigationEnabled(canNavigateBack(), canNavigateForward());
}

void NewsItemPresentation::navigateBack()
{
    if (m_currentIndex > 0) {
        --m_currentIndex;
        loadCurrentItem();
    }
}

void NewsItemPresentation::navigateForward()
{
    if (m_currentIndex < m_items.size() - 1) {
        ++m_currentIndex;
        loadCurrentItem();
    }
}

} // namespace corvantis
