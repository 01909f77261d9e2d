/*
 * Serves QIcon requests by running a stored drawing function scaled into the requested rectangle.
 * paint draws the vectors directly for the normal and active modes. Other modes, and every pixmap
 * request, go through pixmap, which rasterizes at the fitted pixel size and caches the result per
 * size and mode. clone copies the drawing but not the cache.
 */
#include "toolkit/stylekit/StyleKitIconEngine.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace corvantis {

StyleKitIconEngine::StyleKitIconEngine(QSizeF designSize, bool flipped, Drawing drawing)
    : m_designSize(designSize)
    , m_flipped(flipped)
    , m_drawing(std::move(drawing))
{
}

void StyleKitIconEngine::paintInto(QPainter& painter, const QRectF& rect) const
{
    // Saved and restored so the transform and render hint don't leak into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    // Maps design units onto the rectangle; a 20 by 20 design in a 40 by 40 rectangle draws at
    // twice its size.
    painter.scale(rect.width() / m_designSize.width(), rect.height() / m_designSize.height());
    if (!m_flipped) {
        // Unflipped drawings are y-up: after this, design y 0 lands on the rectangle's bottom
        // edge.
        painter.translate(0, m_designSize.height());
        painter.scale(1, -1);
    }
    m_drawing(painter);
    painter.restore();
}

void StyleKitIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // Vector drawing straight into the target, sharp at its density; the design keeps its proportions.
    const QSizeF fitted = m_designSize.scaled(QSizeF(rect.size()), Qt::KeepAspectRatio);
    // Centres the fitted size: a 20 by 10 design in a 30 by 30 rectangle fits to 30 by 15 and is
    // placed 7.5 down.
    const QRectF target(rect.x() + (rect.width() - fitted.width()) / 2,
                        rect.y() + (rect.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    if (mode == QIcon::Normal || mode == QIcon::Active) {
        paintInto(*painter, target);
        return;
    }
    // The pixmap is requested in device pixels so it stays sharp on a high-density device.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(target, pixmap((target.size() * scale).toSize(), mode, state), QRectF());
}

QPixmap StyleKitIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const QSize pixels = actualSize(size, mode, state);
    // An empty request, such as a zero size, yields a null pixmap and caches nothing.
    if (pixels.isEmpty())
        return {};
    // Width, height and mode share one key; 32 by 16 in normal mode is (32 << 40) | (16 << 8) | 0.
    const quint64 key =
        (quint64(quint32(pixels.width())) << 40) | (quint64(quint32(pixels.height())) << 8) | quint64(mode);
    const auto found = m_pixmaps.constFind(key);
    if (found != m_pixmaps.constEnd())
        return *found;
    QPixmap result;
    if (mode == QIcon::Normal || mode == QIcon::Active) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintInto(painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        }
        result = QPixmap::fromImage(image);
    } else {
        // Disabled and selected looks come from the style, as for any other icon.
        result = pixmap(size, QIcon::Normal, state);
        // generatedIconPixmap needs a QApplication's style; without one, the plain normal pixmap
        // is kept.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option;
            result = QApplication::style()->generatedIconPixmap(mode, result, &option);
        }
    }
    m_pixmaps.insert(key, result);
    return result;
}

QSize StyleKitIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    // Asked for 30 by 30, a 20 by 10 design answers 30 by 15.
    return m_designSize.scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
}

QList<QSize> StyleKitIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return {m_designSize.toSize()};
}

QString StyleKitIconEngine::key() const
{
    return QStringLiteral("corvantis.stylekit");
}

QIconEngine* StyleKitIconEngine::clone() const
{
    return new StyleKitIconEngine(m_designSize, m_flipped, m_drawing);
}

} // namespace corvantis
