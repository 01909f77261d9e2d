#pragma once

class QColor;

namespace corvantis {

// Whether the interface is dark: the application palette's window colour is darker than middle grey.
// Asked anew at every drawing, so a change of palette shows at the next repaint.
[[nodiscard]] bool isInDarkMode();

// Relative luminance and contrast ratio as the web content accessibility guidelines define them: what
// decides whether a text colour reads on its ground.
[[nodiscard]] double relativeLuminance(const QColor& color);
[[nodiscard]] double contrastRatio(const QColor& a, const QColor& b);

} // namespace corvantis
