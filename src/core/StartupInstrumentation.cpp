/*
 * Writes start-up trace lines with a millisecond offset from the first traced moment of the
 * process and the kind of thread; begin/end pairs also get the duration between them. begin always
 * returns a timestamp, so callers can pair it with end whether tracing is on or off.
 */
#include "core/StartupInstrumentation.h"

#include "platform/Log.h"
#include "platform/MainThread.h"

#include <ctime>

namespace corvantis {
namespace {

// Captured the first time a trace line needs it, so the first line of a process shows about zero.
double origin()
{
    // A function-local static is initialized once, even when several threads trace at the same
    // time.
    static const double start = StartupInstrumentation::uptime();
    return start;
}

QString milliseconds(double seconds)
{
    return QString::number(seconds * 1000.0, 'f', 1);
}

QString threadWord()
{
    return isMainThread() ? QStringLiteral("main") : QStringLiteral("background");
}

} // namespace

bool StartupInstrumentation::isEnabled()
{
    return qgetenv("NEWS_STARTUP_TRACE") == "1";
}

double StartupInstrumentation::uptime()
{
    timespec now{};
    // CLOCK_BOOTTIME keeps counting while the system is suspended and does not jump with
    // wall-clock changes.
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double StartupInstrumentation::begin(const QString& label)
{
    const double now = uptime();
    if (isEnabled()) {
        logLine("{Startup} BEGIN %@ | since-start=%@ ms | thread=%@", label, milliseconds(now - origin()),
                threadWord());
    }
    return now;
}

void StartupInstrumentation::end(const QString& label, double start)
{
    if (!isEnabled()) {
        return;
    }
    const double now = uptime();
    logLine("{Startup} END %@ | duration=%@ ms | since-start=%@ ms | thread=%@", label,
            milliseconds(now - start), milliseconds(now - origin()), threadWord());
}

void StartupInstrumentation::mark(const QString& label)
{
    if (!isEnabled()) {
        return;
    }
    logLine("{Startup} %@ | since-start=%@ ms | thread=%@", label, milliseconds(uptime() - origin()),
            threadWord());
}

} // namespace corvantis
