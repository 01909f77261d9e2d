#include "processing/ui/CategoryArrowView.h"

#include <QPainter>

namespace corvantis {

CategoryArrowView::CategoryArrowView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("categoryArrowView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CategoryArrowView::paintEvent(QPaintEvent*)
{
    // A mid grey reads on the light and on the dark background alike.
    const QColor darkGrey(Qt::darkGray);
    QPainter painter(this);
    const QRect bounds = rect();
    painter.fillRect(QRect(bounds.left(), bounds.top(), 1, bounds.height()), darkGrey);
    painter.fillRect(QRect(bounds.left(), bounds.bottom(), bounds.width(), 1), darkGrey);
}

} // namespace corvantis
