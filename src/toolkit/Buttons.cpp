/*
 * Implements the button bricks, the bindings that tie check boxes and radio buttons to read-write
 * variables in both directions, and the directives that build them. Each brick connects its
 * clicked signal to a stored function in its constructor, so user clicks reach whatever function a
 * binding or directive installs later, while setChecked from code emits no click. A binding's
 * activate installs a click function that writes the variable and a hot listener that sets the
 * check state from it; both hold the binding and go through its brick and variable fields, so
 * unbind stops both directions. Directives make their bricks inside closures given to makeNode,
 * returning the view with its binding or null.
 */
#include "toolkit/Buttons.h"

#include "toolkit/ConstraintLayout.h"
#include "toolkit/ProgramStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace corvantis {

namespace {

// updateGeometry follows the size change so that layouts ask again for sizeHint, which for
// SwitchBrick is computed from the control size.
template <typename W> void applySize(W* widget, ControlSize size)
{
    setControlSize(widget, size);
    widget->updateGeometry();
}

} // namespace

// autoDefault is off so that in a dialog the button does not become the Return target just by
// taking focus; only asDefaultButton makes it one.
PushButtonBrick::PushButtonBrick(QWidget* parent)
    : QPushButton(parent)
{
    setUpAction();
    setAutoDefault(false);
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
}

// Delegating to the parent-less constructor makes the click connection before the function is
// stored; the title is optional and the size is always regular.
PushButtonBrick::PushButtonBrick(const std::optional<QString>& title, std::function<void()> function)
    : PushButtonBrick()
{
    buttonPressFunction = std::move(function);
    if (title)
        setText(*title);
    regular();
}

// The flag is cleared and the focus policy set to none, so neither Tab nor a click gives the
// button keyboard focus.
void PushButtonBrick::preventKeyView()
{
    internalCanBecomeKeyView = false;
    setFocusPolicy(Qt::NoFocus);
}

PushButtonBrick& PushButtonBrick::small()
{
    applySize(this, ControlSize::small);
    return *this;
}

PushButtonBrick& PushButtonBrick::mini()
{
    applySize(this, ControlSize::mini);
    return *this;
}

PushButtonBrick& PushButtonBrick::regular()
{
    applySize(this, ControlSize::regular);
    return *this;
}

namespace {
const char kKeypadEnter[] = "keypadEnter";
} // namespace

// setShortcut replaces any earlier own shortcut, such as Escape from asCancelButton. The keypad
// shortcut is looked up by object name so repeated calls add only one, and as a child of the
// button it is deleted with it; animateClick emits clicked, which reaches buttonPressFunction.
PushButtonBrick& PushButtonBrick::asDefaultButton()
{
    setDefault(true);
    setShortcut(QKeySequence(Qt::Key_Return));
    // The keypad's Enter presses it too; a button has room for one shortcut of its own.
    if (!findChild<QShortcut*>(QLatin1String(kKeypadEnter), Qt::FindDirectChildrenOnly)) {
        auto* enter = new QShortcut(QKeySequence(Qt::Key_Enter), this);
        enter->setObjectName(QLatin1String(kKeypadEnter));
        connect(enter, &QShortcut::activated, this, [this] { animateClick(); });
    }
    return *this;
}

// Return is replaced by Escape and the keypad Enter shortcut, if any, is deleted; when none exists
// findChild gives null and the delete does nothing.
PushButtonBrick& PushButtonBrick::asCancelButton()
{
    setShortcut(QKeySequence(Qt::Key_Escape));
    delete findChild<QShortcut*>(QLatin1String(kKeypadEnter), Qt::FindDirectChildrenOnly);
    return *this;
}

// Disconnecting the stored connection first means a second call leaves one connection, not two
// calls per click; the lambda reads buttonPressFunction at click time, so assigning it later still
// takes effect.
void PushButtonBrick::setUpAction()
{
    disconnect(m_action);
    m_action = connect(this, &QAbstractButton::clicked, this, [this] { buttonPressedCallBack(); });
}

void PushButtonBrick::buttonPressedCallBack()
{
    if (buttonPressFunction)
        buttonPressFunction();
}

void PushButtonBrick::setBezelStyle(BezelStyle style)
{
    m_bezelStyle = style;
    updateGeometry();
    update();
}

