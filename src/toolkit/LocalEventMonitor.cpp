/*
 * Routes application-wide events of chosen types to a callback. Each start installs one more
 * Watcher on the application object as an event filter; the monitor owns the watchers, and stop or
 * the destructor destroys them, which removes their filters.
 */
#include "toolkit/LocalEventMonitor.h"

#include <QCoreApplication>

namespace corvantis {
namespace {

class Watcher : public QObject {
public:
    Watcher(const QList<QEvent::Type>& events, const LocalEventMonitor::Callback& callback)
        : m_events(events)
        , m_callback(callback)
    {
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // Events of other types, or an empty callback, return false, so the event goes on to its
        // receiver.
        return m_events.contains(event->type()) && m_callback && m_callback(receiver, event);
    }

private:
    // These refer to the owning monitor's members; they stay valid because the monitor owns every
    // watcher and destroys them before its own fields.
    const QList<QEvent::Type>& m_events;
    const LocalEventMonitor::Callback& m_callback;
};

} // namespace

LocalEventMonitor::LocalEventMonitor(QList<QEvent::Type> events, Callback callback)
    : m_events(std::move(events))
    , m_callback(std::move(callback))
{
}

LocalEventMonitor::~LocalEventMonitor()
{
    stop();
}

void LocalEventMonitor::start()
{
    auto watcher = std::make_unique<Watcher>(m_events, m_callback);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(watcher.get());
    }
    m_monitors.push_back(std::move(watcher));
}

void LocalEventMonitor::stop()
{
    // Removal happens when a watcher is destroyed.
    m_monitors.clear();
}

} // namespace corvantis
