/*
 * Keeps the process-wide logging flag in step with the "loggerIsOn" default, and logs the first
 * missing prefix of a broken path. The `DebugManager` sets the flag from the default when it is
 * built and again from its observer, and stays the shared instance until it is destroyed.
 */
#include "core/DebugLog.h"

#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QLoggingCategory>

namespace corvantis {

namespace debuglog {
std::atomic<bool> g_loggingEnabled{false};
} // namespace debuglog

namespace {
DebugManager* g_sharedDebugManager = nullptr;

// Every run writes many diagnostic lines: the user default lets them through only while this category
// is traced (QT_LOGGING_RULES="corvantis.debuglog.debug=true"), so that standard error holds what the
// user must read.
Q_LOGGING_CATEGORY(lcDebugLog, "corvantis.debuglog", QtInfoMsg)

bool loggerWanted()
{
    // Both must hold: with the default on, the flag stays false unless this category's debug level
    // is enabled.
    return UserDefaults::standard().boolValue(QStringLiteral("loggerIsOn")) && log::isTracing(lcDebugLog());
}
} // namespace

DebugManager::DebugManager(QObject* parent)
    : QObject(parent)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.observe(QStringLiteral("loggerIsOn"), this,
                     [this](const QVariant&) { setLoggerIsOn(loggerWanted()); });
    // The flag starts false, so it is set here from the current default and not only by the
    // observer.
    setLoggerIsOn(loggerWanted());
    g_sharedDebugManager = this;
}

DebugManager::~DebugManager()
{
    // Cleared only if it still points here, so destroying an older manager after a newer one
    // leaves the newer one shared.
    if (g_sharedDebugManager == this)
        g_sharedDebugManager = nullptr;
}

DebugManager* DebugManager::sharedDebugManager()
{
    return g_sharedDebugManager;
}

void DebugManager::setLoggerIsOn(bool on)
{
    debuglog::g_loggingEnabled.store(on, std::memory_order_relaxed);
}

void DebugUtilities::identifyIncorrectPathComponent(const QString& path)
{
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    // A relative "a/b" is checked as "./a" then "./a/b"; an absolute "/a/b" as "/a" then "/a/b".
    QString partial = path.startsWith(u'/') ? QString() : QStringLiteral(".");
    for (const QString& component : components) {
        partial += u'/' + component;
        // A dangling symbolic link fails `exists()` but is itself on disk, so it still counts as
        // present.
        if (!QFileInfo::exists(partial) && !QFileInfo(partial).isSymLink()) {
            DebugLog("*****************************************************");
            DebugLog("Checking path: %@", path);
            DebugLog("ERROR on last path component: %@", partial);
            break;
        }
    }
    DebugLog(" ");
}

} // namespace corvantis
