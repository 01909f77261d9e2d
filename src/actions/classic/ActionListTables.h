#pragma once

#include <span>

namespace corvantis::actiontables {

// The registry's fixed tables: every action name with the class behind it, and the action and category
// pop-up menus. Texts are UTF-8; menu texts are looked up in the translations with their English text.

struct ClassEntry {
    const char* actionName;
    const char* className;
};

// An action name with its menu text; an entry with an empty name is a separator line.
struct MenuEntry {
    const char* actionName;
    const char* menuText;
};

// 98 name/class pairs ("Make sentencecase" occurs twice), so 97 names.
[[nodiscard]] std::span<const ClassEntry> classTable();
// Names created although the class table does not list them.
[[nodiscard]] std::span<const ClassEntry> specialNames();
[[nodiscard]] std::span<const MenuEntry> actionPopUpMenu();
// Category titles; "<doNotTranslateSeparatorToken>" marks a separator line of the category menu.
[[nodiscard]] std::span<const char* const> categoryPopUpMenu();

} // namespace corvantis::actiontables
