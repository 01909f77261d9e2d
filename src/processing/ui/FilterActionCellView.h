#pragma once

#include <QRect>

class QColor;
class QPainter;

namespace corvantis {

class Action;

// The row of a Filter step in the action table: the filter symbol with its on/off toggle over it, the
// summary on a band in the colour of the filter's group and, while the filter is on, its conditions
// below. The table measures and draws filter rows through this class.
class FilterActionCellView {
public:
    // Indent of the summary from the inset frame's left edge.
    static constexpr int textIndent = 24;
    // Extra right margin of the texts.
    static constexpr int rightInset = 2;
    // Indent of the conditions text.
    static constexpr int secondaryTextIndent = 12;
    // Horizontal inset of the content from the row's frame.
    static constexpr int sideInset = 5;
    // Vertical inset of the content from the row's frame.
    static constexpr int topInset = 8;

    // The on/off toggle of a row drawn in `rowRect`: over the filter symbol.
    [[nodiscard]] static QRect checkBoxRect(const QRect& rowRect);
    // The height of the step's row in a table `width` wide; an inactive filter shows only its summary.
    [[nodiscard]] static int heightOfRow(Action& filter, int width);
    // Draws the step's row into `rowRect`. Anything but a Filter step leaves the row empty.
    static void draw(QPainter& painter, const QRect& rowRect, Action& step, bool selected,
                     const QColor& groupBackground, const QColor& groupFrame);
};

} // namespace corvantis
