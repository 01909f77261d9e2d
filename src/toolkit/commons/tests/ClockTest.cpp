/*
 * Checks the clock helpers: turning a second count into words, Clock::now as seconds from the
 * reference date, timers that fire through a Qt event loop, and the date providers. Each timer
 * test runs a local QEventLoop that quits either from the callback or after a 5000 ms guard, so a
 * timer that never fires ends the loop instead of blocking it.
 */
#include "toolkit/commons/Clock.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {

TEST(Clock, DurationWords)
{
    struct Row {
        double seconds;
        QString expected;
    };
    // Traced rows: 7384 = 2·3600 + 3·60 + 4 gives "2 hours 3 minutes 4 seconds". Fractions are
    // cut, so 59.9 gives 59 seconds. From a day up only whole days show: 172799 is still "1 day",
    // and 1000000 / 86400 ≈ 11.57 gives "11 days". Values below 1, negatives included, read "less
    // than 1 second". NaN, both infinities and ±1e19 give a null QString.
    const Row rows[] = {
        {0, u"less than 1 second"_s},
        {0.9, u"less than 1 second"_s},
        {-30, u"less than 1 second"_s},
        {1, u"1 second"_s},
        {59.9, u"59 seconds"_s},
        {60, u"1 minute"_s},
        {61, u"1 minute 1 second"_s},
        {3600, u"1 hour"_s},
        {3601, u"1 hour 1 second"_s},
        {3720, u"1 hour 2 minutes"_s},
        {7384, u"2 hours 3 minutes 4 seconds"_s},
        {86399, u"23 hours 59 minutes 59 seconds"_s},
        {86400, u"1 day"_s},
        {172799, u"1 day"_s},
        {172800, u"2 days"_s},
        {1000000, u"11 days"_s},
        {std::nan(""), QString()},
        {std::numeric_limits<double>::infinity(), QString()},
        {-std::numeric_limits<double>::infinity(), QString()},
        {1e19, QString()},
        {-1e19, QString()},
    };
    for (const Row& row : rows) {
        // Tags a failure with the row's seconds so the failing row can be found.
        SCOPED_TRACE(row.seconds);
        EXPECT_EQ(formatAsDaysAndHoursAndMinutes(row.seconds), row.expected);
    }
}

TEST(Clock, NowFollowsTheSystemClockAndDurationsConvertOneToOne)
{
    const double first = Clock::now();
    const double second = Clock::now();
    EXPECT_GE(second, first);
    // Unix milliseconds are turned into seconds and moved by kReferenceDateUnixOffset, so now()
    // counts from the reference date. The 1 s tolerance covers the time between calls.
    const double system = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset;
    EXPECT_NEAR(Clock::now(), system, 1.0);
    // A system-clock duration converts one to one: 2.5 stays 2.5.
    EXPECT_DOUBLE_EQ(Clock::translateDurationForSystemClock(2.5), 2.5);
    EXPECT_NEAR(double(Clock::nowAsDate().toMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnixOffset, Clock::now(), 1.0);
}

TEST(SmartTimerWrapper, OneShotFiresOnceThenIsInvalid)
{
    QEventLoop loop;
    int fired = 0;
    // The interval is in seconds (10 ms). Quitting 50 ms after the first call lets a second firing
    // be counted before the loop ends.
    auto timer = Clock::timerWithSystemTimeInterval(0.01, false, [&](SmartTimerWrapper&) {
        ++fired;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    EXPECT_TRUE(timer->isValid());
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST(SmartTimerWrapper, RepeatingFiresUntilInvalidated)
{
    QEventLoop loop;
    int fired = 0;
    // The timer stops itself on the third call. The 50 ms wait that follows would catch a fourth
    // firing.
    auto timer = Clock::timerWithSimulatedTimeInterval(0.005, true, [&](SmartTimerWrapper& self) {
        if (++fired == 3) {
            self.invalidate();
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
        }
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST(SmartTimerWrapper, DroppingTheOwnersPointerKeepsAScheduledTimerAlive)
{
    QEventLoop loop;
    bool fired = false;
    // The returned pointer is dropped at once, yet the callback still runs, so a scheduled timer
    // outlives its owner's reference.
    Clock::timerWithSystemTimeInterval(0.01, false, [&](SmartTimerWrapper&) {
        fired = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(fired);
}

TEST(DateProvider, TestProviderAnswersItsValue)
{
    TestDateProvider provider;
    // The test provider answers exactly the field it was given, while a plain DateProvider tracks
    // Clock::now.
    provider.testCurrentTimeIntervalFromReferenceDate = 123.5;
    EXPECT_DOUBLE_EQ(provider.currentTimeIntervalFromReferenceDate(), 123.5);
    EXPECT_NEAR(DateProvider().currentTimeIntervalFromReferenceDate(), Clock::now(), 1.0);
}

} // namespace corvantis
