#include "processing/ui/FilterPanel.h"

#include "actions/ui/ActionPanels.h"
#include "processing/FilterAction.h"
#include "processing/ui/DynamicConditionEditorViewController.h"
#include "toolkit/NarrowPanel.h"

#include <QVBoxLayout>

namespace corvantis {

QWidget* makeFilterPanel(FilterAction& filter)
{
    auto* wall = new QWidget;
    wall->setObjectName(QStringLiteral("filterPanel"));
    wall->setMinimumSize(560, 30);
    // Beside an open side bar the conditions scroll sideways rather than squeezing the preview.
    setNarrowestPanelWidth(wall, 360);
    auto* layout = new QVBoxLayout(wall);
    layout->setContentsMargins(8, 8, 8, 8);
    // The step made the editor's model with its parameters before it listens to the model's edits.
    layout->addWidget(new DynamicConditionEditorViewController(filter.conditionsEditor()));
    return wall;
}

void registerFilterPanel()
{
    registerActionPanel(FilterAction::kActionName, [](Action& action) -> QWidget* {
        auto* filter = dynamic_cast<FilterAction*>(&action);
        return filter ? makeFilterPanel(*filter) : nullptr;
    });
}

} // namespace corvantis
