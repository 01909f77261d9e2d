#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace corvantis {

// The physical keys the program knows, each standing for one virtual key code of the keyboard model
// that stored key combinations use. The order is fixed: it is the case index of the lookup tables.
// `return` and `delete` are C++ keywords and carry a trailing underscore.
enum class Key : quint8 {
    a,
    b,
    c,
    d,
    e,
    f,
    g,
    h,
    i,
    j,
    k,
    l,
    m,
    n,
    o,
    p,
    q,
    r,
    s,
    t,
    u,
    v,
    w,
    x,
    y,
    z,
    zero,
    one,
    two,
    three,
    four,
    five,
    six,
    seven,
    eight,
    nine,
    period,
    quote,
    rightBracket,
    semicolon,
    slash,
    backslash,
    comma,
    equal,
    grave,
    leftBracket,
    minus,
    space,
    tab,
    return_,
    command,
    rightCommand,
    option,
    rightOption,
    control,
    rightControl,
    shift,
    rightShift,
    function,
    capsLock,
    pageUp,
    pageDown,
    home,
    end,
    upArrow,
    rightArrow,
    downArrow,
    leftArrow,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    f13,
    f14,
    f15,
    f16,
    f17,
    f18,
    f19,
    f20,
    keypad0,
    keypad1,
    keypad2,
    keypad3,
    keypad4,
    keypad5,
    keypad6,
    keypad7,
    keypad8,
    keypad9,
    keypadClear,
    keypadDecimal,
    keypadDivide,
    keypadEnter,
    keypadEquals,
    keypadMinus,
    keypadMultiply,
    keypadPlus,
    escape,
    delete_,
    forwardDelete,
    help,
    volumeUp,
    volumeDown,
    mute,
};

inline constexpr int kKeyCount = 113;

namespace keys {

// The key of a virtual key code; none for a code above 126 and for the codes no key stands for.
[[nodiscard]] std::optional<Key> keyFromCarbonKeyCode(quint32 code);
[[nodiscard]] quint32 carbonKeyCode(Key key);
// The display glyph ("A", "⌘", "↩︎", ...).
[[nodiscard]] QString description(Key key);
// The key's name as a Linux desktop writes it in a shortcut ("A", "Ctrl", "Return", "Page Up", "F5").
[[nodiscard]] QString desktopName(Key key);
// The key named or drawn by `name`, compared without regard to letter case.
[[nodiscard]] std::optional<Key> keyFromName(const QString& name);
// The case name ("rightCommand", "return").
[[nodiscard]] QString caseName(Key key);

} // namespace keys
} // namespace corvantis
