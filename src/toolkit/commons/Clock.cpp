/*
 * Keeps a simulated clock in seconds from a reference date. The first use fixes the start values,
 * and now() advances simulated time from them at the speed factor. The timer and duration helpers
 * divide by that factor to convert to real time. SmartTimerWrapper owns a Qt timer built on the
 * main thread and holds a reference to itself while scheduled, so a scheduled timer lives on
 * without an outside owner. The file also formats second counts as localized day, hour, minute and
 * second text.
 */
#include "toolkit/commons/Clock.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace corvantis {

namespace {

double systemNow()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // Shifts Unix seconds to seconds since the reference date; nowAsDate adds the offset back.
    return double(sinceEpoch) / 1e6 - kReferenceDateUnixOffset;
}

struct ClockValues {
    double systemTimeAtStart;
    double simulatedTimeAtStart;
    double speedFactor;
};

const ClockValues& clockValues()
{
    // A function-local static is initialised exactly once, safely from any thread.
    static const ClockValues values = [] {
        const double start = systemNow();
        // Simulated and system start are the same instant and the speed is 1, so now() tracks the
        // system clock.
        return ClockValues{start, start, 1.0};
    }();
    return values;
}

QString localized(const char* text)
{
    return QCoreApplication::translate("formatAsDaysAndHoursAndMinutes in Commons", text);
}

} // namespace

double Clock::now()
{
    const ClockValues& v = clockValues();
    // For example, with a speed of 2, ten real seconds after start give the start plus 20.
    return v.simulatedTimeAtStart + (systemNow() - v.systemTimeAtStart) * v.speedFactor;
}

QDateTime Clock::nowAsDate()
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((now() + kReferenceDateUnixOffset) * 1000.0)),
                                          QTimeZone::utc());
}

double Clock::translateDurationForSystemClock(double simulatedSeconds)
{
    return simulatedSeconds / clockValues().speedFactor;
}

std::shared_ptr<SmartTimerWrapper> Clock::timerWithSimulatedTimeInterval(
    double interval, bool repeat, std::function<void(SmartTimerWrapper&)> block)
{
    // For example, 10 simulated seconds at a speed of 2 fire after 5 real seconds.
    return SmartTimerWrapper::scheduledTimer(interval / clockValues().speedFactor, repeat, std::move(block));
}

std::shared_ptr<SmartTimerWrapper> Clock::timerWithSystemTimeInterval(
    double interval, bool repeat, std::function<void(SmartTimerWrapper&)> block)
{
    return SmartTimerWrapper::scheduledTimer(interval, repeat, std::move(block));
}

double Clock::systemTimeAtStart() { return clockValues().systemTimeAtStart; }
double Clock::simulatedTimeAtStart() { return clockValues().simulatedTimeAtStart; }
double Clock::speedFactor() { return clockValues().speedFactor; }

SmartTimerWrapper::SmartTimerWrapper(Block block)
    : m_block(std::move(block))
{
}

SmartTimerWrapper::~SmartTimerWrapper()
{
    delete m_timer;
}

std::shared_ptr<SmartTimerWrapper> SmartTimerWrapper::scheduledTimer(double interval, bool repeats, Block block)
{
    std::shared_ptr<SmartTimerWrapper> wrapper(new SmartTimerWrapper(std::move(block)), [](SmartTimerWrapper* w) {
        // The wrapper and its timer belong to the main thread; whoever drops the last reference
        // hands the deletion to it.
        if (isMainThread())
            delete w;
        else
            w->deleteLater();
    });
    wrapper->m_repeats = repeats;
    // Blocking means the timer exists and runs before the wrapper is returned; the by-reference
    // capture relies on that wait.
    performOnMainThreadAndWait([&] {
        if (QCoreApplication::instance())
            wrapper->moveToThread(QCoreApplication::instance()->thread());
        wrapper->m_timer = new QTimer();
        wrapper->m_timer->setSingleShot(!repeats);
        wrapper->m_timer->setTimerType(Qt::PreciseTimer);
        // Non-finite and negative intervals become 0. The cap keeps the count within int: for
        // example, 3e6 seconds becomes 2147483647 ms.
        const double ms = std::isfinite(interval) ? std::max(0.0, interval * 1000.0) : 0.0;
        wrapper->m_timer->setInterval(int(std::min(ms, 2147483647.0)));
        QObject::connect(wrapper->m_timer, &QTimer::timeout, wrapper.get(), &SmartTimerWrapper::execute);
        // execute drops this self reference after a one-shot fires; invalidate drops it at once.
        wrapper->m_selfWhileScheduled = wrapper;
        wrapper->m_timer->start();
    });
    return wrapper;
}

bool SmartTimerWrapper::isValid() const
{
    return m_timer && m_timer->isActive();
}

void SmartTimerWrapper::invalidate()
{
    if (m_timer)
        m_timer->stop();
    // Dropping the self reference may delete this object: it must be the last thing done here.
    auto keep = std::move(m_selfWhileScheduled);
}

void SmartTimerWrapper::execute()
{
    // The local copy keeps the wrapper alive through the block, even if the block calls
    // invalidate.
    auto keepAlive = m_selfWhileScheduled;
    if (m_block)
        m_block(*this);
    if (!m_repeats)
        m_selfWhileScheduled.reset();
}

QString formatAsDaysAndHoursAndMinutes(double seconds)
{
    // Media metadata supplies this value; guard the conversions below against anything a float holds.
    if (!std::isfinite(seconds) || seconds >= 9.2233720368547758e18 || seconds < -9.2233720368547758e18)
        return {};
    const qint64 s = qint64(seconds);
    const qint64 m = qint64(seconds / 60.0);
    // From one full day on, only days are named. For example, 5000 minutes gives 3 days.
    if (m >= 1440 && m <= 2879)
        return localized("1 day");
    if (m >= 2880)
        return localized("%d days").replace(QStringLiteral("%d"), QString::number(m / 1440));
    QStringList parts;
    // Below a day, 3725 seconds gives 62 minutes, so 1 hour, 2 minutes and then 5 seconds.
    const qint64 h = (m / 60) % 60;
    if (h == 1)
        parts << localized("1 hour");
    else if (h >= 2)
        parts << localized("%d hours").replace(QStringLiteral("%d"), QString::number(h));
    const qint64 n = m % 60;
    if (n == 1)
        parts << localized("1 minute");
    else if (n >= 2)
        parts << localized("%d minutes").replace(QStringLiteral("%d"), QString::number(n));
    // The whole seconds left over after full minutes.
    const qint64 r = s - (s / 60) * 60;
    if (r == 1)
        parts << localized("1 second");
    else if (r >= 2)
        parts << localized("%d seconds").replace(QStringLiteral("%d"), QString::number(r));
    // Zero, fractions under a second and negative values all end up here.
    if (parts.isEmpty())
        return localized("less than 1 second");
    return parts.join(u' ');
}

// Returns simulated time, which differs from system time whenever the speed factor is not 1.
double DateProvider::currentTimeIntervalFromReferenceDate() const
{
    return Clock::now();
}

} // namespace corvantis
