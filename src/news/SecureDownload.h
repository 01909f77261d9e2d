#pragma once

#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace corvantis {

// Whether the address names this machine (localhost or a loopback address).
[[nodiscard]] bool isLoopbackUrl(const QUrl& url);

// Whether a download from `from` may follow a redirect to `to`: only to a secure (https) address, or
// to plain http on the same loopback host (a local mirror, the tests).
[[nodiscard]] bool isAcceptableRedirect(const QUrl& from, const QUrl& to);

// Why a secure download ended early.
enum class DownloadStop { none, refusedRedirect, timeLimit };

// Starts a GET that asks before each redirect and follows only acceptable ones, and that is aborted
// once `timeLimit` has passed however slowly the data keeps arriving. `stopped` runs (before the
// reply finishes) when the download was ended for one of these reasons.
QNetworkReply* getSecurely(QNetworkAccessManager& network, QNetworkRequest request,
                           std::chrono::milliseconds timeLimit, std::function<void(DownloadStop)> stopped);

} // namespace corvantis
