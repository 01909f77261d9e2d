/*
 * Connects the lexical case conversion to the action framework. Before each execution, the mode
 * keys and the forced words are read from the base's dictionary into a `Modes` snapshot. Each
 * fragment is then converted with that snapshot and a tagger, which is the shared English one
 * unless another was set. One table of keys drives the defaults, the number keys and the snapshot.
 */
#include "actions/modern/LexicalCaseConversionAction.h"

#include "actions/ActionStrings.h"
#include "actions/modern/ModernAction.h"
#include "actions/modern/TaggerLinguisticProcessingHelper.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kForceWords = u"forceWords"_s;

// Each mode key with the field of the snapshot it fills.
const std::pair<QString, int LexicalCase::Modes::*> kModeKeys[] = {
    {u"firstWordMode"_s, &LexicalCase::Modes::firstWord},
    {u"nounsMode"_s, &LexicalCase::Modes::nouns},
    {u"properNounsMode"_s, &LexicalCase::Modes::properNouns},
    {u"verbsMode"_s, &LexicalCase::Modes::verbs},
    {u"verbsContractionsMode"_s, &LexicalCase::Modes::verbsContractions},
    {u"adverbsMode"_s, &LexicalCase::Modes::adverbs},
    {u"adjectivesMode"_s, &LexicalCase::Modes::adjectives},
    {u"pronounsMode"_s, &LexicalCase::Modes::pronouns},
    {u"prepositionsMode"_s, &LexicalCase::Modes::prepositions},
    {u"otherWordsMode"_s, &LexicalCase::Modes::otherWords},
    {u"conjunctionsMode"_s, &LexicalCase::Modes::conjunctions},
    {u"particlesMode"_s, &LexicalCase::Modes::particles},
    {u"determinersMode"_s, &LexicalCase::Modes::determiners},
    {u"numbersMode"_s, &LexicalCase::Modes::numbers},
    {u"idiomsMode"_s, &LexicalCase::Modes::idioms},
    {u"interjectionsMode"_s, &LexicalCase::Modes::interjections},
    {u"classifiersMode"_s, &LexicalCase::Modes::classifiers},
};

} // namespace

LexicalCaseConversionAction::LexicalCaseConversionAction() = default;

LexicalCaseConversionAction::~LexicalCaseConversionAction() = default;

QString LexicalCaseConversionAction::actionName() const
{
    return u"LexicalCaseConversion"_s;
}

QVariantMap LexicalCaseConversionAction::defaultParameters() const
{
    // No "active" key: like the other dictionary-backed action, a new one starts inactive.
    QVariantMap defaults;
    for (const auto& [key, field] : kModeKeys)
        defaults.insert(key, qint64(0));
    defaults.insert(kForceWords, QString());
    // Mode 1 converts only the part before the last ".", so by default the extension keeps its
    // case.
    defaults.insert(u"fragmentSelection"_s, qint64(1));
    return defaults;
}

QString LexicalCaseConversionAction::primaryUserDescription()
{
    const QString problem = parameterProblem();
    return problem.isEmpty() ? userDescription2() : userDescription2() + u' ' + problem;
}

QStringList LexicalCaseConversionAction::numberKeys() const
{
    QStringList keys;
    for (const auto& [key, field] : kModeKeys)
        keys.append(key);
    return keys;
}

QString LexicalCaseConversionAction::userDescription2()
{
    return ActionStrings::localized("Perform lexical case conversion.");
}

void LexicalCaseConversionAction::prepareForExecution()
{
    TavinBasedAction::prepareForExecution();
    const QVariantMap& parameters = dic();
    for (const auto& [key, field] : kModeKeys)
        m_modes.*field = int(dicIntValue(key, parameters));
    m_modes.forceWords = LexicalCase::forceWordsFrom(dicStringValue(kForceWords, parameters));
}

QString LexicalCaseConversionAction::transform(const QString& fragment, const QString&, InputContext&,
                                               OutputContext& output)
{
    // The tagger is fetched on first use and then kept. A tagger set with `setTagger` is never
    // replaced.
    if (!m_tagger)
        m_tagger = sharedEnglishTagger();
    // Without a tagger, the fragment is returned unchanged and the problem goes to the output.
    if (!m_tagger) {
        output.problem = wordClassesUnavailableProblem();
        return fragment;
    }
    return LexicalCase::convert(fragment, m_modes, *m_tagger);
}

} // namespace corvantis
