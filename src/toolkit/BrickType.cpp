/*
 * Maps each control size to a font pixel size and records a control's size on the widget as a
 * dynamic property, so it can be read back later. isControl picks out the Qt widget kinds that
 * take such a size.
 */
#include "toolkit/BrickType.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace corvantis {

int systemFontPixelSize(ControlSize size)
{
    switch (size) {
    case ControlSize::small:
        return 11;
    case ControlSize::mini:
        return 9;
    case ControlSize::regular:
        break;
    }
    // Regular falls through the switch to 13 pixels.
    return 13;
}

void setControlSize(QWidget* control, ControlSize size)
{
    // Stored as an int that controlSize casts back; a widget that was never sized reads as
    // regular.
    control->setProperty("corvantisControlSize", static_cast<int>(size));
    QFont font = control->font();
    font.setPixelSize(systemFontPixelSize(size));
    control->setFont(font);
}

ControlSize controlSize(const QWidget* control)
{
    const QVariant value = control->property("corvantisControlSize");
    return value.isValid() ? static_cast<ControlSize>(value.toInt()) : ControlSize::regular;
}

bool isControl(const QWidget* view)
{
    return qobject_cast<const QAbstractButton*>(view) || qobject_cast<const QComboBox*>(view) ||
           qobject_cast<const QLineEdit*>(view) || qobject_cast<const QAbstractSlider*>(view) ||
           qobject_cast<const QAbstractSpinBox*>(view);
}

} // namespace corvantis
