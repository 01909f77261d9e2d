/*
 * Turns "Replace at front" into removal by clearing the replacement after the base reads its
 * parameters, so a stored replacement never applies.
 */
#include "actions/classic/RemoveTextAtFrontAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString RemoveTextAtFrontAction::actionName() const
{
    return u"Remove text at front"_s;
}

void RemoveTextAtFrontAction::prepareParameters()
{
    ReplaceAtFrontAction::prepareParameters();
    m_paramWith.clear();
}

QString RemoveTextAtFrontAction::userDescription2()
{
    return removalDescription("Remove '%@' from beginning");
}

} // namespace corvantis
