#pragma once

#include "toolkit/CommonUIElements.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QRadioButton;

namespace corvantis {

class Action;
class PopUpButtonBrick;
class TabWall;
class Wall;

// The numbering step as the counter controls see it: its parameters are read through the step's key
// bridge and announced through its observers; `write` stores one parameter so that the change is
// announced.
struct CounterStepLink {
    Action* step = nullptr;
    std::function<void(const QString& key, const QVariant& value)> write;
    // Opens the help page at the anchor.
    std::function<void(const QString& anchor)> showHelp;
};

// The trigger of the counter pop-over: a small gear drawn in the control text colour, in the
// selection blue while pressed and in the disabled colour when off. No bezel.
class TriggerButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TriggerButton(QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {34, 22}; }
    // The colour the gear takes in the given state.
    [[nodiscard]] QColor tintColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The stepper beside the start value, drawn by the kit: it rests at 0, and each click steps the linked
// field by one within the field's bounds (which stores the value) before it rests again. It never takes
// the focus.
class MyStepper : public QWidget {
    Q_OBJECT
public:
    explicit MyStepper(QWidget* parent = nullptr);
    QPointer<IntegerTextField> textField;
    void setUpStepping();
    // Steps as a click on the upper or the lower arrow does.
    void stepUp() { myValueHasChanged(1); }
    void stepDown() { myValueHasChanged(-1); }
    [[nodiscard]] int value() const { return m_value; }
    [[nodiscard]] QSize sizeHint() const override { return {19, 27}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void myValueHasChanged(int value);

    int m_value = 0;
    bool m_highlighted = false;
};

// The content of the counter pop-over: "Manual" or "Use" one of ten counters, and that counter's
// current value, stored as it is typed.
class AutoIncrementCounterPopUpController : public NiblessViewController {
public:
    AutoIncrementCounterPopUpController();
    ~AutoIncrementCounterPopUpController() override;

    static constexpr int kCounterCount = 10;

    void build() override;
    // Reads the step afresh: the mode, the chosen counter and its value.
    void prepareForPopover();
    void setStep(const CounterStepLink& link);

    QPointer<Wall> mainWall;
    QPointer<QRadioButton> manualRadioButton;
    QPointer<QRadioButton> autoIncrementRadioButton;
    QPointer<PopUpButtonBrick> popupButton;
    QPointer<IntegerTextField> currentValueIntegerField;

    // Chooses counter n (1 to 10) as the step's counter, as its menu entry does.
    void chooseCounter(int n);

private:
    [[nodiscard]] std::optional<QString> counterName() const;
    void storeCurrentValue();

    CounterStepLink m_link;
};

// The strip beside a numbering step's start-value label. Its manual face holds the start-value field,
// the pop-over trigger and a stepper; its counter face a disabled "auto" field and the trigger. The
// face follows the step's "useAutoincrementCounter".
class AutoIncrementCounterMainUI : public NiblessViewController {
public:
    AutoIncrementCounterMainUI();
    ~AutoIncrementCounterMainUI() override;

    void build() override;
    // Places the strip after `anchor` in the anchor's parent layout row (when it has a parent), loads
    // the start value and follows the step's mode from now on. May be called again.
    void installNextTo(QLabel* anchor, const CounterStepLink& link);
    // Shows the step's start value and mode again (after a load or an undo that announced nothing).
    void refresh();
    // Puts the focus into the start-value field while the step numbers by hand.
    void focusNormalInputFieldIfAppropriate();
    void togglePopover(QWidget* relativeTo);
    void clearPopover();
    [[nodiscard]] bool isPopoverShown() const;

    QPointer<Wall> mainWall;
    QPointer<TabWall> tabWall;
    QPointer<Wall> manualWall;
    QPointer<Wall> autoIncrementWall;
    QPointer<IntegerTextField> startWithValueTextField;
    QPointer<MyStepper> stepper;
    QPointer<Wall> fakeButtonWall;
    QPointer<Wall> fakeButtonWall2;
    QPointer<TriggerButton> triggerButton;
    QPointer<TriggerButton> triggerButton2;
    QPointer<QFrame> popover;
    AutoIncrementCounterPopUpController popUpWindowController;

    // The largest start value the numbering steps use.
    static constexpr qint64 kLargestStartValue = 2147483647;

private:
    void showFace(const QVariant& useCounter);
    void stopObserving();

    CounterStepLink m_link;
    std::vector<int> m_tokens;
};

} // namespace corvantis
