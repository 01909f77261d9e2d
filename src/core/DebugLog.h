#pragma once

#include "platform/Log.h"

#include <QObject>
#include <QString>

#include <atomic>

namespace corvantis {

namespace debuglog {
// Mirrors the user default "loggerIsOn"; false until the `DebugManager` exists.
extern std::atomic<bool> g_loggingEnabled;
} // namespace debuglog

// The program's diagnostic log line: written only while logging is on, and formatted only then.
template <typename... Args>
void DebugLog(log::Format format, const Args&... args)
{
    if (!debuglog::g_loggingEnabled.load(std::memory_order_relaxed))
        return;
    log::writeLine(log::format(format, args...));
}

// Follows the user default "loggerIsOn" and keeps the logging flag in step with it.
class DebugManager : public QObject {
    Q_OBJECT

public:
    // Reads "loggerIsOn" from the standard defaults, observes it, and becomes the shared instance.
    explicit DebugManager(QObject* parent = nullptr);
    ~DebugManager() override;

    [[nodiscard]] static DebugManager* sharedDebugManager();
    // Sets the flag directly; the user default is not changed.
    void setLoggerIsOn(bool on);
};

class DebugUtilities {
public:
    // Logs where a path stops existing: the first partial path that is missing.
    static void identifyIncorrectPathComponent(const QString& path);
};

} // namespace corvantis
