#pragma once

#include "platform/Prompter.h"
#include "platform/Result.h"

#include <QString>

class QObject;

namespace corvantis {

class UserDefaults;

// Settings that could not be saved: the old ones are kept. `lockHeld`: another process of the program
// kept the settings locked, which is told as such, not as a volume without room.
[[nodiscard]] AlertRequest settingsNotSavedAlert(const QString& reason, bool lockHeld);
// Shows `settingsNotSavedAlert` through `prompter` whenever a save of `defaults` fails (once for a
// run of failures), for as long as `context` lives.
void tellFailedSettingsSaves(UserDefaults& defaults, QObject* context, Prompter& prompter);

// A rename that renamed nothing because it could not reserve its counter numbers.
[[nodiscard]] AlertRequest countersNotReservedAlert(const Error& why);

} // namespace corvantis
