#pragma once

#include <QPointer>
#include <QWidget>

class QPainter;

namespace corvantis {

class NumericTextFieldWithArrowKeySupport;
class ValueBinding;

enum class ControlSize { Regular = 0, Small = 1, Mini = 2 };

// Draws a stepper: at the regular size with the kit's stepper, light or dark, double-density only at a
// device pixel ratio of exactly 2; smaller steppers are drawn by the style.
class QVStepperCell {
public:
    static void drawWithFrame(QPainter& painter, const QWidget& view, ControlSize controlSize,
                              bool highlighted);
};

// Up and down arrows that step a value between limits, one by one, never beyond them. The value may be
// bound to a model property; the stepper never takes the keyboard focus.
class QVStepper : public QWidget {
    Q_OBJECT

public:
    explicit QVStepper(QWidget* parent = nullptr);
    ~QVStepper() override;

    [[nodiscard]] double value() const { return m_value; }
    void setValue(double value);
    [[nodiscard]] double minValue() const { return m_minValue; }
    void setMinValue(double minValue);
    // A not-a-number maximum leaves the stepper unbounded above.
    [[nodiscard]] double maxValue() const { return m_maxValue; }
    void setMaxValue(double maxValue);

    [[nodiscard]] ControlSize controlSize() const { return m_controlSize; }
    void setControlSize(ControlSize controlSize);

    // Binds the value to a property of a model object; clicks write it there.
    void bindValue(QObject* observedObject, const QByteArray& keyPath);
    [[nodiscard]] const ValueBinding& valueBinding() const { return *m_binding; }

    [[nodiscard]] NumericTextFieldWithArrowKeySupport* associatedNumericTextField() const;
    void setAssociatedNumericTextField(NumericTextFieldWithArrowKeySupport* field);

    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }

    // Steps as a click on the upper or lower arrow does.
    void increment();
    void decrement();

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void stepBy(int delta);
    void clicked();
    void refreshFromBinding();

    double m_value = 0;
    double m_minValue = 0;
    double m_maxValue = 59;
    ControlSize m_controlSize = ControlSize::Regular;
    bool m_highlighted = false;
    ValueBinding* m_binding;
    QPointer<NumericTextFieldWithArrowKeySupport> m_associatedNumericTextField;
};

} // namespace corvantis
