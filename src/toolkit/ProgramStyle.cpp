/*
 * Fusion is wrapped in a proxy style that changes four drawing hooks and leaves everything else to
 * Fusion. Frames, buttons, combo boxes and spin boxes go through withOutline, which copies the
 * style option, puts outlineCarrier into its Window colour and hands the copy back to Fusion.
 * Check boxes and radio buttons are painted by drawIndicator instead. In menus that carry
 * kPlainMenuTitlesProperty, drawControl and sizeFromContents both use the same rewritten item
 * text, so the measured width and the drawn text match. controlOutlineColor chooses between two
 * fixed colours by the lightness of the window colour.
 */
#include "toolkit/ProgramStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace corvantis {

namespace {

// A palette counts as dark when its window colour's HSL lightness is below one half. Both the
// outline colour and the sunken indicator fill depend on this test.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

// Fusion outlines a control in its palette's window colour made 1.4 times darker; a window colour made
// 1.4 times lighter than the wanted outline gives Fusion that outline.
QColor outlineCarrier(const QPalette& palette)
{
    // Both outline colours stay below full brightness when multiplied by 1.4 (0x9a gives about 216
    // and 0x7a about 171), so Fusion's darker(140) recovers them apart from rounding.
    return controlOutlineColor(palette).lighter(140);
}

// Draws with an option whose palette gives Fusion the program's outline. A disabled button's face is
// the window's colour: Fusion lightens a face for its gradient, so a dim label would fade on a dark one.
template <class Option> bool withOutline(const QStyleOption* option, const auto& draw)
{
    // The cast yields null when the option is not of type Option. Callers rely on this to try
    // several option types one after another.
    const auto* typed = qstyleoption_cast<const Option*>(option);
    if (!typed)
        return false;
    // Copying the typed option keeps its subclass fields (frame width, button features and so on),
    // so Fusion draws the same control; only the palette of the copy changes.
    Option copy(*typed);
    // The disabled face colour is read from the caller's original palette. The order of this step
    // and the next one therefore does not matter.
    if (!option->state.testFlag(QStyle::State_Enabled))
        copy.palette.setColor(QPalette::Button, option->palette.color(QPalette::Window));
    // Only the copy changes. The widget's own palette is left as it is.
    copy.palette.setColor(QPalette::Window, outlineCarrier(option->palette));
    // The copy lives on this stack frame, so `draw` must not keep the pointer after it returns.
    draw(&copy);
    return true;
}

// The item's title with every "&" before its shortcut doubled, so that it shows as it is.
std::optional<QStyleOptionMenuItem> withPlainTitle(const QStyleOption* option, const QWidget* widget)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    // The plain-title handling applies only to menu items whose widget has the property set to
    // true. Without a widget, the option is used unchanged.
    if (!item || !widget || !widget->property(kPlainMenuTitlesProperty).toBool())
        return std::nullopt;
    QStyleOptionMenuItem copy(*item);
    // A tab splits a menu item's text into its title and its shortcut text. Only the title is
    // escaped, so "drag & drop\tCtrl+D" becomes "drag && drop\tCtrl+D".
    const qsizetype tab = copy.text.indexOf(u'\t');
    QString title = copy.text.left(tab < 0 ? copy.text.size() : tab);
    // QString::replace changes `title` in place and returns it, and the shortcut part is appended
    // unchanged, tab included.
    copy.text = title.replace(u'&', QStringLiteral("&&")) + (tab < 0 ? QString() : copy.text.mid(tab));
    return copy;
}

