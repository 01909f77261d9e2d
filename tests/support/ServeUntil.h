#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace corvantis::test {

// Serves the event loop until the condition holds (or ten seconds pass).
template <typename Condition> bool serveUntil(Condition condition)
{
    const QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace corvantis::test
