/*
 * Builds names from file metadata tags by resolving the "pattern" parameter against each file. The
 * pattern is cached by prepareParameters and resolved through the shared TagLibraryHelper.
 * processName places the result with placeText and records why a name stayed unchanged when tags
 * were missing. The three subclasses differ only in action name and description sentence.
 */
#include "actions/classic/TagBasedAction.h"

#include "actions/ActionStrings.h"
#include "tags/TagLibraryHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QString TagBasedAction::actionName() const
{
    return u"Rename from tag"_s;
}

// The default pattern joins two tag references with an "x".
QVariantMap TagBasedAction::defaultParameters() const
{
    QVariantMap parameters = BaseAction::defaultParameters();
    parameters.insert(u"pattern"_s, u"<ImageWidth>x<ImageHeight>"_s);
    return parameters;
}

void TagBasedAction::prepareParameters()
{
    BaseAction::prepareParameters();
    m_paramPattern = getParamString(u"pattern"_s);
}

// Reads the raw parameter, not the cached member, so it works before the parameters are prepared.
QStringList TagBasedAction::tagPatterns() const
{
    return {getParamString(u"pattern"_s)};
}

// Missing tag names are collected into missingTags when the caller asks for them.
std::optional<QString> TagBasedAction::resolvedValue(InputContext& input, QStringList* missingTags)
{
    ensureParametersPrepared();
    return TagLibraryHelper::sharedInstance().resolvePattern(m_paramPattern, input.file(),
                                                             m_interactiveWarning, missingTags);
}

QString TagBasedAction::processName(const QString& fragment, const QString&, InputContext& input,
                                    OutputContext& output)
{
    QStringList missingTags;
    const std::optional<QString> value = resolvedValue(input, &missingTags);
    // A reason is recorded only when resolution fails and names missing tags; other failures set
    // no reason.
    if (!value && !missingTags.isEmpty())
        output.unchangedReason = TagLibraryHelper::missingValueProblem(missingTags);
    return placeText(value, fragment, placement(), m_placement, output);
}

// Shares the "Rename from tag" name with TagBasedAction.
QString ProduceNewNameUsingTagAction::actionName() const
{
    return u"Rename from tag"_s;
}

// Each subclass quotes the cached pattern in its own sentence.
QString ProduceNewNameUsingTagAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::localized("Rename using tags: '%@'."), {m_paramPattern});
}

QString AddTagAtFrontAction::actionName() const
{
    return u"Add tag to front"_s;
}

QString AddTagAtFrontAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::localized("Add tag(s) '%@' to beginning."), {m_paramPattern});
}

QString AddTagAtEndAction::actionName() const
{
    return u"Add tag to end"_s;
}

QString AddTagAtEndAction::userDescription2()
{
    ensureParametersPrepared();
    return ActionStrings::format(ActionStrings::localized("Add tag(s) '%@' to end."), {m_paramPattern});
}

} // namespace corvantis