// Only a menu item with plain titles, the listed primitives and the combo and spin boxes take a
// different path. Every other request passes straight through to Fusion.
class ProgramStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion instance created here.
    ProgramStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuItem) {
            // `&*plain` points into the optional, which stays alive until the end of the if
            // statement, and that covers the whole call.
            if (const auto plain = withPlainTitle(option, widget)) {
                QProxyStyle::drawControl(element, &*plain, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type == CT_MenuItem) {
            // The item is sized from the same rewritten text that drawControl paints. A title such
            // as "a&b" is measured with its "&" visible, not as an underline mark.
            if (const auto plain = withPlainTitle(option, widget))
                return QProxyStyle::sizeFromContents(type, &*plain, size, widget);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The indicator path dereferences the option, so a null option is forwarded unchanged.
        if (!option) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        switch (element) {
        case PE_IndicatorRadioButton:
            drawIndicator(*option, *painter, true);
            return;
        case PE_IndicatorCheckBox:
        // Checks inside item views get the same box as ordinary check boxes.
        case PE_IndicatorItemViewItemCheck:
            drawIndicator(*option, *painter, false);
            return;
        case PE_FrameLineEdit:
        case PE_Frame:
        case PE_PanelButtonCommand: {
            const auto draw = [&](const QStyleOption* adjusted) {
                QProxyStyle::drawPrimitive(element, adjusted, painter, widget);
            };
            // The casts run from the most specific type to the least. The last one succeeds for
            // any non-null option, so these three elements always reach Fusion with the outline
            // palette.
            if (withOutline<QStyleOptionFrame>(option, draw) ||
                withOutline<QStyleOptionButton>(option, draw) || withOutline<QStyleOption>(option, draw))
                return;
            break;
        }
        default:
            break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        const auto draw = [&](const QStyleOption* adjusted) {
            // The static_cast back is sound because `adjusted` is the copy made from a complex
            // option of the same type.
            QProxyStyle::drawComplexControl(control, static_cast<const QStyleOptionComplex*>(adjusted),
                                            painter, widget);
        };
        // Only combo boxes and spin boxes get the outline palette. Every other complex control is
        // drawn by Fusion unchanged.
        if (control == CC_ComboBox && withOutline<QStyleOptionComboBox>(option, draw))
            return;
        if (control == CC_SpinBox && withOutline<QStyleOptionSpinBox>(option, draw))
            return;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    // Fusion rings these in its faint outline and, on a dark palette, dots a radio button in dimmed text.
    static void drawIndicator(const QStyleOption& option, QPainter& painter, bool radio)
    {
        const QPalette& palette = option.palette;
        const bool enabled = option.state.testFlag(State_Enabled);
        const bool focus =
            option.state.testFlag(State_HasFocus) && option.state.testFlag(State_KeyboardFocusChange);
        // The 1.5 inset keeps the antialiased 1-pixel outline inside the rect. For example, a
        // 16×16 rect gives a 13×13 area.
        const QRectF area = QRectF(option.rect).adjusted(1.5, 1.5, -1.5, -1.5);
        const qreal side = std::min(area.width(), area.height());
        // The box is a square of the shorter side, centred in the area, so a wide rect still gives
        // a round radio button.
        const QRectF box(area.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // The opacity applies to everything drawn afterwards, the mark included, until restore().
        if (!enabled)
            painter.setOpacity(0.6);
        QColor fill = palette.color(QPalette::Base);
        if (option.state.testFlag(State_Sunken))
            fill = isDark(palette) ? fill.lighter(130) : fill.darker(112);
        painter.setBrush(fill);
        // The Highlight outline appears only for keyboard focus. A mouse click that gives focus
        // keeps the ordinary outline.
        painter.setPen(QPen(focus ? palette.color(QPalette::Highlight) : controlOutlineColor(palette), 1));
        if (radio)
            painter.drawEllipse(box);
        else
            painter.drawRoundedRect(box, 2, 2);
        const QColor mark = palette.color(QPalette::Text);
        if (radio && option.state.testFlag(State_On)) {
            // The dot is half the box side, for example 6.5 for a side of 13.
            const qreal dot = side * 0.5;
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            painter.drawEllipse(QRectF(box.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
        } else if (!radio && option.state.testFlag(State_NoChange)) {
            // The stroke width grows with the box but is never thinner than 1.5. A side of 13
            // gives about 1.82.
            painter.setPen(QPen(mark, std::max<qreal>(1.5, side * 0.14), Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(box.left() + side * 0.25, box.center().y()),
                             QPointF(box.right() - side * 0.25, box.center().y()));
        } else if (!radio && option.state.testFlag(State_On)) {
            QPainterPath tick;
            // The tick's three points are fractions of the side, so the mark scales with the
            // indicator.
            tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
            tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.28);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(
                QPen(mark, std::max<qreal>(1.5, side * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPath(tick);
        }
        // restore() undoes the opacity, pen, brush and antialiasing, so later drawing with this
        // painter is unaffected.
        painter.restore();
    }
};

} // namespace

// Each of the two fixed colours is chosen only by isDark, whatever the palette's other roles are.
QColor controlOutlineColor(const QPalette& palette)
{
    return isDark(palette) ? QColor(0x9a, 0x9a, 0x9f) : QColor(0x7a, 0x7a, 0x7e);
}

QStyle* makeProgramStyle()
{
    // Each call makes a new instance that the caller takes over.
    return new ProgramStyle;
}

} // namespace corvantis
