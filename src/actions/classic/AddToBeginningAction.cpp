/*
 * The "Add to front" action puts the typed text before the fragment and records the inserted text
 * as a range of the result in the output's change script.
 */
#include "actions/classic/AddToBeginningAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString AddToBeginningAction::actionName() const
{
    return u"Add to front"_s;
}

QString AddToBeginningAction::processName(const QString& fragment, const QString&, InputContext&,
                                          OutputContext& output)
{
    ensureParametersPrepared();
    // The range begins at position 0 and spans the typed text's length, since the typed text now
    // opens the result.
    RenameActionHelper::addRangeToResultNameChangeScriptInContext(0, m_paramString.size(), output);
    return m_paramString + fragment;
}

QString AddToBeginningAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::userDescription("AddToBeginningAction"), {m_paramString});
}

} // namespace corvantis
