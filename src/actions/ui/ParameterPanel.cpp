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
    // A panel made of switches first (the options step) keeps its top in view rather than jumping to
    // a field further down.
    if (!m_widget || m_widget->property(kFocusesNoFieldProperty).toBool())
        return;
    // Line edits and the token fields of tag patterns, in the order the panel made them. A field of a
    // hidden part of the panel cannot take the typing.
    for (auto* child : m_widget->findChildren<QWidget*>()) {
        auto* line = qobject_cast<QLineEdit*>(child);
        auto* tokens = qobject_cast<QTextEdit*>(child);
        if (!child->isEnabled() || (!line && !tokens) || (line ? line->isReadOnly() : tokens->isReadOnly()) ||
            !child->isVisibleTo(m_widget))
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
