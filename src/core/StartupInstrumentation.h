#pragma once

#include <QString>

namespace corvantis {

// Trace lines that time the steps of start-up, written to the log only while the environment variable
// NEWS_STARTUP_TRACE is exactly "1". Callable from any thread.
class StartupInstrumentation {
public:
    [[nodiscard]] static bool isEnabled();
    // The current uptime in seconds, the mark to hand to `end`.
    static double begin(const QString& label);
    static void end(const QString& label, double start);
    static void mark(const QString& label);
    // Seconds of a steady clock (the system's uptime where the platform gives one).
    [[nodiscard]] static double uptime();
};

} // namespace corvantis
