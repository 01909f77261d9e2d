/*
 * Registers a factory for each of the newer actions, each under the name that presets store. A
 * small template turns any default-constructible action type into a factory returning it as a
 * unique_ptr to the Action base. Nothing here runs a factory; each call to registerActionFactory
 * only stores one.
 */
#include "actions/modern/ModernActions.h"

#include "actions/classic/ActionList.h"
#include "actions/modern/CompletelyRenameAction.h"
#include "actions/modern/DecodePercentEncodingAction.h"
#include "actions/modern/ModernRemoveTrailingSpacesAction.h"
#include "actions/modern/ModernRemoveVowelsAction.h"
#include "actions/modern/RangeBasedDeletionAction.h"
#include "actions/modern/RangeBasedMovingAction.h"
#include "actions/modern/RemoveEmojiAction.h"
#include "actions/modern/StripLeadingSpacesAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The registry initializes what a factory makes.
template <typename T> ActionList::Factory plainModernFactory()
{
    // Each call of the factory builds a new object, so every step added to a list gets its own
    // parameters and state.
    return [] { return std::unique_ptr<Action>(std::make_unique<T>()); };
}

} // namespace

void registerModernActions(ActionList& registry)
{
    // The names are the keys read from presets and must match them exactly, including spaces and
    // capitals, so they are kept as written even where their styles differ.
    registry.registerActionFactory(u"Remove emoji"_s, plainModernFactory<RemoveEmojiAction>());
    registry.registerActionFactory(u"StripLeadingSpaces"_s, plainModernFactory<StripLeadingSpacesAction>());
    registry.registerActionFactory(u"DecodePercentEncoding"_s, plainModernFactory<DecodePercentEncodingAction>());
    registry.registerActionFactory(u"Completely rename"_s, plainModernFactory<CompletelyRenameAction>());
    registry.registerActionFactory(u"Remove trailing spaces"_s, plainModernFactory<ModernRemoveTrailingSpacesAction>());
    registry.registerActionFactory(u"Remove vowels"_s, plainModernFactory<ModernRemoveVowelsAction>());
    registry.registerActionFactory(u"Remove anywhere"_s, plainModernFactory<RangeBasedDeletionAction>());
    registry.registerActionFactory(u"Move range anywhere"_s, plainModernFactory<RangeBasedMovingAction>());
}

} // namespace corvantis
