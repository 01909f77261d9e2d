#include "toolkit/stylekit/GradientButtonCell.h"

#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvantis {

namespace Kit = CVTSVersion10StyleKit;

namespace {
constexpr int kSymbolSide = 20;
}

GradientButtonCell::GradientButtonCell(QWidget* parent)
    : QPushButton(parent)
{
}

QIcon GradientButtonCell::imageWithColor(const QColor& color) const
{
    return Kit::imageOfRemoveSymbolWithButtonSymbol(color);
}

QColor GradientButtonCell::symbolColor() const
{
    if (isDown())
        return palette().color(QPalette::Active, QPalette::WindowText);
    if (!isEnabled())
        return palette().color(QPalette::Disabled, QPalette::ButtonText);
    return palette().color(QPalette::Active, QPalette::ButtonText);
}

QSize GradientButtonCell::sizeHint() const
{
    return {kSymbolSide + 4, kSymbolSide + 3};
}

void GradientButtonCell::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    // The symbol's box is centred, so a button larger than the symbol still shows it in its middle.
    // The symbol is shown mirrored top to bottom: the designs count on it, the filter funnel (a flipped
    // image) coming out upright and the badges of the filter and gear symbols at the upper right.
    const QRect box((width() - kSymbolSide) / 2, (height() - kSymbolSide) / 2, kSymbolSide, kSymbolSide);
    painter.translate(0, 2 * box.y() + box.height());
    painter.scale(1, -1);
    imageWithColor(symbolColor()).paint(&painter, box);
}

QIcon AddGradientButtonCell::imageWithColor(const QColor& color) const
{
    return Kit::imageOfAddSymbolWithButtonSymbol(color);
}

QIcon RemoveGradientButtonCell::imageWithColor(const QColor& color) const
{
    return Kit::imageOfRemoveSymbolWithButtonSymbol(color);
}

QIcon ClearAllGradientButtonCell::imageWithColor(const QColor& color) const
{
    return Kit::imageOfClearSymbolWithButtonSymbol(color);
}

QIcon FilterGradientButtonCell::imageWithColor(const QColor& color) const
{
    return Kit::imageOfFilterSymbolWithButtonSymbol(color);
}

QIcon AdvancedOptionsGradientButtonCell::imageWithColor(const QColor& color) const
{
    return Kit::imageOfAdvancedOptionsWithTint(color);
}

} // namespace corvantis
