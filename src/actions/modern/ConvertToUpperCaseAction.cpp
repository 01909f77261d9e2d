/*
 * Implements the "Make uppercase" step: convertText hands the whole stretch to upperCased, and the
 * description is one fixed localized sentence.
 */
#include "actions/modern/ConvertToUpperCaseAction.h"

#include "actions/ActionStrings.h"
#include "actions/UnicodeText.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ConvertToUpperCaseAction::baseActionName() const
{
    return u"Make uppercase"_s;
}

QString ConvertToUpperCaseAction::convertText(const QString& text) const
{
    return upperCased(text);
}

QString ConvertToUpperCaseAction::userDescription2()
{
    return ActionStrings::localized("Convert to uppercase.");
}

} // namespace corvantis
