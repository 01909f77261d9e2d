/*
 * Gives the toolkit its value controls (a slider, a date picker, a colour well and an editable
 * combo box), each handing a user's change to a stored function. The bindings tie the date picker
 * and the combo box to a read-write variable in both directions. Writes coming from the variable
 * side are either signal-blocked or skipped when the value is unchanged, so they do not echo back
 * into the variable. The directive at the end builds a combo box together with its binding.
 */
#include "toolkit/ValueBricks.h"

#include "toolkit/ConstraintLayout.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QLineEdit>
#include <QPainter>
#include <QStandardItemModel>

#include <cmath>

namespace corvantis {

SliderBrick::SliderBrick(std::function<float(float)> valueChanged, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , sliderValueChangedFunc(std::move(valueChanged))
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    setRange(0, steps);
    // valueChanged also fires for changes made from code. Only a drag or a focused,
    // keyboard-driven change counts as the user's.
    connect(this, &QSlider::valueChanged, this, [this] {
        if (isSliderDown() || hasFocus())
            actionMethod();
    });
    // Releasing the knob reports the final value once more, after the calls made during the drag.
    connect(this, &QSlider::sliderReleased, this, [this] { actionMethod(); });
}

float SliderBrick::floatValue() const
{
    // The slider holds whole steps from 0 to steps, so the fraction is step / steps. For example,
    // with 100 steps, 25 gives 0.25.
    return static_cast<float>(value()) / steps;
}

void SliderBrick::setFloatValue(float v)
{
    // Blocked so that a value set from code never runs actionMethod and its callback.
    const QSignalBlocker blocker(this);
    // Rounds to the nearest step. For example, with 100 steps, 0.256 becomes step 26.
    setValue(static_cast<int>(std::lround(static_cast<double>(v) * steps)));
}

void SliderBrick::actionMethod()
{
    // No callback: the user's value stands.
    if (!sliderValueChangedFunc)
        return;
    const float current = floatValue();
    // The callback may answer with a corrected value, such as a clamped one.
    const float corrected = sliderValueChangedFunc(current);
    // Read again because the callback itself may have moved the slider. The correction is written
    // only when it differs from what the slider shows now.
    const float now = floatValue();
    if (std::isnan(corrected) || std::isnan(now) || corrected != now)
        setFloatValue(corrected);
}

QRect SliderBrick::rectOfTickMarkAtIndex(int index) const
{
    if (returnZeroRectForTickMarks || tickInterval() <= 0)
        return {};
    // The number of tick intervals, using integer division. For example, 100 steps at interval 25
    // gives 4, and index 2 on a 201-pixel slider lands at x = 2 * 200 / 4 = 100.
    const int count = steps / tickInterval();
    const int x = count > 0 ? index * (width() - 1) / count : 0;
    return {x, 0, 1, height()};
}

SliderBrick& SliderBrick::small()
{
    setControlSize(this, ControlSize::small);
    return *this;
}

SliderBrick& SliderBrick::mini()
{
    setControlSize(this, ControlSize::mini);
    return *this;
}

DatePickerBrick::DatePickerBrick(QWidget* parent)
    : QDateEdit(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    setCalendarPopup(true);
    setDate(QDate::currentDate());
    // Dates set from code go through a signal blocker; every other change is the user's.
    connect(this, &QDateEdit::dateChanged, this, [this] { actionMethod(); });
}

void DatePickerBrick::actionMethod()
{
    if (dateValueChangedFunc)
        dateValueChangedFunc(date());
}

DatePickerBrick& DatePickerBrick::small()
{
    setControlSize(this, ControlSize::small);
    return *this;
}

DatePickerBrick& DatePickerBrick::mini()
{
    setControlSize(this, ControlSize::mini);
    return *this;
}

ColorWellBrick::ColorWellBrick(QWidget* parent)
    : QPushButton(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    connect(this, &QPushButton::clicked, this, [this] {
        // An invalid colour means the dialog was cancelled. The colour is then kept, and the
        // callback does not run.
        const QColor chosen = QColorDialog::getColor(m_color, this);
        if (chosen.isValid()) {
            setColor(chosen);
            colorChangedCallBack();
        }
    });
}

void ColorWellBrick::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void ColorWellBrick::colorChangedCallBack()
{
    if (valueChangedFunc)
        valueChangedFunc(m_color);
}

void ColorWellBrick::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(m_color);
    // The swatch is inset so that the button's own frame shows around it.
    painter.drawRect(rect().adjusted(6, 5, -7, -6));
}

DatePickerBrickBinding::DatePickerBrickBinding(DatePickerBrick* b, AnyReadWriteVariable<QDate> v)
    : brick(b)
    , variable(std::move(v))
{
}

DatePickerBrickBinding& DatePickerBrickBinding::activate()
{
    if (!brick || !variable)
        return *this;
    QPointer<DatePickerBrick> picker = brick;
    AnyReadWriteVariable<QDate> var = *variable;
    {
        // Blocked so that showing the variable's date does not go through dateChanged back into
        // the variable.
        const QSignalBlocker blocker(picker);
        picker->setDate(var.value());
    }
    var.addHotListener(
        [picker, var](const QDate&) {
            // The comparison and the blocker together keep a change of the variable from looping
            // through dateChanged into another write.
            if (picker && picker->date() != var.value()) {
                const QSignalBlocker blocker(picker);
                picker->setDate(var.value());
            }
        },
        brick);
    brick->dateValueChangedFunc = [picker, var](const QDate&) mutable {
        if (picker)
            var.setValue(picker->date());
    };
    return *this;
}

