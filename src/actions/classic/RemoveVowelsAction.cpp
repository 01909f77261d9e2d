/*
 * Drops each element of the decomposed fragment whose first code unit is one of aeiouyAEIOUY. It
 * records one deletion range per removed element, at that element's offset in the original
 * fragment.
 */
#include "actions/classic/RemoveVowelsAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString RemoveVowelsAction::actionName() const
{
    return u"Remove vowels"_s;
}

QString RemoveVowelsAction::processName(const QString& fragment, const QString&, InputContext&,
                                        OutputContext& output)
{
    ensureParametersPrepared();
    QString result;
    result.reserve(fragment.size());
    qsizetype location = 0;
    for (const QString& character : decomposeIntoStringArray(fragment)) {
        // Only the first code unit is tested, so any marks that follow it in the same element are
        // removed with it.
        if (QStringView(u"aeiouyAEIOUY").contains(character.front())) {
            RenameActionHelper::addDeletionRange(location, character.size(), output);
        } else {
            result += character;
        }
        // Advancing by the element's size, kept or not, keeps the deletion offsets in the original
        // fragment's units.
        location += character.size();
    }
    return result;
}

QString RemoveVowelsAction::userDescription2()
{
    return ActionStrings::localized("Remove vowels.");
}

} // namespace corvantis
