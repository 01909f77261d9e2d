#include "presets/ui/MenuKeyCombos.h"

#include "presets/KeyCombosInUse.h"
#include "presets/KeyEventAdapter.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace corvantis {
namespace {

// The key equivalents of a menu's actions in the form the model walks: a shortcut becomes the name of
// its key, with Ctrl read as the command modifier. Only one-chord shortcuts can clash with a hot key.
std::vector<MenuKeyEquivalent> equivalents(const QWidget* menu)
{
    std::vector<MenuKeyEquivalent> items;
    for (const QAction* action : menu->actions()) {
        MenuKeyEquivalent item;
        const QKeySequence shortcut = action->shortcut();
        if (shortcut.count() == 1) {
            const QKeyCombination chord = shortcut[0];
            const auto code = keyevents::carbonKeyCode(0, chord.key(), chord.keyboardModifiers());
            if (const auto key = code ? keys::keyFromCarbonKeyCode(*code) : std::nullopt) {
                item.keyEquivalent = keys::caseName(*key);
                item.modifiers = keyevents::modifierFlags(chord.keyboardModifiers());
            }
        }
        if (const QMenu* submenu = action->menu()) {
            item.submenu = equivalents(submenu);
        }
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace

QList<KeyCombo> keyCombos(const QWidget* menu)
{
    return menu ? keyCombos(equivalents(menu)) : QList<KeyCombo>{};
}

QList<KeyCombo> mainMenuKeyCombos()
{
    QList<KeyCombo> result;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (const auto* window = qobject_cast<const QMainWindow*>(widget)) {
            // menuWidget(), unlike menuBar(), makes no bar where there is none.
            if (const auto* bar = qobject_cast<const QMenuBar*>(window->menuWidget())) {
                result += keyCombos(bar);
            }
        }
    }
    return result;
}

} // namespace corvantis
