/*
 * Builds the warning alerts for settings that could not be saved and for a rename that could not
 * reserve its counter numbers, and connects the settings' save-failure signal to a prompter. Both
 * builders share a sentence that names another running process of the application, used when a
 * held lock or a timeout caused the failure; otherwise the given reason comes first.
 */
#include "window/SettingsAlerts.h"

#include "platform/AppInfo.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QObject>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Free functions have no QObject tr(), so this helper looks strings up under the "SettingsAlerts"
// translation context.
QString tr(const char* text)
{
    return QCoreApplication::translate("SettingsAlerts", text);
}

QString inUseByAnotherProcess()
{
    return tr("The settings are in use by another %1 process.").arg(applicationName());
}

} // namespace

AlertRequest settingsNotSavedAlert(const QString& reason, bool lockHeld)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("Your settings could not be saved.");
    if (lockHeld)
        alert.informativeText =
            inUseByAnotherProcess() + u' ' +
            tr("The settings saved before are kept. Changes are saved again with the next "
               "change, once that process is done with them.");
    else
        alert.informativeText =
            reason + u"\n\n"_s +
            tr("The settings saved before are kept. Changes are saved again with the next "
               "change, once there is room.");
    return alert;
}

void tellFailedSettingsSaves(UserDefaults& defaults, QObject* context, Prompter& prompter)
{
    // The lambda keeps `prompter` by reference, so it must outlive `context`; the connection ends
    // when `context` is destroyed, and the alert's answer is discarded.
    QObject::connect(&defaults, &UserDefaults::saveFailed, context,
                     [&prompter](const QString& reason, bool lockHeld) {
                         (void)prompter.runAlert(settingsNotSavedAlert(reason, lockHeld));
                     });
}

AlertRequest countersNotReservedAlert(const Error& why)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = tr("Nothing was renamed: the counter's numbers could not be reserved.");
    // A timeout is read as another process holding the numbers; any other error shows its message
    // alone when it already names the path, else describe().
    if (why.code == ErrorCode::TimedOut)
        alert.informativeText =
            inUseByAnotherProcess() + u' ' + tr("Rename again once it is done with them.");
    else
        alert.informativeText = (why.message.contains(why.path) ? why.message : why.describe()) + u"\n\n"_s +
                                tr("Numbers that are not reserved could be used again by the next rename.");
    return alert;
}

} // namespace corvantis
