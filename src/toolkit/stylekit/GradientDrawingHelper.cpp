/*
 * Each area function passes its frame, the kit's light routine and the kit's dark routine to
 * drawByAppearance. That helper asks isInDarkMode on every call and runs one of the two routines,
 * so a change of appearance shows at the next paint without any cached state. The border colours
 * choose by appearance in the same way. blueColor is the same in both appearances.
 */
#include "toolkit/stylekit/GradientDrawingHelper.h"

#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

namespace corvantis::GradientDrawingHelper {

namespace Kit = CVTSVersion10StyleKit;

namespace {

using Routine = void (*)(QPainter&, const QRectF&);

// The ternary picks a function pointer and then calls it once. Both routines must therefore share
// the (painter, frame) signature that Routine names.
void drawByAppearance(QPainter& painter, const QRectF& rect, Routine light, Routine dark)
{
    (isInDarkMode() ? dark : light)(painter, rect);
}

} // namespace

void drawPreviewTableBackground(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawPreviewTableBackgroundWithFrame,
                     Kit::drawPreviewTableBackgroundInDarkModeWithFrame);
}

void drawCategoryAndActionRect(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawCategoryAndActionRectWithFrame,
                     Kit::drawCategoryAndActionRectInDarkModeWithFrame);
}

void drawMultiStepControlRect(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawMultiStepControllerWithFrame,
                     Kit::drawMultiStepControllerInDarkModeWithFrame);
}

void drawGearRect(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawGearRectWithFrame, Kit::drawGearRectInDarkModeWithFrame);
}

void drawMultiStepContainerRect(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawMultiStepContainerViewWithFrame,
                     Kit::drawMultiStepContainerViewInDarkModeWithFrame);
}

void drawPreviewPaneRect(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawPreviewPaneRectWithFrame,
                     Kit::drawPreviewPaneRectInDarkModeWithFrame);
}

void drawBottomRect(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawBottomRectWithFrame, Kit::drawBottomRectInDarkModeWithFrame);
}

void drawStackedView(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawStackedViewWithFrame, Kit::drawStackedViewInDarkModeWithFrame);
}

void drawProcessRect(QPainter& painter, const QRectF& rect)
{
    drawByAppearance(painter, rect, Kit::drawProcessRectWithFrame, Kit::drawProcessRectInDarkModeWithFrame);
}

QColor lightBorderColor()
{
    return isInDarkMode() ? Kit::darkModeBorderColor() : Kit::borderColor();
}

QColor darkBorderColor()
{
    // In light mode this is a fixed mid grey with 0.6 in each channel, not one of the kit's
    // palette accessors.
    return isInDarkMode() ? Kit::darkModeDarkerBorderColor() : QColor::fromRgbF(0.6f, 0.6f, 0.6f);
}

QColor blueColor()
{
    // Blended 0.4 of the way towards white.
    const auto towardsWhite = [](double component) { return float(component + (1.0 - component) * 0.4); };
    // For example, red becomes 0.464 + 0.536 times 0.4 = 0.6784, green becomes 0.7408 and blue
    // becomes 0.856.
    return QColor::fromRgbF(towardsWhite(0.464), towardsWhite(0.568), towardsWhite(0.76));
}

} // namespace corvantis::GradientDrawingHelper
