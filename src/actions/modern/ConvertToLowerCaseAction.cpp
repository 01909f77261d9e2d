/*
 * Supplies the lowercase conversion for its base class. convertText returns the text through the
 * shared lowerCased helper, and the action's name and description are fixed strings.
 */
#include "actions/modern/ConvertToLowerCaseAction.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ConvertToLowerCaseAction::baseActionName() const
{
    return u"Make lowercase"_s;
}

QString ConvertToLowerCaseAction::convertText(const QString& text) const
{
    return lowerCased(text);
}

QString ConvertToLowerCaseAction::userDescription2()
{
    return ActionStrings::localized("Convert to lowercase");
}

} // namespace corvantis
