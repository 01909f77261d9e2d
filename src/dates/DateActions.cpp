/*
 * Registers six date actions with the action list, each under a fixed title and with a factory
 * that builds a new instance of its class whenever called.
 */
#include "dates/DateActions.h"

#include "actions/classic/ActionList.h"
#include "dates/InsertDateNextToExistingTextAction.h"
#include "dates/ModernAddDateToEndAction.h"
#include "dates/ModernAddDateToFrontAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The registry initializes what a factory makes.
template <typename T> ActionList::Factory factory()
{
    // The factory converts to unique_ptr<Action>, so the registry owns every instance only through
    // the base type.
    return [] { return std::unique_ptr<Action>(std::make_unique<T>()); };
}

} // namespace

// The titles are the lookup keys, so renaming one would stop the registry matching the name it was
// registered under.
void registerDateActions(ActionList& registry)
{
    registry.registerActionFactory(u"Rename to date"_s, factory<ModernDateAction>());
    registry.registerActionFactory(u"Add date to front"_s, factory<ModernAddDateToFrontAction>());
    registry.registerActionFactory(u"Add date to end"_s, factory<ModernAddDateToEndAction>());
    registry.registerActionFactory(u"Add date at position"_s, factory<InsertDateAtPositionAction>());
    registry.registerActionFactory(u"Add date in front of existing text"_s,
                                   factory<InsertDateInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Add date after existing text"_s,
                                   factory<InsertDateAfterExistingTextAction>());
}

} // namespace corvantis