// The help face is a square of font height plus 8, e.g. a 16 px font gives 24 by 24; the
// disclosure face adds 16 px of width for its arrow.
QSize PushButtonBrick::sizeHint() const
{
    if (m_bezelStyle == BezelStyle::helpButton) {
        const int side = fontMetrics().height() + 8;
        return {side, side};
    }
    QSize hint = QPushButton::sizeHint();
    if (m_bezelStyle == BezelStyle::pushDisclosure)
        hint.rwidth() += 16;
    return hint;
}

// Only the rounded face is left to the style; the other two are drawn here.
void PushButtonBrick::paintEvent(QPaintEvent* event)
{
    if (m_bezelStyle == BezelStyle::rounded) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    if (m_bezelStyle == BezelStyle::helpButton) {
        // A round button with a question mark.
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        const double side = std::min(circle.width(), circle.height());
        const QRectF round(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        const QPalette& p = palette();
        painter.setPen(QPen(controlOutlineColor(p), 1));
        painter.setBrush(isDown() ? p.color(QPalette::Mid) : p.color(QPalette::Button));
        painter.drawEllipse(round);
        QFont f = font();
        f.setBold(true);
        painter.setFont(f);
        painter.setPen(p.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(round, Qt::AlignCenter, QStringLiteral("?"));
        return;
    }
    // A push button with a disclosure arrow at its trailing end.
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    // The text is inset 8 px on the left and 22 px on the right, keeping it clear of the 8 by 8
    // arrow placed 18 px from the right edge; at height 22 the arrow's top is at (22 - 8) / 2 = 7.
    QRect textRect = rect().adjusted(8, 0, -22, 0);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(width() - 18, (height() - 8) / 2, 8, 8);
    painter.drawPrimitive(QStyle::PE_IndicatorArrowDown, arrow);
}

// Being checkable, a click toggles the state before clicked is emitted, so the callback reads the
// new state.
SwitchBrick::SwitchBrick(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    setFocusPolicy(Qt::StrongFocus);
    // Only the user's flips reach the function; setChecked in code does not click.
    connect(this, &QAbstractButton::clicked, this, [this] { buttonPressedCallBack(); });
}

void SwitchBrick::buttonPressedCallBack()
{
    if (checkBoxChangeFunc)
        checkBoxChangeFunc(isChecked());
}

SwitchBrick& SwitchBrick::small()
{
    applySize(this, ControlSize::small);
    return *this;
}

SwitchBrick& SwitchBrick::mini()
{
    applySize(this, ControlSize::mini);
    return *this;
}

SwitchBrick& SwitchBrick::regular()
{
    applySize(this, ControlSize::regular);
    return *this;
}

// The height is the system font pixel size plus 9 and the width twice that less 4, e.g. 13 px
// gives h = 22 and a 40 by 22 switch.
QSize SwitchBrick::sizeHint() const
{
    const int h = systemFontPixelSize(controlSize(this)) + 9;
    return {h * 2 - 4, h};
}

void SwitchBrick::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    // The track is inset by 1 px and its radius is half its height, making a pill shape.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    const QColor on = p.color(QPalette::Highlight);
    // The track stands out from the window at 3:1 when off, as a control's outline does.
    const QColor off = controlOutlineColor(p);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? on : off);
    // The opacity stays set for the rest of the painting, so a disabled switch dims the knob and
    // focus ring as well as the track.
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(track, radius, radius);
    // The knob's diameter is the track height less 4 and it sits 2 px inside either end: for a 40
    // by 22 rect the track spans x 1 to 39, the knob is 16 wide and, when on, starts at 39 - 2 -
    // 16 = 21.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(p.color(QPalette::Dark), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(on, 1.5));
        // The focus ring is drawn half a pixel outside the track so it frames the track rather
        // than covering its edge.
        painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}

CheckBoxBrick::CheckBoxBrick(QWidget* parent)
    : QCheckBox(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    // clicked comes only from the user, after the toggle, so actionMethod reports the box's new
    // state.
    connect(this, &QAbstractButton::clicked, this, [this] { actionMethod(); });
}

CheckBoxBrick::CheckBoxBrick(const QString& title, std::function<void(bool)> action)
    : CheckBoxBrick()
{
    setText(title);
    // An empty action is not stored, leaving clicks without a function.
    if (action)
        setCheckboxFunc(std::move(action));
}

void CheckBoxBrick::setCheckboxFunc(std::function<void(bool)> function)
{
    actualCheckboxFunc = std::move(function);
}

void CheckBoxBrick::actionMethod()
{
    if (actualCheckboxFunc)
        actualCheckboxFunc(isChecked());
}

