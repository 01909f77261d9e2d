/*
 * Strips the run of U+0020 spaces from the end of the fragment and records it as one deletion
 * range that starts where the kept text ends.
 */
#include "actions/classic/RemoveTrailingSpacesAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString RemoveTrailingSpacesAction::actionName() const
{
    return u"Remove trailing spaces"_s;
}

QString RemoveTrailingSpacesAction::processName(const QString& fragment, const QString&, InputContext&,
                                                OutputContext& output)
{
    ensureParametersPrepared();
    qsizetype kept = fragment.size();
    // Only U+0020 stops the scan, so tabs stay: "ab  " gives kept 2 and deletion (2, 2).
    while (kept > 0 && fragment.at(kept - 1) == u' ')
        --kept;
    // With no trailing spaces, the fragment is returned with no deletion range.
    if (kept == fragment.size())
        return fragment;
    RenameActionHelper::addDeletionRange(kept, fragment.size() - kept, output);
    return fragment.left(kept);
}

QString RemoveTrailingSpacesAction::userDescription2()
{
    return ActionStrings::localized("Remove trailing spaces.");
}

} // namespace corvantis
