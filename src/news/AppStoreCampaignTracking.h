#pragma once

#include <QString>
#include <QUrl>

namespace corvantis {

// Tags links to the store's web pages with the maker's campaign parameters, so the store's analytics
// attribute the visit; other links pass unchanged.
struct AppStoreCampaignTracking {
    static constexpr char16_t kStoreWebHost[] = u"apps.apple.com";
    static constexpr char16_t kProviderToken[] = u"583907";

    [[nodiscard]] static QUrl campaignURL(const QUrl& url, const QString& campaignToken);
};

// Whether a link from a page may be handed to the desktop's browser: web links only, so a page
// cannot open local files or start other programs.
[[nodiscard]] bool isExternallyOpenableLink(const QUrl& url);

// Whether a feed may make the news window load this page: https, or http to the loopback host.
[[nodiscard]] bool isLoadableNewsPage(const QUrl& url);

} // namespace corvantis