CheckBoxBrick& CheckBoxBrick::small()
{
    applySize(this, ControlSize::small);
    return *this;
}

CheckBoxBrick& CheckBoxBrick::mini()
{
    applySize(this, ControlSize::mini);
    return *this;
}

ButtonStateValueCheckBoxBrick::ButtonStateValueCheckBoxBrick(QWidget* parent)
    : QCheckBox(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    regular();
    connect(this, &QAbstractButton::clicked, this, [this] { actionMethod(); });
}

void ButtonStateValueCheckBoxBrick::setCheckboxFunc(std::function<void(bool)> function)
{
    actualCheckboxFunc = std::move(function);
}

void ButtonStateValueCheckBoxBrick::actionMethod()
{
    // Only a fully checked box reports true; a partially checked one reports false.
    if (actualCheckboxFunc)
        actualCheckboxFunc(checkState() == Qt::Checked);
}

ButtonStateValueCheckBoxBrick& ButtonStateValueCheckBoxBrick::regular()
{
    applySize(this, ControlSize::regular);
    return *this;
}

ButtonStateValueCheckBoxBrick& ButtonStateValueCheckBoxBrick::small()
{
    applySize(this, ControlSize::small);
    return *this;
}

ButtonStateValueCheckBoxBrick& ButtonStateValueCheckBoxBrick::mini()
{
    applySize(this, ControlSize::mini);
    return *this;
}

RadioButtonBrick::RadioButtonBrick(QWidget* parent)
    : QRadioButton(parent)
{
    // Radio buttons are exclusive among their siblings by default in Qt; turning that off leaves
    // it to the bindings which buttons are on.
    setAutoExclusive(false);
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    connect(this, &QAbstractButton::clicked, this, [this] { actionMethod(); });
}

void RadioButtonBrick::setRadioButtonFunc(std::function<void(bool)> function)
{
    actualRadioButtonFunc = std::move(function);
}

void RadioButtonBrick::actionMethod()
{
    if (actualRadioButtonFunc)
        actualRadioButtonFunc(isChecked());
}

RadioButtonBrick& RadioButtonBrick::small()
{
    applySize(this, ControlSize::small);
    return *this;
}

RadioButtonBrick& RadioButtonBrick::mini()
{
    applySize(this, ControlSize::mini);
    return *this;
}

CheckBoxBrickBinding& CheckBoxBrickBinding::activate()
{
    // shared_from_this requires the binding to be owned by a shared_ptr; each closure copies that
    // pointer, keeping the binding alive as long as the listener and the brick's function exist.
    // setChecked in the listener emits no click, so a variable change is not written back to the
    // variable.
    const std::shared_ptr<CheckBoxBrickBinding> self = shared_from_this();
    if (variable) {
        variable->addHotListener(
            [self](const bool& on) {
                if (self->brick)
                    self->brick->setChecked(on);
            },
            brick);
    }
    if (brick) {
        brick->setCheckboxFunc([self](bool on) {
            if (self->variable)
                self->variable->setValue(on);
        });
    }
    return *this;
}

ButtonStateValueCheckBoxBrickBinding& ButtonStateValueCheckBoxBrickBinding::activate()
{
    // The listener shows mixed as checked, while a user click only ever writes on or off, never
    // mixed.
    const std::shared_ptr<ButtonStateValueCheckBoxBrickBinding> self = shared_from_this();
    if (variable) {
        variable->addHotListener(
            [self](const ControlStateValue& state) {
                // The box is two-state: mixed shows as on.
                if (self->brick)
                    self->brick->setChecked(state != ControlStateValue::off);
            },
            brick);
    }
    if (brick) {
        brick->setCheckboxFunc([self](bool on) {
            if (self->variable)
                self->variable->setValue(on ? ControlStateValue::on : ControlStateValue::off);
        });
    }
    return *this;
}

RadioButtonBrickBinding& RadioButtonBrickBinding::activate()
{
    // Works as the check box binding does: the variable sets the check state and a click writes
    // the new state into the variable.
    const std::shared_ptr<RadioButtonBrickBinding> self = shared_from_this();
    if (variable) {
        variable->addHotListener(
            [self](const bool& on) {
                if (self->brick)
                    self->brick->setChecked(on);
            },
            brick);
    }
    if (brick) {
        brick->setRadioButtonFunc([self](bool on) {
            if (self->variable)
                self->variable->setValue(on);
        });
    }
    return *this;
}

