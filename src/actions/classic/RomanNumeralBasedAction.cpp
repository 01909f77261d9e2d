/*
 * Gives the roman-numeral numbering actions their element and the start-and-step part of their
 * descriptions.
 */
#include "actions/classic/RomanNumeralBasedAction.h"

#include "actions/ActionStrings.h"

namespace corvantis {

std::optional<QString> RomanNumeralBasedAction::sequenceElement(const InputContext& input)
{
    // Empty when the file's number has no numeral, which leaves the name unchanged.
    return getFormattedRomanNumeralString(input);
}

QString RomanNumeralBasedAction::incompleteUserDescription()
{
    ensureParametersPrepared();
    QString description = ActionStrings::format(ActionStrings::localized(", starting at %ld"),
                                                {QString::number(m_paramStartValue)});
    // A step of 1 is left out of the description.
    if (m_paramStepValue != 1)
        description += ActionStrings::format(ActionStrings::localized(" with step value %ld"),
                                             {QString::number(m_paramStepValue)});
    return description;
}

} // namespace corvantis
