#pragma once

#include "actions/modern/RangeParam.h"
#include "toolkit/BrickType.h"
#include "toolkit/Buttons.h"
#include "toolkit/PopUpButton.h"
#include "toolkit/SegmentedControl.h"
#include "toolkit/commons/AnyVariable.h"
#include "toolkit/commons/StraightVariable.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace corvantis {

class IntegerTextField;
class SmartTextField;

namespace panels {

// The standard panel metrics: 560 wide, the field column 120 from the left and 373 wide.
struct LayoutHelper {
    double standardWidth = 560;
    double firstTextFieldVerticalOffset = 20;
    double firstTextFieldHorizontalOffset = 120;
    double firstTextFieldWidth = 373;
    double horizontalOffset = 5;
    [[nodiscard]] double remainingWidth() const
    {
        return standardWidth - firstTextFieldWidth - firstTextFieldHorizontalOffset;
    }
};

template <typename E> using Items = std::vector<std::pair<QString, E>>;

// Keeps a panel's bindings alive exactly as long as the panel.
class BindingKeeper : public QObject {
public:
    explicit BindingKeeper(QObject* owner) : QObject(owner) {}
    std::vector<std::shared_ptr<Binding>> bindings;
};

// Controls bound two-way to reactive variables; each binding lives as long as `owner`.
class PanelBuilder {
public:
    explicit PanelBuilder(QWidget* owner);

    // Text typed reaches the variable at once; Return presses OK.
    SmartTextField* textField(const std::shared_ptr<StraightReadWriteVariable<QString>>& variable);
    IntegerTextField* integerField(const std::shared_ptr<StraightReadWriteVariable<qint64>>& variable,
                                   qint64 minimum, qint64 maximum);
    CheckBoxBrick* checkBox(const QString& title, const std::shared_ptr<StraightReadWriteVariable<bool>>& variable);
    // A check box over a control state held as an integer (1 on, 0 off, -1 mixed).
    template <typename I>
    QCheckBox* stateCheckBox(const QString& title, const std::shared_ptr<StraightReadWriteVariable<I>>& variable)
    {
        const std::weak_ptr<StraightReadWriteVariable<I>> weak = variable;
        return stateCheckBox(
            title, [weak] { const auto v = weak.lock(); return v ? int(v->value()) : 0; },
            [weak](int state) {
                if (const auto v = weak.lock())
                    v->setValue(I(state));
            },
            [variable](QObject* context, std::function<void(int)> listener) {
                variable->addHotListener([listener](const I& value) { listener(int(value)); }, context);
            });
    }
    QCheckBox* stateCheckBox(const QString& title, const std::function<int()>& read,
                             const std::function<void(int)>& write,
                             const std::function<void(QObject*, std::function<void(int)>)>& listen);

    template <RawRepresentableEnum E>
    PopUpButtonBrick* popUp(const std::shared_ptr<StraightReadWriteVariable<E>>& variable, const Items<E>& items)
    {
        auto* brick = new PopUpButtonBrick();
        auto binding = std::make_shared<PopUpButtonBrickBinding<E>>(brick, AnyReadWriteVariable<E>(variable));
        for (const auto& [title, value] : items)
            binding->addItem(title, value);
        binding->activate();
        keep(binding);
        return brick;
    }

    template <RawRepresentableEnum E>
    SegmentedControlBrick* segments(const std::shared_ptr<StraightReadWriteVariable<E>>& variable, const Items<E>& items)
    {
        auto* brick = new SegmentedControlBrick();
        auto binding = brick->bind(AnyReadWriteVariable<E>(variable));
        for (const auto& [title, value] : items)
            binding->addSegment(title, value);
        binding->activate();
        keep(binding);
        return brick;
    }

    void keep(std::shared_ptr<Binding> binding);
    [[nodiscard]] QObject* lifetime() const { return m_keeper; }

private:
    BindingKeeper* m_keeper;
};

// A label, right-aligned so that it ends 8 before the field column.
QLabel* fieldLabel(const QString& text);
// A row: the label (may be empty) before the control, the control in the field column.
QWidget* labelledRow(const QString& label, QWidget* control, QWidget* trailing = nullptr);
// A row of controls that starts at `left` and keeps them 8 apart.
QWidget* controlRow(std::vector<QWidget*> controls, int left, bool centred = false);
// A label that shows a problem in red and wraps.
QLabel* warningLabel();
// Gives a label that look: red, the small font, several lines.
void configureWarningLabel(QLabel* label);
QWidget* divider();
// The entries of the pop-ups shared by the range rows and the date rows.
const Items<WhichEndEnum>& whichEndItems();
const Items<OccurenceEnum>& occurenceItems();
// A vertical stack of rows; hidden rows take no room.
QVBoxLayout* stackLayout(QWidget* on, int top = 6, int bottom = 2);
// The row follows the variable: shown while `visible` answers true.
template <typename T, typename F> void showWhile(QWidget* row, const std::shared_ptr<T>& variable, F visible)
{
    variable->addHotListener([row, visible](const auto& value) { row->setVisible(visible(value)); }, row);
}

} // namespace panels
} // namespace corvantis
