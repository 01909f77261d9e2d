/*
 * Checks a local event monitor: it sees only the watched event types while started, swallows an
 * event when its handler returns true, counts each start as one more watch, and stops seeing
 * events after stop or when it is destroyed.
 */
#include "toolkit/LocalEventMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace corvantis;

namespace {

// Counts the key presses that reach it.
class Target : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* /*event*/) override { ++presses; }
};

TEST(LocalEventMonitor, ConsumesWatchedEventsOnlyWhileStarted)
{
    Target target;
    int seen = 0;
    bool consume = true;
    auto monitor =
        std::make_unique<LocalEventMonitor>(QList<QEvent::Type>{QEvent::KeyPress}, [&](QObject*, QEvent*) {
            ++seen;
            return consume;
        });
    // Each call sends a press and a release straight to target; only the press is of a watched
    // type.
    const auto send = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(&target, &release);
    };

    send();
    EXPECT_EQ(std::pair(seen, target.presses), std::pair(0, 1)) << "not started yet";

    monitor->start();
    send();
    EXPECT_EQ(std::pair(seen, target.presses), std::pair(1, 1)) << "consumed; the release is not watched";

    consume = false;
    send();
    EXPECT_EQ(std::pair(seen, target.presses), std::pair(2, 2)) << "passed on";

    // After a second start, each press reaches the handler twice, raising seen from 2 to 4.
    monitor->start();
    send();
    EXPECT_EQ(seen, 4) << "a second start watches twice";

    monitor->stop();
    send();
    EXPECT_EQ(seen, 4);

    monitor->start();
    // Destroying a started monitor removes its watch, so the press reaches the target and seen
    // stays 4.
    monitor.reset();
    send();
    EXPECT_EQ(std::pair(seen, target.presses), std::pair(4, 5)) << "gone with the monitor";
}

} // namespace
