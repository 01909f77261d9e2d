/*
 * Gives each box view a paint handler that runs one drawing routine over the view's whole rect.
 * paintBounds opens a painter on the widget, flips it to y-up using the widget's height, and
 * passes the rect on. Only the rounded rectangle chooses between a light and a dark drawing, and
 * it asks the appearance again at every paint.
 */
#include "toolkit/stylekit/BoxViews.h"

#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/stylekit/GradientDrawingHelper.h"

#include <QPainter>

namespace corvantis {

namespace {

void paintBounds(QWidget& view, void (*drawing)(QPainter&, const QRectF&))
{
    QPainter painter(&view);
    // The scope restores the painter when it ends, which is after the drawing has run.
    const YUpPainterScope yUp(painter, view.height());
    drawing(painter, QRectF(view.rect()));
}

} // namespace

void CategoryActionBoxView::paintEvent(QPaintEvent*)
{
    paintBounds(*this, GradientDrawingHelper::drawCategoryAndActionRect);
}

void ProcessBoxView::paintEvent(QPaintEvent*)
{
    paintBounds(*this, GradientDrawingHelper::drawProcessRect);
}

void BottomBoxView::paintEvent(QPaintEvent*)
{
    paintBounds(*this, GradientDrawingHelper::drawBottomRect);
}

void GradientButtonView::paintEvent(QPaintEvent*)
{
    paintBounds(*this, GradientDrawingHelper::drawMultiStepControlRect);
}

void RoundedRectangleView::paintEvent(QPaintEvent*)
{
    paintBounds(*this, isInDarkMode() ? CVTSVersion10StyleKit::drawRoundedRectangleViewDarkWithFrame
                                      : CVTSVersion10StyleKit::drawRoundedRectangleViewWithFrame);
}

void FancyBackgroundTabView::paintEvent(QPaintEvent*)
{
    paintBounds(*this, GradientDrawingHelper::drawStackedView);
}

} // namespace corvantis
