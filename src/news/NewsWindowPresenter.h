#pragma once

#include "news/NewsItemPresentation.h"

#include <memory>
#include <optional>

namespace corvantis {

// A news item window as its opener holds it.
class NewsItemWindowHandle {
public:
    virtual ~NewsItemWindowHandle() = default;
    virtual void close() = 0;
};

// Opens the news windows. The interface library implements it; tests record the calls.
class NewsWindowPresenter {
public:
    struct ItemsRequest {
        QList<JsonNewsItem> items;
        qint64 startIndex = 0;
        NewsChannel channel = NewsChannel::direct;
        std::optional<QString> userAgent;
        bool presentsAfterSuccessfulLoad = false;
        NewsItemPresentation::ItemViewed onItemViewed;
        // Given before the first load, so even a page that cannot be resolved is reported.
        NewsItemPresentation::ShouldPresent shouldPresent;
        NewsItemPresentation::PresentationFailure onPresentationFailure;
    };

    virtual ~NewsWindowPresenter() = default;
    [[nodiscard]] virtual std::shared_ptr<NewsItemWindowHandle> presentItems(ItemsRequest request) = 0;
    virtual void setDefaultUserAgent(std::optional<QString> userAgent) = 0;
    virtual void showOtherProducts(std::optional<QString> excludingProductNamed, NewsChannel channel) = 0;
};

} // namespace corvantis
