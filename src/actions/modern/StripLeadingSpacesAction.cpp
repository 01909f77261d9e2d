/*
 * Removes the run of U+0020 spaces at the start of a fragment and records that run as a deletion
 * range in the output.
 */
#include "actions/modern/StripLeadingSpacesAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString StripLeadingSpacesAction::actionName() const
{
    return u"StripLeadingSpaces"_s;
}

QVariantMap StripLeadingSpacesAction::defaultParameters() const
{
    return {{u"fragmentSelection"_s, qint64(1)}};
}

QString StripLeadingSpacesAction::primaryUserDescription()
{
    return ActionStrings::localized("Strip leading spaces.");
}

QString StripLeadingSpacesAction::transform(const QString& fragment, const QString&, InputContext&,
                                            OutputContext& output)
{
    // The count and the deletion range are positions in the composed text, not in `fragment`. For
    // example, "  ab" gives count 2, deletes 0..2 and returns "ab"; with no leading space the
    // range is empty.
    const QString composed = composedForm(fragment);
    qsizetype count = 0;
    while (count < composed.size() && composed.at(count) == u' ')
        ++count;
    RenameActionHelper::addDeletionRange(0, count, output);
    return composed.mid(count);
}

} // namespace corvantis
