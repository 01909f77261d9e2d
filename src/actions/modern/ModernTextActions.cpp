/*
 * Hands the registry one factory per newer text action, keyed by the name it is stored under. It
 * also installs a tagger-based linguistic helper as the shared instance. Registering only stores
 * factories, and no action is constructed until the registry calls one.
 */
#include "actions/modern/ModernTextActions.h"

#include "actions/classic/ActionList.h"
#include "actions/modern/ConvertToLowerCaseAction.h"
#include "actions/modern/ConvertToSentenceCaseAction.h"
#include "actions/modern/ConvertToTitleCaseAction.h"
#include "actions/modern/ConvertToUpperCaseAction.h"
#include "actions/modern/LexicalCaseConversionAction.h"
#include "actions/modern/ModernRegExAction.h"
#include "actions/modern/ModernRegExReplacementAction.h"
#include "actions/modern/ModernReplaceTextAction.h"
#include "actions/modern/TaggerLinguisticProcessingHelper.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The registry initializes what a factory makes.
template <typename T> ActionList::Factory make()
{
    // Each call builds a fresh default-constructed T and upcasts it to Action, so two calls give
    // two separate objects.
    return [] { return std::unique_ptr<Action>(std::make_unique<T>()); };
}

} // namespace

void registerModernTextActions(ActionList& registry)
{
    // The first argument is the lookup key, and the factory after it builds that key's class. For
    // example, "Replace text" builds a ModernReplaceTextAction.
    registry.registerActionFactory(u"Make uppercase"_s, make<ConvertToUpperCaseAction>());
    registry.registerActionFactory(u"Make lowercase"_s, make<ConvertToLowerCaseAction>());
    registry.registerActionFactory(u"Make propercase"_s, make<ConvertToTitleCaseAction>());
    registry.registerActionFactory(u"Make sentencecase"_s, make<ConvertToSentenceCaseAction>());
    registry.registerActionFactory(u"LexicalCaseConversion"_s, make<LexicalCaseConversionAction>());
    registry.registerActionFactory(u"Replace text"_s, make<ModernReplaceTextAction>());
    registry.registerActionFactory(u"Reg Ex Substitution"_s, make<ModernRegExAction>());
    registry.registerActionFactory(u"Reg Ex Replacement"_s, make<ModernRegExReplacementAction>());
}

void installEnglishLinguisticProcessingHelper()
{
    // The helper is passed as a unique_ptr, so ownership moves into the shared-instance holder.
    LinguisticProcessingHelper::installSharedInstance(std::make_unique<TaggerLinguisticProcessingHelper>());
}

} // namespace corvantis
