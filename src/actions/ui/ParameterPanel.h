#pragma once

#include "actions/ActionRoles.h"

#include <QPointer>
#include <QWidget>

namespace corvantis {

class ActionList;

// Set to true on a panel widget whose activation puts the focus into none of its fields.
inline constexpr char kFocusesNoFieldProperty[] = "focusesNoField";

// The interface side of a step's parameter view: the widget the panel host shows. The step owns this
// object and this object owns the widget, unless a container deleted it first.
class ParameterPanel : public ActionParameterView {
public:
    explicit ParameterPanel(QWidget* widget);
    ~ParameterPanel() override;

    [[nodiscard]] QWidget* widget() const { return m_widget; }
    void focusFirstTextField() override;

private:
    QPointer<QWidget> m_widget;
};

// The widget of a step's parameter view, or none when the step has no interface-side view.
[[nodiscard]] QWidget* parameterWidgetOf(const ActionFrontend& step);

// Registers the parameter view of every older action with the registry, by action name.
void registerClassicParameterViews(ActionList& registry);

} // namespace corvantis
