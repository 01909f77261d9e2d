/*
 * Paints the key-combination recorder's rounded box and its two button icons, and renders each
 * icon once into a cached image. The four public box functions differ only in the gray set (light
 * or dark) and the size they pass to drawBox. drawBox fills and strokes the outline, then centres
 * the wrapped title in a text area and mirrors it upright under the y-up transform. drawIcon fits
 * the 18 × 20 design canvas into a frame by a resizing behaviour, and makeImage runs an icon
 * drawer over a transparent double-density image.
 */
#include "presets/ui/KeyboardShortcutsStyleKit.h"

#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

namespace corvantis::KeyboardShortcutsStyleKit {
namespace {

// Both icons are designed in this space; drawIcon scales from it and makeImage sizes its image by
// it.
constexpr QSizeF kIconCanvas(18, 20);

// Gray levels for one appearance; gray() uses each level for red, green and blue alike.
struct BoxGrays {
    qreal enabledStroke;
    qreal enabledFill;
    qreal disabledFill;
};
constexpr BoxGrays kLight{0.74, 1.0, 0.98};
constexpr BoxGrays kDark{0.47, 0.34, 0.23};

QColor gray(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level), 1.0F);
}

enum class BoxSize { regular, small };

void drawBox(QPainter& painter, const QRectF& frame, const BoxGrays& grays, BoxSize size,
             const QColor& borderColor, const QColor& textColor, const QString& title, qreal textFieldWidth,
             bool isEnabled)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The outline is inset by half a point so the 1-point stroke stays inside the frame: a 100 ×
    // 22 frame gives a 99 × 21 rect with 4-point corners.
    outline.addRoundedRect(QRectF(frame.x() + 0.5, frame.y() + 0.5, frame.width() - 1, frame.height() - 1), 4,
                           4);
    painter.fillPath(outline, gray(isEnabled ? grays.enabledFill : grays.disabledFill));
    // Only a disabled box uses the caller's border colour; an enabled box ignores it and takes the
    // appearance's stroke gray.
    QPen pen(isEnabled ? gray(grays.enabledStroke) : borderColor, 1);
    pen.setJoinStyle(Qt::BevelJoin);
    painter.strokePath(outline, pen);

    QFont font = QApplication::font();
    font.setPixelSize(size == BoxSize::regular ? 12 : 11);
    const qreal areaHeight = size == BoxSize::regular ? 22 : 20;
    // The title area starts at the painter's origin, not at the frame's corner, and clips the
    // title to textFieldWidth by the area height.
    const QRectF textArea(0, 0, textFieldWidth, areaHeight);
    const QString text = drawableTitle(title);
    // Measured with wrapping at the field width inside a tall bound, so a title that wraps reports
    // the height of all its lines.
    const qreal textHeight =
        QFontMetricsF(font)
            .boundingRect(QRectF(0, 0, textFieldWidth, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text)
            .height();
    // Centred in the area; the regular box sits half a point lower (y-up: smaller y).
    const qreal lowered = size == BoxSize::regular ? 0.5 : 0;
    // Regular box with a 15-point text height: (22 − 15) / 2 − 0.5 gives a top of 3 and a bottom
    // of 18.
    const QRectF titleRect(0, (areaHeight - textHeight) / 2 - lowered, textFieldWidth, textHeight);
    painter.setClipRect(textArea);
    // Text is laid out y-down: mirror about the title's middle so it stands upright.
    painter.translate(0, titleRect.top() + titleRect.bottom());
    // Together with the translation this maps y to (top + bottom) − y, which swaps the rect's top
    // and bottom: with 3 and 18 the rect maps onto itself, so the text keeps its place but is
    // drawn upright.
    painter.scale(1, -1);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    // Undoes the clip, transform, font and pen, so the caller's painter is left as it was.
    painter.restore();
}

