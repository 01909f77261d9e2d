/*
 * Gives the two interfaces out-of-line destructors and sets the front-end defaults: activation
 * focuses the view's first text field, observers cover every parameter key, and manual sorting
 * raises an internal inconsistency.
 */
#include "actions/ActionRoles.h"

#include <QStringList>

namespace corvantis {

ActionParameterView::~ActionParameterView() = default;
ActionStorage::~ActionStorage() = default;

void ActionFrontend::activate()
{
    if (m_parameterView)
        m_parameterView->focusFirstTextField();
}

void ActionFrontend::registerObserverForAllValues(const Observer& observer)
{
    // A key added to the parameters after this call gets no observer from it.
    const QStringList keys = parameterList().keys();
    for (const QString& key : keys)
        addObserver(key, observer);
}

void ActionFrontend::activateManualSorting()
{
    throw InternalInconsistency("activateManualSorting called on non-sorting action");
}

void ActionFrontend::deactivateManualSortingIfNecessary()
{
    throw InternalInconsistency("deactivateManualSortingIfNecessary called on non-sorting action");
}

} // namespace corvantis
