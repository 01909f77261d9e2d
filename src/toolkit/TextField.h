#pragma once

#include "toolkit/BuildDirectivesCore.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/commons/AnyVariable.h"
#include "toolkit/commons/StraightVariable.h"

#include <QColor>
#include <QLineEdit>

#include <optional>

namespace corvantis {

// How editing ended.
enum class TextMovement { other = 0, returnKey = 16, tab = 17, backtab = 18 };

// Keeps only the first line of text that reaches a line edit from outside: a paste (the keys, the
// context menu), the selection paste of the middle button and a drop. A line edit shows a pasted line
// break as nothing, so the break would reach a file name unseen. One editor serves any number of
// fields; installed on the application, it serves every line edit of the program. A SmartTextField
// that allows multi-line paste is left alone.
class SingleLineFieldEditor : public QObject {
    Q_OBJECT
public:
    explicit SingleLineFieldEditor(QObject* parent = nullptr);
    // The editor the toolkit's own fields install, made on first use (main thread).
    [[nodiscard]] static SingleLineFieldEditor* shared();
    // Serves every line edit of the application from now on.
    static void installOnApplication();

    // The text before the first line break (line feed, carriage return, form feed, vertical tab, next
    // line, line and paragraph separators); the whole text when it has none.
    [[nodiscard]] static QString firstLine(const QString& text);
    // Replaces the selection with the first line of the clipboard (or of the mouse selection) as one
    // edit, so that the field's text-edited signal fires once. False when there is no text to paste.
    static bool pasteFirstLine(QLineEdit* field, bool fromMouseSelection = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The toolkit's single-line text field. Return, Tab and Shift-Tab reach its behaviours before the
// focus chain; a paste or a drop keeps only the first line unless multi-line paste is allowed.
class SmartTextField : public QLineEdit, public BrickType {
    Q_OBJECT
public:
    explicit SmartTextField(QWidget* parent = nullptr);

    std::optional<QColor> borderColor;
    double borderWidth = 1.0;
    std::function<void(const QString&)> textChangedAction;
    std::function<void()> returnKeyActionFunction;
    std::function<bool()> backTabBehaviour;
    std::function<bool()> upArrowBehaviour;
    std::function<bool()> downArrowBehaviour;
    std::function<bool()> tabBehaviour;
    bool callsReturnKeyFunctionOnResigningFirstResponder = false;
    bool callsReturnKeyFunctionOnTextHasChanged = false;
    // The marker of fields whose paste keeps every line.
    bool multiLinePasteAllowed = false;
    // Draws a faint mark on every space, as editors show whitespace: in a field whose text becomes part
    // of a name, a space alone must not look like an empty field.
    bool showsSpaces = false;

    void textHasChanged();
    // The end of editing, as told by how it ended; answers whether the ending was swallowed.
    bool textDidEndEditing(TextMovement movement);
    // Shows the text without moving the caret when the text is the same.
    void setStringValue(const QString& text);

    SmartTextField& regular();
    SmartTextField& small() override;
    SmartTextField& mini() override;

    void pasteFirstLine();

    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void drawSpaceMarks();

    bool m_endingHandled = false;
};

class TextFieldBinding : public Binding, public Unbindable {
public:
    TextFieldBinding(SmartTextField* brick, AnyReadWriteVariable<QString> variable);
    QPointer<SmartTextField> brick;
    std::optional<AnyReadWriteVariable<QString>> variable;
    TextFieldBinding& activate() override;
    void unbind() override;
};

// Writes only whole numbers within the field's bounds into the variable: text that is not a number
// writes nothing, and the commit paths clamp.
class IntegerTextFieldBinding : public Binding, public Unbindable {
public:
    IntegerTextFieldBinding(IntegerTextField* brick, AnyReadWriteVariable<qint64> variable);
    QPointer<IntegerTextField> brick;
    std::optional<AnyReadWriteVariable<qint64>> variable;
    IntegerTextFieldBinding& activate() override;
    void unbind() override;
};

namespace BuildDirectivesNamespace {

class StringInputField : public TypedDirective<SmartTextField, TextFieldBinding> {
public:
    explicit StringInputField(std::shared_ptr<StraightReadWriteVariable<QString>> string);
};

class IntegerInputField : public TypedDirective<IntegerTextField, IntegerTextFieldBinding> {
public:
    explicit IntegerInputField(std::shared_ptr<StraightReadWriteVariable<qint64>> string,
                               std::optional<qint64> minimum = std::nullopt,
                               std::optional<qint64> maximum = std::nullopt);
};

} // namespace BuildDirectivesNamespace

} // namespace corvantis