namespace BuildDirectivesNamespace {

namespace {

using Made = std::pair<QWidget*, std::shared_ptr<Binding>>;

// The no-op function and regular size are set here because the default constructor sets neither.
PushButtonBrick* untitledButton()
{
    auto* button = new PushButtonBrick();
    button->buttonPressFunction = [] {};
    button->regular();
    return button;
}

} // namespace

// The help button has no title, the round helpButton face and no binding.
PushButton::PushButton()
    : TypedDirective(makeNode("PushButton", false,
                              [] {
                                  PushButtonBrick* button = untitledButton();
                                  button->setText(QString());
                                  button->setBezelStyle(BezelStyle::helpButton);
                                  return Made(button, nullptr);
                              },
                              {}))
{
}

// The button's function does nothing until withButtonPressFunction replaces it; the directive has
// no binding.
PushButton::PushButton(const QString& title)
    : TypedDirective(makeNode("PushButton", false,
                              [title] { return Made(new PushButtonBrick(title, [] {}), nullptr); }, {}))
{
}

PushButton::PushButton(const QIcon& image)
    : TypedDirective(makeNode("PushButton", false,
                              [image] {
                                  PushButtonBrick* button = untitledButton();
                                  button->setIcon(image);
                                  return Made(button, nullptr);
                              },
                              {}))
{
}

// The function is stored by a code block run in the build-and-layout phase, once the brick exists;
// the binding argument is unused, and codeBlock copies the node, so this directive stays
// unchanged.
PushButton PushButton::withButtonPressFunction(std::function<void()> function) const
{
    return PushButton(codeBlock(CodeExecutionPhase::buildAndLayout,
                                [function](PushButtonBrick* button, NullBinding*, Assembly*) {
                                    button->buttonPressFunction = function;
                                }));
}

// Without a variable the box has no binding and no function, so its clicks call nothing.
Checkbox::Checkbox(const QString& title, std::optional<AnyReadWriteVariable<bool>> variable)
    : TypedDirective(makeNode("Checkbox", false,
                              [title, variable] {
                                  auto* brick = new CheckBoxBrick();
                                  brick->setText(title);
                                  if (!variable)
                                      return Made(brick, nullptr);
                                  return Made(brick, std::make_shared<CheckBoxBrickBinding>(brick, *variable));
                              },
                              {}))
{
}

// With a variable the binding maps the box to off or on, and shows mixed as checked.
ButtonStateValueCheckbox::ButtonStateValueCheckbox(const QString& title,
                                                   std::optional<AnyReadWriteVariable<ControlStateValue>> variable)
    : TypedDirective(makeNode("ButtonStateValueCheckbox", false,
                              [title, variable] {
                                  auto* brick = new ButtonStateValueCheckBoxBrick();
                                  brick->setText(title);
                                  brick->regular();
                                  if (!variable)
                                      return Made(brick, nullptr);
                                  return Made(brick, std::make_shared<ButtonStateValueCheckBoxBrickBinding>(
                                                         brick, *variable));
                              },
                              {}))
{
}

// Without a variable the button has no binding and no function, so its clicks call nothing.
RadioButton::RadioButton(const QString& title, std::optional<AnyReadWriteVariable<bool>> variable)
    : TypedDirective(makeNode("RadioButton", false,
                              [title, variable] {
                                  auto* brick = new RadioButtonBrick();
                                  brick->setText(title);
                                  if (!variable)
                                      return Made(brick, nullptr);
                                  return Made(brick, std::make_shared<RadioButtonBrickBinding>(brick, *variable));
                              },
                              {}))
{
}

// The no-op function stands until a value binding's activate replaces it with one that writes its
// value.
RadioButtonBrick* makeValueRadioButton(const std::optional<QString>& title)
{
    auto* brick = new RadioButtonBrick();
    brick->setText(title.value_or(QString()));
    brick->setRadioButtonFunc([](bool) {});
    return brick;
}

// The button is always bound: a click sets the variable to value, and the button is checked
// whenever the variable equals value.
StringRadioButton::StringRadioButton(const std::optional<QString>& title, AnyReadWriteVariable<QString> variable,
                                     QString value)
    : TypedDirective(makeNode("StringRadioButton", false,
                              [title, variable, value] {
                                  RadioButtonBrick* brick = makeValueRadioButton(title);
                                  return Made(brick, std::make_shared<RadioButtonStringBinding>(brick, variable, value));
                              },
                              {}))
{
}

} // namespace BuildDirectivesNamespace

} // namespace corvantis
