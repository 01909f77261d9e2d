#pragma once

#include <QHash>
#include <QIconEngine>
#include <QPixmap>
#include <QSizeF>

#include <functional>

namespace corvantis {

// An icon that paints a drawing of the kit at whatever size and pixel density it is asked for, keeping
// one pixmap per pixel size. An unflipped drawing is read y-up, a flipped one top-down.
class StyleKitIconEngine : public QIconEngine {
public:
    using Drawing = std::function<void(QPainter&)>;

    StyleKitIconEngine(QSizeF designSize, bool flipped, Drawing drawing);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    [[nodiscard]] QString key() const override;
    [[nodiscard]] QIconEngine* clone() const override;

private:
    void paintInto(QPainter& painter, const QRectF& rect) const;

    QSizeF m_designSize;
    bool m_flipped;
    Drawing m_drawing;
    QHash<quint64, QPixmap> m_pixmaps;
};

} // namespace corvantis
