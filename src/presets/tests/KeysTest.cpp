/*
 * Tests the key tables and their conversions. Each Key maps to one code of at most 126 and back
 * again; keys render as glyph strings and are found by name; modifier flags convert to and from
 * their code-level bits; KeyCombo builds descriptions, desktop text and serialized forms; and the
 * event adapter turns Linux scan codes or Qt keys into key codes. Most tables are checked in both
 * directions, so an edit on one side that the other side lacks fails here. The chars helper builds
 * strings from code points so that glyphs above the basic plane can be written.
 */
#include "presets/Key.h"
#include "presets/KeyCombo.h"
#include "presets/KeyEventAdapter.h"
#include "presets/ModifierFlags.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <set>

using namespace corvantis;

namespace {

// Builds a string from UTF-32 code points, one at a time, so a code point above 0xFFFF such as
// 0x1D5D1 becomes a surrogate pair; {0xF860, 'F', '1'} gives three code points.
QString chars(std::initializer_list<char32_t> codePoints)
{
    QString text;
    for (char32_t codePoint : codePoints) {
        text += QString::fromUcs4(&codePoint, 1);
    }
    return text;
}

} // namespace

TEST(Keys, EveryKeyRoundTripsThroughItsCodeAndTheHolesGiveNone)
{
    std::set<quint32> used;
    // Every key's code must be unique, at most 126, and map back to the same key.
    for (int index = 0; index < kKeyCount; ++index) {
        const auto key = static_cast<Key>(index);
        const quint32 code = keys::carbonKeyCode(key);
        EXPECT_LE(code, 126u);
        // insert reports false for a code already seen, which marks a duplicate.
        EXPECT_TRUE(used.insert(code).second) << "code " << code << " used twice";
        EXPECT_EQ(keys::keyFromCarbonKeyCode(code), key) << keys::caseName(key).toStdString();
    }
    // The codes from 0 to 126 that no key uses; the loop requires the unused set to equal exactly
    // this set, so adding or removing a key means editing this list.
    const std::set<quint32> holes{10, 52, 66, 68, 70, 77, 93, 94, 95, 102, 104, 108, 110, 112};
    for (quint32 code = 0; code <= 126; ++code) {
        EXPECT_EQ(holes.count(code) == 1, used.count(code) == 0) << code;
    }
    // Codes past the table, up to the largest 32-bit value, give none.
    EXPECT_EQ(keys::keyFromCarbonKeyCode(127), std::nullopt);
    EXPECT_EQ(keys::keyFromCarbonKeyCode(4294967295u), std::nullopt);
    EXPECT_EQ(keys::keyFromCarbonKeyCode(54), Key::rightCommand);
    // Code 0 is a real key, so a code of 0 cannot stand for "no key".
    EXPECT_EQ(keys::keyFromCarbonKeyCode(0), Key::a);
}

