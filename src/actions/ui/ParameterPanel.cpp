#include "actions/ui/ParameterPanel.h"

#include <QLineEdit>

namespace corvantis {

ParameterPanel::ParameterPanel(QWidget* widget)
    : m_widget(widget)
{
}

ParameterPanel::~ParameterPanel()
{
    delete m_widget.data();
}

void ParameterPanel::focusFirstTextField()
{
    if (!m_widget)
        return;
    for (auto* field : m_widget->findChildren<QLineEdit*>()) {
        if (field->isEnabled() && !field->isReadOnly()) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            return;
        }
    }
}

QWidget* parameterWidgetOf(const ActionFrontend& step)
{
    const auto* panel = dynamic_cast<const ParameterPanel*>(step.parameterView());
    return panel ? panel->widget() : nullptr;
}

} // namespace corvantis
