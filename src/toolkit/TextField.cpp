#include "toolkit/TextField.h"

#include "toolkit/BuildDirectives.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/commons/StringHelpers.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvantis {

SingleLineFieldEditor::SingleLineFieldEditor(QObject* parent)
    : QObject(parent)
{
}

SingleLineFieldEditor* SingleLineFieldEditor::shared()
{
    static QPointer<SingleLineFieldEditor> editor;
    if (!editor)
        editor = new SingleLineFieldEditor(QCoreApplication::instance());
    return editor;
}

void SingleLineFieldEditor::installOnApplication()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(shared());
}

QString SingleLineFieldEditor::firstLine(const QString& text)
{
    return firstLineOf(text);
}

bool SingleLineFieldEditor::pasteFirstLine(QLineEdit* field, bool fromMouseSelection)
{
    const QString clip =
        QApplication::clipboard()->text(fromMouseSelection ? QClipboard::Selection : QClipboard::Clipboard);
    if (clip.isNull())
        return false;
    // One insertion: the field's text-edited signal, and with it a bound variable, sees the paste once.
    field->insert(firstLine(clip));
    return true;
}

namespace {

// The line edit that takes what arrives at the widget: the widget itself, or the editor of an editable
// combo box or of a spin box, which receive the keys and hand them to their editor past the
// application's filters.
QLineEdit* receivingLineEdit(QObject* watched)
{
    if (auto* field = qobject_cast<QLineEdit*>(watched))
        return field;
    if (auto* combo = qobject_cast<QComboBox*>(watched))
        return combo->lineEdit();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(watched))
        return spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

bool keepsEveryLine(const QLineEdit* field)
{
    if (field->isReadOnly())
        return true;
    const auto* smart = qobject_cast<const SmartTextField*>(field);
    return smart && smart->multiLinePasteAllowed;
}

// Points the menu's Paste at the first-line paste.
void pasteFirstLineFromMenu(QMenu* menu, QLineEdit* field)
{
    // Newer Qt names the item; older Qt only titles it.
    const QString pasteTitle = QCoreApplication::translate("QLineEdit", "&Paste");
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste") ||
            action->text().section(u'\t', 0, 0) == pasteTitle) {
            QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
            QObject::connect(action, &QAction::triggered, field,
                             [field] { SingleLineFieldEditor::pasteFirstLine(field); });
        }
    }
}

} // namespace

bool SingleLineFieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonRelease && type != QEvent::ContextMenu &&
        type != QEvent::Show && type != QEvent::Drop)
        return false;
    if (type == QEvent::Show) {
        // The context menu that a spin box or a combo box makes of its editor's.
        auto* menu = qobject_cast<QMenu*>(watched);
        auto* field = menu ? qobject_cast<QLineEdit*>(menu->parentWidget()) : nullptr;
        if (field && !keepsEveryLine(field))
            pasteFirstLineFromMenu(menu, field);
        return false;
    }
    QLineEdit* field = type == QEvent::KeyPress ? receivingLineEdit(watched) : qobject_cast<QLineEdit*>(watched);
    if (!field || keepsEveryLine(field))
        return false;
    switch (type) {
    case QEvent::ContextMenu: {
        // An editor inside another control leaves its menu to that control.
        if (field->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        QMenu* menu = field->createStandardContextMenu();
        pasteFirstLineFromMenu(menu, field);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    case QEvent::KeyPress:
        return static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste) && pasteFirstLine(field);
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton || !QApplication::clipboard()->supportsSelection() ||
            QApplication::clipboard()->text(QClipboard::Selection).isNull())
            return false;
        field->deselect();
        field->setCursorPosition(field->cursorPositionAt(mouse->position().toPoint()));
        return pasteFirstLine(field, true);
    }
    case QEvent::Drop: {
        // The field drops the text of a copy that holds only the first line.
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* data = drop->mimeData();
        if (!data || !data->hasText())
            return false;
        const QString text = data->text();
        const QString first = firstLine(text);
        if (first == text)
            return false;
        if (first.isEmpty()) {
            drop->ignore();
            return true;
        }
        QMimeData single;
        single.setText(first);
        QDropEvent copy(drop->position(), drop->possibleActions(), &single, drop->buttons(),
                        drop->modifiers());
        copy.setDropAction(drop->dropAction());
        QCoreApplication::sendEvent(field, &copy);
        drop->setDropAction(copy.dropAction());
        drop->setAccepted(copy.isAccepted());
        return true;
    }
    default:
        return false;
    }
}

SmartTextField::SmartTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    installEventFilter(SingleLineFieldEditor::shared());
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

void SmartTextField::pasteFirstLine()
{
    if (!isReadOnly() && !SingleLineFieldEditor::pasteFirstLine(this))
        paste();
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
    if (showsSpaces)
        drawSpaceMarks();
    if (!borderColor)
        return;
    QPainter painter(this);
    painter.setPen(QPen(*borderColor, borderWidth));
    painter.setBrush(Qt::NoBrush);
    const double half = borderWidth / 2;
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

void SmartTextField::drawSpaceMarks()
{
    const QString shown = displayText();
    if (echoMode() != Normal || !shown.contains(u' '))
        return;
    // The line edit keeps its own layout of the text; one made alike, placed so that the caret's
    // position falls where the line edit draws its caret, puts the marks under its letters.
    QTextLayout layout(shown, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    const QRect caret = cursorRect();
    const qreal origin = caret.center().x() - line.cursorToX(cursorPosition());
    const QColor mark =
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText);
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.setPen(QPen(mark, 1));
    // An open box on the baseline, as the sign for a space: a dot would read as a full stop, which is a
    // separator of its own.
    const QFontMetricsF metrics(font());
    const qreal baseline = std::floor(caret.center().y() + (metrics.ascent() - metrics.descent()) / 2) - 0.5;
    const qreal rise = std::max<qreal>(2, std::round(metrics.xHeight() / 3));
    for (int at = 0; at < shown.size(); ++at) {
        if (shown.at(at) != u' ')
            continue;
        // As wide as the space, and never narrower than a letter's stem apart, so it reads as a box.
        const qreal middle = origin + (line.cursorToX(at) + line.cursorToX(at + 1)) / 2;
        const qreal half = std::max<qreal>(2, std::abs(line.cursorToX(at + 1) - line.cursorToX(at)) / 2 - 1);
        const qreal left = std::round(middle - half) + 0.5;
        const qreal right = std::round(middle + half) - 0.5;
        const QPointF box[] = {
            {left, baseline - rise}, {left, baseline}, {right, baseline}, {right, baseline - rise}};
        painter.drawPolyline(box, 4);
    }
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
    // What a bound field holds goes into names.
    brick->showsSpaces = true;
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
    brick->valueInUseFunction = [var] { return var.value(); };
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
