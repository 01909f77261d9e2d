/*
 * Paints a stepper and turns clicks on it into bounded steps of a double value, which can be
 * mirrored into a model property through a ValueBinding. A press picks the upper or lower arrow
 * from where it lands. stepBy then clamps the next value to the limits and stores it with
 * setValue, which emits valueChanged. After that it writes the value, rounded to a whole number,
 * into the binding. A change announced by the model comes back through refreshFromBinding. The
 * press sets the highlight that paintEvent hands to QVStepperCell, and the release clears it.
 */
#include "toolkit/stylekit/QVStepper.h"

#include "toolkit/stylekit/Appearance.h"
#include "toolkit/stylekit/CVTSVersion10StyleKit.h"
#include "toolkit/stylekit/NumericTextFieldWithArrowKeySupport.h"
#include "toolkit/stylekit/ValueBinding.h"

#include "platform/Log.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <cmath>

namespace corvantis {

namespace {

// The kit's stepper: 15 points wide, its arrows 27 points high from the bottom edge.
constexpr int kRegularWidth = 15;
constexpr int kRegularHeight = 27;
// The arrows split at the middle of the stepper's box, 15 points above its bottom.
constexpr qreal kSplitFromBottom = 15;

} // namespace

void QVStepperCell::drawWithFrame(QPainter& painter, const QWidget& view, ControlSize controlSize,
                                  bool highlighted)
{
    namespace Kit = CVTSVersion10StyleKit;
    // Small and mini steppers are drawn by the current style as a frameless spin box with both
    // arrows enabled; a highlight marks the up arrow as the active sub-control.
    if (controlSize != ControlSize::Regular) {
        QStyleOptionSpinBox option;
        option.initFrom(&view);
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.frame = false;
        option.buttonSymbols = QAbstractSpinBox::UpDownArrows;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        if (highlighted)
            option.activeSubControls = QStyle::SC_SpinBoxUp;
        view.style()->drawComplexControl(QStyle::CC_SpinBox, &option, &painter, &view);
        return;
    }
    // Exact comparison: at a ratio of 1.5 or 3 the single-density drawing is used.
    const bool retina = view.devicePixelRatioF() == 2.0;
    const YUpPainterScope yUp(painter, view.height());
    if (isInDarkMode()) {
        if (retina)
            Kit::drawRetinaStepperInDarkModeWithHighlighted(painter, highlighted);
        else
            Kit::drawStepperInDarkModeWithHighlighted(painter, highlighted);
    } else {
        if (retina)
            Kit::drawRetinaStepperWithHighlighted(painter, highlighted);
        else
            Kit::drawStepperWithHighlighted(painter, highlighted);
    }
}

QVStepper::QVStepper(QWidget* parent)
    : QWidget(parent)
    , m_binding(new ValueBinding(this))
{
    // With no focus policy, a click on the arrows leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // The kit draws the stepper at fixed coordinates; a squeezed one would lose its top.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A change announced by the model re-reads the bound value into the stepper.
    connect(m_binding, &ValueBinding::valueChanged, this, &QVStepper::refreshFromBinding);
}

QVStepper::~QVStepper() = default;

void QVStepper::setValue(double value)
{
    // Skipping equal values keeps valueChanged quiet when a binding echoes back the value just
    // set. No limits are applied here; only stepBy clamps.
    if (m_value == value)
        return;
    m_value = value;
    Q_EMIT valueChanged(value);
}

// Neither limit setter moves the current value or emits anything.
void QVStepper::setMinValue(double minValue)
{
    m_minValue = minValue;
}
void QVStepper::setMaxValue(double maxValue)
{
    m_maxValue = maxValue;
}

void QVStepper::setControlSize(ControlSize controlSize)
{
    m_controlSize = controlSize;
    // sizeHint depends on the size, so the layout must ask again.
    updateGeometry();
    update();
}

void QVStepper::bindValue(QObject* observedObject, const QByteArray& keyPath)
{
    m_binding->bind(observedObject, keyPath);
    // Pulls the model's current value at once; a non-number leaves the value as it was.
    refreshFromBinding();
}

NumericTextFieldWithArrowKeySupport* QVStepper::associatedNumericTextField() const
{
    return m_associatedNumericTextField;
}

void QVStepper::setAssociatedNumericTextField(NumericTextFieldWithArrowKeySupport* field)
{
    m_associatedNumericTextField = field;
}

void QVStepper::increment()
{
    stepBy(1);
}
void QVStepper::decrement()
{
    stepBy(-1);
}

void QVStepper::stepBy(int delta)
{
    // Bound to something that is no number, the stepper does nothing.
    if (m_binding->isBound() && !isNumber(m_binding->value()))
        return;
    // With the default limits 0 and 59: at 59, +1 gives 60, which is clamped to 59 and equals the
    // value, so nothing is set, written or logged. The minimum is applied last, so it wins if it
    // exceeds the maximum.
    double next = m_value + delta;
    if (!std::isnan(m_maxValue))
        next = std::min(next, m_maxValue);
    next = std::max(next, m_minValue);
    if (next == m_value)
        return;
    // Set before the binding is written, so the model's echo through refreshFromBinding finds an
    // equal whole-number value and emits nothing more.
    setValue(next);
    if (m_binding->isBound())
        m_binding->setValue(QVariant(qlonglong(std::llround(next))));
    clicked();
}

void QVStepper::clicked()
{
    logLine("clicked: %ld", qlonglong(std::llround(m_value)));
}

void QVStepper::refreshFromBinding()
{
    const QVariant bound = m_binding->value();
    if (isNumber(bound))
        setValue(bound.toDouble());
}

QSize QVStepper::sizeHint() const
{
    if (m_controlSize == ControlSize::Regular)
        return {kRegularWidth, kRegularHeight};
    // Small gives a 12 by 19 hint and mini a 10 by 15 one, with integer division truncating.
    const int side = m_controlSize == ControlSize::Small ? 19 : 15;
    return {side * 2 / 3, side};
}

void QVStepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QVStepperCell::drawWithFrame(painter, *this, m_controlSize, m_highlighted);
}

void QVStepper::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and any press on a disabled stepper, fall through to the base handling.
    if (event->button() != Qt::LeftButton || !isEnabled())
        return QWidget::mousePressEvent(event);
    // The highlight shows even when the step is refused at a limit.
    m_highlighted = true;
    // At the regular 27-point height, a press less than 12 points from the top is the upper arrow;
    // other sizes split at half the height.
    const bool upper = m_controlSize == ControlSize::Regular
                           ? event->position().y() < height() - kSplitFromBottom
                           : event->position().y() < height() / 2.0;
    if (upper)
        increment();
    else
        decrement();
    update();
}

void QVStepper::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared on the release of any button.
    m_highlighted = false;
    update();
    QWidget::mouseReleaseEvent(event);
}

} // namespace corvantis
