/*
 * Answers the program's version, name and support address from values built into the program; only
 * the address can be overridden, by a user default.
 */
#include "platform/AppInfo.h"

#include "platform/BuildInfo.h"
#include "platform/UserDefaults.h"

namespace corvantis {

QString applicationVersion()
{
    return QString::fromUtf8(BuildInfo::version);
}

QString applicationName()
{
    return QString::fromUtf8(BuildInfo::productName);
}

QString supportAddress()
{
    const auto configured = UserDefaults::standard().string(QStringLiteral("supportAddress"));
    // A value of whitespace alone counts as unset.
    if (configured && !configured->trimmed().isEmpty())
        return configured->trimmed();
    return QString::fromUtf8(BuildInfo::defaultSupportAddress);
}

} // namespace corvantis
