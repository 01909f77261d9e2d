#pragma once

namespace corvantis {

class ActionList;

// Registers every action of the classic family that this build has, under the names presets store.
// Called once at start-up, before the first list is read.
void registerClassicActions(ActionList& registry);

} // namespace corvantis
