#pragma once

class QWidget;

namespace corvantis {

class AdvancedOptionsAction;

// The panel of the Advanced Options step: three sections (custom numbering of clashing names, side-car
// pairing by extension, the custom shooting-date order), each a check box with a help button and, while
// the box is on, the section's details. Controls write through the step's key bridge, and changes the
// step announces (loads, undo) show at once. The panel lives as long as the step keeps it.
[[nodiscard]] QWidget* createAdvancedOptionsParameterWall(AdvancedOptionsAction& action);

// Registers the panel under the step's action name (idempotent).
void registerAdvancedOptionsPanel();

} // namespace corvantis
