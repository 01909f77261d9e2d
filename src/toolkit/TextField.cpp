#include "toolkit/TextField.h"

#include "toolkit/BuildDirectives.h"
#include "toolkit/ConstraintLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>

namespace corvantis {

SmartTextField::SmartTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    connect(this, &QLineEdit::textEdited, this, [this] { textHasChanged(); });
}

void SmartTextField::textHasChanged()
{
    if (callsReturnKeyFunctionOnTextHasChanged && returnKeyActionFunction)
        returnKeyActionFunction();
    if (textChangedAction)
        textChangedAction(text());
}

bool SmartTextField::textDidEndEditing(TextMovement movement)
{
    if (movement == TextMovement::returnKey && returnKeyActionFunction) {
        returnKeyActionFunction();
        return true;
    }
    if (movement == TextMovement::tab && tabBehaviour && tabBehaviour())
        return true;
    if (movement == TextMovement::backtab && backTabBehaviour && backTabBehaviour())
        return true;
    if (callsReturnKeyFunctionOnResigningFirstResponder && returnKeyActionFunction)
        returnKeyActionFunction();
    return false;
}

void SmartTextField::setStringValue(const QString& value)
{
    // Rewriting the same text would move the caret to the end while the user types in the middle.
    if (text() != value)
        setText(value);
}

SmartTextField& SmartTextField::regular()
{
    setControlSize(this, ControlSize::regular);
    return *this;
}

SmartTextField& SmartTextField::small()
{
    setControlSize(this, ControlSize::small);
    return *this;
}

SmartTextField& SmartTextField::mini()
{
    setControlSize(this, ControlSize::mini);
    return *this;
}

QString SmartTextField::firstLine(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    const qsizetype at = text.indexOf(lineBreak);
    return at < 0 ? text : text.left(at);
}

void SmartTextField::pasteFirstLine()
{
    if (isReadOnly())
        return;
    const QString clip = QApplication::clipboard()->text();
    if (clip.isNull()) {
        paste();
        return;
    }
    insert(firstLine(clip));
    textHasChanged();
}

QSize SmartTextField::sizeHint() const
{
    // No width of its own: constraints give it one.
    return {0, QLineEdit::sizeHint().height()};
}

bool SmartTextField::event(QEvent* event)
{
    // A field with a commit function takes Return before a default button's shortcut does.
    if (event->type() == QEvent::ShortcutOverride && returnKeyActionFunction) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            m_endingHandled = true;
            const bool swallowed = textDidEndEditing(back ? TextMovement::backtab : TextMovement::tab);
            if (swallowed) {
                m_endingHandled = false;
                return true;
            }
            // The focus change that follows is this same ending.
            const bool result = QLineEdit::event(event);
            m_endingHandled = false;
            return result;
        }
        if (!multiLinePasteAllowed && key->matches(QKeySequence::Paste)) {
            pasteFirstLine();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void SmartTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (returnKeyActionFunction) {
            textDidEndEditing(TextMovement::returnKey);
            return;
        }
        break;
    case Qt::Key_Up:
        if (upArrowBehaviour && upArrowBehaviour())
            return;
        break;
    case Qt::Key_Down:
        if (downArrowBehaviour && downArrowBehaviour())
            return;
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void SmartTextField::focusOutEvent(QFocusEvent* event)
{
    // A popup (the context menu) taking the focus does not end editing.
    if (!m_endingHandled && event->reason() != Qt::PopupFocusReason)
        textDidEndEditing(TextMovement::other);
    QLineEdit::focusOutEvent(event);
}

void SmartTextField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!borderColor)
        return;
    QPainter painter(this);
    painter.setPen(QPen(*borderColor, borderWidth));
    painter.setBrush(Qt::NoBrush);
    const double half = borderWidth / 2;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

