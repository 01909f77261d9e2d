#pragma once

class QWidget;

namespace corvantis {

class FilterAction;

// The parameter panel of a Filter step: the step's condition editor, at least 560 wide. Edits reach
// the step, which announces them as a change of its conditions; making the panel announces nothing.
[[nodiscard]] QWidget* makeFilterPanel(FilterAction& filter);
// Registers the panel under the step's action name, for the panel host (idempotent).
void registerFilterPanel();

} // namespace corvantis
