#pragma once

#include "toolkit/BuildDirectivesCore.h"
#include "toolkit/LayoutConstraint.h"
#include "toolkit/commons/AnyVariable.h"
#include "toolkit/commons/StraightVariable.h"

#include <QPlainTextEdit>

namespace corvantis {

// A text field that shows a long text over several lines. It holds one line all the same: Return ends
// the editing instead of breaking the line, Tab moves the focus on, and a paste or a drop keeps only
// the first line. Its size comes from its constraints; its first line sits where a single-line
// field's text would, so a label beside it shares that baseline.
class MultiLineTextField : public QPlainTextEdit, public BrickType, public IntrinsicSizeProvider {
    Q_OBJECT
public:
    explicit MultiLineTextField(QWidget* parent = nullptr);

    std::function<void(const QString&)> textChangedAction;
    std::function<void()> returnKeyActionFunction;

    [[nodiscard]] QString text() const { return toPlainText(); }
    // Shows the text without moving the caret when the text is the same.
    void setStringValue(const QString& text);

    MultiLineTextField& small() override;
    MultiLineTextField& mini() override;
    [[nodiscard]] QSizeF intrinsicContentSize() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    [[nodiscard]] bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool m_showing = false;
};

// Shows the variable in the field and writes every edit back at once.
class MultiLineTextFieldBinding : public Binding, public Unbindable {
public:
    MultiLineTextFieldBinding(MultiLineTextField* brick, AnyReadWriteVariable<QString> variable);
    QPointer<MultiLineTextField> brick;
    std::optional<AnyReadWriteVariable<QString>> variable;
    MultiLineTextFieldBinding& activate() override;
    void unbind() override;
};

namespace BuildDirectivesNamespace {

class MultiLineInputField : public TypedDirective<MultiLineTextField, MultiLineTextFieldBinding> {
public:
    explicit MultiLineInputField(std::shared_ptr<StraightReadWriteVariable<QString>> string);
};

} // namespace BuildDirectivesNamespace

} // namespace corvantis
