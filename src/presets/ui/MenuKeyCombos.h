#pragma once

#include "presets/KeyCombo.h"

#include <QList>

class QMenu;
class QWidget;

namespace corvantis {

// The shortcuts of a menu's actions and, depth first, of their submenus.
[[nodiscard]] QList<KeyCombo> keyCombos(const QWidget* menu);
// The shortcuts of the menu bars of the application's main windows.
[[nodiscard]] QList<KeyCombo> mainMenuKeyCombos();

} // namespace corvantis
