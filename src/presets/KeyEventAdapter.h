#pragma once

#include "presets/ModifierFlags.h"

#include <Qt>

#include <optional>

namespace corvantis {

// Turns what a Qt key event carries into the virtual key code and modifier flags of the keyboard model:
// the physical key by its scan code when the platform gives one (an XKB keycode, which is the kernel's
// key code plus 8), by the Qt key otherwise (offscreen platform, synthetic events). Ctrl is the command
// modifier and Meta the control modifier, as Qt arranges them on the platform the model comes from.
namespace keyevents {

[[nodiscard]] std::optional<quint32> carbonKeyCode(quint32 nativeScanCode, int qtKey,
                                                   Qt::KeyboardModifiers qtModifiers);
[[nodiscard]] ModifierFlags modifierFlags(Qt::KeyboardModifiers qtModifiers);
// The XKB keycode of the key at the place a virtual key code stands for; none for codes of no key.
[[nodiscard]] std::optional<quint32> nativeScanCode(quint32 carbonKeyCode);

} // namespace keyevents
} // namespace corvantis
