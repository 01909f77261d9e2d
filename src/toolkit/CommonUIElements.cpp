/*
 * Provides menu actions that run stored callbacks, an integer-only line edit with its validator,
 * and small factories for labels, buttons, fields and code-built views. Just before a menu opens,
 * updateSmartItemsBeforeDisplay lets each SmartMenuItem refresh itself and, when it has a
 * validation function, sets its enabling from it. IntegerTextField reads its text through
 * parseInteger and keeps its bounds in an IntegerValidatingNumberFormatter, which is also its
 * QValidator. Arrow keys step within those bounds, while Return or losing focus clamp the text and
 * call the commit function. When editing ends on text that is no number, the field falls back to
 * the owner's value in use or to the last number it held.
 */
#include "toolkit/CommonUIElements.h"

#include "toolkit/ConstraintLayout.h"
#include "toolkit/TextField.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QPushButton>

namespace corvantis {

// An empty action becomes a do-nothing lambda, so triggering an item built without one does
// nothing.
SmartMenuItem::SmartMenuItem(const QString& title, std::function<void()> action,
                             std::function<void(SmartMenuItem*)> update, QObject* parent)
    : QAction(title, parent)
    , actionFunc(action ? std::move(action) : [] {})
    , updateBeforeDisplayFunc(std::move(update))
{
    // Triggering goes through runAction, so a later assignment to actionFunc takes effect on the
    // next trigger.
    connect(this, &QAction::triggered, this, [this] { runAction(); });
}

void SmartMenuItem::runAction()
{
    // actionFunc is a public field and may have been emptied after construction.
    if (actionFunc)
        actionFunc();
}

void SmartMenuItem::updateBeforeDisplay()
{
    if (updateBeforeDisplayFunc)
        updateBeforeDisplayFunc(this);
}

bool SmartMenuItem::validate()
{
    // Without a validation function the item counts as valid.
    return traditionalValidateFunc ? traditionalValidateFunc(this) : true;
}

SectionHeaderMenuItem::SectionHeaderMenuItem(const QString& title, ControlSize size, QObject* parent)
    : QAction(title, parent)
{
    QFont f = font();
    // The pixel size comes from the control size, so headers in small or mini menus match the
    // items around them.
    f.setPixelSize(systemFontPixelSize(size));
    setFont(f);
    // Disabled so the header can never be chosen.
    setEnabled(false);
}

void updateSmartItemsBeforeDisplay(QMenu* menu, bool descend, const std::function<void()>& beforeEachMenu)
{
    if (!menu)
        return;
    // Runs once for every menu visited, before that menu's items, including each submenu when
    // descending.
    if (beforeEachMenu)
        beforeEachMenu();
    for (QAction* action : menu->actions()) {
        if (auto* item = qobject_cast<SmartMenuItem*>(action)) {
            item->updateBeforeDisplay();
            // Only items with a validation function have their enabling set here; any other item
            // keeps whatever the update function left.
            if (item->traditionalValidateFunc)
                item->setEnabled(item->validate());
        }
        // Recursion follows submenu nesting and keeps descending at every level.
        if (descend && action->menu())
            updateSmartItemsBeforeDisplay(action->menu(), true, beforeEachMenu);
    }
}

void updateSmartItemsWhenShown(QMenu* menu)
{
    // The menu is the connection's context, so the connection goes away with the menu; no per-menu
    // callback is passed.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { updateSmartItemsBeforeDisplay(menu, true, {}); });
}

std::optional<qint64> parseInteger(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    // At most one leading sign is allowed; the loop then accepts only ASCII digits, so "+42"
    // passes, while "4 2" or "1e3" fail before conversion.
    if (text[0] == u'+' || text[0] == u'-')
        i = 1;
    // A sign alone, "-" or "+", has no digits and reads as no number.
    if (i == text.size())
        return std::nullopt;
    for (qsizetype j = i; j < text.size(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // Digits that pass the loop can still overflow 64 bits, for example twenty nines; toLongLong
    // reports that through ok.
    if (!ok)
        return std::nullopt;
    return value;
}

IntegerValidatingNumberFormatter::IntegerValidatingNumberFormatter(QObject* parent)
    : QValidator(parent)
{
}

bool IntegerValidatingNumberFormatter::isPartialStringValid(const QString& text) const
{
    // Empty text is accepted so the user can clear the field before typing.
    if (text.isEmpty())
        return true;
    const std::optional<qint64> value = parseInteger(text);
    if (!value)
        return false;
    // A value above the maximum is rejected outright, since typing more digits cannot lower it.
    // With maximum 100, "101" is refused.
    return !(maximum && *value > *maximum);
}

QValidator::State IntegerValidatingNumberFormatter::validate(QString& input, int&) const
{
    if (!isPartialStringValid(input))
        return Invalid;
    // Empty text and numbers below the minimum may still be on their way to a valid one.
    const std::optional<qint64> value = parseInteger(input);
    // Only empty text reaches here with no value, because isPartialStringValid has already refused
    // any other text that does not parse.
    if (!value || (minimum && *value < *minimum))
        return Intermediate;
    return Acceptable;
}

void IntegerValidatingNumberFormatter::fixup(QString& input) const
{
    // Only a number below the minimum is changed. With minimum 5, "3" becomes "5", while empty
    // text stays empty.
    if (const std::optional<qint64> value = parseInteger(input); value && minimum && *value < *minimum)
        input = QString::number(*minimum);
}

IntegerTextField::IntegerTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    installEventFilter(SingleLineFieldEditor::shared());
    // textEdited fires only for user edits, so setText from code never calls the commit function
    // through this path.
    connect(this, &QLineEdit::textEdited, this, [this] { textHasChanged(); });
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // textChanged also fires for text set by code, so m_lastNumber follows every whole number
        // the field shows; text that is no number leaves it unchanged.
        if (const std::optional<qint64> value = parseInteger(text))
            m_lastNumber = value;
    });
}

