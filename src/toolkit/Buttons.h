#pragma once

#include "toolkit/BuildDirectives.h"
#include "toolkit/commons/AnyVariable.h"
#include "toolkit/commons/RawRepresentable.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace corvantis {

// The faces a push button can take.
enum class BezelStyle { rounded = 1, helpButton = 9, pushDisclosure = 14 };

// A push button that calls its stored function when pressed.
class PushButtonBrick : public QPushButton, public BrickType {
    Q_OBJECT
public:
    explicit PushButtonBrick(QWidget* parent = nullptr);
    PushButtonBrick(const std::optional<QString>& title, std::function<void()> buttonPressFunction);

    std::function<void()> buttonPressFunction;
    bool internalCanBecomeKeyView = true;

    void preventKeyView();
    PushButtonBrick& small() override;
    PushButtonBrick& mini() override;
    PushButtonBrick& regular();
    // Return (Enter) presses the button while its window is active.
    PushButtonBrick& asDefaultButton();
    // Escape presses the button while its window is active.
    PushButtonBrick& asCancelButton();
    void setUpAction();
    void buttonPressedCallBack();

    [[nodiscard]] BezelStyle bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(BezelStyle style);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BezelStyle m_bezelStyle = BezelStyle::rounded;
    QMetaObject::Connection m_action;
};

// An on/off switch that calls its stored function with the new state when the user flips it.
class SwitchBrick : public QAbstractButton, public BrickType {
    Q_OBJECT
public:
    explicit SwitchBrick(QWidget* parent = nullptr);
    std::function<void(bool)> checkBoxChangeFunc;
    void buttonPressedCallBack();
    SwitchBrick& small() override;
    SwitchBrick& mini() override;
    SwitchBrick& regular();
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box whose stored function hears every click; only setting the function connects it.
class CheckBoxBrick : public QCheckBox, public BrickType {
    Q_OBJECT
public:
    explicit CheckBoxBrick(QWidget* parent = nullptr);
    CheckBoxBrick(const QString& title, std::function<void(bool)> action);