void SmartTextField::mouseReleaseEvent(QMouseEvent* event)
{
    // The selection paste of the middle button keeps the first line too.
    if (!multiLinePasteAllowed && event->button() == Qt::MiddleButton && !isReadOnly() &&
        QApplication::clipboard()->supportsSelection()) {
        const QString selection = QApplication::clipboard()->text(QClipboard::Selection);
        if (!selection.isNull()) {
            setCursorPosition(cursorPositionAt(event->position().toPoint()));
            insert(firstLine(selection));
            textHasChanged();
            return;
        }
    }
    QLineEdit::mouseReleaseEvent(event);
}

void SmartTextField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!multiLinePasteAllowed) {
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String("edit-paste")) {
                disconnect(action, &QAction::triggered, nullptr, nullptr);
                connect(action, &QAction::triggered, this, [this] { pasteFirstLine(); });
            }
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

TextFieldBinding::TextFieldBinding(SmartTextField* field, AnyReadWriteVariable<QString> v)
    : brick(field)
    , variable(std::move(v))
{
}

TextFieldBinding& TextFieldBinding::activate()
{
    if (!brick || !variable)
        return *this;
    QPointer<SmartTextField> field = brick;
    AnyReadWriteVariable<QString> var = *variable;
    brick->returnKeyActionFunction = [field, var]() mutable {
        if (field)
            var.setValue(field->text());
    };
    brick->callsReturnKeyFunctionOnResigningFirstResponder = true;
    brick->callsReturnKeyFunctionOnTextHasChanged = true;
    var.addHotListener(
        [field, var](const QString&) {
            if (field)
                field->setStringValue(var.value());
        },
        brick);
    return *this;
}

void TextFieldBinding::unbind()
{
    brick = nullptr;
    variable.reset();
}

IntegerTextFieldBinding::IntegerTextFieldBinding(IntegerTextField* field, AnyReadWriteVariable<qint64> v)
    : brick(field)
    , variable(std::move(v))
{
}

IntegerTextFieldBinding& IntegerTextFieldBinding::activate()
{
    if (!brick || !variable)
        return *this;
    QPointer<IntegerTextField> field = brick;
    AnyReadWriteVariable<qint64> var = *variable;
    brick->returnKeyActionFunction = [field, var]() mutable {
        if (!field)
            return;
        const std::optional<qint64> value = field->integerValue();
        // Typing may pass through numbers out of range ("1" on the way to "12" with minimum 5): they
        // are written only once in range; Return and focus loss clamp them first.
        if (value && field->clamped(*value) == *value)
            var.setValue(*value);
    };
    brick->callsReturnKeyFunctionOnResigningFirstResponder = true;
    brick->callsReturnKeyFunctionOnTextHasChanged = true;
    var.addHotListener(
        [field, var](const qint64&) {
            if (field && field->integerValue() != var.value())
                field->setIntegerValue(var.value());
        },
        brick);
    return *this;
}

void IntegerTextFieldBinding::unbind()
{
    brick = nullptr;
    variable.reset();
}

namespace BuildDirectivesNamespace {

StringInputField::StringInputField(std::shared_ptr<StraightReadWriteVariable<QString>> string)
    : TypedDirective(makeNode("StringInputField", false,
                              [string] {
                                  auto* field = new SmartTextField();
                                  field->regular();
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(
                                      field, std::make_shared<TextFieldBinding>(
                                                 field, AnyReadWriteVariable<QString>(string)));
                              },
                              {}))
{
}

IntegerInputField::IntegerInputField(std::shared_ptr<StraightReadWriteVariable<qint64>> string,
                                     std::optional<qint64> minimum, std::optional<qint64> maximum)
    : TypedDirective(makeNode("IntegerInputField", false,
                              [string, minimum, maximum] {
                                  // Every integer field validates its typing.
                                  IntegerTextField* field = makeIntegerTextField(string->value(), minimum, maximum);
                                  // Without a stated minimum, negative numbers are allowed.
                                  if (!minimum)
                                      field->numberFormatter->minimum.reset();
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(
                                      field, std::make_shared<IntegerTextFieldBinding>(
                                                 field, AnyReadWriteVariable<qint64>(string)));
                              },
                              {}))
{
}

} // namespace BuildDirectivesNamespace

} // namespace corvantis
