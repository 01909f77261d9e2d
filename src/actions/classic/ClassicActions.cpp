#include "actions/classic/ClassicActions.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/AddToBeginningAction.h"
#include "actions/classic/AddToEndAction.h"
#include "actions/classic/InsertInFrontOfTextAction.h"
#include "actions/classic/InsertTextAfterExistingTextAction.h"
#include "actions/classic/InsertTextAtPositionAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The registry initializes what a factory makes.
template <typename T> ActionList::Factory plainFactory()
{
    return [] { return std::unique_ptr<Action>(std::make_unique<T>()); };
}

} // namespace

void registerClassicActions(ActionList& registry)
{
    registry.registerActionFactory(u"Add to front"_s, plainFactory<AddToBeginningAction>());
    registry.registerActionFactory(u"Add to end"_s, plainFactory<AddToEndAction>());
    registry.registerActionFactory(u"Insert at position"_s, plainFactory<InsertTextAtPositionAction>());
    registry.registerActionFactory(u"Insert in front of text"_s, plainFactory<InsertInFrontOfTextAction>());
    registry.registerActionFactory(u"Insert at end of text"_s,
                                   plainFactory<InsertTextAfterExistingTextAction>());
}

} // namespace corvantis
