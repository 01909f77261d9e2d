/*
 * Holds the pattern, template and ignore-case parameters shared by the regular-expression actions,
 * along with their storage keys, defaults and shared checks. The constructor hooks the pattern
 * variable so that each change recomputes the validation message. reportInvalidPattern is what the
 * transforms call before matching, and describe builds their shared description text.
 */
#include "actions/modern/ModernRegExBaseAction.h"

#include "actions/ActionStrings.h"
#include "actions/modern/RegExSubstitution.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

const QString kSearchPattern = u"searchPattern"_s;
const QString kRegExReplacementTerm = u"replacementTerm"_s;
const QString kRegExIgnoreCase = u"ignoreCase"_s;

} // namespace

ModernRegExBaseAction::ModernRegExBaseAction()
{
    // The listener captures only a weak reference, so it does not keep the message variable alive
    // and does nothing once the variable is gone.
    std::weak_ptr<StraightVariable<QString>> message = patternValidationMessage;
    paramSearchPattern->addHotListener([message](const QString& pattern) {
        if (const auto target = message.lock())
            target->setValue(RegExSubstitution::validationMessage(pattern));
    });
}

ModernRegExBaseAction::~ModernRegExBaseAction() = default;

QVariantMap ModernRegExBaseAction::ownParameterList() const
{
    return {{kSearchPattern, paramSearchPattern->value()},
            {kRegExReplacementTerm, paramReplacementTerm->value()},
            {kRegExIgnoreCase, paramIgnoreCase->value()}};
}

void ModernRegExBaseAction::setParameterList(const QVariantMap& parameters)
{
    ModernAction::setParameterList(parameters);
    for (const QString& key : {kSearchPattern, kRegExReplacementTerm}) {
        const QString text = parameterString(parameters, key);
        // A lone surrogate is recorded as a parameter problem, but the text is still stored so the
        // problem can be shown with it.
        if (!text.isValidUtf16())
            noteParameterProblem(key, text);
        (key == kSearchPattern ? paramSearchPattern : paramReplacementTerm)->setValue(text);
    }
    paramIgnoreCase->setValue(parameterBool(parameters, kRegExIgnoreCase));
}

QVariantMap ModernRegExBaseAction::defaultParameters() const
{
    // A new step ignores case, whereas a loaded list that lacks the key reads it as off.
    return {{kSearchPattern, QString()}, {kRegExReplacementTerm, QString()}, {kRegExIgnoreCase, true}};
}

QString ModernRegExBaseAction::describe(const char* format) const
{
    return ActionStrings::format(ActionStrings::localized(format),
                                 {paramSearchPattern->value(), paramReplacementTerm->value()}) +
           (paramIgnoreCase->value() ? ActionStrings::localized(", ignoring case.") : u"."_s);
}

bool ModernRegExBaseAction::reportInvalidPattern(OutputContext& output) const
{
    // Typed or loaded from a preset, a pattern that does not compile is reported for every name.
    const QString problem = RegExSubstitution::validationMessage(paramSearchPattern->value());
    // An empty message means the pattern compiles; output.problem is then left untouched.
    if (problem.isEmpty())
        return false;
    output.problem = problem;
    return true;
}

} // namespace corvantis
