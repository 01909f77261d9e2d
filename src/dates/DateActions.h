#pragma once

namespace corvantis {

class ActionList;

// Registers "Rename to date" and the five actions that insert a date, by the names presets store.
void registerDateActions(ActionList& registry);

} // namespace corvantis
