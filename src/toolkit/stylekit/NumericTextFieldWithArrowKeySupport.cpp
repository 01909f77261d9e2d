/*
 * The field shows a bound property through ValueBinding: each change signal from the binding
 * rewrites the text, and finishing an edit writes the typed integer back. awakeFromNib must run
 * once the stepper, formatter and binding are set. It hands the formatter's limits and the binding
 * to the stepper, turns on arrow-key handling, and records the model object and key path that
 * stepping writes to. The arrow keys then go through control, which checks the field's text
 * against the limits and steps the model property by one.
 */
#include "toolkit/stylekit/NumericTextFieldWithArrowKeySupport.h"

#include "toolkit/stylekit/QVStepper.h"
#include "toolkit/stylekit/ValueBinding.h"

#include <QKeyEvent>

#include <cmath>

namespace corvantis {

NumericTextFieldWithArrowKeySupport::NumericTextFieldWithArrowKeySupport(QWidget* parent)
    : QLineEdit(parent)
    , m_binding(new ValueBinding(this))
{
    connect(m_binding, &ValueBinding::valueChanged, this,
            &NumericTextFieldWithArrowKeySupport::showBoundValue);
    // editingFinished fires on Return or loss of focus, so either one commits the text.
    connect(this, &QLineEdit::editingFinished, this, &NumericTextFieldWithArrowKeySupport::commitText);
}

NumericTextFieldWithArrowKeySupport::~NumericTextFieldWithArrowKeySupport() = default;

void NumericTextFieldWithArrowKeySupport::setAssociatedStepper(QVStepper* stepper)
{
    m_associatedStepper = stepper;
}

void NumericTextFieldWithArrowKeySupport::setFormatter(std::optional<NumberFormatter> formatter)
{
    m_formatter = formatter;
}

void NumericTextFieldWithArrowKeySupport::bindValue(QObject* observedObject, const QByteArray& keyPath)
{
    m_binding->bind(observedObject, keyPath);
    // The current value is shown at once instead of waiting for the next change.
    showBoundValue();
}

void NumericTextFieldWithArrowKeySupport::awakeFromNib()
{
    if (m_associatedStepper) {
        if (m_formatter) {
            // An absent limit leaves the stepper's own.
            if (m_formatter->maximum)
                m_associatedStepper->setMaxValue(*m_formatter->maximum);
            if (m_formatter->minimum)
                m_associatedStepper->setMinValue(*m_formatter->minimum);
        }
        // Arrow keys are taken over only when a stepper is paired. Without one, keyPressEvent
        // leaves them to QLineEdit.
        m_handlesArrowKeys = true;
        m_associatedStepper->bindValue(m_binding->observedObject(), m_binding->keyPath());
    }
    // These are copied at this moment, so a later bindValue does not move stepping to the new
    // property unless setModelObject and setKeyPath are called.
    m_modelObject = m_binding->observedObject();
    m_keyPath = m_binding->keyPath();
}

void NumericTextFieldWithArrowKeySupport::incrementIntegerValue()
{
    stepModelValue(1);
}
void NumericTextFieldWithArrowKeySupport::decrementIntegerValue()
{
    stepModelValue(-1);
}

void NumericTextFieldWithArrowKeySupport::stepModelValue(int delta)
{
    if (!m_modelObject || m_keyPath.isEmpty())
        return;
    const QVariant value = m_modelObject->property(m_keyPath.constData());
    if (!isNumber(value))
        return;
    // The stepped value is converted back to the property's own type. For example, an int property
    // holding 5 is set to the int 6, not a qlonglong.
    const QVariant stepped(qlonglong(value.toLongLong() + delta));
    QVariant converted = stepped;
    converted.convert(value.metaType());
    m_modelObject->setProperty(m_keyPath.constData(), converted);
    // The binding shows the new value; a model without change signals is shown here.
    showBoundValue();
}

bool NumericTextFieldWithArrowKeySupport::control(QWidget* control, TextCommand command)
{
    auto* field = qobject_cast<NumericTextFieldWithArrowKeySupport*>(control);
    // Returning false lets keyPressEvent pass the key on to QLineEdit.
    if (command == TextCommand::Other || !field)
        return false;
    // Without a formatter the key is still consumed, but nothing is stepped.
    if (!field->formatter())
        return true;
    const NumberFormatter& limits = *field->formatter();
    if (command == TextCommand::MoveUp) {
        // A formatter without a maximum counts as unlimited, like one whose maximum is not a number.
        if (!limits.maximum || std::isnan(*limits.maximum) ||
            field->integerValue() < qlonglong(*limits.maximum))
            field->incrementIntegerValue();
        return true;
    }
    // A missing minimum counts as 0, so with text "0" and no minimum the down arrow does nothing.
    const qlonglong minimum = limits.minimum ? qlonglong(*limits.minimum) : 0;
    if (field->integerValue() > minimum)
        field->decrementIntegerValue();
    return true;
}

qlonglong NumericTextFieldWithArrowKeySupport::integerValue() const
{
    bool ok = false;
    // The value is read as a double and then truncated toward zero, so "3.7" gives 3 and "abc"
    // gives 0.
    const double value = text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    return qlonglong(value);
}

void NumericTextFieldWithArrowKeySupport::keyPressEvent(QKeyEvent* event)
{
    // Any modifier, Shift included, sends the key to QLineEdit.
    if (m_handlesArrowKeys && event->modifiers() == Qt::NoModifier) {
        const TextCommand command = event->key() == Qt::Key_Up     ? TextCommand::MoveUp
                                    : event->key() == Qt::Key_Down ? TextCommand::MoveDown
                                                                   : TextCommand::Other;
        if (control(this, command))
            return;
    }
    QLineEdit::keyPressEvent(event);
}

void NumericTextFieldWithArrowKeySupport::showBoundValue()
{
    const QVariant value = m_binding->value();
    if (!value.isValid())
        return;
    // Values that isNumber accepts are shown through toLongLong, so they appear as integers.
    setText(isNumber(value) ? QString::number(value.toLongLong()) : value.toString());
}

void NumericTextFieldWithArrowKeySupport::commitText()
{
    bool ok = false;
    // Text such as "7.5" or "" fails this check, and the bound value is put back instead of being
    // written.
    const qlonglong typed = text().trimmed().toLongLong(&ok);
    if (ok)
        m_binding->setValue(QVariant(typed));
    else
        showBoundValue();
}

} // namespace corvantis