void IntegerTextField::setAllowedRange(qint64 minimum, qint64 maximum)
{
    // A new formatter is made on each call, owned by the field. Both bounds are set, unlike
    // makeIntegerTextField, where a bound that is not given keeps the formatter's default (minimum
    // 0, no maximum).
    auto* formatter = new IntegerValidatingNumberFormatter(this);
    formatter->maximum = maximum;
    formatter->minimum = minimum;
    numberFormatter = formatter;
    // Typing is checked against the same bounds, unless a client installed a validator of its own.
    if (!validator() || qobject_cast<const IntegerValidatingNumberFormatter*>(validator()))
        setValidator(formatter);
}

std::optional<qint64> IntegerTextField::integerValue() const
{
    return parseInteger(text());
}

void IntegerTextField::setIntegerValue(qint64 value)
{
    const QString text = QString::number(value);
    // Skipping an equal text leaves the cursor, selection and undo history as they are and emits
    // no textChanged.
    if (this->text() != text)
        setText(text);
}

qint64 IntegerTextField::clamped(qint64 value) const
{
    if (numberFormatter) {
        // The maximum is applied before the minimum, so the minimum wins if they cross. With
        // bounds 1..10, 15 gives 10 and -3 gives 1.
        if (numberFormatter->maximum && value > *numberFormatter->maximum)
            value = *numberFormatter->maximum;
        if (numberFormatter->minimum && value < *numberFormatter->minimum)
            value = *numberFormatter->minimum;
    }
    return value;
}

void IntegerTextField::textHasChanged()
{
    // Called after user edits and arrow steps, so a field set to commit on change reports each new
    // number at once.
    if (callsReturnKeyFunctionOnTextHasChanged && returnKeyActionFunction)
        returnKeyActionFunction();
}

bool IntegerTextField::incrementValue()
{
    // Without a maximum this returns false and Up passes through to QLineEdit.
    if (!numberFormatter || !numberFormatter->maximum)
        return false;
    // Text that is no number steps from 0. With maximum 10, an empty field becomes "1".
    const qint64 value = integerValue().value_or(0);
    if (value < *numberFormatter->maximum) {
        setIntegerValue(value + 1);
        textHasChanged();
    }
    // Returns true even at the maximum, so the key is used up without changing the text.
    return true;
}

bool IntegerTextField::decrementValue()
{
    // The formatter's minimum defaults to 0, so Down is usually handled here.
    if (!numberFormatter || !numberFormatter->minimum)
        return false;
    const qint64 value = integerValue().value_or(0);
    if (value > *numberFormatter->minimum) {
        setIntegerValue(value - 1);
        textHasChanged();
    }
    return true;
}

bool IntegerTextField::returnKey()
{
    // Without a commit function, Return goes on to QLineEdit's own handling.
    if (!returnKeyActionFunction)
        return false;
    // Return clamps to both bounds, so no commit path lets an out-of-range number through; text that is
    // no number gives way to the number in use, which Return goes on with.
    if (const std::optional<qint64> value = integerValue())
        setIntegerValue(clamped(*value));
    else
        showValueInUse();
    // The commit function sees the corrected text.
    returnKeyActionFunction();
    return true;
}