    std::function<void(bool)> actualCheckboxFunc;
    [[nodiscard]] const std::function<void(bool)>& checkboxFunc() const { return actualCheckboxFunc; }
    void setCheckboxFunc(std::function<void(bool)> function);
    void actionMethod();
    CheckBoxBrick& small() override;
    CheckBoxBrick& mini() override;

};

// The three states of a check box shown from a variable: off 0, on 1, mixed -1.
enum class ControlStateValue : qint64 { mixed = -1, off = 0, on = 1 };

class ButtonStateValueCheckBoxBrick : public QCheckBox, public BrickType {
    Q_OBJECT
public:
    explicit ButtonStateValueCheckBoxBrick(QWidget* parent = nullptr);
    std::function<void(bool)> actualCheckboxFunc;
    [[nodiscard]] const std::function<void(bool)>& checkboxFunc() const { return actualCheckboxFunc; }
    void setCheckboxFunc(std::function<void(bool)> function);
    ButtonStateValueCheckBoxBrick& regular();
    void actionMethod();
    ButtonStateValueCheckBoxBrick& small() override;
    ButtonStateValueCheckBoxBrick& mini() override;

};

// One value of a variable. Its bindings, not the platform's grouping, decide which buttons are on.
class RadioButtonBrick : public QRadioButton, public BrickType {
    Q_OBJECT
public:
    explicit RadioButtonBrick(QWidget* parent = nullptr);
    std::function<void(bool)> actualRadioButtonFunc;
    [[nodiscard]] const std::function<void(bool)>& radioButtonFunc() const { return actualRadioButtonFunc; }
    void setRadioButtonFunc(std::function<void(bool)> function);
    void actionMethod();
    RadioButtonBrick& small() override;
    RadioButtonBrick& mini() override;

};

// Bindings that reach brick and variable through their own fields at call time, so that unbind
// stops them both ways.
template <typename Brick, typename Value> class ReachingBinding : public Binding, public Unbindable {
public:
    ReachingBinding(Brick* b, AnyReadWriteVariable<Value> v)
        : brick(b)
        , variable(std::move(v))
    {
    }
    QPointer<Brick> brick;
    std::optional<AnyReadWriteVariable<Value>> variable;
    void unbind() override
    {
        brick = nullptr;
        variable.reset();
    }
};

class CheckBoxBrickBinding : public ReachingBinding<CheckBoxBrick, bool>,
                             public std::enable_shared_from_this<CheckBoxBrickBinding> {
public:
    using ReachingBinding::ReachingBinding;
    CheckBoxBrickBinding& activate() override;
};

class ButtonStateValueCheckBoxBrickBinding
    : public ReachingBinding<ButtonStateValueCheckBoxBrick, ControlStateValue>,
      public std::enable_shared_from_this<ButtonStateValueCheckBoxBrickBinding> {
public:
    using ReachingBinding::ReachingBinding;
    ButtonStateValueCheckBoxBrickBinding& activate() override;
};

class RadioButtonBrickBinding : public ReachingBinding<RadioButtonBrick, bool>,
                                public std::enable_shared_from_this<RadioButtonBrickBinding> {
public:
    using ReachingBinding::ReachingBinding;
    RadioButtonBrickBinding& activate() override;
};

// A radio button standing for one value of a variable.
template <typename T>
class RadioButtonValueBinding : public ReachingBinding<RadioButtonBrick, T>,
                                public std::enable_shared_from_this<RadioButtonValueBinding<T>> {
public:
    RadioButtonValueBinding(RadioButtonBrick* b, AnyReadWriteVariable<T> v, T standsFor)
        : ReachingBinding<RadioButtonBrick, T>(b, std::move(v))
        , value(std::move(standsFor))
    {
    }
    const T value;

    RadioButtonValueBinding& activate() override
    {
        // The installed functions hold the binding; they go with the brick.
        const std::shared_ptr<RadioButtonValueBinding> self = this->shared_from_this();
        if (this->brick) {
            this->brick->setRadioButtonFunc([self](bool) {
                if (self->variable)
                    self->variable->setValue(self->value);
            });
        }
        if (this->variable) {
            this->variable->addHotListener(
                [self](const T& current) {
                    if (self->brick)
                        self->brick->setChecked(current == self->value);
                },
                this->brick);
        }
        return *this;
    }
};

template <RawRepresentableEnum T> using RadioButtonEnumBinding = RadioButtonValueBinding<T>;
using RadioButtonStringBinding = RadioButtonValueBinding<QString>;

namespace BuildDirectivesNamespace {

class PushButton : public TypedDirective<PushButtonBrick, NullBinding> {
public:
    // The round help button.
    PushButton();
    explicit PushButton(const QString& title);
    explicit PushButton(const QIcon& image);
    [[nodiscard]] PushButton withButtonPressFunction(std::function<void()> function) const;

private:
    explicit PushButton(const TypedDirective& directive)
        : TypedDirective(directive)
    {
    }
};

class Checkbox : public TypedDirective<CheckBoxBrick, CheckBoxBrickBinding> {
public:
    Checkbox(const QString& title, std::optional<AnyReadWriteVariable<bool>> variable);
};

class ButtonStateValueCheckbox
    : public TypedDirective<ButtonStateValueCheckBoxBrick, ButtonStateValueCheckBoxBrickBinding> {
public:
    ButtonStateValueCheckbox(const QString& title, std::optional<AnyReadWriteVariable<ControlStateValue>> variable);
};

class RadioButton : public TypedDirective<RadioButtonBrick, RadioButtonBrickBinding> {
public:
    RadioButton(const QString& title, std::optional<AnyReadWriteVariable<bool>> variable);
};

class StringRadioButton : public TypedDirective<RadioButtonBrick, RadioButtonStringBinding> {
public:
    StringRadioButton(const std::optional<QString>& title, AnyReadWriteVariable<QString> variable, QString value);
};

// The radio button brick with its title (empty when absent) and a function, for the value directives.
[[nodiscard]] RadioButtonBrick* makeValueRadioButton(const std::optional<QString>& title);

template <RawRepresentableEnum T>
class EnumRadioButton : public TypedDirective<RadioButtonBrick, RadioButtonEnumBinding<T>> {
public:
    EnumRadioButton(const std::optional<QString>& title, AnyReadWriteVariable<T> variable, T value)
        : TypedDirective<RadioButtonBrick, RadioButtonEnumBinding<T>>(makeNode(
              "EnumRadioButton", false,
              [title, variable, value] {
                  RadioButtonBrick* brick = makeValueRadioButton(title);
                  return std::pair<QWidget*, std::shared_ptr<Binding>>(
                      brick, std::make_shared<RadioButtonEnumBinding<T>>(brick, variable, value));
              },
              {}))
    {
    }
};

} // namespace BuildDirectivesNamespace

} // namespace corvantis
