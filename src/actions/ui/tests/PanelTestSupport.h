#pragma once

#include "actions/ui/ActionPanels.h"

#include <QWidget>

#include <memory>

namespace corvantis::testing {

// A panel made through the registry, deleted with the helper.
struct PanelUnderTest {
    std::unique_ptr<QWidget> panel;
    template <typename T> T* find(const QString& name) const { return panel->findChild<T*>(name); }
};

inline PanelUnderTest makePanel(Action& action)
{
    registerModernActionPanels();
    return {std::unique_ptr<QWidget>(makeActionPanel(action))};
}

// Whether the row is shown as far as the panel goes (hidden rows take no room in their stack).
inline bool shown(const QWidget* row, const QWidget* panel)
{
    return row && row->isVisibleTo(panel);
}

} // namespace corvantis::testing
