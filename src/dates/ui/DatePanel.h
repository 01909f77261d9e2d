#pragma once

class QWidget;

namespace corvantis {

class ModernDateAction;

// The date panel: a segmented control chooses the Simple, Custom or Night Mode pane; below it a stack
// of rows shows those of the chosen pane. `top` goes first in the stack, `beforeLastTwo` before its
// last two rows; either may be none.
[[nodiscard]] QWidget* makeDatePanel(ModernDateAction& action, QWidget* top = nullptr,
                                     QWidget* beforeLastTwo = nullptr);
// Registers the panels of every date action (idempotent).
void registerDatePanels();

} // namespace corvantis
