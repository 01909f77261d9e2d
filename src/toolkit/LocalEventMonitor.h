#pragma once

#include <QEvent>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace corvantis {

// Watches the events of the given types that any object of the application receives, while started.
// The callback answers true to consume an event (it goes no further) and false to pass it on.
class LocalEventMonitor {
public:
    using Callback = std::function<bool(QObject* receiver, QEvent* event)>;

    LocalEventMonitor(QList<QEvent::Type> events, Callback callback);
    ~LocalEventMonitor();
    LocalEventMonitor(const LocalEventMonitor&) = delete;
    LocalEventMonitor& operator=(const LocalEventMonitor&) = delete;

    // Each start installs one more watcher; stop removes them all.
    void start();
    void stop();
    [[nodiscard]] bool isStarted() const { return !m_monitors.empty(); }

    [[nodiscard]] const QList<QEvent::Type>& events() const { return m_events; }

private:
    QList<QEvent::Type> m_events;
    Callback m_callback;
    std::vector<std::unique_ptr<QObject>> m_monitors;
};

} // namespace corvantis
