#pragma once

#include <QString>
#include <QtGlobal>

namespace corvantis {

// Event modifier flags in the bit layout stored key combinations and the command window use, and the
// conversion to and from the four-bit modifier mask of a key combination.
using ModifierFlags = quint64;

namespace modifiers {

inline constexpr ModifierFlags capsLock = ModifierFlags{1} << 16;
inline constexpr ModifierFlags shift = ModifierFlags{1} << 17;
inline constexpr ModifierFlags control = ModifierFlags{1} << 18;
inline constexpr ModifierFlags option = ModifierFlags{1} << 19;
inline constexpr ModifierFlags command = ModifierFlags{1} << 20;
inline constexpr ModifierFlags numericPad = ModifierFlags{1} << 21;
inline constexpr ModifierFlags help = ModifierFlags{1} << 22;
inline constexpr ModifierFlags function = ModifierFlags{1} << 23;

inline constexpr quint32 carbonCommand = 0x100;
inline constexpr quint32 carbonShift = 0x200;
inline constexpr quint32 carbonOption = 0x800;
inline constexpr quint32 carbonControl = 0x1000;

// Only command, option, control and shift survive either way.
[[nodiscard]] quint32 carbonModifiers(ModifierFlags flags);
[[nodiscard]] ModifierFlags fromCarbonModifiers(quint32 carbon);
// Without the device-dependent low 16 bits, caps lock, numeric pad and function.
[[nodiscard]] ModifierFlags relevantModifierFlags(ModifierFlags flags);
// ⌃⌥⇧⌘ in this order, each only when set.
[[nodiscard]] QString symbolString(ModifierFlags flags);
// The modifiers as a Linux desktop names them, in its order, joined by "+": "Shift+Ctrl+Alt+Super".
// Command is the Ctrl key and control the Super key, as the keyboard events arrive.
[[nodiscard]] QString desktopText(ModifierFlags flags);

} // namespace modifiers
} // namespace corvantis
