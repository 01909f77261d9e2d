/*
 * Registers each classic action with the registry under its menu text, paired with a factory that
 * makes a new default-constructed instance on each call. The text is the registry key and need not
 * match the class name: "Add to front" is made by AddToBeginningAction. The calls are grouped by
 * family: adding and inserting text, character transforms and moves, folder and path components,
 * truncation and conversion, replacing and removing, numbered, roman and alphabetical sequences,
 * and metadata (dimensions, tags, MP3).
 */
#include "actions/classic/ClassicActions.h"

#include "actions/classic/ActionList.h"
#include "actions/classic/AddFolderNameAction.h"
#include "actions/classic/AddPathComponentsAction.h"
#include "actions/classic/AddToBeginningAction.h"
#include "actions/classic/AddToEndAction.h"
#include "actions/classic/AlphabeticalListBasedAction.h"
#include "actions/classic/ChangeNumbersAction.h"
#include "actions/classic/ConvertToMacOS9Action.h"
#include "actions/classic/ConvertToNTFSAction.h"
#include "actions/classic/DimensionsAction.h"
#include "actions/classic/ExpandCamelCaseAction.h"
#include "actions/classic/FoldStringAction.h"
#include "actions/classic/InsertInFrontOfTextAction.h"
#include "actions/classic/InsertTextAfterExistingTextAction.h"
#include "actions/classic/InsertTextAtPositionAction.h"
#include "actions/classic/KeepOnlySpecificCharactersAction.h"
#include "actions/classic/MP3Action.h"
#include "actions/classic/MoveTextAction.h"
#include "actions/classic/RemoveAtFrontAction.h"
#include "actions/classic/RemoveCharactersAction.h"
#include "actions/classic/RemoveFromEndAction.h"
#include "actions/classic/RemoveNumbersAction.h"
#include "actions/classic/RemoveTextAction.h"
#include "actions/classic/RemoveTextAtEndAction.h"
#include "actions/classic/RemoveTextAtFrontAction.h"
#include "actions/classic/RenameFromListAction.h"
#include "actions/classic/ReplaceAtEndAction.h"
#include "actions/classic/ReplaceAtFrontAction.h"
#include "actions/classic/ReplaceCharactersAction.h"
#include "actions/classic/RomanNumeralBasedAction.h"
#include "actions/classic/SortNumberBasedAction.h"
#include "actions/classic/TagBasedAction.h"
#include "actions/classic/TagContentBasedAction.h"
#include "actions/classic/TruncateAction.h"
#include "actions/classic/TruncateToDOSAction.h"

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// The registry initializes what a factory makes.
template <typename T> ActionList::Factory plainFactory()
{
    // The lambda captures nothing, so copies of the factory are independent. Converting the result
    // to unique_ptr<Action> fixes the lambda's return type to the base pointer rather than
    // unique_ptr<T>. T must derive from Action and be default-constructible.
    return [] { return std::unique_ptr<Action>(std::make_unique<T>()); };
}

} // namespace