void IntegerTextField::showValueInUse()
{
    std::optional<qint64> inUse;
    // The owner's value takes precedence over the field's own memory; with neither, the text is
    // left as it is.
    if (valueInUseFunction)
        inUse = valueInUseFunction();
    else if (m_lastNumber)
        inUse = clamped(*m_lastNumber);
    // An empty optional compares unequal to a number, so emptied text is always replaced.
    if (inUse && integerValue() != inUse)
        setIntegerValue(*inUse);
}

bool IntegerTextField::event(QEvent* event)
{
    // A field with a commit function takes Return before a default button's shortcut does.
    if (event->type() == QEvent::ShortcutOverride && returnKeyActionFunction) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver Return as a key press to this field, where
            // keyPressEvent hands it to returnKey.
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void IntegerTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        if (incrementValue())
            return;
        break;
    case Qt::Key_Down:
        if (decrementValue())
            return;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (returnKey())
            return;
        break;
    default:
        break;
    }
    // Keys not used up above, including arrows without the bound they need, get the usual
    // line-edit behavior.
    QLineEdit::keyPressEvent(event);
}

void IntegerTextField::focusOutEvent(QFocusEvent* event)
{
    if (callsReturnKeyFunctionOnResigningFirstResponder && returnKeyActionFunction) {
        // Text that is no number is left here for showValueInUse below. The commit function runs
        // first, so it sees either the clamped number or that text.
        if (const std::optional<qint64> value = integerValue())
            setIntegerValue(clamped(*value));
        returnKeyActionFunction();
    }
    // An emptied field would otherwise show nothing while its owner goes on with the old number. The
    // context menu taking the focus is no end of editing: its Paste goes into the text as it stands.
    if (event->reason() != Qt::PopupFocusReason)
        showValueInUse();
    QLineEdit::focusOutEvent(event);
}

IntegerTextField& IntegerTextField::small()
{
    setControlSize(this, ControlSize::small);
    // Returns the field so calls can be chained.
    return *this;
}

IntegerTextField& IntegerTextField::mini()
{
    setControlSize(this, ControlSize::mini);
    return *this;
}

QLabel* makeStaticLabel(const QString& text)
{
    // Made without a parent, so the caller owns the label. Plain text format shows any markup
    // literally.
    auto* label = new QLabel(text);
    setTranslatesAutoresizingMaskIntoConstraints(label, false);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(false);
    return label;
}

IntegerTextField* makeIntegerTextField(qint64 value, std::optional<qint64> minimum, std::optional<qint64> maximum)
{
    auto* field = new IntegerTextField();
    auto* formatter = new IntegerValidatingNumberFormatter(field);
    field->numberFormatter = formatter;
    // The validator is installed before the value is set, but setText is not checked by a
    // QValidator, so an initial value outside the bounds still shows.
    field->setValidator(formatter);
    field->setIntegerValue(value);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A bound that is not given keeps the formatter's default: minimum 0, no maximum.
    if (maximum)
        formatter->maximum = *maximum;
    if (minimum)
        formatter->minimum = *minimum;
    return field;
}

QPushButton* makePullDownButton(const QString& title)
{
    auto* button = new QPushButton(title);
    setTranslatesAutoresizingMaskIntoConstraints(button, false);
    // The menu is parented to the button and holds one item carrying the button's title.
    auto* menu = new QMenu(button);
    menu->addAction(title);
    button->setMenu(menu);
    return button;
}

QLabel* withMultipleLines(QLabel* label)
{
    // Returns the same label so it can wrap a factory call.
    label->setWordWrap(true);
    return label;
}

QLabel* rightAligned(QLabel* label)
{
    // Returns the same label so it can wrap a factory call.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

NiblessViewController::NiblessViewController(bool delayed)
    : delayedBuild(delayed)
{
}

NiblessViewController::NiblessViewController(const std::function<void()>& func)
    : delayedBuild(true)
{
    // func runs at once, during construction. delayedBuild is set, so a subclass calling
    // buildUnlessDelayed does not build again.
    if (func)
        func();
}

NiblessViewController::~NiblessViewController()
{
    // Only a view with no parent is deleted; a placed view belongs to its parent, and a view
    // already destroyed leaves the QPointer null.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void NiblessViewController::setView(QWidget* view)
{
    m_view = view;
}

void NiblessViewController::buildUnlessDelayed()
{
    // build is virtual, so it must be called after the subclass is constructed; from the base
    // constructor it would reach only the empty base build.
    if (!delayedBuild)
        build();
}

ViewWithInstrinsicSize::ViewWithInstrinsicSize(QSizeF size, QWidget* parent)
    : QWidget(parent)
    , m_myIntrinsicSize(size)
{
    // The same size serves as intrinsic content size and as Qt size hint.
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
}

} // namespace corvantis
