#pragma once

#include <QObject>

#include <atomic>
#include <functional>

namespace corvantis {

// Whether the network can be reached, for the news. Follows the system's reachability reports where a
// backend exists; without one, any interface that is up, not loopback and has an address counts, so
// the news never believes itself offline for good. Readable from any thread.
class NewsReachability : public QObject {
    Q_OBJECT

public:
    using InterfaceProbe = std::function<bool()>;

    explicit NewsReachability(QObject* parent = nullptr);

    // Starts following the reports; the fallback probe runs now and then while no backend exists.
    void start();
    [[nodiscard]] bool isInternetAvailable() const { return m_available.load(std::memory_order_relaxed); }
    void setInternetAvailable(bool available) { m_available.store(available, std::memory_order_relaxed); }

    void setInterfaceProbe(InterfaceProbe probe) { m_probe = std::move(probe); }
    [[nodiscard]] static bool hasUsableInterface();

private:
    std::atomic<bool> m_available{false};
    InterfaceProbe m_probe = hasUsableInterface;
};

} // namespace corvantis
