#pragma once

#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace corvantis {

// The drawing of the key-combination recorder: its rounded box with the centred title, in a regular
// and a small size for the light and the dark appearance, and its two button icons. Like the drawing
// kit, it paints with the painter's transform read as y-up.
namespace KeyboardShortcutsStyleKit {

// Opaque grays, made anew on every call.
[[nodiscard]] QColor disabledBorderColor();
[[nodiscard]] QColor disabledBorderDarkModeColor();
// The fill of the recorder's box, on which its title is drawn.
[[nodiscard]] QColor boxFillColor(bool darkMode, bool isEnabled);

// The resizing behaviour of a raw value; none above 3.
[[nodiscard]] std::optional<ResizingBehavior> resizingBehavior(int rawValue);

void drawBoxWithFrame(QPainter& painter, const QRectF& frame, const QColor& disabledBorderColor,
                      const QColor& textColor, const QString& title, qreal textFieldWidth, bool isEnabled);
void drawSmallBoxWithFrame(QPainter& painter, const QRectF& frame, const QColor& disabledBorderColor,
                           const QColor& textColor, const QString& title, qreal textFieldWidth,
                           bool isEnabled);
void drawBoxDarkModeWithFrame(QPainter& painter, const QRectF& frame,
                              const QColor& disabledBorderDarkModeColor, const QColor& textColor,
                              const QString& title, qreal textFieldWidth, bool isEnabled);
void drawSmallBoxDarkModeWithFrame(QPainter& painter, const QRectF& frame,
                                   const QColor& disabledBorderDarkModeColor, const QColor& textColor,
                                   const QString& title, qreal textFieldWidth, bool isEnabled);

// The icons, designed in 18 × 20 and fitted into the frame by the resizing behaviour (a raw value).
void drawUndoWithFrame(QPainter& painter, const QRectF& frame, int resizing);
void drawClearWithFrame(QPainter& painter, const QRectF& frame, int resizing);

// 18 × 20 points at double density, made once; every call answers the same image.
[[nodiscard]] const QImage& imageOfUndo();
[[nodiscard]] const QImage& imageOfClear();

// A title as it can be drawn: without the private-use marks of function keys, which fonts here lack.
[[nodiscard]] QString drawableTitle(const QString& title);

} // namespace KeyboardShortcutsStyleKit
} // namespace corvantis
