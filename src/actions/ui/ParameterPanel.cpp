#include "actions/ui/ParameterPanel.h"

#include <QLineEdit>
#include <QTextEdit>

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
    // Line edits and the token fields of tag patterns, in the order the panel made them.
    for (auto* child : m_widget->findChildren<QWidget*>()) {
        auto* line = qobject_cast<QLineEdit*>(child);
        auto* tokens = qobject_cast<QTextEdit*>(child);
        if (!child->isEnabled() || (!line && !tokens) || (line ? line->isReadOnly() : tokens->isReadOnly()))
            continue;
        child->setFocus(Qt::OtherFocusReason);
        if (line)
            line->selectAll();
        else
            tokens->selectAll();
        return;
    }
}

QWidget* parameterWidgetOf(const ActionFrontend& step)
{
    const auto* panel = dynamic_cast<const ParameterPanel*>(step.parameterView());
    return panel ? panel->widget() : nullptr;
}

} // namespace corvantis
