#pragma once

#include "toolkit/BrickType.h"
#include "toolkit/LayoutConstraint.h"

#include <QAction>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QEvent;
class QLabel;
class QMenu;
class QPushButton;

namespace corvantis {

// A menu item that runs stored functions instead of sending an action to a target.
class SmartMenuItem : public QAction {
    Q_OBJECT
public:
    SmartMenuItem(const QString& title, std::function<void()> actionFunc,
                  std::function<void(SmartMenuItem*)> updateBeforeDisplayFunc = {}, QObject* parent = nullptr);

    std::function<void()> actionFunc;
    std::function<void(SmartMenuItem*)> updateBeforeDisplayFunc;
    std::function<bool(SmartMenuItem*)> traditionalValidateFunc;

    void runAction();
    void updateBeforeDisplay();
    // The answer of the validation function; true without one. The menu's owner applies it as the
    // item's enabling just before showing the menu.
    [[nodiscard]] bool validate();
};

// A disabled item that shows a group title inside a menu.
class SectionHeaderMenuItem : public QAction {
    Q_OBJECT
public:
    SectionHeaderMenuItem(const QString& title, ControlSize size, QObject* parent = nullptr);
    [[nodiscard]] bool isSectionHeader() const { return true; }
};

// Walks a menu just before it opens: each smart item updates itself and applies its validation.
// Submenus are visited when `descend` is set.
void updateSmartItemsBeforeDisplay(QMenu* menu, bool descend, const std::function<void()>& beforeEachMenu);
// Lets a menu that no brick owns (a menu of the menu bar) update and validate its smart items, and
// those of its submenus, each time it opens.
void updateSmartItemsWhenShown(QMenu* menu);

// Accepts partial input that reads as a decimal whole number of 64 bits, not above the maximum.
class IntegerValidatingNumberFormatter : public QValidator {
    Q_OBJECT
public:
    explicit IntegerValidatingNumberFormatter(QObject* parent = nullptr);

    std::optional<qint64> minimum = 0;
    std::optional<qint64> maximum;

    // The partial-input rule: the empty text, or an optional sign and digits that fit 64 bits.
    [[nodiscard]] bool isPartialStringValid(const QString& text) const;
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// Reads a whole decimal number of 64 bits; none for anything else (the empty text included).
[[nodiscard]] std::optional<qint64> parseInteger(const QString& text);

// The text field for whole numbers: arrow keys step within the bounds, Return commits.
class IntegerTextField : public QLineEdit, public BrickType {
    Q_OBJECT
public:
    explicit IntegerTextField(QWidget* parent = nullptr);

    bool callsReturnKeyFunctionOnResigningFirstResponder = false;
    bool callsReturnKeyFunctionOnTextHasChanged = false;
    QPointer<IntegerValidatingNumberFormatter> numberFormatter;
    std::function<void()> returnKeyActionFunction;
    // The number the field's owner goes on using (a bound step's value). When editing ends on text that
    // reads otherwise (emptied, a sign alone, a number the owner clamped), the field shows it; without
    // this function, the last whole number the field held, clamped.
    std::function<qint64()> valueInUseFunction;

    void setAllowedRange(qint64 minimum, qint64 maximum);
    // The number shown; none while the text is not a whole number.
    [[nodiscard]] std::optional<qint64> integerValue() const;
    void setIntegerValue(qint64 value);
    // The value clamped to the stored bounds.
    [[nodiscard]] qint64 clamped(qint64 value) const;

    bool incrementValue();
    bool decrementValue();

    IntegerTextField& small() override;
    IntegerTextField& mini() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void textHasChanged();
    bool returnKey();
    void showValueInUse();

    std::optional<qint64> m_lastNumber;
};

[[nodiscard]] QLabel* makeStaticLabel(const QString& text);
[[nodiscard]] IntegerTextField* makeIntegerTextField(qint64 value, std::optional<qint64> minimum = std::nullopt,
                                                     std::optional<qint64> maximum = std::nullopt);
[[nodiscard]] QPushButton* makePullDownButton(const QString& title);
QLabel* withMultipleLines(QLabel* label);
QLabel* rightAligned(QLabel* label);

// The base of controllers that build their views in code.
class NiblessViewController {
public:
    explicit NiblessViewController(bool delayedBuild = false);
    explicit NiblessViewController(const std::function<void()>& buildFunc);
    virtual ~NiblessViewController();
    NiblessViewController(const NiblessViewController&) = delete;
    NiblessViewController& operator=(const NiblessViewController&) = delete;

    std::function<void()> buildFunc;
    bool delayedBuild = false;

    virtual void build() {}
    [[nodiscard]] QWidget* view() const { return m_view; }
    // The controller owns its view until the view is placed in another.
    void setView(QWidget* view);

protected:
    // Subclasses whose views are built during construction call this at the end of their constructor.
    void buildUnlessDelayed();

private:
    QPointer<QWidget> m_view;
};

// A plain view with a fixed intrinsic size.
class ViewWithInstrinsicSize : public QWidget, public IntrinsicSizeProvider {
    Q_OBJECT
public:
    explicit ViewWithInstrinsicSize(QSizeF size, QWidget* parent = nullptr);
    [[nodiscard]] QSizeF intrinsicContentSize() const override { return m_myIntrinsicSize; }
    [[nodiscard]] QSize sizeHint() const override { return m_myIntrinsicSize.toSize(); }

private:
    QSizeF m_myIntrinsicSize;
};

} // namespace corvantis
