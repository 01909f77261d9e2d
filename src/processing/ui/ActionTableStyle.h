#pragma once

#include <QColor>
#include <QFont>

namespace corvantis::ActionTableStyle {

// Where a step's description starts, right of its check box.
inline constexpr int kTextLeft = 24;

// The font of step descriptions: the small control size.
[[nodiscard]] QFont descriptionFont();
// The font of the fragment sample: the mini control size.
[[nodiscard]] QFont sampleFont();
// The drawing kit's four group colours, cycled by index.
[[nodiscard]] QColor groupBackgroundColor(int index);
[[nodiscard]] QColor groupFrameColor(int index);

} // namespace corvantis::ActionTableStyle
