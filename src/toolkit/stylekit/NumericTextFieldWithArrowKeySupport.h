#pragma once

#include <QByteArray>
#include <QLineEdit>
#include <QPointer>

#include <optional>

namespace corvantis {

class QVStepper;
class ValueBinding;

// The limits of a field's number formatter. A not-a-number maximum means "no upper limit".
struct NumberFormatter {
    std::optional<double> minimum;
    std::optional<double> maximum;
};

// A number field whose up and down arrow keys step its bound value within the formatter's limits,
// paired with a stepper that shares the limits and the binding. Without a stepper the arrow keys are
// left to the field.
class NumericTextFieldWithArrowKeySupport : public QLineEdit {
    Q_OBJECT

public:
    enum class TextCommand { MoveUp, MoveDown, Other };

    explicit NumericTextFieldWithArrowKeySupport(QWidget* parent = nullptr);
    ~NumericTextFieldWithArrowKeySupport() override;

    [[nodiscard]] QVStepper* associatedStepper() const { return m_associatedStepper; }
    void setAssociatedStepper(QVStepper* stepper);

    // No formatter at all makes the arrow keys do nothing once they are taken over.
    [[nodiscard]] const std::optional<NumberFormatter>& formatter() const { return m_formatter; }
    void setFormatter(std::optional<NumberFormatter> formatter);

    // The field's "value" binding: it shows the property and writes what is typed back to it.
    void bindValue(QObject* observedObject, const QByteArray& keyPath);

    // Completes the set-up once the stepper, formatter and binding are in place: with a stepper, the
    // stepper takes the formatter's limits and the same binding, and the field takes over its arrow
    // keys. In every case the binding's object and key path become the model object and key path.
    void awakeFromNib();

    [[nodiscard]] QObject* modelObject() const { return m_modelObject; }
    void setModelObject(QObject* modelObject) { m_modelObject = modelObject; }
    [[nodiscard]] const QByteArray& keyPath() const { return m_keyPath; }
    void setKeyPath(const QByteArray& keyPath) { m_keyPath = keyPath; }

    // Step the model value by one, unbounded; nothing happens unless the model value is a number.
    void incrementIntegerValue();
    void decrementIntegerValue();

    // Handles a text command sent by `control`; answers whether it was handled.
    bool control(QWidget* control, TextCommand command);

    // The field's text read as an integer, 0 when it is no number.
    [[nodiscard]] qlonglong integerValue() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void stepModelValue(int delta);
    void showBoundValue();
    void commitText();

    QPointer<QVStepper> m_associatedStepper;
    std::optional<NumberFormatter> m_formatter;
    ValueBinding* m_binding;
    QPointer<QObject> m_modelObject;
    QByteArray m_keyPath;
    bool m_handlesArrowKeys = false;
};

} // namespace corvantis
