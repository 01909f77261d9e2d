/*
 * Turns "Replace at end" into removal by clearing the replacement after the base reads its
 * parameters, so a stored replacement never applies.
 */
#include "actions/classic/RemoveTextAtEndAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString RemoveTextAtEndAction::actionName() const
{
    return u"Remove text at end"_s;
}

void RemoveTextAtEndAction::prepareParameters()
{
    ReplaceAtEndAction::prepareParameters();
    m_paramWith.clear();
}

QString RemoveTextAtEndAction::userDescription2()
{
    return removalDescription("Remove '%@' from end");
}

} // namespace corvantis
