#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QTextLayout;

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
// A step's description laid out in lines of `width` as its row draws it, a line break of the text
// starting a new line; answers the height it takes. The layout must hold the description.
int layOutDescription(QTextLayout& layout, int width);
// The text a step row lays out for a description: its line breaks as the layout reads them.
[[nodiscard]] QString descriptionLines(const QString& description);
// The height of a step's description in its row; an empty text measures 0.
[[nodiscard]] int descriptionHeight(const QString& description, int width);
// Whether text on `background` must be dark to be read: white vanishes on the light group colours.
[[nodiscard]] bool needsDarkText(const QColor& background);

} // namespace corvantis::ActionTableStyle
