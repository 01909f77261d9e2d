#include "actions/modern/ModernRegExAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/modern/RegExSubstitution.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kSearchPattern = u"searchPattern"_s;
const QString kReplacementTerm = u"replacementTerm"_s;
const QString kIgnoreCase = u"ignoreCase"_s;
const QString kUseLegacyLibrary = u"useLegacyLibrary"_s;

} // namespace

ModernRegExAction::ModernRegExAction()
{
    std::weak_ptr<StraightVariable<QString>> message = patternValidationMessage;
    paramSearchPattern->addHotListener([message](const QString& pattern) {
        if (const auto target = message.lock())
            target->setValue(RegExSubstitution::validationMessage(pattern));
    });
}

ModernRegExAction::~ModernRegExAction() = default;

void ModernRegExAction::initialize()
{
    ModernAction::initialize();
    paramUseLegacyLibrary->setValue(false);
}

QString ModernRegExAction::baseActionName() const
{
    return u"Reg Ex Substitution"_s;
}

int ModernRegExAction::numberOfRegExColumns()
{
    if (const RegExSubstitution::CompiledPattern compiled =
            RegExSubstitution::compiledRegex(paramSearchPattern->value(), paramIgnoreCase->value(), false))
        m_lastValidRegExColumnCount = std::clamp(RegExSubstitution::groupCount(compiled), 0, 6);
    return m_lastValidRegExColumnCount;
}

void ModernRegExAction::didLoadParametersFromPreferences()
{
    if (!m_lastListHadLegacyKey)
        paramUseLegacyLibrary->setValue(false);
}

QVariantMap ModernRegExAction::ownParameterList() const
{
    return {{kSearchPattern, paramSearchPattern->value()},
            {kReplacementTerm, paramReplacementTerm->value()},
            {kIgnoreCase, paramIgnoreCase->value()},
            {kUseLegacyLibrary, paramUseLegacyLibrary->value()}};
}

void ModernRegExAction::setParameterList(const QVariantMap& parameters)
{
    ModernAction::setParameterList(parameters);
    for (const QString& key : {kSearchPattern, kReplacementTerm}) {
        const QString text = parameterString(parameters, key);
        // A damaged preset can hold half a surrogate pair; it must not reach a name.
        if (!text.isValidUtf16())
            noteParameterProblem(key, text);
        (key == kSearchPattern ? paramSearchPattern : paramReplacementTerm)->setValue(text);
    }
    paramIgnoreCase->setValue(parameterBool(parameters, kIgnoreCase));
    m_lastListHadLegacyKey = parameters.contains(kUseLegacyLibrary);
    paramUseLegacyLibrary->setValue(m_lastListHadLegacyKey ? parameterBool(parameters, kUseLegacyLibrary) : true);
}

QVariantMap ModernRegExAction::defaultParameters() const
{
    return {{kSearchPattern, QString()},
            {kReplacementTerm, QString()},
            {kIgnoreCase, true},
            {kUseLegacyLibrary, true}};
}

QString ModernRegExAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::localized("Re-arrange using regular expression '%@' with substitution '%@'"),
                                 {paramSearchPattern->value(), paramReplacementTerm->value()})
         + (paramIgnoreCase->value() ? ActionStrings::localized(", ignoring case.") : u"."_s);
}

QString ModernRegExAction::transform(const QString& fragment, const QString&, InputContext&, OutputContext& output)
{
    output.regex.emplace();
    // A pattern that does not compile, typed or loaded from a preset, is reported for every name.
    if (const QString problem = RegExSubstitution::validationMessage(paramSearchPattern->value()); !problem.isEmpty()) {
        output.problem = problem;
        return fragment;
    }
    if (!paramUseLegacyLibrary->value())
        return rearrangeFragment(fragment, output);

    RegExSubstitution::MatchStatus status = RegExSubstitution::MatchStatus::completed;
    const QStringList captures = RegExSubstitution::firstMatchCaptures(
        RegExSubstitution::compiledRegex(paramSearchPattern->value(), paramIgnoreCase->value(), false),
        composedForm(fragment), &status);
    if (status == RegExSubstitution::MatchStatus::timedOut)
        output.problem = RegExSubstitution::timeOutProblem();
    for (int k = 1; k <= OutputContext::kRegexColumnCount && k < captures.size(); ++k)
        (*output.regex)[std::size_t(k - 1)] = captures.at(k);
    const std::optional<QString> substituted =
        RegExSubstitution::legacySubstitute(composedForm(paramReplacementTerm->value()), captures);
    return substituted ? *substituted : fragment;
}

QString ModernRegExAction::rearrangeFragment(const QString& fragment, OutputContext& output)
{
    const QString composed = composedForm(fragment);
    RegExSubstitution::MatchStatus status = RegExSubstitution::MatchStatus::completed;
    const auto result = RegExSubstitution::rearrange(composed, paramSearchPattern->value(),
                                                     paramReplacementTerm->value(), paramIgnoreCase->value(), &status);
    if (status == RegExSubstitution::MatchStatus::timedOut)
        output.problem = RegExSubstitution::timeOutProblem();
    if (!result)
        return fragment;
    if (!output.regex)
        output.regex.emplace();
    for (int k = 1; k <= OutputContext::kRegexColumnCount && k < result->captures.size(); ++k)
        (*output.regex)[std::size_t(k - 1)] = result->captures.at(k);
    if (!result->newName || composedForm(*result->newName) == composed)
        return fragment;
    RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, composed.size(), output);
    for (const TextRange& range : result->captureRanges)
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(range.location, range.length, output);
    return *result->newName;
}

} // namespace corvantis
