#include "news/SecureDownload.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace corvantis {

bool isLoopbackUrl(const QUrl& url)
{
    const QString host = url.host().toLower();
    if (host == u"localhost")
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAcceptableRedirect(const QUrl& from, const QUrl& to)
{
    if (!to.isValid() || to.host().isEmpty())
        return false;
    const QString scheme = to.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && isLoopbackUrl(from) &&
           to.host().compare(from.host(), Qt::CaseInsensitive) == 0;
}

QNetworkReply* getSecurely(QNetworkAccessManager& network, QNetworkRequest request,
                           std::chrono::milliseconds timeLimit, std::function<void(DownloadStop)> stopped)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    const auto stop = [reply, stopped = std::move(stopped)](DownloadStop why) {
        if (reply->isFinished())
            return;
        if (stopped)
            stopped(why);
        reply->abort();
    };
    // The address each redirect leaves: the reply may already show the next one when it asks.
    auto current = std::make_shared<QUrl>(request.url());
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, stop, current](const QUrl& target) {
        const QUrl next = current->resolved(target);
        if (!isAcceptableRedirect(*current, next)) {
            stop(DownloadStop::refusedRedirect);
            return;
        }
        *current = next;
        Q_EMIT reply->redirectAllowed();
    });
    // A transfer time-out ends only a silent transfer; a feed that sends a byte now and then is ended
    // by this limit on the whole download.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, reply, [stop] { stop(DownloadStop::timeLimit); });
    limit->start(timeLimit);
    return reply;
}

} // namespace corvantis
