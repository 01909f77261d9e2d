/*
 * Implements the "Make sentencecase" step on top of RangeBasedAction. Two integer options held in
 * SentenceCaseParameters decide how convertText calls SentenceCaseProcessingHelper::process and
 * which of four localized descriptions is shown. The options come in through setParameterList and
 * go back out through ownParameterList under the same two keys, with defaultParameters supplying
 * their starting values. When proper nouns are requested, executeWithInputContext first checks
 * that the shared linguistic helper is a tagger helper holding a tagger, and reports a problem
 * instead of converting when it is not.
 */
#include "actions/modern/ConvertToSentenceCaseAction.h"

#include "actions/ActionStrings.h"
#include "actions/SentenceCaseProcessingHelper.h"
#include "actions/UnicodeText.h"
#include "actions/modern/TaggerLinguisticProcessingHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// Parameter keys shared by setParameterList, defaultParameters and ownParameterList; renaming one
// breaks saved lists that use the old spelling.
const QString kSentenceForceToLowercase = u"forceToLowercase"_s;
const QString kCapitalizeProperNouns = u"capitalizeProperNouns"_s;

} // namespace

QString ConvertToSentenceCaseAction::baseActionName() const
{
    return u"Make sentencecase"_s;
}

QString ConvertToSentenceCaseAction::convertText(const QString& text) const
{
    // Only the state 1 turns an option on: 0 (off) and -1 (mixed) both pass false.
    return SentenceCaseProcessingHelper::process(text, m_sentenceCaseParameters.forceToLowercase() == 1,
                                                 m_sentenceCaseParameters.capitalizeProperNouns() == 1);
}

QString ConvertToSentenceCaseAction::userDescription2()
{
    const bool force = m_sentenceCaseParameters.forceToLowercase() == 1;
    const bool properNouns = m_sentenceCaseParameters.capitalizeProperNouns() == 1;
    // Both options on is checked first; otherwise the single-option texts would hide the combined
    // one.
    if (force && properNouns)
        return ActionStrings::localized("Convert to sentence case, forcing letter to lowercase where "
                                        "appropriate and capitalizing proper nouns.");
    if (force)
        return ActionStrings::localized(
            "Convert to sentence case, forcing letters to lowercase where appropriate.");
    if (properNouns)
        return ActionStrings::localized("Convert to sentence case and capitalize proper nouns.");
    return ActionStrings::localized("Convert to sentence case.");
}

void ConvertToSentenceCaseAction::setParameterList(const QVariantMap& parameters)
{
    // The base reads its own keys first; the two option states are then narrowed to int and stored
    // in the shared variables.
    RangeBasedAction::setParameterList(parameters);
    m_sentenceCaseParameters.setCapitalizeProperNouns(int(parameterInt(parameters, kCapitalizeProperNouns)));
    m_sentenceCaseParameters.setForceToLowercase(int(parameterInt(parameters, kSentenceForceToLowercase)));
}

QVariantMap ConvertToSentenceCaseAction::defaultParameters() const
{
    // Forcing lowercase starts on and proper nouns off. QVariantMap::insert with a map replaces
    // existing keys, so a key also present in the base defaults takes the base value.
    QVariantMap defaults{{kSentenceForceToLowercase, qint64(1)}, {kCapitalizeProperNouns, qint64(0)}};
    defaults.insert(RangeBasedAction::defaultParameters());
    return defaults;
}

QVariantMap ConvertToSentenceCaseAction::ownParameterList() const
{
    QVariantMap list = RangeBasedAction::ownParameterList();
    list.insert(kSentenceForceToLowercase, qint64(m_sentenceCaseParameters.forceToLowercase()));
    list.insert(kCapitalizeProperNouns, qint64(m_sentenceCaseParameters.capitalizeProperNouns()));
    return list;
}

void ConvertToSentenceCaseAction::executeWithInputContext(InputContext& input, OutputContext& output)
{
    // Only a state of exactly 1 needs the tagger; dynamic_cast yields null when the shared helper
    // is absent or of another type.
    if (m_sentenceCaseParameters.capitalizeProperNouns() == 1) {
        const auto* helper = dynamic_cast<const TaggerLinguisticProcessingHelper*>(
            LinguisticProcessingHelper::sharedInstance());
        if (!helper || !helper->tagger()) {
            // The file keeps its current name (in composedForm) and carries the word-class
            // problem, and the base execution is skipped.
            output.newName = composedForm(input.currentName);
            output.problem = wordClassesUnavailableProblem();
            return;
        }
    }
    RangeBasedAction::executeWithInputContext(input, output);
}

} // namespace corvantis
