/*
 * Removes the last m_characters code units of the fragment, moving the cut back with
 * TruncateAction::characterBoundaryAtOrBefore, and records the cut tail as one deletion range; the
 * count is prepared by the front-removal base.
 */
#include "actions/classic/RemoveFromEndAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/classic/TruncateAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString RemoveFromEndAction::actionName() const
{
    return u"Remove from end"_s;
}

QString RemoveFromEndAction::processName(const QString& fragment, const QString&, InputContext&,
                                         OutputContext& output)
{
    ensureParametersPrepared();
    // The cut starts at size minus count and moves back to a boundary: "abcdef" with m_characters
    // 2 keeps "abcd" and deletes range (4, 2).
    const qsizetype kept =
        TruncateAction::characterBoundaryAtOrBefore(fragment, fragment.size() - m_characters);
    RenameActionHelper::addDeletionRange(kept, fragment.size() - kept, output);
    return fragment.left(kept);
}

QString RemoveFromEndAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::localized("Remove the last %ld characters."),
                                 {QString::number(m_characters)});
}

} // namespace corvantis
