#pragma once

namespace corvantis {

class ActionList;

// Registers every action of the newer family that this build has, under the names presets store, in
// place of the placeholders for those names. Called once at start-up, after the classic family.
void registerModernActions(ActionList& registry);

} // namespace corvantis
