/*
 * Maps Qt key events onto the keyboard model's virtual key codes in two ways. When there is a scan
 * code, the XKB keycode less 8 is looked up in kScanCodes, a table from kernel key codes to
 * virtual codes by position on the keyboard. When there is none, keyOfQtKey names the key from the
 * Qt key and the keypad flag, and keys::carbonKeyCode gives its code. nativeScanCode runs the same
 * table backwards, and modifierFlags translates the Qt modifier set, with Ctrl and Meta swapped
 * onto command and control.
 */
#include "presets/KeyEventAdapter.h"

#include "presets/Key.h"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace corvantis::keyevents {
namespace {

// XKB keycodes are the kernel's key codes plus this offset.
constexpr quint32 kXkbOffset = 8;
// Keys of other layouts that the model has codes for but no named key.
constexpr quint32 kIsoSection = 10;
constexpr quint32 kJisYen = 93;
constexpr quint32 kJisUnderscore = 94;
constexpr quint32 kJisKeypadComma = 95;
constexpr quint32 kJisEisu = 102;
constexpr quint32 kJisKana = 104;

// Kernel key code to virtual key code, by the key's place on the keyboard.
constexpr std::pair<quint32, quint32> kScanCodes[] = {
    {KEY_A, 0},
    {KEY_S, 1},
    {KEY_D, 2},
    {KEY_F, 3},
    {KEY_H, 4},
    {KEY_G, 5},
    {KEY_Z, 6},
    {KEY_X, 7},
    {KEY_C, 8},
    {KEY_V, 9},
    {KEY_102ND, kIsoSection},
    {KEY_B, 11},
    {KEY_Q, 12},
    {KEY_W, 13},
    {KEY_E, 14},
    {KEY_R, 15},
    {KEY_Y, 16},
    {KEY_T, 17},
    {KEY_1, 18},
    {KEY_2, 19},
    {KEY_3, 20},
    {KEY_4, 21},
    {KEY_6, 22},
    {KEY_5, 23},
    {KEY_EQUAL, 24},
    {KEY_9, 25},
    {KEY_7, 26},
    {KEY_MINUS, 27},
    {KEY_8, 28},
    {KEY_0, 29},
    {KEY_RIGHTBRACE, 30},
    {KEY_O, 31},
    {KEY_U, 32},
    {KEY_LEFTBRACE, 33},
    {KEY_I, 34},
    {KEY_P, 35},
    {KEY_ENTER, 36},
    {KEY_L, 37},
    {KEY_J, 38},
    {KEY_APOSTROPHE, 39},
    {KEY_K, 40},
    {KEY_SEMICOLON, 41},
    {KEY_BACKSLASH, 42},
    {KEY_COMMA, 43},
    {KEY_SLASH, 44},
    {KEY_N, 45},
    {KEY_M, 46},
    {KEY_DOT, 47},
    {KEY_TAB, 48},
    {KEY_SPACE, 49},
    {KEY_GRAVE, 50},
    {KEY_BACKSPACE, 51},
    {KEY_ESC, 53},
    {KEY_RIGHTCTRL, 54},
    {KEY_LEFTCTRL, 55},
    {KEY_LEFTSHIFT, 56},
    {KEY_CAPSLOCK, 57},
    {KEY_LEFTALT, 58},
    {KEY_LEFTMETA, 59},
    {KEY_RIGHTSHIFT, 60},
    {KEY_RIGHTALT, 61},
    {KEY_RIGHTMETA, 62},
    {KEY_FN, 63},
    {KEY_F17, 64},
    {KEY_KPDOT, 65},
    {KEY_KPASTERISK, 67},
    {KEY_KPPLUS, 69},
    {KEY_NUMLOCK, 71},
    {KEY_VOLUMEUP, 72},
    {KEY_VOLUMEDOWN, 73},
    {KEY_MUTE, 74},
    {KEY_KPSLASH, 75},
    {KEY_KPENTER, 76},
    {KEY_KPMINUS, 78},
    {KEY_F18, 79},
    {KEY_F19, 80},
    {KEY_KPEQUAL, 81},
    {KEY_KP0, 82},
    {KEY_KP1, 83},
    {KEY_KP2, 84},
    {KEY_KP3, 85},
    {KEY_KP4, 86},
    {KEY_KP5, 87},
    {KEY_KP6, 88},
    {KEY_KP7, 89},
    {KEY_F20, 90},
    {KEY_KP8, 91},
    {KEY_KP9, 92},
    {KEY_YEN, kJisYen},
    {KEY_RO, kJisUnderscore},
    {KEY_KPCOMMA, kJisKeypadComma},
    {KEY_F5, 96},
    {KEY_F6, 97},
    {KEY_F7, 98},
    {KEY_F3, 99},
    {KEY_F8, 100},
    {KEY_F9, 101},
    {KEY_MUHENKAN, kJisEisu},
    {KEY_F11, 103},
    {KEY_HENKAN, kJisKana},
    {KEY_F13, 105},
    {KEY_F16, 106},
    {KEY_F14, 107},
    {KEY_F10, 109},
    {KEY_F12, 111},
    {KEY_F15, 113},
    {KEY_INSERT, 114},
    {KEY_HOME, 115},
    {KEY_PAGEUP, 116},
    {KEY_DELETE, 117},
    {KEY_F4, 118},
    {KEY_END, 119},
    {KEY_F2, 120},
    {KEY_PAGEDOWN, 121},
    {KEY_F1, 122},
    {KEY_LEFT, 123},
    {KEY_RIGHT, 124},
    {KEY_DOWN, 125},
    {KEY_UP, 126},
};

// Names the key that a Qt key code stands for. Letters, digits and F1 to F20 rely on the order of
// the Key enum: Qt::Key_C is two past Qt::Key_A, so it gives the case two past Key::a, which is
// Key::c. The keypad flag sends digits and a few symbols to keypad keys. Everything else goes
// through the shared switch, and a Qt key it does not list gives none.
std::optional<Key> keyOfQtKey(int qtKey, bool keypad)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return static_cast<Key>(static_cast<int>(Key::a) + (qtKey - Qt::Key_A));
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        const int digit = qtKey - Qt::Key_0;
        // With the keypad flag, Qt::Key_5 gives keypad0 plus 5, which is Key::keypad5; without the
        // flag it gives Key::five.
        return static_cast<Key>(static_cast<int>(keypad ? Key::keypad0 : Key::zero) + digit);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20) {
        // Qt's function-key codes run consecutively, as Key::f1 to f20 do, so Qt::Key_F5 gives
        // Key::f5.
        return static_cast<Key>(static_cast<int>(Key::f1) + (qtKey - Qt::Key_F1));
    }
    // Checked before the shared switch, where the same Qt keys stand for the main keyboard's
    // period, slash, equal, minus, asterisk and plus.
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Period:
            return Key::keypadDecimal;
        case Qt::Key_Slash:
            return Key::keypadDivide;
        case Qt::Key_Enter:
            return Key::keypadEnter;
        case Qt::Key_Equal:
            return Key::keypadEquals;
        case Qt::Key_Minus:
            return Key::keypadMinus;
        case Qt::Key_Asterisk:
            return Key::keypadMultiply;
        case Qt::Key_Plus:
            return Key::keypadPlus;
        case Qt::Key_Clear:
            return Key::keypadClear;
        default:
            break;
        }
    }
    switch (qtKey) {
    // Shifted characters of a US layout name the key they are typed on.
    case Qt::Key_Exclam:
        return Key::one;
    case Qt::Key_At:
        return Key::two;
    case Qt::Key_NumberSign:
        return Key::three;
    case Qt::Key_Dollar:
        return Key::four;
    case Qt::Key_Percent:
        return Key::five;
    case Qt::Key_AsciiCircum:
        return Key::six;
    case Qt::Key_Ampersand:
        return Key::seven;
    case Qt::Key_Asterisk:
        return Key::eight;
    case Qt::Key_ParenLeft:
        return Key::nine;
    case Qt::Key_ParenRight:
        return Key::zero;
    case Qt::Key_Underscore:
    case Qt::Key_Minus:
        // A shifted and an unshifted character of one key give the same key, so underscore names
        // the minus key.
        return Key::minus;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return Key::equal;
    case Qt::Key_BraceLeft:
    case Qt::Key_BracketLeft:
        return Key::leftBracket;
    case Qt::Key_BraceRight:
    case Qt::Key_BracketRight:
        return Key::rightBracket;
    case Qt::Key_Bar:
    case Qt::Key_Backslash:
        return Key::backslash;
    case Qt::Key_Colon:
    case Qt::Key_Semicolon:
        return Key::semicolon;
    case Qt::Key_QuoteDbl:
    case Qt::Key_Apostrophe:
        return Key::quote;
    case Qt::Key_Less:
    case Qt::Key_Comma:
        return Key::comma;
    case Qt::Key_Greater:
    case Qt::Key_Period:
        return Key::period;
    case Qt::Key_Question:
    case Qt::Key_Slash:
        return Key::slash;
    case Qt::Key_AsciiTilde:
    case Qt::Key_QuoteLeft:
        return Key::grave;
    case Qt::Key_Space:
        return Key::space;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, and it is still the Tab key.
    case Qt::Key_Backtab:
        return Key::tab;
    case Qt::Key_Return:
        return Key::return_;
    case Qt::Key_Enter:
        // Without the keypad flag, Enter still names the keypad's Enter key.
        return Key::keypadEnter;
    case Qt::Key_Escape:
        return Key::escape;
    case Qt::Key_Backspace:
        // Backspace is the key the model calls delete; Qt's Delete is the forward delete.
        return Key::delete_;
    case Qt::Key_Delete:
        return Key::forwardDelete;
    case Qt::Key_Insert:
    // Insert has no case of its own and shares help.
    case Qt::Key_Help:
        return Key::help;
    case Qt::Key_Clear:
        return Key::keypadClear;
    case Qt::Key_Home:
        return Key::home;
    case Qt::Key_End:
        return Key::end;
    case Qt::Key_PageUp:
        return Key::pageUp;
    case Qt::Key_PageDown:
        return Key::pageDown;
    case Qt::Key_Left:
        return Key::leftArrow;
    case Qt::Key_Right:
        return Key::rightArrow;
    case Qt::Key_Up:
        return Key::upArrow;
    case Qt::Key_Down:
        return Key::downArrow;
    // Ctrl and Meta are swapped here as in modifierFlags: Ctrl names the command key and Meta
    // names the control key.
    case Qt::Key_Control:
        return Key::command;
    case Qt::Key_Meta:
        return Key::control;
    case Qt::Key_Alt:
        return Key::option;
    case Qt::Key_Shift:
        return Key::shift;
    case Qt::Key_CapsLock:
        return Key::capsLock;
    case Qt::Key_VolumeUp:
        return Key::volumeUp;
    case Qt::Key_VolumeDown:
        return Key::volumeDown;
    case Qt::Key_VolumeMute:
        return Key::mute;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<quint32> carbonKeyCode(quint32 nativeScanCode, int qtKey, Qt::KeyboardModifiers qtModifiers)
{
    // A zero scan code means the platform gave none, and only then is the Qt key used. A non-zero
    // code that is missing from the table gives none, with no fallback to the Qt key.
    if (nativeScanCode != 0) {
        // Codes 1 to 7 lie below the offset; subtracting would wrap the unsigned value, so they
        // are refused.
        if (nativeScanCode < kXkbOffset) {
            return std::nullopt;
        }
        const quint32 kernelCode = nativeScanCode - kXkbOffset;
        // Linear search of the table. XKB keycode 38 is kernel code 30, which is KEY_A, and gives
        // virtual code 0.
        for (const auto& [kernel, carbon] : kScanCodes) {
            if (kernel == kernelCode) {
                // Each kernel code has one row in the table, so the first match is the only one.
                return carbon;
            }
        }
        return std::nullopt;
    }
    // The keypad modifier makes keyOfQtKey pick the keypad variants.
    const auto key = keyOfQtKey(qtKey, qtModifiers.testFlag(Qt::KeypadModifier));
    if (!key) {
        return std::nullopt;
    }
    return keys::carbonKeyCode(*key);
}

std::optional<quint32> nativeScanCode(quint32 carbonKeyCode)
{
    // Returns the first row with this virtual code. A code with no row, such as 52, gives none.
    for (const auto& [kernel, carbon] : kScanCodes) {
        if (carbon == carbonKeyCode) {
            return kernel + kXkbOffset;
        }
    }
    return std::nullopt;
}

ModifierFlags modifierFlags(Qt::KeyboardModifiers qtModifiers)
{
    // Each Qt modifier adds one model flag, and the keypad modifier becomes numericPad, so keypad
    // presses carry that flag.
    ModifierFlags flags = 0;
    if (qtModifiers.testFlag(Qt::ControlModifier)) {
        flags |= modifiers::command;
    }
    if (qtModifiers.testFlag(Qt::MetaModifier)) {
        flags |= modifiers::control;
    }
    if (qtModifiers.testFlag(Qt::AltModifier)) {
        flags |= modifiers::option;
    }
    if (qtModifiers.testFlag(Qt::ShiftModifier)) {
        flags |= modifiers::shift;
    }
    if (qtModifiers.testFlag(Qt::KeypadModifier)) {
        flags |= modifiers::numericPad;
    }
    return flags;
}

} // namespace corvantis::keyevents
