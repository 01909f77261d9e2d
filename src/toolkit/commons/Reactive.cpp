/*
 * Holds the fatal stop for abstract streams and the debouncer's use of a single-shot timer.
 */
#include "toolkit/commons/Reactive.h"

#include <QTimer>

#include <cmath>

namespace corvantis {

namespace reactive {

void abstractStreamCalled()
{
    qFatal("Fatal error");
}

} // namespace reactive

Debouncer::Debouncer(double delaySeconds) : m_delay(delaySeconds) {}

Debouncer::~Debouncer() = default;

void Debouncer::debounce(std::function<void()> action)
{
    if (!m_timer) {
        // The timer is made on first use and belongs to this debouncer, as does the connection
        // below, whose context is the timer.
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
            // The action may debounce again: take it out first.
            const std::function<void()> due = std::move(m_pending);
            m_pending = nullptr;
            if (due)
                due();
        });
    }
    m_pending = std::move(action);
    // The delay is rounded to whole milliseconds, so 0.25 seconds gives 250, and a negative delay
    // becomes 0. Starting a running timer starts its countdown again.
    m_timer->start(std::max(0, int(std::lround(m_delay * 1000.0))));
}

} // namespace corvantis
