/*
 * Supplies the content and insertion pieces of the tag insertion actions. TagsContentStrategy
 * resolves the action's "pattern" for each file through the shared tag library, and each action's
 * factory chooses where the result goes. The strategy reads the pattern from its owning action in
 * prepareParameters, so that must run before processName. When a tag has no value, the strategy
 * returns none and records the reason on the output instead of raising an alert. The descriptions
 * prepare the parameters, then read "pattern", "position", "mode", "searchTerm" and "ignoreCase"
 * from the action.
 */
#include "actions/classic/TagContentBasedAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"
#include "tags/TagLibraryHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

QVariantMap TagsContentStrategy::defaultParameters() const
{
    return {{u"pattern"_s, u"<ImageWidth>x<ImageHeight>"_s}};
}

void TagsContentStrategy::prepareParameters()
{
    // Without an owning action, the pattern stays an empty string.
    m_paramPattern = action() ? action()->getParamString(u"pattern"_s) : QString();
}

std::optional<QString> TagsContentStrategy::processName(const QString&, const QString&, InputContext& input,
                                                        OutputContext& output)
{
    // The insertion steps never ask for the alert; the file's row says why its name stays.
    QStringList missingTags;
    std::optional<QString> value =
        TagLibraryHelper::sharedInstance().resolvePattern(m_paramPattern, input.file(), false, &missingTags);
    // The reason is set only when resolution failed and named the missing tags. A failure with an
    // empty list leaves unchangedReason as it was.
    if (!value && !missingTags.isEmpty())
        output.unchangedReason = TagLibraryHelper::missingValueProblem(missingTags);
    return value;
}

std::unique_ptr<ContentStrategy> TagContentBasedAction::createContentStrategy() const
{
    return std::make_unique<TagsContentStrategy>();
}

QString InsertTagAtPositionAction::actionName() const
{
    return u"Insert tags at position"_s;
}

std::unique_ptr<InsertionStrategy> InsertTagAtPositionAction::createInsertionStrategy() const
{
    return std::make_unique<PositionInsertionStrategy>();
}

QString InsertTagAtPositionAction::userDescription2()
{
    ensureParametersPrepared();
    // "position" and "mode" default to 0, and descriptionForPosition turns them into the phrase
    // for the second %@.
    return ActionStrings::format(ActionStrings::localized("Insert tags: '%@' at %@."),
                                 {pattern(), RenameActionHelper::descriptionForPosition(
                                                 getParamInt(u"position"_s, 0), getParamInt(u"mode"_s, 0))});
}

QString InsertTagsInFrontOfExistingTextAction::actionName() const
{
    return u"Insert tags in front of existing text"_s;
}

std::unique_ptr<InsertionStrategy> InsertTagsInFrontOfExistingTextAction::createInsertionStrategy() const
{
    return std::make_unique<InFrontOfExistingTextInsertionStrategy>();
}

// Shared by both occurrence actions. The format's three %@ take the pattern, the search-mode
// phrase and the search term, in that order.
QString InsertTagsInFrontOfExistingTextAction::occurrenceDescription(const char* format)
{
    ensureParametersPrepared();
    QString description = ActionStrings::format(
        ActionStrings::localized(format),
        {pattern(), RenameActionHelper::descriptionForOccurrenceSearchMode(getParamInt(u"mode"_s, 0)),
         getParamString(u"searchTerm"_s)});
    // Only a value of exactly 1 adds the ignore-case clause; other nonzero values leave it out.
    if (getParamInt(u"ignoreCase"_s, 0) == 1)
        description += ActionStrings::localized(" while ignoring case");
    return description + u'.';
}

QString InsertTagsInFrontOfExistingTextAction::userDescription2()
{
    return occurrenceDescription("Insert tags '%@' in front of %@ '%@'");
}

QString InsertTagsAfterOfExistingTextAction::actionName() const
{
    return u"Insert tags after existing text"_s;
}

std::unique_ptr<InsertionStrategy> InsertTagsAfterOfExistingTextAction::createInsertionStrategy() const
{
    return std::make_unique<AfterExistingTextInsertionStrategy>();
}

// Reuses the inherited occurrenceDescription with its own wording, because this class derives from
// the front-of-text action.
QString InsertTagsAfterOfExistingTextAction::userDescription2()
{
    return occurrenceDescription("Insert tags '%@' after %@ '%@'");
}

} // namespace corvantis
