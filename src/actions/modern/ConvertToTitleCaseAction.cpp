/*
 * Implements the "Make propercase" step on top of RangeBasedAction. TitleCaseParameters holds the
 * word-limit mode and the force-lowercase state; convertText passes both to
 * CaseConversion::titleCased, and userDescription2 builds its sentence from the same two values.
 * setParameterList, defaultParameters and ownParameterList move the options in and out under the
 * keys "forceToLowercase" and "matchingMode", with the mode stored as its raw enum value.
 */
#include "actions/modern/ConvertToTitleCaseAction.h"

#include "actions/ActionStrings.h"
#include "actions/modern/CaseConversion.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kForceToLowercase = u"forceToLowercase"_s;
const QString kMatchingMode = u"matchingMode"_s;

} // namespace

QString ConvertToTitleCaseAction::baseActionName() const
{
    return u"Make propercase"_s;
}

QString ConvertToTitleCaseAction::convertText(const QString& text) const
{
    // Lowercasing is forced only for the state 1; 0 and the mixed -1 both pass false.
    return CaseConversion::titleCased(text, m_titleCaseParam.wordLimits(),
                                      m_titleCaseParam.forceLettersToLowercase() == 1);
}

QString ConvertToTitleCaseAction::userDescription2()
{
    QString phrase;
    // A mode outside the three cases leaves the phrase empty. Example: allPunctuation with force 1
    // gives "Convert to title case, using all punctuation signs and spaces to delimit words and
    // forcing letters to lowercase where appropriate."
    switch (m_titleCaseParam.wordLimits()) {
    case WordLimitsEnum::onlySpaces:
        phrase = ActionStrings::localized("using only spaces to delimit  words");
        break;
    case WordLimitsEnum::allPunctuation:
        phrase = ActionStrings::localized("using all punctuation signs and spaces to delimit words");
        break;
    case WordLimitsEnum::allNonLetterCharacters:
        phrase = ActionStrings::localized("using all non-letter characters to delimit words");
        break;
    }
    return ActionStrings::localized("Convert to title case, ") + phrase +
           (m_titleCaseParam.forceLettersToLowercase() == 1
                ? ActionStrings::localized(" and forcing letters to lowercase where appropriate.")
                : u"."_s);
}

void ConvertToTitleCaseAction::setParameterList(const QVariantMap& parameters)
{
    RangeBasedAction::setParameterList(parameters);
    m_titleCaseParam.setForceLettersToLowercase(int(parameterInt(parameters, kForceToLowercase)));
    // A missing or unreadable mode falls back to onlySpaces, the same value the variable starts
    // with.
    m_titleCaseParam.setWordLimits(parameterRaw(parameters, kMatchingMode, WordLimitsEnum::onlySpaces));
}

QVariantMap ConvertToTitleCaseAction::defaultParameters() const
{
    // Forcing lowercase defaults to on. Base defaults are merged in afterwards, so they win on any
    // shared key.
    QVariantMap defaults{{kForceToLowercase, qint64(1)}, {kMatchingMode, qint64(0)}};
    defaults.insert(RangeBasedAction::defaultParameters());
    return defaults;
}

QVariantMap ConvertToTitleCaseAction::ownParameterList() const
{
    QVariantMap list = RangeBasedAction::ownParameterList();
    list.insert(kForceToLowercase, qint64(m_titleCaseParam.forceLettersToLowercase()));
    // The mode is written as its raw value, so setParameterList can read it back with
    // parameterRaw.
    list.insert(kMatchingMode, qint64(rawValue(m_titleCaseParam.wordLimits())));
    return list;
}

} // namespace corvantis
