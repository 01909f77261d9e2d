#pragma once

class QPalette;

namespace corvantis {

// Whether the interface is dark: the application palette's window colour is darker than middle grey.
// Asked anew at every drawing, so a change of palette shows at the next repaint.
[[nodiscard]] bool isInDarkMode();

// The dark palette of the sample panels and contact sheets.
[[nodiscard]] QPalette darkPalette();

} // namespace corvantis