template <typename Draw> void drawIcon(QPainter& painter, const QRectF& frame, int resizing, Draw draw)
{
    const auto behavior = resizingBehavior(resizing);
    // Raw values outside 0 to 3 draw nothing.
    if (!behavior) {
        return;
    }
    const QRectF canvas(QPointF(0, 0), kIconCanvas);
    const QRectF target = CVTSVersion10StyleKit::applyResizingBehavior(*behavior, canvas, frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    // Scales the canvas onto the fitted target; under AspectFit both factors are equal.
    painter.scale(target.width() / kIconCanvas.width(), target.height() / kIconCanvas.height());
    draw();
    painter.restore();
}

template <typename Draw> QImage makeImage(Draw draw)
{
    constexpr qreal density = 2;
    // 18 × 20 points at density 2 give a 36 × 40 pixel image; the pixel ratio keeps painting in
    // points.
    QImage image((kIconCanvas * density).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(density);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    YUpPainterScope yUp(painter, kIconCanvas.height());
    // The behaviour goes in as its raw value because the draw functions take the raw form.
    draw(painter, QRectF(QPointF(0, 0), kIconCanvas), static_cast<int>(ResizingBehavior::AspectFit));
    return image;
}

} // namespace

QColor disabledBorderColor()
{
    return gray(0.85);
}

QColor disabledBorderDarkModeColor()
{
    return gray(0.29);
}

QColor boxFillColor(bool darkMode, bool isEnabled)
{
    const BoxGrays& grays = darkMode ? kDark : kLight;
    return gray(isEnabled ? grays.enabledFill : grays.disabledFill);
}

std::optional<ResizingBehavior> resizingBehavior(int rawValue)
{
    // Negative values and values above 3 give no behaviour, which drawIcon treats as nothing to
    // draw.
    if (rawValue < 0 || rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<ResizingBehavior>(rawValue);
}

void drawBoxWithFrame(QPainter& painter, const QRectF& frame, const QColor& border, const QColor& textColor,
                      const QString& title, qreal textFieldWidth, bool isEnabled)
{
    drawBox(painter, frame, kLight, BoxSize::regular, border, textColor, title, textFieldWidth, isEnabled);
}

void drawSmallBoxWithFrame(QPainter& painter, const QRectF& frame, const QColor& border,
                           const QColor& textColor, const QString& title, qreal textFieldWidth,
                           bool isEnabled)
{
    drawBox(painter, frame, kLight, BoxSize::small, border, textColor, title, textFieldWidth, isEnabled);
}

void drawBoxDarkModeWithFrame(QPainter& painter, const QRectF& frame, const QColor& border,
                              const QColor& textColor, const QString& title, qreal textFieldWidth,
                              bool isEnabled)
{
    drawBox(painter, frame, kDark, BoxSize::regular, border, textColor, title, textFieldWidth, isEnabled);
}

void drawSmallBoxDarkModeWithFrame(QPainter& painter, const QRectF& frame, const QColor& border,
                                   const QColor& textColor, const QString& title, qreal textFieldWidth,
                                   bool isEnabled)
{
    drawBox(painter, frame, kDark, BoxSize::small, border, textColor, title, textFieldWidth, isEnabled);
}

void drawUndoWithFrame(QPainter& painter, const QRectF& frame, int resizing)
{
    drawIcon(painter, frame, resizing, [&painter] {
        // A hook turning back to the left (y-up canvas): its line in black, its arrow head filled.
        QPainterPath hook;
        hook.moveTo(7, 12);
        hook.lineTo(10.5, 12);
        hook.arcTo(QRectF(7.5, 6, 6, 6), 270, 180);
        hook.lineTo(6, 6);
        QPen pen(Qt::black, 1);
        pen.setCapStyle(Qt::RoundCap);
        painter.strokePath(hook, pen);
        QPainterPath head;
        head.setFillRule(Qt::OddEvenFill);
        head.moveTo(3.5, 12);
        head.lineTo(7.5, 15);
        head.lineTo(7.5, 9);
        head.closeSubpath();
        painter.fillPath(head, Qt::darkGray);
    });
}

void drawClearWithFrame(QPainter& painter, const QRectF& frame, int resizing)
{
    drawIcon(painter, frame, resizing, [&painter] {
        QPainterPath cross;
        // Two separate strokes cross in an X; round caps at width 2.5 extend each end by 1.25.
        cross.moveTo(6, 7);
        cross.lineTo(12, 13);
        cross.moveTo(12, 7);
        cross.lineTo(6, 13);
        QPen pen(Qt::darkGray, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        painter.strokePath(cross, pen);
    });
}

const QImage& imageOfUndo()
{
    // A function-local static: built on the first call from what drawUndoWithFrame paints, with
    // AspectFit over the whole canvas.
    static const QImage image = makeImage(drawUndoWithFrame);
    return image;
}

const QImage& imageOfClear()
{
    static const QImage image = makeImage(drawClearWithFrame);
    return image;
}

QString drawableTitle(const QString& title)
{
    QString text = title;
    // The range is inclusive at both ends; an empty title gives empty text.
    text.removeIf([](QChar c) { return c.unicode() >= 0xF700 && c.unicode() <= 0xF8FF; });
    return text;
}

} // namespace corvantis::KeyboardShortcutsStyleKit
