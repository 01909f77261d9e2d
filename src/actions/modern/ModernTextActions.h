#pragma once

namespace corvantis {

class ActionList;

// Registers the newer case, replace-text and regular-expression actions under the names presets store.
void registerModernTextActions(ActionList& registry);

// Installs the shared proper-noun helper of sentence case (English word classes, read on first use).
void installEnglishLinguisticProcessingHelper();

} // namespace corvantis
