/*
 * Implements the whole-fragment regular-expression step and its legacy first-match mode. transform
 * first checks the pattern, then either hands the fragment to rearrangeFragment or, in legacy
 * mode, takes the first match's captures and applies the older substitution. Both paths copy up to
 * six captured groups into the preview columns. The legacy switch is stored under its own key. A
 * list without that key loads as legacy, while preferences saved before the key existed are reset
 * to the current engine once loading ends.
 */
#include "actions/modern/ModernRegExAction.h"

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/modern/RegExSubstitution.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kUseLegacyLibrary = u"useLegacyLibrary"_s;

} // namespace

void ModernRegExAction::initialize()
{
    ModernRegExBaseAction::initialize();
    // The variable and the defaults both say true, so turning it off here is what makes a newly
    // created step use the current engine.
    paramUseLegacyLibrary->setValue(false);
}

QString ModernRegExAction::baseActionName() const
{
    return u"Reg Ex Substitution"_s;
}

int ModernRegExAction::numberOfRegExColumns()
{
    // A column for every group the pattern has and no more: empty columns only narrow the names. While
    // a pattern is being typed and does not compile, the columns of the last one stay.
    const QString pattern = paramSearchPattern->value();
    // An empty pattern has no groups, so the column count drops to zero instead of keeping the
    // last value.
    if (pattern.isEmpty())
        m_lastValidRegExColumnCount = 0;
    else if (const RegExSubstitution::CompiledPattern compiled =
                 RegExSubstitution::compiledRegex(pattern, paramIgnoreCase->value(), false))
        m_lastValidRegExColumnCount = std::clamp(RegExSubstitution::groupCount(compiled), 0, 6);
    return m_lastValidRegExColumnCount;
}

void ModernRegExAction::didLoadParametersFromPreferences()
{
    // This depends on setParameterList having run first, since that is where the presence of the
    // key is recorded.
    if (!m_lastListHadLegacyKey)
        paramUseLegacyLibrary->setValue(false);
}

QVariantMap ModernRegExAction::ownParameterList() const
{
    QVariantMap list = ModernRegExBaseAction::ownParameterList();
    list.insert(kUseLegacyLibrary, paramUseLegacyLibrary->value());
    return list;
}

void ModernRegExAction::setParameterList(const QVariantMap& parameters)
{
    ModernRegExBaseAction::setParameterList(parameters);
    m_lastListHadLegacyKey = parameters.contains(kUseLegacyLibrary);
    // A missing key means a list saved before the switch existed, which is read as legacy (true).
    paramUseLegacyLibrary->setValue(m_lastListHadLegacyKey ? parameterBool(parameters, kUseLegacyLibrary)
                                                           : true);
}

QVariantMap ModernRegExAction::defaultParameters() const
{
    QVariantMap defaults = ModernRegExBaseAction::defaultParameters();
    defaults.insert(kUseLegacyLibrary, true);
    return defaults;
}

QString ModernRegExAction::userDescription2()
{
    return describe("Re-arrange using regular expression '%@' with substitution '%@'");
}

QString ModernRegExAction::transform(const QString& fragment, const QString&, InputContext&,
                                     OutputContext& output)
{
    // Starts the capture columns afresh for this name, so an invalid pattern or a failed match
    // leaves them empty rather than showing the previous name's groups.
    output.regex.emplace();
    if (reportInvalidPattern(output))
        return fragment;
    if (!paramUseLegacyLibrary->value())
        return rearrangeFragment(fragment, output);

    RegExSubstitution::MatchStatus status = RegExSubstitution::MatchStatus::completed;
    const QStringList captures = RegExSubstitution::firstMatchCaptures(
        RegExSubstitution::compiledRegex(paramSearchPattern->value(), paramIgnoreCase->value(), false),
        composedForm(fragment), &status);
    output.problem = RegExSubstitution::problemFor(status);
    // Capture 0 is the whole match, so groups 1 to 6 fill columns 0 to 5; a match with three
    // groups fills the first three columns.
    for (int k = 1; k <= OutputContext::kRegexColumnCount && k < captures.size(); ++k)
        (*output.regex)[std::size_t(k - 1)] = captures.at(k);
    const std::optional<QString> substituted =
        RegExSubstitution::legacySubstitute(composedForm(paramReplacementTerm->value()), captures);
    // When the substitution gives no result, the name stays unchanged.
    return substituted ? *substituted : fragment;
}

QString ModernRegExAction::rearrangeFragment(const QString& fragment, OutputContext& output)
{
    const QString composed = composedForm(fragment);
    RegExSubstitution::MatchStatus status = RegExSubstitution::MatchStatus::completed;
    const auto result =
        RegExSubstitution::rearrange(composed, paramSearchPattern->value(), paramReplacementTerm->value(),
                                     paramIgnoreCase->value(), &status);
    output.problem = RegExSubstitution::problemFor(status);
    if (!result)
        return fragment;
    // transform has already created the columns; this covers callers that reach rearrangeFragment
    // directly.
    if (!output.regex)
        output.regex.emplace();
    for (int k = 1; k <= OutputContext::kRegexColumnCount && k < result->captures.size(); ++k)
        (*output.regex)[std::size_t(k - 1)] = result->captures.at(k);
    // No new name, or one equal to the composed input, counts as no change, and no ranges are
    // marked.
    if (!result->newName || composedForm(*result->newName) == composed)
        return fragment;
    // The whole source is marked as replaced, while in the result only the ranges that came from
    // captures are marked.
    RenameActionHelper::addRangeToSourceNameChangeScriptInContext(0, composed.size(), output);
    for (const TextRange& range : result->captureRanges)
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(range.location, range.length, output);
    return *result->newName;
}

} // namespace corvantis
