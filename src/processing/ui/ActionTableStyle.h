#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace corvantis::ActionTableStyle {

// Where a step's description starts, right of its check box.
inline constexpr int kTextLeft = 24;

// The font of step descriptions: the small control size.
[[nodiscard]] QFont descriptionFont();
// The font of the fragment sample: the small control size, as the description; any smaller is hard to read.
[[nodiscard]] QFont sampleFont();
// The drawing kit's four group colours, cycled by index.
[[nodiscard]] QColor groupBackgroundColor(int index);
[[nodiscard]] QColor groupFrameColor(int index);
// The height of a description wrapped to `width`; an empty text measures 0.
[[nodiscard]] int textHeight(const QString& text, int width);
// Whether text on `background` must be dark to be read: white vanishes on the light group colours.
[[nodiscard]] bool needsDarkText(const QColor& background);

} // namespace corvantis::ActionTableStyle
