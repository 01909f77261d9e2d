#pragma once

#include <memory>

class QWidget;

namespace corvantis {

class Assembly;
class ModernDateAction;

// The date panel: a segmented control chooses the Simple, Custom or Night Mode pane; below it a stack
// of fragments shows those of the chosen pane. A subclass's fragment, built on its own, goes first in
// the stack (`top`) or before its last two fragments (`beforeLastTwo`); the panel keeps their
// assemblies. Either may be none.
[[nodiscard]] QWidget* makeDatePanel(ModernDateAction& action, std::unique_ptr<Assembly> top = {},
                                     std::unique_ptr<Assembly> beforeLastTwo = {});
// Registers the panels of every date action (idempotent).
void registerDatePanels();

} // namespace corvantis
