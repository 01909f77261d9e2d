/*
 * Moves text found in the name to another place, built from two strategies.
 * `MoveTextContentStrategy` handles the text being moved. Each subclass supplies a placement
 * strategy, and `createInsertionStrategy` wraps it in a transposition adapter. Descriptions are
 * put together through `describe`, which always places the moved text first and the ignore-case
 * ending last.
 */
#include "actions/classic/MoveTextAction.h"

#include "actions/ActionStrings.h"
#include "actions/RenameActionHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The move's "ignoreCase" belongs to the content strategy, so the placement's flag has a name of its own.
template <typename Strategy> std::unique_ptr<InsertionStrategy> existingTextPlacement()
{
    // `Strategy` must offer `setIgnoreCaseKey`. The result is handed back through the base
    // `InsertionStrategy` pointer.
    auto strategy = std::make_unique<Strategy>();
    strategy->setIgnoreCaseKey(u"ignoreCaseOfInsertionStrategy"_s);
    return strategy;
}

} // namespace

std::unique_ptr<ContentStrategy> MoveTextAction::createContentStrategy() const
{
    // A new content strategy is created on every call.
    return std::make_unique<MoveTextContentStrategy>();
}

std::unique_ptr<InsertionStrategy> MoveTextAction::createInsertionStrategy() const
{
    // The adapter takes ownership of a newly created placement strategy.
    return std::make_unique<TranspositionInsertionStrategyAdapter>(createPlacementStrategy());
}

QString MoveTextAction::movedText() const
{
    // The raw parameter is used as stored, with no Unicode normalization.
    return getParamString(u"text"_s);
}

QString MoveTextAction::ignoreCaseEnding() const
{
    // A missing "ignoreCase" counts as 1.
    return RenameActionHelper::userDescriptionIgnore(getParamInt(u"ignoreCase"_s, 1));
}

QString MoveTextAction::describe(const char* format, const QStringList& middle)
{
    // Preparing first keeps the description in step with the current parameters.
    ensureParametersPrepared();
    // The format needs exactly two more placeholders than `middle` has entries. For example, "Move
    // '%@' to position %@%@" takes the text, the position description and the ending.
    return ActionStrings::format(ActionStrings::localized(format),
                                 QStringList{movedText()} + middle + QStringList{ignoreCaseEnding()});
}

QString MoveTextToFrontAction::actionName() const
{
    return u"Move text to front"_s;
}

std::unique_ptr<InsertionStrategy> MoveTextToFrontAction::createPlacementStrategy() const
{
    return std::make_unique<AddAtFrontInsertionStrategy>();
}

QString MoveTextToFrontAction::userDescription2()
{
    return describe("Move '%@' to the front%@", {});
}

QString MoveTextToEndAction::actionName() const
{
    return u"Move text to end"_s;
}

std::unique_ptr<InsertionStrategy> MoveTextToEndAction::createPlacementStrategy() const
{
    return std::make_unique<AddToEndInsertionStrategy>();
}

QString MoveTextToEndAction::userDescription2()
{
    return describe("Move '%@' to the end%@", {});
}

QString MoveTextToPositionAction::actionName() const
{
    return u"Move text to position"_s;
}

std::unique_ptr<InsertionStrategy> MoveTextToPositionAction::createPlacementStrategy() const
{
    return std::make_unique<PositionInsertionStrategy>();
}

QString MoveTextToPositionAction::userDescription2()
{
    // "position" and "mode" are read straight from the parameters, each defaulting to 0.
    return describe("Move '%@' to position %@%@",
                    {RenameActionHelper::descriptionForPosition(getParamInt(u"position"_s, 0),
                                                                getParamInt(u"mode"_s, 0))});
}

QString MoveTextInFrontOfExistingTextAction::actionName() const
{
    return u"Move text in front of existing text"_s;
}

std::unique_ptr<InsertionStrategy> MoveTextInFrontOfExistingTextAction::createPlacementStrategy() const
{
    return existingTextPlacement<InFrontOfExistingTextInsertionStrategy>();
}

QString MoveTextInFrontOfExistingTextAction::userDescription2()
{
    // This fills four placeholders: the text, the occurrence-mode description, the search term and
    // the ending.
    return describe("Move '%@' in front of %@'%@'%@",
                    {RenameActionHelper::descriptionForOccurrenceSearchMode(getParamInt(u"mode"_s, 0)),
                     getParamString(u"searchTerm"_s)});
}

QString MoveTextAfterExistingTextAction::actionName() const
{
    return u"Move text after existing text"_s;
}

std::unique_ptr<InsertionStrategy> MoveTextAfterExistingTextAction::createPlacementStrategy() const
{
    return existingTextPlacement<AfterExistingTextInsertionStrategy>();
}

QString MoveTextAfterExistingTextAction::userDescription2()
{
    return describe("Move '%@' after %@ '%@'%@",
                    {RenameActionHelper::descriptionForOccurrenceSearchMode(getParamInt(u"mode"_s, 0)),
                     getParamString(u"searchTerm"_s)});
}

} // namespace corvantis
