/*
 * Runs the regular-expression replacement step. After the pattern check, replace works on the
 * composed fragment and returns the new name along with the ranges it replaced in the source and
 * inserted in the result. Those ranges are recorded as the change script. Any match problem is
 * copied to the output, and when there is no result the fragment is returned unchanged.
 */
#include "actions/modern/ModernRegExReplacementAction.h"

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/modern/RegExSubstitution.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString ModernRegExReplacementAction::baseActionName() const
{
    return u"Reg Ex Replacement"_s;
}

QString ModernRegExReplacementAction::userDescription2()
{
    return describe("Replace regular expression '%@' with '%@'");
}

QString ModernRegExReplacementAction::transform(const QString& fragment, const QString&, InputContext&,
                                                OutputContext& output)
{
    if (reportInvalidPattern(output))
        return fragment;
    RegExSubstitution::MatchStatus status = RegExSubstitution::MatchStatus::completed;
    const auto result =
        RegExSubstitution::replace(composedForm(fragment), paramSearchPattern->value(),
                                   paramReplacementTerm->value(), paramIgnoreCase->value(), &status);
    output.problem = RegExSubstitution::problemFor(status);
    if (!result)
        return fragment;
    // Source ranges are positions in the composed fragment, and result ranges are positions in the
    // new name.
    for (const TextRange& range : result->sourceRanges)
        RenameActionHelper::addRangeToSourceNameChangeScriptInContext(range.location, range.length, output);
    for (const TextRange& range : result->resultRanges)
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(range.location, range.length, output);
    return result->newName;
}

} // namespace corvantis
