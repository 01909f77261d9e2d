#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace corvantis {

// Seconds from the Unix epoch to the reference date 2001-01-01 00:00:00 UTC, from which the program
// counts all its times.
inline constexpr double kReferenceDateUnixOffset = 978307200.0;

class SmartTimerWrapper;

// The process-wide time source. It can run as simulated time (a start offset and a speed factor over
// the system clock); nothing changes those values, so simulated time is system time.
class Clock {
public:
    [[nodiscard]] static double now();
    [[nodiscard]] static QDateTime nowAsDate();
    [[nodiscard]] static double translateDurationForSystemClock(double simulatedSeconds);
    static std::shared_ptr<SmartTimerWrapper> timerWithSimulatedTimeInterval(
        double interval, bool repeat, std::function<void(SmartTimerWrapper&)> block);
    static std::shared_ptr<SmartTimerWrapper> timerWithSystemTimeInterval(
        double interval, bool repeat, std::function<void(SmartTimerWrapper&)> block);

    [[nodiscard]] static double systemTimeAtStart();
    [[nodiscard]] static double simulatedTimeAtStart();
    [[nodiscard]] static double speedFactor();
};

// A settable time value for tests.
class TestClock {
public:
    double currentTimeIntervalSinceReferenceDate = 0;
};

// A one-shot or repeating timer on the main thread that calls a stored function. The wrapper keeps
// itself alive while its timer is scheduled; an owner keeps the returned pointer to invalidate it.
// Qt timers also fire while menus and modal dialogs run their own event loops.
class SmartTimerWrapper : public QObject {
    Q_OBJECT

public:
    using Block = std::function<void(SmartTimerWrapper&)>;

    static std::shared_ptr<SmartTimerWrapper> scheduledTimer(double interval, bool repeats, Block block);

    ~SmartTimerWrapper() override;

    [[nodiscard]] bool isValid() const;
    void invalidate();
    void execute();

private:
    explicit SmartTimerWrapper(Block block);

    Block m_block;
    QTimer* m_timer = nullptr;
    bool m_repeats = false;
    std::shared_ptr<SmartTimerWrapper> m_selfWhileScheduled;
};

// A duration as words: "1 day", "3 hours 2 minutes 4 seconds", "less than 1 second". A value that is
// not finite, or whose whole seconds do not fit a signed 64-bit integer, gives the empty text.
[[nodiscard]] QString formatAsDaysAndHoursAndMinutes(double seconds);

// The injectable current time.
class DateProviderAPI {
public:
    virtual ~DateProviderAPI() = default;
    [[nodiscard]] virtual double currentTimeIntervalFromReferenceDate() const = 0;
};

class DateProvider final : public DateProviderAPI {
public:
    [[nodiscard]] double currentTimeIntervalFromReferenceDate() const override;
};

class TestDateProvider final : public DateProviderAPI {
public:
    double testCurrentTimeIntervalFromReferenceDate = 0;
    [[nodiscard]] double currentTimeIntervalFromReferenceDate() const override
    {
        return testCurrentTimeIntervalFromReferenceDate;
    }
};

} // namespace corvantis