TEST(Keys, Glyphs)
{
    // Letters show in upper case, and keypad keys show the same glyph as their main-row keys; F1
    // to F9 take the 0xF860 prefix before two characters and F10 to F20 take 0xF861 before three.
    const struct {
        Key key;
        QString glyph;
    } rows[] = {
        {Key::a, QStringLiteral("A")},
        {Key::z, QStringLiteral("Z")},
        {Key::seven, QStringLiteral("7")},
        {Key::keypad7, QStringLiteral("7")},
        {Key::quote, QStringLiteral("\"")},
        {Key::grave, QStringLiteral("`")},
        {Key::keypadDivide, QStringLiteral("/")},
        {Key::space, chars({0x2423})},
        {Key::return_, chars({0x21A9, 0xFE0E})},
        {Key::keypadEnter, chars({0x21A9, 0xFE0E})},
        {Key::rightCommand, chars({0x2318})},
        {Key::rightOption, chars({0x2325})},
        {Key::control, chars({0x2303})},
        {Key::rightShift, chars({0x21E7})},
        {Key::function, QStringLiteral("fn")},
        {Key::keypadMultiply, chars({0x1D5D1})},
        {Key::help, chars({'?', 0x20DD})},
        {Key::volumeUp, chars({0x1F50A})},
        {Key::mute, chars({0x1F507})},
        {Key::f1, chars({0xF860, 'F', '1'})},
        {Key::f9, chars({0xF860, 'F', '9'})},
        {Key::f10, chars({0xF861, 'F', '1', '0'})},
        {Key::f20, chars({0xF861, 'F', '2', '0'})},
        {Key::forwardDelete, chars({0x2326})},
        {Key::pageDown, chars({0x21DF})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(keys::caseName(row.key).toStdString());
        EXPECT_EQ(keys::description(row.key), row.glyph);
    }
}

TEST(Keys, LookupByName)
{
    // Names match without regard to case, and one key can have several spellings, including its
    // own description glyph. The empty string, "+" and the keypad-multiply glyph give none, so
    // lookup is not the inverse of description for every key; the ⌘ glyph finds command even
    // though rightCommand shows it too.
    const struct {
        QString name;
        std::optional<Key> key;
    } rows[] = {
        {QStringLiteral("return"), Key::return_},
        {QStringLiteral("ReTuRn"), Key::return_},
        {QStringLiteral("\r"), Key::return_},
        {chars({0x23CE}), Key::return_},
        {chars({0x2B90}), Key::return_},
        {chars({0x21A9, 0xFE0E}), Key::return_},
        {QStringLiteral("5"), Key::five},
        {QStringLiteral("keypad5"), Key::keypad5},
        {QStringLiteral("RIGHTBRACKET"), Key::rightBracket},
        {QStringLiteral("rightcommand"), Key::rightCommand},
        {QStringLiteral("capslock"), Key::capsLock},
        {QStringLiteral("volumedown"), Key::volumeDown},
        {chars({0xF861, 'F', '1', '2'}), Key::f12},
        {QStringLiteral("a"), Key::a},
        {QStringLiteral("A"), Key::a},
        {QStringLiteral(","), Key::comma},
        {chars({0xF8FF}), Key::command},
        {chars({0x02CB}), Key::grave},
        {chars({0xFF40}), Key::grave},
        {QStringLiteral(" "), Key::space},
        {QStringLiteral("\t"), Key::tab},
        {QStringLiteral("fn"), Key::function},
        {chars({'?', 0x20DD}), Key::help},
        {QString(), std::nullopt},
        {QStringLiteral("+"), std::nullopt},
        {chars({0x1D5D1}), std::nullopt},
        {chars({0x2318}), Key::command},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(keys::keyFromName(row.name), row.key);
    }
}

TEST(Keys, ModifierConversionsAndGlyphOrder)
{
    const ModifierFlags all = modifiers::command | modifiers::shift | modifiers::option | modifiers::control;
    // Glyphs come out in the order control, option, shift, command, whatever order the flags were
    // combined in.
    EXPECT_EQ(modifiers::symbolString(all), chars({0x2303, 0x2325, 0x21E7, 0x2318}));
    EXPECT_EQ(modifiers::symbolString(0), QString());
    // Only the four modifier bits survive; caps lock, function and the low stray bits are dropped,
    // which gives 0x1B00.
    EXPECT_EQ(modifiers::carbonModifiers(all | modifiers::capsLock | modifiers::function | 0xFFFF), 0x1B00u);
    // All 32 bits set convert back to just the four modifier flags.
    EXPECT_EQ(modifiers::fromCarbonModifiers(0xFFFFFFFF), all);
    // Caps lock, numeric pad, function and unknown bits are stripped, but help is kept.
    EXPECT_EQ(modifiers::relevantModifierFlags(all | modifiers::capsLock | modifiers::numericPad |
                                               modifiers::function | 0x1234),
              all);
    EXPECT_EQ(modifiers::relevantModifierFlags(modifiers::help), modifiers::help);
}

TEST(KeyCombos, KeysModifiersAndDescriptions)
{
    // Caps lock and function are kept on the combo but left out of its code-level modifiers and
    // its description.
    KeyCombo combo(Key::k, modifiers::command | modifiers::shift | modifiers::capsLock | modifiers::function);
    EXPECT_EQ(combo.carbonKeyCode(), 40u);
    EXPECT_EQ(combo.carbonModifiers(), modifiers::carbonCommand | modifiers::carbonShift);
    EXPECT_EQ(combo.description(), chars({0x21E7, 0x2318, 'K'}));

    // Clearing the key stores code 0, which reads back as Key::a.
    combo.setKey(std::nullopt);
    EXPECT_EQ(combo.carbonKeyCode(), 0u);
    EXPECT_EQ(combo.key(), Key::a);

    // Code 10 is one of the holes, so there is no glyph, and with no modifiers the result is
    // empty.
    EXPECT_EQ(KeyCombo(10, 0).description(), QString());
    // A code of no key still shows its modifiers.
    EXPECT_EQ(KeyCombo(300, modifiers::carbonOption).description(), chars({0x2325}));
    // Equality compares the code-level values: 40 with 0x100 is K with command, while 0x100 and
    // 0x200 differ.
    EXPECT_EQ(KeyCombo(40, 0x100), KeyCombo(Key::k, modifiers::command));
    EXPECT_NE(KeyCombo(40, 0x100), KeyCombo(40, 0x200));
}

// What the recorder shows: the names a Linux desktop writes, modifiers in its order.
TEST(KeyCombos, DesktopTextNamesModifiersAndKeysAsTheDesktopWritesThem)
{
    // Command is written Ctrl and control is written Super; the modifiers always come in the order
    // Shift, Ctrl, Alt, Super.
    const struct {
        KeyCombo combo;
        const char* text;
    } rows[] = {
        {KeyCombo(Key::k, modifiers::command | modifiers::shift), "Shift+Ctrl+K"},
        {KeyCombo(Key::f5, modifiers::option), "Alt+F5"},
        {KeyCombo(Key::f12, 0), "F12"},
        {KeyCombo(Key::return_,
                  modifiers::control | modifiers::option | modifiers::shift | modifiers::command),
         "Shift+Ctrl+Alt+Super+Return"},
        {KeyCombo(Key::space, modifiers::command), "Ctrl+Space"},
        {KeyCombo(Key::pageDown, modifiers::command), "Ctrl+Page Down"},
        {KeyCombo(Key::leftArrow, modifiers::option), "Alt+Left"},
        {KeyCombo(Key::delete_, modifiers::command), "Ctrl+Backspace"},
        {KeyCombo(Key::keypad7, modifiers::command), "Ctrl+Keypad 7"},
        {KeyCombo(Key::slash, modifiers::command), "Ctrl+/"},
        // A code of no key: the modifiers alone.
        {KeyCombo(300, modifiers::carbonOption), "Alt"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.combo.desktopText(), QString::fromUtf8(row.text)) << row.text;
        // Nothing of the other platform's glyphs is left.
        for (const QChar c : row.combo.desktopText())
            EXPECT_LT(c.unicode(), 0x2000) << row.text;
    }
    // The order comes from the function, not from the flags: option | command gives "Ctrl+Alt".
    EXPECT_EQ(modifiers::desktopText(modifiers::option | modifiers::command), QStringLiteral("Ctrl+Alt"));
}

TEST(KeyCombos, JsonAndDictionaryFormsRoundTrip)
{
    // Values at the edges of the 32-bit range round-trip through both forms.
    for (const KeyCombo& combo :
         {KeyCombo(40, 0x1B00), KeyCombo(4294967295u, 0), KeyCombo(200, 4294967295u)}) {
        const QByteArray json = QJsonDocument(combo.toJson()).toJson(QJsonDocument::Compact);
        // QJsonObject writes its keys in sorted order, so carbonKeyCode comes before
        // carbonModifiers.
        EXPECT_TRUE(json.startsWith("{\"carbonKeyCode\":")) << json.constData();
        EXPECT_EQ(KeyCombo::fromJson(QJsonDocument::fromJson(json).object()), combo);
        EXPECT_EQ(KeyCombo::fromDictionaryForm(combo.dictionaryForm()), combo);
    }
    const QVariantMap dictionary = KeyCombo(40, 0x100).dictionaryForm();
    // The dictionary form stores the key code as a 64-bit integer variant.
    EXPECT_EQ(dictionary.value(QStringLiteral("keyCode")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(dictionary.value(QStringLiteral("modifiers")).toLongLong(), 0x100);
}

TEST(KeyCombos, DamagedFormsGiveNone)
{
    // A missing modifiers field and codes that are negative, too large for 32 bits, fractional or
    // quoted are all rejected rather than converted.
    const char* badJson[] = {
        R"({"carbonKeyCode": 40})",
        R"({"carbonKeyCode": -1, "carbonModifiers": 0})",
        R"({"carbonKeyCode": 4294967296, "carbonModifiers": 0})",
        R"({"carbonKeyCode": 1.5, "carbonModifiers": 0})",
        R"({"carbonKeyCode": "40", "carbonModifiers": 0})",
    };
    for (const char* text : badJson) {
        SCOPED_TRACE(text);
        EXPECT_EQ(KeyCombo::fromJson(QJsonDocument::fromJson(text).object()), std::nullopt);
    }
    // The dictionary form is just as strict: a string, an integral double, a negative value or a
    // value above 32 bits gives none, as does a missing modifiers field.
    const QVariantMap badDictionaries[] = {
        {{QStringLiteral("keyCode"), 40}},
        {{QStringLiteral("keyCode"), QStringLiteral("40")}, {QStringLiteral("modifiers"), 0}},
        {{QStringLiteral("keyCode"), 40.0}, {QStringLiteral("modifiers"), 0}},
        {{QStringLiteral("keyCode"), -1}, {QStringLiteral("modifiers"), 0}},
        {{QStringLiteral("keyCode"), qlonglong(4294967296)}, {QStringLiteral("modifiers"), 0}},
    };
    for (const QVariantMap& dictionary : badDictionaries) {
        EXPECT_EQ(KeyCombo::fromDictionaryForm(dictionary), std::nullopt);
    }
}

TEST(KeyEvents, ScanCodesAndQtKeysGiveThePhysicalKey)
{
    // Scan codes are Linux input codes plus 8, the same offset that nativeScanCode returns. Left
    // Ctrl maps to command and right Meta to rightControl, and Backspace and Delete map to delete_
    // and forwardDelete. Without a scan code, KeypadModifier selects the keypad key, a plain
    // Key_Plus gives equal, Backtab gives tab, and an unmapped Qt key gives none.
    const struct {
        quint32 scanCode;
        int qtKey;
        Qt::KeyboardModifiers qtModifiers;
        std::optional<Key> key;
    } rows[] = {
        // With a scan code the place on the keyboard decides, whatever the layout's character.
        {KEY_Q + 8, Qt::Key_A, {}, Key::q},
        {KEY_LEFTCTRL + 8, Qt::Key_Control, {}, Key::command},
        {KEY_RIGHTMETA + 8, Qt::Key_Meta, {}, Key::rightControl},
        {KEY_BACKSPACE + 8, Qt::Key_Backspace, {}, Key::delete_},
        {KEY_DELETE + 8, Qt::Key_Delete, {}, Key::forwardDelete},
        {KEY_KPENTER + 8, Qt::Key_Enter, {}, Key::keypadEnter},
        {KEY_F12 + 8, Qt::Key_F12, {}, Key::f12},
        {KEY_UP + 8, Qt::Key_Up, {}, Key::upArrow},
        // Without one the Qt key decides.
        {0, Qt::Key_K, {}, Key::k},
        {0, Qt::Key_5, {}, Key::five},
        {0, Qt::Key_5, Qt::KeypadModifier, Key::keypad5},
        {0, Qt::Key_Plus, Qt::KeypadModifier, Key::keypadPlus},
        {0, Qt::Key_Plus, {}, Key::equal},
        {0, Qt::Key_Return, {}, Key::return_},
        {0, Qt::Key_Escape, {}, Key::escape},
        {0, Qt::Key_Backtab, Qt::ShiftModifier, Key::tab},
        {0, Qt::Key_F20, {}, Key::f20},
        {0, Qt::Key_Launch0, {}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.scanCode << " " << row.qtKey);
        const auto code = keyevents::carbonKeyCode(row.scanCode, row.qtKey, row.qtModifiers);
        // A missing code and a code with no key both end as nullopt.
        EXPECT_EQ(code ? keys::keyFromCarbonKeyCode(*code) : std::nullopt, row.key);
    }
    // The ISO key beside the left shift has a code but no named key.
    EXPECT_EQ(keyevents::carbonKeyCode(KEY_102ND + 8, 0, {}), 10u);
    // A scan code with no entry gives no code.
    EXPECT_EQ(keyevents::carbonKeyCode(3, 0, {}), std::nullopt);

    // Ctrl and Meta map to command and control, matching the key mapping above.
    EXPECT_EQ(keyevents::modifierFlags(Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier |
                                       Qt::ShiftModifier),
              modifiers::command | modifiers::control | modifiers::option | modifiers::shift);
    EXPECT_EQ(keyevents::modifierFlags(Qt::KeypadModifier), modifiers::numericPad);
}

TEST(KeyEventAdapter, EveryKnownKeyHasAPlaceThatMapsBackToIt)
{
    for (int index = 0; index < kKeyCount; ++index) {
        const quint32 code = keys::carbonKeyCode(static_cast<Key>(index));
        // The inverse of the scan-code path; keys without a place are skipped, and a code of no
        // key (200) gives none.
        const auto native = keyevents::nativeScanCode(code);
        if (!native) {
            continue; // keys with no place on a Linux keyboard (keypad clear, help)
        }
        EXPECT_EQ(keyevents::carbonKeyCode(*native, 0, {}), code) << code;
    }
    EXPECT_EQ(keyevents::nativeScanCode(keys::carbonKeyCode(Key::k)), quint32{KEY_K + 8});
    EXPECT_EQ(keyevents::nativeScanCode(keys::carbonKeyCode(Key::command)), quint32{KEY_LEFTCTRL + 8});
    EXPECT_EQ(keyevents::nativeScanCode(200), std::nullopt);
}
