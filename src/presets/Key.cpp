/*
 * Describes every key in one constant table, indexed by the key's place in the enumeration: its
 * case name, its platform key code, the glyph shown for it and other spellings accepted when
 * reading a name. A second table, built at compile time, turns a key code back into that index.
 * Lookups by key index the first table directly; desktopName gives PC keyboard words for keys with
 * a named counterpart and falls back to the glyph; keyFromName scans the table for a
 * case-insensitive match.
 */
#include "presets/Key.h"

#include <QStringList>

#include <array>

namespace corvantis::keys {
namespace {

// One row of the table; its position, not a field, is the key's value in the enumeration, so rows
// must stay in enumeration order.
struct KeyInfo {
    const char* caseName;
    // Must be below 127 to fit the code table; each code should appear once, as a later row with
    // the same code would take the earlier one's place in that table.
    quint32 code;
    const char* glyph; // UTF-8
    // Further accepted inputs besides the case name, UTF-8, separated by '\x1f'.
    const char* alsoAccepted;
};

// In the order of the enumeration.
constexpr std::array<KeyInfo, kKeyCount> kKeys{{
    {"a", 0, "A", ""},
    {"b", 11, "B", ""},
    {"c", 8, "C", ""},
    {"d", 2, "D", ""},
    {"e", 14, "E", ""},
    {"f", 3, "F", ""},
    {"g", 5, "G", ""},
    {"h", 4, "H", ""},
    {"i", 34, "I", ""},
    {"j", 38, "J", ""},
    {"k", 40, "K", ""},
    {"l", 37, "L", ""},
    {"m", 46, "M", ""},
    {"n", 45, "N", ""},
    {"o", 31, "O", ""},
    {"p", 35, "P", ""},
    {"q", 12, "Q", ""},
    {"r", 15, "R", ""},
    {"s", 1, "S", ""},
    {"t", 17, "T", ""},
    {"u", 32, "U", ""},
    {"v", 9, "V", ""},
    {"w", 13, "W", ""},
    {"x", 7, "X", ""},
    {"y", 16, "Y", ""},
    {"z", 6, "Z", ""},
    {"zero", 29, "0", "0"},
    {"one", 18, "1", "1"},
    {"two", 19, "2", "2"},
    {"three", 20, "3", "3"},
    {"four", 21, "4", "4"},
    {"five", 23, "5", "5"},
    {"six", 22, "6", "6"},
    {"seven", 26, "7", "7"},
    {"eight", 28, "8", "8"},
    {"nine", 25, "9", "9"},
    {"period", 47, ".", "."},
    {"quote", 39, "\"", "\""},
    {"rightBracket", 30, "]", "]"},
    {"semicolon", 41, ";", ";"},
    {"slash", 44, "/", "/"},
    {"backslash", 42, "\\", "\\"},
    {"comma", 43, ",", ","},
    {"equal", 24, "=", "="},
    {"grave", 50, "`", "`\x1f\xCB\x8B\x1f\xEF\xBD\x80"}, // U+02CB, U+FF40
    {"leftBracket", 33, "[", "["},
    {"minus", 27, "-", "-"},
    {"space", 49, "\xE2\x90\xA3", " \x1f\xE2\x90\xA3"},
    {"tab", 48, "\xE2\x87\xA5", "\t\x1f\xE2\x87\xA5"},
    // ↩ U+FE0E, carriage return, ⏎ U+23CE, ⮐ U+2B90
    {"return", 36, "\xE2\x86\xA9\xEF\xB8\x8E",
     "\r\x1f\xE2\x86\xA9\xEF\xB8\x8E\x1f\xE2\x8F\x8E\x1f\xE2\xAE\x90"},
    {"command", 55, "\xE2\x8C\x98", "\xE2\x8C\x98\x1f\xEF\xA3\xBF"}, // ⌘, U+F8FF
    {"rightCommand", 54, "\xE2\x8C\x98", ""},
    {"option", 58, "\xE2\x8C\xA5", "\xE2\x8C\xA5"},
    {"rightOption", 61, "\xE2\x8C\xA5", ""},
    {"control", 59, "\xE2\x8C\x83", "\xE2\x8C\x83"},
    {"rightControl", 62, "\xE2\x8C\x83", ""},
    {"shift", 56, "\xE2\x87\xA7", "\xE2\x87\xA7"},
    {"rightShift", 60, "\xE2\x87\xA7", ""},
    {"function", 63, "fn", "fn"},
    {"capsLock", 57, "\xE2\x87\xAA", "\xE2\x87\xAA"},
    {"pageUp", 116, "\xE2\x87\x9E", "\xE2\x87\x9E"},
    {"pageDown", 121, "\xE2\x87\x9F", "\xE2\x87\x9F"},
    {"home", 115, "\xE2\x86\x96", "\xE2\x86\x96"},
    {"end", 119, "\xE2\x86\x98", "\xE2\x86\x98"},
    {"upArrow", 126, "\xE2\x86\x91", "\xE2\x86\x91"},
    {"rightArrow", 124, "\xE2\x86\x92", "\xE2\x86\x92"},
    {"downArrow", 125, "\xE2\x86\x93", "\xE2\x86\x93"},
    {"leftArrow", 123, "\xE2\x86\x90", "\xE2\x86\x90"},
    // Function keys: U+F860 (one digit follows) or U+F861 (two digits follow), then "F" and the number.
    {"f1", 122,
     "\xEF\xA1\xA0"
     "F1",
     "\xEF\xA1\xA0"
     "F1"},
    {"f2", 120,
     "\xEF\xA1\xA0"
     "F2",
     "\xEF\xA1\xA0"
     "F2"},
    {"f3", 99,
     "\xEF\xA1\xA0"
     "F3",
     "\xEF\xA1\xA0"
     "F3"},
    {"f4", 118,
     "\xEF\xA1\xA0"
     "F4",
     "\xEF\xA1\xA0"
     "F4"},
    {"f5", 96,
     "\xEF\xA1\xA0"
     "F5",
     "\xEF\xA1\xA0"
     "F5"},
    {"f6", 97,
     "\xEF\xA1\xA0"
     "F6",
     "\xEF\xA1\xA0"
     "F6"},
    {"f7", 98,
     "\xEF\xA1\xA0"
     "F7",
     "\xEF\xA1\xA0"
     "F7"},
    {"f8", 100,
     "\xEF\xA1\xA0"
     "F8",
     "\xEF\xA1\xA0"
     "F8"},
    {"f9", 101,
     "\xEF\xA1\xA0"
     "F9",
     "\xEF\xA1\xA0"
     "F9"},
    {"f10", 109,
     "\xEF\xA1\xA1"
     "F10",
     "\xEF\xA1\xA1"
     "F10"},
    {"f11", 103,
     "\xEF\xA1\xA1"
     "F11",
     "\xEF\xA1\xA1"
     "F11"},
    {"f12", 111,
     "\xEF\xA1\xA1"
     "F12",
     "\xEF\xA1\xA1"
     "F12"},
    {"f13", 105,
     "\xEF\xA1\xA1"
     "F13",
     "\xEF\xA1\xA1"
     "F13"},
    {"f14", 107,
     "\xEF\xA1\xA1"
     "F14",
     "\xEF\xA1\xA1"
     "F14"},
    {"f15", 113,
     "\xEF\xA1\xA1"
     "F15",
     "\xEF\xA1\xA1"
     "F15"},
    {"f16", 106,
     "\xEF\xA1\xA1"
     "F16",
     "\xEF\xA1\xA1"
     "F16"},
    {"f17", 64,
     "\xEF\xA1\xA1"
     "F17",
     "\xEF\xA1\xA1"
     "F17"},
    {"f18", 79,
     "\xEF\xA1\xA1"
     "F18",
     "\xEF\xA1\xA1"
     "F18"},
    {"f19", 80,
     "\xEF\xA1\xA1"
     "F19",
     "\xEF\xA1\xA1"
     "F19"},
    {"f20", 90,
     "\xEF\xA1\xA1"
     "F20",
     "\xEF\xA1\xA1"
     "F20"},
    {"keypad0", 82, "0", ""},
    {"keypad1", 83, "1", ""},
    {"keypad2", 84, "2", ""},
    {"keypad3", 85, "3", ""},
    {"keypad4", 86, "4", ""},
    {"keypad5", 87, "5", ""},
    {"keypad6", 88, "6", ""},
    {"keypad7", 89, "7", ""},
    {"keypad8", 91, "8", ""},
    {"keypad9", 92, "9", ""},
    {"keypadClear", 71, "\xE2\x8C\xA7", "\xE2\x8C\xA7"},
    {"keypadDecimal", 65, ".", ""},
    {"keypadDivide", 75, "/", ""},
    {"keypadEnter", 76, "\xE2\x86\xA9\xEF\xB8\x8E", ""},
    {"keypadEquals", 81, "=", ""},
    {"keypadMinus", 78, "-", ""},
    {"keypadMultiply", 67, "\xF0\x9D\x97\x91", ""}, // U+1D5D1
    {"keypadPlus", 69, "+", ""},
    {"escape", 53, "\xE2\x8E\x8B", "\xE2\x8E\x8B"},
    {"delete", 51, "\xE2\x8C\xAB", "\xE2\x8C\xAB"},
    {"forwardDelete", 117, "\xE2\x8C\xA6", "\xE2\x8C\xA6"},
    {"help", 114, "?\xE2\x83\x9D", "?\xE2\x83\x9D"}, // "?" then U+20DD
    {"volumeUp", 72, "\xF0\x9F\x94\x8A", "\xF0\x9F\x94\x8A"},
    {"volumeDown", 73, "\xF0\x9F\x94\x89", "\xF0\x9F\x94\x89"},
    {"mute", 74, "\xF0\x9F\x94\x87", "\xF0\x9F\x94\x87"},
}};

// Works as a marker only while the table has fewer than 255 rows, so that no real index equals it.
constexpr quint8 kNoKey = 0xFF;

// Code (0 to 126) to case index, or kNoKey.
constexpr std::array<quint8, 127> makeCodeTable()
{
    // Filled with kNoKey afterwards because zero-initialised entries would all read as index 0,
    // the letter a.
    std::array<quint8, 127> table{};
    for (auto& entry : table) {
        entry = kNoKey;
    }
    for (std::size_t index = 0; index < kKeys.size(); ++index) {
        // Example: row 1, b, has code 11, so table[11] becomes 1 and code 11 reads back as b.
        table[kKeys[index].code] = static_cast<quint8>(index);
    }
    return table;
}

// Computed during compilation, so reading a code needs no search.
constexpr std::array<quint8, 127> kCodeTable = makeCodeTable();

} // namespace

std::optional<Key> keyFromCarbonKeyCode(quint32 code)
{
    // The size check comes first so a code of 127 or more never indexes the table; code 10, which
    // no row uses, finds kNoKey and gives nothing.
    if (code >= kCodeTable.size() || kCodeTable[code] == kNoKey) {
        return std::nullopt;
    }
    return static_cast<Key>(kCodeTable[code]);
}

quint32 carbonKeyCode(Key key)
{
    // Indexes the row directly; the key must be one of the enumeration's values, as nothing here
    // checks the range.
    return kKeys[static_cast<std::size_t>(key)].code;
}

QString description(Key key)
{
    // The glyph is stored as UTF-8 and decoded on every call.
    return QString::fromUtf8(kKeys[static_cast<std::size_t>(key)].glyph);
}

QString desktopName(Key key)
{
    // Relies on f1 to f20 being consecutive: f12 sits eleven places after f1, so it reads F12.
    if (key >= Key::f1 && key <= Key::f20) {
        return QStringLiteral("F%1").arg(static_cast<int>(key) - static_cast<int>(Key::f1) + 1);
    }
    // The same for the keypad digits, which count from 0: keypad7 is seven places after keypad0
    // and reads Keypad 7.
    if (key >= Key::keypad0 && key <= Key::keypad9) {
        return QStringLiteral("Keypad %1").arg(static_cast<int>(key) - static_cast<int>(Key::keypad0));
    }
    // The keys of a PC keyboard at the places the model's codes stand for; the others read as drawn.
    switch (key) {
    case Key::space:
        return QStringLiteral("Space");
    case Key::tab:
        return QStringLiteral("Tab");
    case Key::return_:
        return QStringLiteral("Return");
    // Left and right variants of each modifier give the same word.
    case Key::command:
    case Key::rightCommand:
        return QStringLiteral("Ctrl");
    case Key::option:
    case Key::rightOption:
        return QStringLiteral("Alt");
    case Key::control:
    case Key::rightControl:
        return QStringLiteral("Super");
    case Key::shift:
    case Key::rightShift:
        return QStringLiteral("Shift");
    case Key::function:
        return QStringLiteral("Fn");
    case Key::capsLock:
        return QStringLiteral("Caps Lock");
    case Key::pageUp:
        return QStringLiteral("Page Up");
    case Key::pageDown:
        return QStringLiteral("Page Down");
    case Key::home:
        return QStringLiteral("Home");
    case Key::end:
        return QStringLiteral("End");
    case Key::upArrow:
        return QStringLiteral("Up");
    case Key::rightArrow:
        return QStringLiteral("Right");
    case Key::downArrow:
        return QStringLiteral("Down");
    case Key::leftArrow:
        return QStringLiteral("Left");
    case Key::keypadClear:
        return QStringLiteral("Num Lock");
    case Key::keypadDecimal:
        return QStringLiteral("Keypad .");
    case Key::keypadDivide:
        return QStringLiteral("Keypad /");
    case Key::keypadEnter:
        return QStringLiteral("Keypad Enter");
    case Key::keypadEquals:
        return QStringLiteral("Keypad =");
    case Key::keypadMinus:
        return QStringLiteral("Keypad -");
    case Key::keypadMultiply:
        return QStringLiteral("Keypad *");
    case Key::keypadPlus:
        return QStringLiteral("Keypad +");
    case Key::escape:
        return QStringLiteral("Escape");
    case Key::delete_:
        return QStringLiteral("Backspace");
    case Key::forwardDelete:
        return QStringLiteral("Delete");
    case Key::help:
        return QStringLiteral("Insert");
    case Key::volumeUp:
        return QStringLiteral("Volume Up");
    case Key::volumeDown:
        return QStringLiteral("Volume Down");
    case Key::mute:
        return QStringLiteral("Mute");
    // Letters, digits, punctuation and any other key not listed fall back to their glyph: a gives
    // A, and period gives a full stop.
    default:
        return description(key);
    }
}

QString caseName(Key key)
{
    // Case names are plain ASCII, so Latin-1 decoding is enough.
    return QString::fromLatin1(kKeys[static_cast<std::size_t>(key)].caseName);
}

std::optional<Key> keyFromName(const QString& name)
{
    // No case name is empty and the split drops empty alternatives, so an empty name could match
    // nothing; returning early skips the scan.
    if (name.isEmpty()) {
        return std::nullopt;
    }
    // Both sides are lower-cased, so ESCAPE and Escape find escape, and RIGHTSHIFT finds
    // rightShift.
    const QString wanted = name.toLower();
    // Rows are tried in order and the first match wins: 0 is an alternative of zero and keypad0
    // lists none, so 0 gives zero, and a full stop gives period rather than keypadDecimal.
    for (std::size_t index = 0; index < kKeys.size(); ++index) {
        const KeyInfo& info = kKeys[index];
        // The case name is checked before the row's alternatives, but a later row's case name
        // never beats an earlier row's alternative.
        if (QString::fromLatin1(info.caseName).toLower() == wanted) {
            return static_cast<Key>(index);
        }
        const QStringList others =
            QString::fromUtf8(info.alsoAccepted).split(QChar(0x1f), Qt::SkipEmptyParts);
        for (const QString& other : others) {
            if (other.toLower() == wanted) {
                return static_cast<Key>(index);
            }
        }
    }
    return std::nullopt;
}

} // namespace corvantis::keys
