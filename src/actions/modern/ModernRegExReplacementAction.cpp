#include "actions/modern/ModernRegExReplacementAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"
#include "actions/modern/RegExSubstitution.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kSearchPattern = u"searchPattern"_s;
const QString kReplacementTerm = u"replacementTerm"_s;
const QString kIgnoreCase = u"ignoreCase"_s;

} // namespace

ModernRegExReplacementAction::ModernRegExReplacementAction()
{
    std::weak_ptr<StraightVariable<QString>> message = patternValidationMessage;
    paramSearchPattern->addHotListener([message](const QString& pattern) {
        if (const auto target = message.lock())
            target->setValue(RegExSubstitution::validationMessage(pattern));
    });
}

ModernRegExReplacementAction::~ModernRegExReplacementAction() = default;

QString ModernRegExReplacementAction::baseActionName() const
{
    return u"Reg Ex Replacement"_s;
}

QVariantMap ModernRegExReplacementAction::ownParameterList() const
{
    return {{kSearchPattern, paramSearchPattern->value()},
            {kReplacementTerm, paramReplacementTerm->value()},
            {kIgnoreCase, paramIgnoreCase->value()}};
}

void ModernRegExReplacementAction::setParameterList(const QVariantMap& parameters)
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
}

QVariantMap ModernRegExReplacementAction::defaultParameters() const
{
    return {{kSearchPattern, QString()}, {kReplacementTerm, QString()}, {kIgnoreCase, true}};
}

QString ModernRegExReplacementAction::userDescription2()
{
    return ActionStrings::format(ActionStrings::localized("Replace regular expression '%@' with '%@'"),
                                 {paramSearchPattern->value(), paramReplacementTerm->value()})
         + (paramIgnoreCase->value() ? ActionStrings::localized(", ignoring case.") : u"."_s);
}

QString ModernRegExReplacementAction::transform(const QString& fragment, const QString&, InputContext&,
                                                OutputContext& output)
{
    // A pattern that does not compile, typed or loaded from a preset, is reported for every name.
    if (const QString problem = RegExSubstitution::validationMessage(paramSearchPattern->value()); !problem.isEmpty()) {
        output.problem = problem;
        return fragment;
    }
    RegExSubstitution::MatchStatus status = RegExSubstitution::MatchStatus::completed;
    const auto result = RegExSubstitution::replace(composedForm(fragment), paramSearchPattern->value(),
                                                   paramReplacementTerm->value(), paramIgnoreCase->value(), &status);
    if (status == RegExSubstitution::MatchStatus::timedOut)
        output.problem = RegExSubstitution::timeOutProblem();
    if (!result)
        return fragment;
    for (const TextRange& range : result->sourceRanges)
        RenameActionHelper::addRangeToSourceNameChangeScriptInContext(range.location, range.length, output);
    for (const TextRange& range : result->resultRanges)
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(range.location, range.length, output);
    return result->newName;
}

} // namespace corvantis
