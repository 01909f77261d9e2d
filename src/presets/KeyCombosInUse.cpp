/*
 * Gathers the key combinations already in use, from a menu tree of MenuKeyEquivalent items and
 * from a fixed list of standard shortcuts. Menu key equivalents are resolved by name through
 * keys::keyFromName and paired with the item's modifier flags. The standard list is written as Key
 * and flag pairs and turned into KeyCombo values the same way.
 */
#include "presets/KeyCombosInUse.h"

namespace corvantis {
namespace {

void appendKeyCombos(const std::vector<MenuKeyEquivalent>& menu, QList<KeyCombo>& result)
{
    // Recursion enters every submenu, including those of items whose own key equivalent names no
    // key, so a parent without a shortcut does not hide its children's shortcuts.
    for (const MenuKeyEquivalent& item : menu) {
        // An empty or unknown name gives none, so the item adds no combination of its own.
        if (const auto key = keys::keyFromName(item.keyEquivalent)) {
            result.append(KeyCombo(*key, item.modifiers));
        }
        appendKeyCombos(item.submenu, result);
    }
}

} // namespace

QList<KeyCombo> systemKeyCombos()
{
    return {};
}

QList<KeyCombo> keyCombos(const std::vector<MenuKeyEquivalent>& menu)
{
    QList<KeyCombo> result;
    appendKeyCombos(menu, result);
    return result;
}

QList<KeyCombo> standardKeyCombos()
{
    using namespace modifiers;
    constexpr ModifierFlags cmd = command;
    // Each entry is a key with its modifier flags, and the result keeps this order. cmd is the
    // command flag on its own.
    const std::pair<Key, ModifierFlags> entries[] = {
        {Key::comma, cmd},
        {Key::h, cmd},
        {Key::h, option | cmd},
        {Key::q, cmd},
        {Key::n, cmd},
        {Key::o, cmd},
        {Key::w, cmd},
        {Key::s, cmd},
        {Key::s, shift | cmd},
        {Key::r, cmd},
        {Key::p, shift | cmd},
        {Key::p, cmd},
        {Key::z, cmd},
        {Key::z, shift | cmd},
        {Key::x, cmd},
        {Key::c, cmd},
        {Key::v, cmd},
        {Key::v, option | shift | cmd},
        {Key::a, cmd},
        {Key::f, cmd},
        {Key::f, option | cmd},
        {Key::g, cmd},
        {Key::g, shift | cmd},
        {Key::e, cmd},
        {Key::j, cmd},
        {Key::semicolon, shift | cmd},
        {Key::semicolon, cmd},
        {Key::t, cmd},
        {Key::b, cmd},
        {Key::i, cmd},
        {Key::u, cmd},
        {Key::equal, shift | cmd},
        {Key::minus, cmd},
        {Key::c, shift | cmd},
        {Key::c, option | cmd},
        {Key::v, option | cmd},
        {Key::leftBracket, shift | cmd},
        {Key::backslash, shift | cmd},
        {Key::rightBracket, shift | cmd},
        {Key::c, control | cmd},
        {Key::v, control | cmd},
        {Key::t, option | cmd},
        {Key::s, control | cmd},
        {Key::f, control | cmd},
        {Key::m, cmd},
        {Key::slash, shift | cmd},
    };
    QList<KeyCombo> result;
    // One KeyCombo per entry, built through the Key constructor so each code and mask comes from
    // the shared tables.
    for (const auto& [key, flags] : entries) {
        result.append(KeyCombo(key, flags));
    }
    return result;
}

} // namespace corvantis
