#include "processing/ui/FilterActionCellView.h"

#include "processing/FilterAction.h"
#include "processing/ui/ActionTableStyle.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QPainter>

namespace corvantis {

namespace {

namespace kit = CVTSVersion10StyleKit;

using View = FilterActionCellView;

// The conditions text begins this far below the summary.
constexpr int kConditionsGap = 12;
// Texts are measured without a height limit.
constexpr int kUnbounded = 100000;

// The conditions, one per line; the last line's break would only add an empty line.
QString conditionsText(Action& filter)
{
    QString text = filter.userDescription2();
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

int summaryWidth(int rowWidth)
{
    return rowWidth - 2 * View::sideInset - View::textIndent - View::rightInset;
}

int conditionsWidth(int rowWidth)
{
    return rowWidth - 2 * View::sideInset - View::secondaryTextIndent - View::rightInset;
}

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// The symbols are designed top-down: drawn mirrored they come out upright, as on the filter button.
void drawSymbol(QPainter& painter, const QIcon& icon, const QRect& box)
{
    painter.save();
    painter.translate(0, 2 * box.y() + box.height());
    painter.scale(1, -1);
    icon.paint(&painter, box);
    painter.restore();
}

} // namespace

QRect FilterActionCellView::checkBoxRect(const QRect& rowRect)
{
    return {rowRect.left() + 7, rowRect.top() + 7, 20, 20};
}

int FilterActionCellView::heightOfRow(Action& filter, int width)
{
    const int summary = ActionTableStyle::textHeight(filter.primaryUserDescription(), summaryWidth(width));
    if (!filter.isActive())
        return summary + 26;
    // Room below the conditions as above the summary, so their last line is not cut.
    return topInset + summary + kConditionsGap + ActionTableStyle::textHeight(conditionsText(filter), conditionsWidth(width)) + topInset;
}

void FilterActionCellView::draw(QPainter& painter, const QRect& rowRect, Action& step, bool selected,
                                const QColor& groupBackground, const QColor& groupFrame)
{
    if (!dynamic_cast<FilterAction*>(&step))
        return;
    const QString summary = step.primaryUserDescription();
    const QRect inset = rowRect.adjusted(sideInset, topInset, -sideInset, -topInset);
    const QRect summaryRect(inset.left() + textIndent, inset.top(), summaryWidth(rowRect.width()), kUnbounded);
    const int summaryHeight = ActionTableStyle::textHeight(summary, summaryRect.width());
    const QRect conditionsRect(inset.left() + secondaryTextIndent, inset.top() + summaryHeight + kConditionsGap,
                               conditionsWidth(rowRect.width()), kUnbounded);

    // The summary always stands on the group colour: on the band of an unselected row, on the whole of
    // a selected one. The conditions stand on the group colour only when the row is selected.
    QColor main = kit::actionTableTextMainColorSelected();
    QColor secondary = selected || isInDarkMode() ? kit::actionTableTextSecondaryColorSelected()
                                                  : kit::actionTableTextSecondaryColor();
    // White would vanish on the light yellow group colours.
    if (ActionTableStyle::needsDarkText(selected ? groupBackground : groupFrame)) {
        main = kit::actionTableTextMainColor();
        // The table's grey is too faint on the mid green and yellow for the lines of conditions.
        if (selected) {
            secondary = main;
            secondary.setAlphaF(0.75f);
        }
    }

    painter.save();
    painter.setClipRect(rowRect);
    painter.setRenderHint(QPainter::Antialiasing);
    {
        painter.save();
        painter.translate(rowRect.topLeft());
        const YUpPainterScope yUp(painter, rowRect.height());
        const QRectF frame(0, 0, rowRect.width(), rowRect.height());
        if (selected)
            kit::drawFilterTableRowSelectedWithFrame(painter, frame, groupBackground, groupFrame);
        else
            kit::drawFilterTableRowNotSelectedWithParamColorFrame(painter, groupFrame, summaryHeight + 16, frame);
        painter.restore();
    }

    painter.setFont(ActionTableStyle::descriptionFont());
    painter.setPen(main);
    painter.drawText(summaryRect, kTextFlags, summary);
    painter.setPen(secondary);
    painter.drawText(conditionsRect, kTextFlags, conditionsText(step));

    drawSymbol(painter, kit::imageOfFilterSymbolWithButtonSymbol(main), {rowRect.left() + 7, rowRect.top() + 5, 20, 20});
    drawSymbol(painter,
               step.isActive() ? kit::imageOfFilterOnOverlaySymbol() : kit::imageOfFilterOffOverlaySymbol(),
               checkBoxRect(rowRect));
    painter.restore();
}

} // namespace corvantis
