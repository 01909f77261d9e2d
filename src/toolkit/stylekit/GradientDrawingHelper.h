#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace corvantis {

// Paints the background of each window area with the kit's light or dark routine, choosing by the
// appearance at every call. Frames are read y-up, as by the kit.
namespace GradientDrawingHelper {

void drawPreviewTableBackground(QPainter& painter, const QRectF& rect);
void drawCategoryAndActionRect(QPainter& painter, const QRectF& rect);
void drawMultiStepControlRect(QPainter& painter, const QRectF& rect);
void drawGearRect(QPainter& painter, const QRectF& rect);
void drawMultiStepContainerRect(QPainter& painter, const QRectF& rect);
void drawPreviewPaneRect(QPainter& painter, const QRectF& rect);
void drawBottomRect(QPainter& painter, const QRectF& rect);
void drawStackedView(QPainter& painter, const QRectF& rect);
void drawProcessRect(QPainter& painter, const QRectF& rect);

// The border colours of the split views and panes.
[[nodiscard]] QColor lightBorderColor();
[[nodiscard]] QColor darkBorderColor();
[[nodiscard]] QColor blueColor();

} // namespace GradientDrawingHelper

} // namespace corvantis
