/*
 * Builds and filters links for the news window. campaignURL appends campaign query items to links
 * on the store's web host. Two predicates decide which links may go to the browser and which pages
 * may load.
 */
#include "news/AppStoreCampaignTracking.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace corvantis {

QUrl AppStoreCampaignTracking::campaignURL(const QUrl& url, const QString& campaignToken)
{
    const QString host = url.host();
    // endsWith also accepts subdomains of the store host; links to other hosts are returned
    // untouched.
    if (host.isEmpty() || !host.endsWith(QString::fromUtf16(kStoreWebHost)))
        return url;
    if (!url.isValid())
        return url;
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("pt"), QString::fromUtf16(kProviderToken));
    // The campaign token is cut to its first 40 characters.
    query.addQueryItem(QStringLiteral("ct"), campaignToken.left(40));
    query.addQueryItem(QStringLiteral("mt"), QStringLiteral("12"));
    QUrl rebuilt = url;
    rebuilt.setQuery(query);
    // If adding the items made the URL invalid, the untagged original is returned.
    return rebuilt.isValid() ? rebuilt : url;
}

bool isExternallyOpenableLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"https" || scheme == u"http");
}

bool isLoadableNewsPage(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    if (url.host() == u"localhost")
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace corvantis
