#pragma once

class QColor;
class QPalette;
class QStyle;

namespace corvantis {

// The program's widget style: Fusion, with the outlines of fields, buttons, check boxes and radio buttons
// drawn at least 3:1 against the window and the fields (Fusion's own outline is a shade of the window
// colour, at about 2:1 on a light palette and 1.3:1 on a dark one).
[[nodiscard]] QStyle* makeProgramStyle();

// The outline colour of controls on `palette`.
[[nodiscard]] QColor controlOutlineColor(const QPalette& palette);

// A menu whose items' titles are choices, not commands ("drag & drop"): the style draws every "&" of
// them as it is, never as the mark of a shortcut letter.
inline constexpr char kPlainMenuTitlesProperty[] = "corvantisPlainMenuTitles";

} // namespace corvantis
