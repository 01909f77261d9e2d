/*
 * Converts modifier flags between the 64-bit event layout and the four-bit key-combination mask,
 * and renders the set modifiers as symbols or as desktop key names joined by "+". The converters
 * and renderers test the four modifiers one at a time, so every other bit is dropped.
 */
#include "presets/ModifierFlags.h"

#include "presets/Key.h"

#include <QStringList>

#include <utility>

namespace corvantis::modifiers {

quint32 carbonModifiers(ModifierFlags flags)
{
    // Example: command | shift | capsLock gives 0x100 | 0x200 = 0x300. Caps lock has no bit in the
    // mask and is lost.
    quint32 carbon = 0;
    if (flags & command) {
        carbon |= carbonCommand;
    }
    if (flags & option) {
        carbon |= carbonOption;
    }
    if (flags & control) {
        carbon |= carbonControl;
    }
    if (flags & shift) {
        carbon |= carbonShift;
    }
    return carbon;
}

ModifierFlags fromCarbonModifiers(quint32 carbon)
{
    // Mask bits other than the four carbon constants are ignored. So
    // fromCarbonModifiers(carbonModifiers(f)) keeps only the four modifiers of f.
    ModifierFlags flags = 0;
    if (carbon & carbonCommand) {
        flags |= command;
    }
    if (carbon & carbonOption) {
        flags |= option;
    }
    if (carbon & carbonControl) {
        flags |= control;
    }
    if (carbon & carbonShift) {
        flags |= shift;
    }
    return flags;
}

ModifierFlags relevantModifierFlags(ModifierFlags flags)
{
    return flags & ModifierFlags{0xFF5E0000};
}

QString symbolString(ModifierFlags flags)
{
    QString text;
    if (flags & control) {
        text += keys::description(Key::control);
    }
    if (flags & option) {
        text += keys::description(Key::option);
    }
    if (flags & shift) {
        text += keys::description(Key::shift);
    }
    if (flags & command) {
        text += keys::description(Key::command);
    }
    return text;
}

QString desktopText(ModifierFlags flags)
{
    QStringList names;
    // The table fixes the output order, whatever the bit order. With no modifier set the result is
    // an empty string, and a single modifier gives its name alone, with no "+".
    const std::pair<ModifierFlags, Key> order[] = {
        {shift, Key::shift}, {command, Key::command}, {option, Key::option}, {control, Key::control}};
    for (const auto& [flag, key] : order) {
        if (flags & flag) {
            names.append(keys::desktopName(key));
        }
    }
    return names.join(QLatin1Char('+'));
}

} // namespace corvantis::modifiers
