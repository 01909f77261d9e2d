/*
 * Tracks whether the network can be reached and stores the answer in an atomic flag. The
 * QNetworkInformation reachability backend is preferred, and the flag follows each change it
 * reports. Without a backend, the interface probe runs at once and then every 30 seconds.
 */
#include "news/NewsReachability.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

namespace corvantis {

NewsReachability::NewsReachability(QObject* parent)
    : QObject(parent)
{
}

bool NewsReachability::hasUsableInterface()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        // Interfaces that are down, not running or loopback never count.
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (!interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

void NewsReachability::start()
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation* information = QNetworkInformation::instance();
        auto apply = [this](QNetworkInformation::Reachability reachability) {
            // Only Online counts; every other state, Unknown included, reads as unavailable.
            setInternetAvailable(reachability == QNetworkInformation::Reachability::Online);
        };
        apply(information->reachability());
        connect(information, &QNetworkInformation::reachabilityChanged, this, apply);
        return;
    }
    setInternetAvailable(m_probe());
    // The timer is a child of this object, so polling ends when the object goes.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { setInternetAvailable(m_probe()); });
    timer->start(30000);
}

} // namespace corvantis
