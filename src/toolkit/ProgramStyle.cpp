#include "toolkit/ProgramStyle.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace corvantis {

namespace {

class ProgramStyle : public QProxyStyle {
public:
    ProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // Fusion rings a radio button in a shade darker than the window and dots it in dimmed text: on a
        // dark palette neither the button nor the chosen one stands out.
        if (element == PE_IndicatorRadioButton && option &&
            option->palette.color(QPalette::Window).lightnessF() < 0.5) {
            drawDarkRadioButton(*option, *painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static void drawDarkRadioButton(const QStyleOption& option, QPainter& painter)
    {
        const QPalette& palette = option.palette;
        const bool enabled = option.state.testFlag(State_Enabled);
        const bool on = option.state.testFlag(State_On);
        const QRectF ring = QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5);
        const qreal side = std::min(ring.width(), ring.height());
        const QRectF circle(ring.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            painter.setOpacity(0.5);
        QColor fill = palette.color(QPalette::Base);
        if (option.state.testFlag(State_Sunken))
            fill = fill.lighter(130);
        painter.setBrush(fill);
        painter.setPen(QPen(palette.color(QPalette::Light).lighter(130), 1));
        painter.drawEllipse(circle);
        if (on) {
            const qreal dot = side * 0.5;
            painter.setPen(Qt::NoPen);
            painter.setBrush(palette.color(QPalette::Text));
            painter.drawEllipse(QRectF(circle.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
        }
        painter.restore();
    }
};

} // namespace

QStyle* makeProgramStyle()
{
    return new ProgramStyle;
}

} // namespace corvantis
