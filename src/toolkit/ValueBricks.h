#pragma once

#include "toolkit/BuildDirectives.h"
#include "toolkit/commons/AnyVariable.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QPushButton>
#include <QSlider>

#include <optional>

namespace corvantis {

// A slider over 0 to 1 whose callback hears each value and answers the value to show (to snap or
// clamp it). Without a callback the user's value stands.
class SliderBrick : public QSlider, public BrickType {
    Q_OBJECT
public:
    explicit SliderBrick(std::function<float(float)> valueChanged = {}, QWidget* parent = nullptr);

    std::function<float(float)> sliderValueChangedFunc;
    bool returnZeroRectForTickMarks = true;

    [[nodiscard]] float floatValue() const;
    void setFloatValue(float value);
    void actionMethod();
    [[nodiscard]] QRect rectOfTickMarkAtIndex(int index) const;

    SliderBrick& small() override;
    SliderBrick& mini() override;

    static constexpr int steps = 10000;
};

class DatePickerBrick : public QDateEdit, public BrickType {
    Q_OBJECT
public:
    explicit DatePickerBrick(QWidget* parent = nullptr);
    std::function<void(const QDate&)> dateValueChangedFunc;
    void actionMethod();
    DatePickerBrick& small() override;
    DatePickerBrick& mini() override;
};

// A colour well. It has one size: the small and mini requests leave it as it is.
class ColorWellBrick : public QPushButton, public BrickType {
    Q_OBJECT
public:
    explicit ColorWellBrick(QWidget* parent = nullptr);
    std::function<void(const QColor&)> valueChangedFunc;
    [[nodiscard]] const QColor& color() const { return m_color; }
    void setColor(const QColor& color);
    void colorChangedCallBack();
    ColorWellBrick& small() override { return *this; }
    ColorWellBrick& mini() override { return *this; }
    [[nodiscard]] QSize sizeHint() const override { return {44, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::white;
};

class DatePickerBrickBinding : public Binding, public Unbindable {
public:
    DatePickerBrickBinding(DatePickerBrick* brick, AnyReadWriteVariable<QDate> variable);
    QPointer<DatePickerBrick> brick;
    std::optional<AnyReadWriteVariable<QDate>> variable;
    DatePickerBrickBinding& activate() override;
    void unbind() override;
};

// An editable combo box whose rows can be disabled (dimmed, smaller, not selectable) or special.
class ComboBoxBrick : public QComboBox, public BrickType {
    Q_OBJECT
public:
    explicit ComboBoxBrick(QWidget* parent = nullptr);

    struct Item {
        QString displayString;
        QString internalTitle;
        bool enabled = true;
        bool special = false;
    };

    QColor specialTextColor;
    std::function<void(const QString&)> textChangedAction;

    void addItem(const std::optional<QString>& internalTitle, const QString& displayString, bool enabled,
                 bool special);
    void addSpecialItem(const std::optional<QString>& internalTitle, const QString& displayString);
    void removeAllItems();
    [[nodiscard]] const std::vector<Item>& items() const { return m_items; }
    [[nodiscard]] int numberOfItems() const { return static_cast<int>(m_items.size()); }
    [[nodiscard]] bool shouldSelectRow(int row) const;
    void internalAction();
    // Shows the text without moving the caret when it is the same.
    void setStringValue(const QString& text);

    ComboBoxBrick& small() override;
    ComboBoxBrick& mini() override;

private:
    void styleRow(int row);
    std::vector<Item> m_items;
};

class ComboBoxBrickBinding : public Binding, public Unbindable {
public:
    ComboBoxBrickBinding(ComboBoxBrick* brick, AnyReadWriteVariable<QString> variable);
    QPointer<ComboBoxBrick> brick;
    std::optional<AnyReadWriteVariable<QString>> variable;
    ComboBoxBrickBinding& activate() override;
    void unbind() override;
};

namespace BuildDirectivesNamespace {

class ComboBoxBrick : public TypedDirective<corvantis::ComboBoxBrick, ComboBoxBrickBinding> {
public:
    explicit ComboBoxBrick(AnyReadWriteVariable<QString> variable);
};

} // namespace BuildDirectivesNamespace

} // namespace corvantis
