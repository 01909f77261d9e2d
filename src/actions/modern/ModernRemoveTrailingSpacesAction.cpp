/*
 * Cuts the run of U+0020 spaces at the end of the composed fragment and marks that run as one
 * deletion.
 */
#include "actions/modern/ModernRemoveTrailingSpacesAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ModernRemoveTrailingSpacesAction::baseActionName() const
{
    return u"Remove trailing spaces"_s;
}

QString ModernRemoveTrailingSpacesAction::userDescription2()
{
    return ActionStrings::localized("Remove trailing spaces.");
}

QString ModernRemoveTrailingSpacesAction::transform(const QString& fragment, const QString&, InputContext&,
                                                    OutputContext& output)
{
    const QString composed = composedForm(fragment);
    qsizetype kept = composed.size();
    // For example, "ab  " has size 4, and kept goes 4, 3, 2, giving the deletion (2, 2) and "ab".
    // A fragment made only of spaces becomes empty.
    while (kept > 0 && composed.at(kept - 1) == u' ')
        --kept;
    if (kept < composed.size())
        RenameActionHelper::addDeletionRange(kept, composed.size() - kept, output);
    // The composed form is returned even when nothing was cut.
    return composed.left(kept);
}

} // namespace corvantis
