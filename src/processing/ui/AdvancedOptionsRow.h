#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace corvantis {

class Action;
class AdvancedOptionsAction;
class SwitchBrick;

// The Advanced Options step's row in the action table: a small switch that turns the step on and
// off, and the step's name. The switch follows the step's "active" flag both ways.
class AdvancedOptionsActionTableCellView : public QWidget {
    Q_OBJECT
public:
    static constexpr double textIndent = 24;
    static constexpr double rightInset = 2;
    static constexpr double sideInset = 5;
    static constexpr double secondaryTextIndent = 12;

    explicit AdvancedOptionsActionTableCellView(QWidget* parent = nullptr);
    ~AdvancedOptionsActionTableCellView() override;

    [[nodiscard]] SwitchBrick* toggle() const { return m_toggle; }
    [[nodiscard]] AdvancedOptionsAction* objectValue() const { return m_action; }
    // Shows the step when it is an Advanced Options step; anything else (none included) clears the
    // row, and later flips of the switch reach no step. The step shown before must still exist.
    void setObjectValue(Action* value);
    // Lets go of a step that no longer exists, without touching it.
    void forgetObjectValue();

    // The fill of the row while it is selected; none while it is not.
    void setSelectionFill(std::optional<QColor> fill);
    [[nodiscard]] bool isSelected() const { return m_selectionFill.has_value(); }
    // How a flip of the switch reaches the step; without one, the step is set directly.
    std::function<void(bool active)> activeChangeFunc;

    // Where the step's name is drawn.
    [[nodiscard]] QRectF textRect() const;
    [[nodiscard]] QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void stopObserving();

    SwitchBrick* m_toggle = nullptr;
    AdvancedOptionsAction* m_action = nullptr;
    int m_token = 0;
    std::optional<QColor> m_selectionFill;
};

} // namespace corvantis