void registerClassicActions(ActionList& registry)
{
    // The five placements here (front, end, position, in front of text, after text) recur for the
    // folder-name, path-component, number, roman-numeral and alphabetical families below.
    registry.registerActionFactory(u"Add to front"_s, plainFactory<AddToBeginningAction>());
    registry.registerActionFactory(u"Add to end"_s, plainFactory<AddToEndAction>());
    registry.registerActionFactory(u"Insert at position"_s, plainFactory<InsertTextAtPositionAction>());
    registry.registerActionFactory(u"Insert in front of text"_s, plainFactory<InsertInFrontOfTextAction>());
    // The menu text says "at end of text" while the class is InsertTextAfterExistingTextAction;
    // only the text is used as the key.
    registry.registerActionFactory(u"Insert at end of text"_s,
                                   plainFactory<InsertTextAfterExistingTextAction>());

    registry.registerActionFactory(u"Keep only specific characters"_s,
                                   plainFactory<KeepOnlySpecificCharactersAction>());
    // "Fold String" is registered with a capital S, exactly as written; the key is this text.
    registry.registerActionFactory(u"Fold String"_s, plainFactory<FoldStringAction>());
    registry.registerActionFactory(u"Expand camel case"_s, plainFactory<ExpandCamelCaseAction>());
    // The registered text equals what ChangeNumbersAction::actionName returns ("Change numbers").
    // BaseAction's header says userDescription gives "Error" for a name the registry does not
    // list.
    registry.registerActionFactory(u"Change numbers"_s, plainFactory<ChangeNumbersAction>());
    // The move family uses one class per placement, the same five placements as the insert family
    // above.
    registry.registerActionFactory(u"Move text to front"_s, plainFactory<MoveTextToFrontAction>());
    registry.registerActionFactory(u"Move text to end"_s, plainFactory<MoveTextToEndAction>());
    registry.registerActionFactory(u"Move text to position"_s, plainFactory<MoveTextToPositionAction>());
    registry.registerActionFactory(u"Move text in front of existing text"_s,
                                   plainFactory<MoveTextInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Move text after existing text"_s,
                                   plainFactory<MoveTextAfterExistingTextAction>());
    // These folder-name classes carry no "Action" suffix (AddFolderNameAtFront,
    // AddFolderNameToEnd), unlike the insert variants that follow.
    registry.registerActionFactory(u"Add folder name to front"_s, plainFactory<AddFolderNameAtFront>());
    registry.registerActionFactory(u"Add folder name to end"_s, plainFactory<AddFolderNameToEnd>());
    registry.registerActionFactory(u"Insert folder name in front of existing text"_s,
                                   plainFactory<InsertFolderNameInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Insert folder name after existing text"_s,
                                   plainFactory<InsertFolderNameAfterExistingTextAction>());
    registry.registerActionFactory(u"Insert folder name at position"_s,
                                   plainFactory<InsertFolderNameAtPositionAction>());
    // The path-component family mirrors the folder-name family, placement for placement.
    registry.registerActionFactory(u"Add path components to front"_s,
                                   plainFactory<AddPathComponentsAtFrontAction>());
    registry.registerActionFactory(u"Add path components to end"_s,
                                   plainFactory<AddPathComponentsToEndAction>());
    registry.registerActionFactory(u"Insert path components in front of existing text"_s,
                                   plainFactory<InsertPathComponentsInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Insert path components after existing text"_s,
                                   plainFactory<InsertPathComponentsAfterExistingTextAction>());
    registry.registerActionFactory(u"Insert path components at position"_s,
                                   plainFactory<InsertPathComponentsAtPositionAction>());
    // Truncation and conversion to other file-system naming rules each have their own class.
    registry.registerActionFactory(u"Truncate"_s, plainFactory<TruncateAction>());
    registry.registerActionFactory(u"Truncate to DOS"_s, plainFactory<TruncateToDOSAction>());
    registry.registerActionFactory(u"Convert to Mac OS 9"_s, plainFactory<ConvertToMacOS9Action>());
    registry.registerActionFactory(u"Convert to NTFS"_s, plainFactory<ConvertToNTFSAction>());

    // "Replace text", "Remove vowels" and "Remove trailing spaces" belong to the newer family.
    registry.registerActionFactory(u"Replace at front"_s, plainFactory<ReplaceAtFrontAction>());
    // Each replace and remove variant is registered under its own text and class, with no
    // placement shared between them.
    registry.registerActionFactory(u"Replace at end"_s, plainFactory<ReplaceAtEndAction>());
    registry.registerActionFactory(u"Replace characters"_s, plainFactory<ReplaceCharactersAction>());
    registry.registerActionFactory(u"Remove text"_s, plainFactory<RemoveTextAction>());
    registry.registerActionFactory(u"Remove text at front"_s, plainFactory<RemoveTextAtFrontAction>());
    registry.registerActionFactory(u"Remove text at end"_s, plainFactory<RemoveTextAtEndAction>());
    registry.registerActionFactory(u"Remove characters"_s, plainFactory<RemoveCharactersAction>());
    registry.registerActionFactory(u"Remove numbers"_s, plainFactory<RemoveNumbersAction>());
    registry.registerActionFactory(u"Remove at front"_s, plainFactory<RemoveAtFrontAction>());
    registry.registerActionFactory(u"Remove from end"_s, plainFactory<RemoveFromEndAction>());
    // "Rename from list" stands alone between the remove family and the sequence families.
    registry.registerActionFactory(u"Rename from list"_s, plainFactory<RenameFromListAction>());

    // Each sequence family registers a "Produce" entry that makes the whole name, then the five
    // placements. Here "start" names the front placement.
    registry.registerActionFactory(u"Produce numbered list"_s, plainFactory<ProduceNumberedListAction>());
    registry.registerActionFactory(u"Add number to start"_s, plainFactory<AddNumberToStartAction>());
    registry.registerActionFactory(u"Add number to end"_s, plainFactory<AddNumberToEndAction>());
    registry.registerActionFactory(u"Insert number in front of existing text"_s,
                                   plainFactory<InsertNumberInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Insert number after existing text"_s,
                                   plainFactory<InsertNumberAfterExistingTextAction>());
    registry.registerActionFactory(u"Insert number at position"_s,
                                   plainFactory<InsertNumberAtPositionAction>());
    // The roman-numeral classes are used with their names as they stand:
    // ProduceRomanNumberalListAction here, and the later two drop "Numeral"
    // (InsertRomanAfterExistingTextAction, InsertRomanAtPositionAction).
    registry.registerActionFactory(u"Produce roman numeral list"_s,
                                   plainFactory<ProduceRomanNumberalListAction>());
    registry.registerActionFactory(u"Add roman numeral to start"_s,
                                   plainFactory<AddRomanNumeralToStartAction>());
    registry.registerActionFactory(u"Add roman numeral to end"_s, plainFactory<AddRomanNumeralToEndAction>());
    registry.registerActionFactory(u"Insert roman numeral in front of existing text"_s,
                                   plainFactory<InsertRomanNumeralInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Insert roman numeral after existing text"_s,
                                   plainFactory<InsertRomanAfterExistingTextAction>());
    registry.registerActionFactory(u"Insert roman numeral at position"_s,
                                   plainFactory<InsertRomanAtPositionAction>());
    // The alphabetical-sequence family follows the same "Produce" plus five placements pattern.
    registry.registerActionFactory(u"Produce alphabetical list"_s,
                                   plainFactory<ProduceAlphabeticalListAction>());
    registry.registerActionFactory(u"Add alphabetical sequence to start"_s,
                                   plainFactory<AddAlphabeticalSequenceToStartAction>());
    registry.registerActionFactory(u"Add alphabetical sequence to end"_s,
                                   plainFactory<AddAlphabeticalSequenceToEndAction>());
    registry.registerActionFactory(u"Insert alphabetical sequence in front of existing text"_s,
                                   plainFactory<InsertAlphabeticalSequenceInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Insert alphabetical sequence after existing text"_s,
                                   plainFactory<InsertAlphabeticalSequenceAfterExistingTextAction>());
    registry.registerActionFactory(u"Insert alphabetical sequence at position"_s,
                                   plainFactory<InsertAlphabeticalSequenceAtPositionAction>());

    // Names from metadata. The older date actions stay unregistered: the newer ones own their names.
    registry.registerActionFactory(u"Add dimensions to start"_s, plainFactory<AddDimensionsToFrontAction>());
    // The menu text says "start" while the class says "Front". The existing-text and position
    // variants are made by classes named InsertImageDimensions…, and "Rename to dimensions" takes
    // the place of a "Produce" entry.
    registry.registerActionFactory(u"Add dimensions to end"_s, plainFactory<AddDimensionsToEndAction>());
    registry.registerActionFactory(u"Rename to dimensions"_s, plainFactory<RenameToDimensionsAction>());
    registry.registerActionFactory(u"Add dimensions in front of existing text"_s,
                                   plainFactory<InsertImageDimensionsInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Add dimensions after existing text"_s,
                                   plainFactory<InsertImageDimensionsAfterExistingTextAction>());
    registry.registerActionFactory(u"Add dimensions at position"_s,
                                   plainFactory<InsertImageDimensionsAtPositionAction>());

    // "Rename from tag" is made by ProduceNewNameUsingTagAction, and "Insert tags after existing
    // text" by InsertTagsAfterOfExistingTextAction.
    registry.registerActionFactory(u"Rename from tag"_s, plainFactory<ProduceNewNameUsingTagAction>());
    registry.registerActionFactory(u"Add tag to front"_s, plainFactory<AddTagAtFrontAction>());
    registry.registerActionFactory(u"Add tag to end"_s, plainFactory<AddTagAtEndAction>());
    registry.registerActionFactory(u"Insert tags at position"_s, plainFactory<InsertTagAtPositionAction>());
    registry.registerActionFactory(u"Insert tags in front of existing text"_s,
                                   plainFactory<InsertTagsInFrontOfExistingTextAction>());
    registry.registerActionFactory(u"Insert tags after existing text"_s,
                                   plainFactory<InsertTagsAfterOfExistingTextAction>());

    // "MP3 rename" makes the whole name. "Add MP3 to end of existing text" is made by
    // InsertMP3AfterExistingTextAction, so the text and the class name differ here too.
    registry.registerActionFactory(u"MP3 rename"_s, plainFactory<MP3Action>());
    registry.registerActionFactory(u"Add MP3 to start"_s, plainFactory<AddMP3ToStartAction>());
    registry.registerActionFactory(u"Add MP3 to end"_s, plainFactory<AddMP3ToEndAction>());
    registry.registerActionFactory(u"Add MP3 at position"_s, plainFactory<InsertMP3AtPositionAction>());
    registry.registerActionFactory(u"Add MP3 to end of existing text"_s,
                                   plainFactory<InsertMP3AfterExistingTextAction>());
    registry.registerActionFactory(u"Add MP3 in front of existing text"_s,
                                   plainFactory<InsertMP3InFrontOfExistingTextAction>());
}

} // namespace corvantis
