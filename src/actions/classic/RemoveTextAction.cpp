#include "actions/classic/RemoveTextAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString RemoveTextAction::actionName() const
{
    return u"Remove text"_s;
}

void RemoveTextAction::prepareParameters()
{
    ReplaceTextAction::prepareParameters();
    // The key is kept in the stored list but has no field: a stored value never turns removing into
    // replacing.
    m_paramReplacementTerm.clear();
}

QString RemoveTextAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::localized("Remove %@'%@'%@"),
                                 {occurrencePhraseOfReplacementMode(m_paramReplacementMode),
                                  m_paramSearchTerm, RenameActionHelper::userDescriptionIgnore(m_paramMask)});
}

} // namespace corvantis
