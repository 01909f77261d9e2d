/*
 * Implements a plain-text edit that behaves like a one-line field, and ties it to a string
 * variable. Edits flow out through textChangedAction, which the binding points at the variable.
 * The variable's hot listener writes back through setStringValue, whose m_showing flag keeps that
 * write from coming back out as an edit. The build directive makes each field together with its
 * binding.
 */
#include "toolkit/MultiLineTextField.h"

#include "toolkit/BuildDirectives.h"
#include "toolkit/ConstraintLayout.h"
#include "toolkit/TextField.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace corvantis {

MultiLineTextField::MultiLineTextField(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setTranslatesAutoresizingMaskIntoConstraints(this, false);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This margin also enters intrinsicContentSize, so changing it moves the first line against a
    // neighbouring label's baseline.
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing && textChangedAction)
            textChangedAction(text());
    });
}

void MultiLineTextField::setStringValue(const QString& value)
{
    if (text() == value)
        return;
    m_showing = true;
    setPlainText(value);
    m_showing = false;
}

MultiLineTextField& MultiLineTextField::small()
{
    setControlSize(this, ControlSize::small);
    return *this;
}

MultiLineTextField& MultiLineTextField::mini()
{
    setControlSize(this, ControlSize::mini);
    return *this;
}

QSizeF MultiLineTextField::intrinsicContentSize() const
{
    // One line with the frame and margins: the height a single-line field of this font has, so the
    // baseline of a label beside it meets the first line.
    const double line = fontMetrics().height() + 2 * (frameWidth() + document()->documentMargin());
    // With a 16-pixel font line, a frame of 1 and the margin of 2, the height is 16 + 2 × (1 + 2)
    // = 22. The width is left to the constraints.
    return {noIntrinsicMetric, line};
}

void MultiLineTextField::keyPressEvent(QKeyEvent* event)
{
    // Both the main and the keypad key end editing. The event is accepted even without a function,
    // so the base class never inserts a line break.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (returnKeyActionFunction)
            returnKeyActionFunction();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool MultiLineTextField::canInsertFromMimeData(const QMimeData* source) const
{
    // Only sources with text are accepted, so images and other data cannot be dropped or pasted.
    return source->hasText();
}

// The text goes in at the caret and replaces any selection, as QTextCursor::insertText does.
void MultiLineTextField::insertFromMimeData(const QMimeData* source)
{
    // One edit, so the text reaches the variable once.
    if (source->hasText())
        textCursor().insertText(SingleLineFieldEditor::firstLine(source->text()));
}

MultiLineTextFieldBinding::MultiLineTextFieldBinding(MultiLineTextField* b, AnyReadWriteVariable<QString> v)
    : brick(b)
    , variable(std::move(v))
{
}

MultiLineTextFieldBinding& MultiLineTextFieldBinding::activate()
{
    // Without a field or a variable, activate installs nothing.
    if (!brick || !variable)
        return *this;
    QPointer<MultiLineTextField> field = brick;
    // The copy lets the action reach the variable on its own. The comparison skips writing a value
    // the variable already holds.
    AnyReadWriteVariable<QString> var = *variable;
    brick->textChangedAction = [var](const QString& text) mutable {
        if (var.value() != text)
            var.setValue(text);
    };
    var.addHotListener(
        [field](const QString& value) {
            if (field)
                field->setStringValue(value);
        },
        brick);
    return *this;
}

void MultiLineTextFieldBinding::unbind()
{
    // Once the action is cleared, edits no longer reach the variable.
    if (brick)
        brick->textChangedAction = {};
    brick = nullptr;
    variable.reset();
}

namespace BuildDirectivesNamespace {

MultiLineInputField::MultiLineInputField(std::shared_ptr<StraightReadWriteVariable<QString>> string)
    : TypedDirective(makeNode("MultiLineInputField", false,
                              [string] {
                                  auto* field = new MultiLineTextField();
                                  return std::pair<QWidget*, std::shared_ptr<Binding>>(
                                      field, std::make_shared<MultiLineTextFieldBinding>(
                                                 field, AnyReadWriteVariable<QString>(string)));
                              },
                              {}))
{
}

} // namespace BuildDirectivesNamespace

} // namespace corvantis
