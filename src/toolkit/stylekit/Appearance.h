#pragma once

namespace corvantis {

// Whether the interface is dark: the application palette's window colour is darker than middle grey.
// Asked anew at every drawing, so a change of palette shows at the next repaint.
[[nodiscard]] bool isInDarkMode();

} // namespace corvantis
