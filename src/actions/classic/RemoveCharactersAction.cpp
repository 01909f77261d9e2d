/*
 * Reuses the replace-characters action with every replacement emptied, so each listed set of
 * characters is removed instead of replaced.
 */
#include "actions/classic/RemoveCharactersAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString RemoveCharactersAction::actionName() const
{
    return u"Remove characters"_s;
}

void RemoveCharactersAction::prepareParameters()
{
    ReplaceCharactersAction::prepareParameters();
    // Any stored "with" text is discarded after the base has read it.
    for (QString& replacement : m_paramWithChars)
        replacement.clear();
}

QString RemoveCharactersAction::rowDescription(int row) const
{
    // `row` must be a valid index into the prepared lists. It is not checked here.
    const auto index = std::size_t(row);
    return ActionStrings::userDescription("RemoveCharactersAction.start") + m_paramReplacementChars[index] +
           ActionStrings::userDescription("RemoveCharactersAction.end") +
           RenameActionHelper::userDescriptionIgnore(m_subRangeMask[index]);
}

} // namespace corvantis
