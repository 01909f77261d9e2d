#pragma once

class QApplication;

namespace corvantis {

// The look of the program: the Fusion style with a light or a dark palette of our own. The choice is
// "system" (the desktop's colour scheme when it publishes one), "light" or "dark"; the environment
// variable CORVANTIS_APPEARANCE overrides it.
// Whether the palette is dark is then answered by the drawing kit's `isInDarkMode`.
void applyAppearance(QApplication& application);

} // namespace corvantis
