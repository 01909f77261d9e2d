/*
 * Supplies the helpers that step panels use when they are built from directives. Assemblies and
 * variables are tied to a QObject's lifetime by parenting a small keeper object to that QObject,
 * so Qt deletes the keeper with its owner. The field directives add finalize-phase code blocks
 * that push each edit to the bound variable. The check box mirrors an integer variable into a
 * control-state variable in both directions. The wrapped-label fit keeps its current height
 * constraints in a hidden child of the label, so each call removes the constraints of the previous
 * call before adding new ones.
 */
#include "actions/ui/PanelDirectives.h"

#include "actions/ui/ActionPanels.h"
#include "toolkit/CommonUIElements.h"
#include "toolkit/LayoutConstraintMaker.h"

#include <QLabel>
#include <QPointer>

namespace corvantis::panels {

namespace {

// Owns the assembly and is parented to the owner, so the assembly is freed only when Qt deletes
// the owner's children.
class AssemblyKeeper : public QObject {
public:
    AssemblyKeeper(QObject* owner, std::unique_ptr<Assembly> assembly)
        : QObject(owner)
        , m_assembly(std::move(assembly))
    {
    }
    // The destructor body runs before the member is destroyed, so unbindAll still reaches a live
    // assembly. The assembly passed in must not be null.
    ~AssemblyKeeper() override { m_assembly->unbindAll(); }
    Assembly& assembly() { return *m_assembly; }

private:
    // Sole owner of the assembly. The reference handed out by keepAssembly stays valid only as
    // long as this keeper exists.
    std::unique_ptr<Assembly> m_assembly;
};

// Holds a variable for as long as its owner.
class VariableKeeper : public QObject {
public:
    // Holds one shared reference, so the variable's count cannot reach zero while the owner still
    // has this child.
    VariableKeeper(QObject* owner, std::shared_ptr<void> variable)
        : QObject(owner)
        , m_variable(std::move(variable))
    {
    }

private:
    std::shared_ptr<void> m_variable;
};

// The height constraint of a wrapped label, replaced when its text changes.
class WrappedTextFit : public QObject {
public:
    explicit WrappedTextFit(QLabel* label)
        : QObject(label)
    {
    }
    // The constraints last added by fitWrappedText, kept so that the next call removes exactly
    // these. The list is empty until the first call.
    LayoutConstraintList height;
};

} // namespace

// The returned reference points into the keeper, so it is valid only until the owner is destroyed.
Assembly& keepAssembly(QObject* owner, std::unique_ptr<Assembly> assembly)
{
    return (new AssemblyKeeper(owner, std::move(assembly)))->assembly();
}

TypedDirective<SmartTextField, TextFieldBinding>
okField(const std::shared_ptr<StraightReadWriteVariable<QString>>& variable)
{
    // After the binding is active: it made Return write the text; every keystroke does that now.
    return bd::StringInputField(variable).codeBlock(
        CodeExecutionPhase::finalize, [](SmartTextField* field, TextFieldBinding* binding, Assembly*) {
            // Without a binding or a bound variable the field keeps only the standard binding
            // behaviour and gets no per-keystroke writing.
            if (!binding || !binding->variable)
                return;
            // Captured by value in the handler below, so the handler no longer needs the binding
            // object.
            AnyReadWriteVariable<QString> bound = *binding->variable;
            performRenameOnReturn(field);
            field->textChangedAction = [bound](const QString& text) mutable {
                // The check skips the write when the text already equals the value, for example
                // when the text was just set from that same value.
                if (bound.value() != text)
                    bound.setValue(text);
            };
        });
}

TypedDirective<MultiLineTextField, MultiLineTextFieldBinding>
okMultiLineField(const std::shared_ptr<StraightReadWriteVariable<QString>>& variable)
{
    // Only the Return behaviour is added here. Unlike okField, no per-keystroke handler is
    // installed.
    return bd::MultiLineInputField(variable).configure(
        [](MultiLineTextField* field) { performRenameOnReturn(field); });
}

TypedDirective<IntegerTextField, IntegerTextFieldBinding>
okIntegerField(const std::shared_ptr<StraightReadWriteVariable<qint64>>& variable, qint64 minimum,
               qint64 maximum)
{
    return bd::IntegerInputField(variable, minimum, maximum)
        .codeBlock(CodeExecutionPhase::finalize,
                   [minimum, maximum](IntegerTextField* field, IntegerTextFieldBinding* binding, Assembly*) {
                       if (!binding || !binding->variable)
                           return;
                       AnyReadWriteVariable<qint64> bound = *binding->variable;
                       // Applies the minimum and maximum to the field before the text handler is
                       // connected.
                       configureIntegerField(field, std::pair(minimum, maximum));
                       // A number past the range is written clamped as it is typed, and shown so. The
                       // arrow keys step the number without an edit signal: every change of the text counts.
                       QPointer<IntegerTextField> guarded = field;
                       // The field is also the connection's context object, so Qt drops the
                       // connection when the field is destroyed. The QPointer check guards the
                       // body as well.
                       QObject::connect(field, &QLineEdit::textChanged, field, [guarded, bound]() mutable {
                           if (!guarded)
                               return;
                           // Text with no integer value writes nothing. With range 0 to 256,
                           // typing 300 gives 300, which differs from the bound value, so
                           // clamped(300) is written, giving 256.
                           if (const std::optional<qint64> value = guarded->integerValue();
                               value && *value != bound.value())
                               bound.setValue(guarded->clamped(*value));
                       });
                   });
}

bd::PushButton helpButton(const QString& anchor)
{
    // The anchor is captured by value, so the button keeps its own copy after the caller's string
    // is gone.
    return bd::PushButton().withButtonPressFunction([anchor] { showHelpAnchor(anchor); });
}

bd::ButtonStateValueCheckbox stateCheckbox(const QString& title,
                                           const std::shared_ptr<StraightReadWriteVariable<int>>& variable,
                                           QObject* owner)
{
    // Maps 1 to on and -1 to mixed. Every other integer, such as 0 or 2, becomes off.
    const auto toState = [](int value) {
        return value == 1    ? ControlStateValue::on
               : value == -1 ? ControlStateValue::mixed
                             : ControlStateValue::off;
    };
    // The mirror variable starts from the integer's current value.
    auto state = makeVariable(toState(variable->value()));
    // Both listeners capture only weak pointers, so neither variable keeps the other alive. When a
    // lock fails, that listener does nothing.
    const std::weak_ptr<StraightReadWriteVariable<int>> weakInt = variable;
    const std::weak_ptr<StraightReadWriteVariable<ControlStateValue>> weakState = state;
    // Each side is written only when it differs, so the two never chase each other.
    state->addColdListener(
        [weakInt](const ControlStateValue& value) {
            // Writes the enum's integer conversion back to the integer variable, and only when it
            // differs from the current value.
            if (const auto v = weakInt.lock(); v && v->value() != int(value))
                v->setValue(int(value));
        },
        owner);
    variable->addColdListener(
        [weakState, toState](const int& value) {
            if (const auto s = weakState.lock(); s && s->value() != toState(value))
                s->setValue(toState(value));
        },
        owner);
    // Parented to the owner, this keeper is what holds the mirror variable, because the listeners
    // hold it only weakly.
    new VariableKeeper(owner, state);
    return bd::ButtonStateValueCheckbox(title, AnyReadWriteVariable<ControlStateValue>(state));
}

void fitWrappedText(QLabel* label, double width)
{
    // A fit from an earlier call is found among the label's direct children. The first call
    // creates the fit and lowers the label's compression resistance on both axes to defaultLow, so
    // its content size yields to the explicit height.
    auto* fit = label->findChild<WrappedTextFit*>(QString(), Qt::FindDirectChildrenOnly);
    if (!fit) {
        fit = new WrappedTextFit(label);
        setContentCompressionResistancePriority(label, Qt::Vertical, LayoutPriority::defaultLow);
        setContentCompressionResistancePriority(label, Qt::Horizontal, LayoutPriority::defaultLow);
    }
    // Removing the previous list first stops height constraints from piling up over repeated
    // calls. On the first call the list is empty.
    removeConstraints(label, fit->height);
    // Empty text gets height 0. Otherwise the width is truncated to an int, so 212.7 asks
    // heightForWidth for 212.
    const double height = label->text().isEmpty() ? 0 : label->heightForWidth(int(width));
    fit->height = LayoutConstraintMaker::makeConstraints(
        label, [height](LayoutConstraintMaker& m) { m.heightEqual(height); });
    addConstraints(label, fit->height);
}

} // namespace corvantis::panels