void DatePickerBrickBinding::unbind()
{
    brick = nullptr;
    variable.reset();
}

ComboBoxBrick::ComboBoxBrick(QWidget* parent)
    : QComboBox(parent)
    , specialTextColor(palette().color(QPalette::Highlight))
{
    // The rows are suggestions. With NoInsert, pressing Return never adds the typed text as a new
    // row.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { internalAction(); });
    // Choosing a row is a change of the text too.
    connect(this, &QComboBox::textActivated, this, [this] { internalAction(); });
}

void ComboBoxBrick::addItem(const std::optional<QString>& internalTitle, const QString& displayString, bool enabled,
                            bool special)
{
    m_items.push_back({displayString, internalTitle.value_or(displayString), enabled, special});
    // The rows are suggestions: adding one leaves the text as it is.
    const QString text = currentText();
    QComboBox::addItem(displayString);
    styleRow(numberOfItems() - 1);
    // Clearing the current row and then restoring the text keeps the new row from replacing what
    // the user typed.
    setCurrentIndex(-1);
    setEditText(text);
}

void ComboBoxBrick::addSpecialItem(const std::optional<QString>& internalTitle, const QString& displayString)
{
    addItem(internalTitle, displayString, false, true);
}

void ComboBoxBrick::styleRow(int row)
{
    auto* model = qobject_cast<QStandardItemModel*>(this->model());
    if (!model)
        return;
    QStandardItem* item = model->item(row);
    // m_items runs parallel to the model's rows, so row must be below its size.
    const Item& entry = m_items[static_cast<std::size_t>(row)];
    const ControlSize size = controlSize(this);
    // Disabled rows, which act as headings, take the next smaller size. A mini control keeps mini.
    const ControlSize smaller = size == ControlSize::regular ? ControlSize::small : ControlSize::mini;
    QFont f = font();
    f.setPixelSize(systemFontPixelSize(entry.enabled ? size : smaller));
    item->setFont(f);
    if (!entry.enabled) {
        // A disabled row can be neither chosen nor highlighted.
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
    } else if (entry.special) {
        item->setForeground(specialTextColor);
    }
}

void ComboBoxBrick::removeAllItems()
{
    const QString text = currentText();
    m_items.clear();
    // clear() also empties the edit text, so the text is restored after it.
    clear();
    setEditText(text);
}

bool ComboBoxBrick::shouldSelectRow(int row) const
{
    // Rows out of range, including -1, are never selectable.
    return row >= 0 && row < numberOfItems() && m_items[static_cast<std::size_t>(row)].enabled;
}

void ComboBoxBrick::internalAction()
{
    if (textChangedAction)
        textChangedAction(currentText());
}

void ComboBoxBrick::setStringValue(const QString& text)
{
    if (currentText() != text)
        setEditText(text);
}

ComboBoxBrick& ComboBoxBrick::small()
{
    setControlSize(this, ControlSize::small);
    for (int row = 0; row < numberOfItems(); ++row)
        styleRow(row);
    return *this;
}

ComboBoxBrick& ComboBoxBrick::mini()
{
    setControlSize(this, ControlSize::mini);
    for (int row = 0; row < numberOfItems(); ++row)
        styleRow(row);
    return *this;
}

ComboBoxBrickBinding::ComboBoxBrickBinding(ComboBoxBrick* b, AnyReadWriteVariable<QString> v)
    : brick(b)
    , variable(std::move(v))
{
}

ComboBoxBrickBinding& ComboBoxBrickBinding::activate()
{
    if (!brick || !variable)
        return *this;
    QPointer<ComboBoxBrick> box = brick;
    AnyReadWriteVariable<QString> var = *variable;
    // Every keystroke and every chosen row writes the whole text into the variable.
    brick->textChangedAction = [var](const QString& text) mutable { var.setValue(text); };
    var.addHotListener(
        [box, var](const QString&) {
            // setStringValue skips text that is already shown, so the variable's echo of a
            // keystroke does not move the caret.
            if (box)
                box->setStringValue(var.value());
        },
        brick);
    return *this;
}

void ComboBoxBrickBinding::unbind()
{
    brick = nullptr;
    variable.reset();
}

namespace BuildDirectivesNamespace {

ComboBoxBrick::ComboBoxBrick(AnyReadWriteVariable<QString> variable)
    : TypedDirective(makeNode("ComboBoxBrick", false,
                              [variable] {
                                  // The binding captures the brick pointer, and its activate
                                  // returns early once the brick is gone.
                                  auto* brick = new corvantis::ComboBoxBrick();
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(
                                      brick, std::make_shared<ComboBoxBrickBinding>(brick, variable));
                              },
                              {}))
{
}

} // namespace BuildDirectivesNamespace

} // namespace corvantis
