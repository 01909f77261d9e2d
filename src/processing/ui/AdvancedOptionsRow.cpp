/*
 * Shows the Advanced Options step as one row of the action table: a mini switch fixed 7 in from
 * the top-left corner, and the step's name drawn to its right over an optional selection fill. The
 * switch and the step's "active" flag follow each other both ways. A flip goes out through
 * activeChangeFunc, or through setIsActive when none is set. A change made elsewhere comes back
 * through the observer that setObjectValue registers. setObjectValue drops the old observer before
 * it takes the new step, while forgetObjectValue drops both the pointer and the token without
 * calling into the step.
 */
#include "processing/ui/AdvancedOptionsRow.h"

#include "processing/AdvancedOptionsAction.h"
#include "processing/ui/ActionTableStyle.h"
#include "toolkit/BricksFactory.h"
#include "toolkit/BricksLayoutValidator.h"
#include "toolkit/Buttons.h"
#include "toolkit/LayoutConstraintMaker.h"
#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"

#include <QPainter>
#include <QPointer>

namespace corvantis {

namespace kit = CVTSVersion10StyleKit;

AdvancedOptionsActionTableCellView::AdvancedOptionsActionTableCellView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("advancedOptionsRow"));
    auto* toggle = new SwitchBrick();
    // Small enough to end before the name, 7 in from the top-left corner.
    BricksFactory::makeFactory(this)->place(toggle, [](LayoutConstraintMaker& m) {
        m.superview()
            .align(LayoutAttribute::Left, LayoutAttribute::Left, 7)
            .align(LayoutAttribute::Top, LayoutAttribute::Top, 7);
        m.widthEqual(26).heightEqual(16);
    });
    toggle->mini();
    toggle->setObjectName(QStringLiteral("advancedOptionsSwitch"));
    toggle->setFocusPolicy(Qt::NoFocus);
    // The table sizes the row, which has no size of its own; its constraints place only the switch.
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    setValidationExemptions(this, ValidationExemptions{ValidationExemptions::noSizeSource});
    // While no step is shown, a flip changes only the switch; this holds after
    // setObjectValue(nullptr) and after forgetObjectValue alike.
    toggle->checkBoxChangeFunc = [this](bool on) {
        if (!m_action)
            return;
        if (activeChangeFunc)
            activeChangeFunc(on);
        else
            m_action->setIsActive(on);
    };
    m_toggle = toggle;
}

// The step may be gone by now; the observer it may still hold checks for this view first.
AdvancedOptionsActionTableCellView::~AdvancedOptionsActionTableCellView() = default;

void AdvancedOptionsActionTableCellView::forgetObjectValue()
{
    m_action = nullptr;
    // Zeroing the token keeps a later stopObserving or setObjectValue from calling removeObserver
    // on the step that is gone.
    m_token = 0;
    update();
}

void AdvancedOptionsActionTableCellView::stopObserving()
{
    // A token of 0 means nothing is registered, so there is nothing to remove.
    if (m_action && m_token)
        m_action->removeObserver(m_token);
    m_token = 0;
}

void AdvancedOptionsActionTableCellView::setObjectValue(Action* value)
{
    // Runs while m_action still points at the old step, because removing the observer needs that
    // step.
    stopObserving();
    m_action = dynamic_cast<AdvancedOptionsAction*>(value);
    if (m_action) {
        // Set before observing, so the switch shows the current state even if "active" never
        // changes.
        m_toggle->setChecked(m_action->isActive());
        // The step may call the observer after this view is destroyed; the QPointer is then null
        // and the callback returns without touching the view.
        const QPointer<AdvancedOptionsActionTableCellView> self = this;
        m_token = m_action->addObserver(QStringLiteral("active"),
                                        [self](const QString&, const QVariant&, const QVariant& now) {
                                            if (!self)
                                                return;
                                            self->m_toggle->setChecked(now.toBool());
                                            self->update();
                                        });
    }
    update();
}

void AdvancedOptionsActionTableCellView::setSelectionFill(std::optional<QColor> fill)
{
    // Setting the same fill again skips the repaint.
    if (m_selectionFill == fill)
        return;
    m_selectionFill = fill;
    update();
}

QRectF AdvancedOptionsActionTableCellView::textRect() const
{
    const QRectF inset = QRectF(rect()).adjusted(sideInset, 8, -sideInset, -8);
    // The name starts 32 past the inset and ends rightInset before it. For a 200 by 40 row, the
    // inset is (5, 8, 190, 24) and the text rect is (37, 8, 156, 24).
    return {inset.x() + 32, inset.y(), inset.width() - 32 - rightInset, inset.height()};
}

QColor AdvancedOptionsActionTableCellView::textColor() const
{
    // Selection wins over dark mode; an unselected row in dark mode uses the secondary selected
    // colour.
    if (isSelected())
        return kit::actionTableTextMainColorSelected();
    if (isInDarkMode())
        return kit::actionTableTextSecondaryColorSelected();
    return kit::actionTableTextMainColor();
}

void AdvancedOptionsActionTableCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The fill is painted even with no step, but the name is drawn only when one is shown.
    if (m_selectionFill)
        painter.fillRect(rect(), *m_selectionFill);
    if (!m_action)
        return;
    painter.setFont(ActionTableStyle::descriptionFont());
    painter.setPen(textColor());
    // The name is kept to one line and cut with an ellipsis at the right edge of the text rect.
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_action->primaryUserDescription(), Qt::ElideRight,
                                                      int(textRect().width())));
}

} // namespace corvantis
