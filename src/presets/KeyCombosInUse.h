#pragma once

#include "presets/KeyCombo.h"

#include <QList>
#include <QString>

#include <vector>

namespace corvantis {

// One menu item as far as its key equivalent goes: the key's name or character, its modifier flags, and
// the items of its submenu.
struct MenuKeyEquivalent {
    QString keyEquivalent;
    ModifierFlags modifiers = 0;
    std::vector<MenuKeyEquivalent> submenu;
};

// The enabled system-wide shortcuts. Linux desktops publish none in a common form: always empty.
[[nodiscard]] QList<KeyCombo> systemKeyCombos();
// The combinations of the items and, depth first, their submenus; an item's own comes before its
// submenu's. Items whose key equivalent names no key contribute nothing of their own.
[[nodiscard]] QList<KeyCombo> keyCombos(const std::vector<MenuKeyEquivalent>& menu);
// The fixed list of standard menu shortcuts.
[[nodiscard]] QList<KeyCombo> standardKeyCombos();

} // namespace corvantis
