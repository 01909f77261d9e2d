/*
 * Draws a button as its bare icon. Enabled and not pressed, the icon paints itself; otherwise a
 * tinted copy is drawn centred in the frame.
 */
#include "toolkit/stylekit/SimpleIconButtonCell.h"

#include <QPainter>

namespace corvantis {

QImage tintedImage(const QImage& image, const QColor& color)
{
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // Source-atop keeps each pixel's alpha, so the colour covers only what the image already
    // covered.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

QSize SimpleIconButtonCell::sizeHint() const
{
    return iconSize();
}

void SimpleIconButtonCell::paintEvent(QPaintEvent*)
{
    if (icon().isNull())
        return;
    QPainter painter(this);
    const QRect frame = rect();
    if (isEnabled() && !isDown()) {
        icon().paint(&painter, frame);
        return;
    }
    // The tinted copy is made afresh for each drawing, at the pixel density of the screen.
    const QPixmap pixmap = icon().pixmap(frame.size(), devicePixelRatioF());
    // Pressed tints white; disabled tints a grey at two thirds intensity.
    QImage copy = tintedImage(pixmap.toImage(), isEnabled() ? QColor(Qt::white)
                                                            : QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3));
    copy.setDevicePixelRatio(pixmap.devicePixelRatio());
    const QSizeF shown = copy.deviceIndependentSize();
    // The pixmap can be smaller than the frame; a 16-point image in a 20-point frame starts 2
    // points in from each edge.
    painter.drawImage(QRectF(frame.x() + (frame.width() - shown.width()) / 2,
                             frame.y() + (frame.height() - shown.height()) / 2, shown.width(),
                             shown.height()),
                      copy);
}

} // namespace corvantis
