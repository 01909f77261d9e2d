#pragma once

// What the step panels share when they are built from directives: the assembly kept with the panel,
// fields whose Return presses OK, help buttons, captured views and pop-ups filled from item lists.
#include "actions/ui/PanelBuilder.h"

#include "toolkit/BuildDirectives.h"
#include "toolkit/Buttons.h"
#include "toolkit/Label.h"
#include "toolkit/LayoutRecipes.h"
#include "toolkit/MultiLineTextField.h"
#include "toolkit/TextField.h"
#include "toolkit/ViewCaptures.h"

#include <memory>

namespace corvantis::panels {

namespace bd = BuildDirectivesNamespace;

// Keeps the assembly, and with it the bindings of the panel's bricks, as long as `owner`.
Assembly& keepAssembly(QObject* owner, std::unique_ptr<Assembly> assembly);

// Text typed reaches the variable at once; Return presses OK.
[[nodiscard]] TypedDirective<SmartTextField, TextFieldBinding>
okField(const std::shared_ptr<StraightReadWriteVariable<QString>>& variable);
[[nodiscard]] TypedDirective<MultiLineTextField, MultiLineTextFieldBinding>
okMultiLineField(const std::shared_ptr<StraightReadWriteVariable<QString>>& variable);
// A number within the range reaches the variable as typed (clamped); Return presses OK.
[[nodiscard]] TypedDirective<IntegerTextField, IntegerTextFieldBinding>
okIntegerField(const std::shared_ptr<StraightReadWriteVariable<qint64>>& variable, qint64 minimum,
               qint64 maximum);
// The round help button that opens the help page at the anchor.
[[nodiscard]] bd::PushButton helpButton(const QString& anchor);
// A check box over a control state held as an integer (1 on, 0 off, -1 mixed); the mirror variable
// lives as long as `owner`.
[[nodiscard]] bd::ButtonStateValueCheckbox
stateCheckbox(const QString& title, const std::shared_ptr<StraightReadWriteVariable<int>>& variable,
              QObject* owner);

// The directive, its view stored under the key and named by it.
template <typename V, typename B>
[[nodiscard]] TypedDirective<V, B> captured(const TypedDirective<V, B>& directive,
                                            const std::shared_ptr<ViewCaptures>& captures, const QString& key)
{
    return directive.capture(captures, key).configure([key](V* view) { view->setObjectName(key); });
}

// The directive with its view named, for the rows the tests and the screenshots look for.
template <typename V, typename B>
[[nodiscard]] TypedDirective<V, B> named(const TypedDirective<V, B>& directive, const QString& name)
{
    return directive.configure([name](V* view) { view->setObjectName(name); });
}

// Fills a pop-up or a segmented control from an item list.
template <RawRepresentableEnum E>
class ItemsConfigurator : public EnumPopupButtonConfigurator<E>, public EnumSegmentedControlConfigurator<E> {
public:
    explicit ItemsConfigurator(const Items<E>& items)
        : m_items(items)
    {
    }
    void addItems(PopUpButtonBrickBinding<E>& binding) override
    {
        for (const auto& [title, value] : m_items)
            binding.addItem(title, value);
    }
    void addSegments(SegmentedControlBrickBinding<E>& binding) override
    {
        for (const auto& [title, value] : m_items)
            binding.addSegment(title, value);
    }

private:
    Items<E> m_items;
};

template <RawRepresentableEnum E>
[[nodiscard]] bd::PopupButtonWithEnum<E> popUp(const std::shared_ptr<StraightReadWriteVariable<E>>& variable,
                                               const Items<E>& items)
{
    return bd::PopupButtonWithEnum<E>(AnyReadWriteVariable<E>(variable),
                                      std::make_shared<ItemsConfigurator<E>>(items));
}

template <RawRepresentableEnum E>
[[nodiscard]] bd::SegmentedControlWithEnum<E>
segments(const std::shared_ptr<StraightReadWriteVariable<E>>& variable, const Items<E>& items)
{
    return bd::SegmentedControlWithEnum<E>(AnyReadWriteVariable<E>(variable),
                                           std::make_shared<ItemsConfigurator<E>>(items));
}

[[nodiscard]] inline bd::Checkbox checkbox(const QString& title,
                                           const std::shared_ptr<StraightReadWriteVariable<bool>>& variable)
{
    return bd::Checkbox(title, AnyReadWriteVariable<bool>(variable));
}

// A control that takes the field column's width where a recipe gives it one at low priority, rather
// than its own: its content gives way first, so the layout has one answer.
template <typename V, typename B>
[[nodiscard]] TypedDirective<V, B> inColumn(const TypedDirective<V, B>& directive)
{
    return directive.configure(
        [](V* view) { setContentHuggingPriority(view, Qt::Horizontal, LayoutPriority::defaultLow - 1); });
}

// Text that wraps in the field column: its height is the one its text needs at that width, so the
// rows below it keep their places.
void fitWrappedText(QLabel* label, double width);

} // namespace corvantis::panels
