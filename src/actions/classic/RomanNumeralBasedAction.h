#pragma once

#include "actions/classic/SortNumberBasedAction.h"

namespace corvantis {

// The roman-numeral numbering actions: the file's number as an upper-case roman numeral. A number
// above 4000 has no numeral, and the name stays as it was. "padding" is kept but not used.
class RomanNumeralBasedAction : public SortNumberBasedAction {
public:
    static constexpr SequencePlacementTextTable kPlacementTexts{{
        {u"Add roman numeral to start", "Add roman numeral at beginning%@."},
        {u"Add roman numeral to end", "Add roman numeral to end%@."},
        {u"Insert roman numeral in front of existing text", "Insert roman numeral in front of %@ '%@'%@"},
        {u"Insert roman numeral after existing text", "Insert roman numeral after %@ '%@'%@"},
        {u"Insert roman numeral at position", "Insert roman numerals%@, at position %@."},
    }};
    static constexpr ProducedListTexts kProducedListTexts{u"Produce roman numeral list",
                                                          "Produce roman numeral list", u"Image_"};

    [[nodiscard]] std::optional<QString> sequenceElement(const InputContext& input) override;
    // ", starting at 1", then the step when not 1; nothing about digits.
    [[nodiscard]] QString incompleteUserDescription() override;
};

// "Produce roman numeral list": the fragment becomes "Image_I", "Image_II", ….
using ProduceRomanNumberalListAction = ProducedListAction<RomanNumeralBasedAction>;
using AddRomanNumeralToStartAction = SequencePlacementAction<RomanNumeralBasedAction, SequencePlace::AtStart>;
using AddRomanNumeralToEndAction = SequencePlacementAction<RomanNumeralBasedAction, SequencePlace::AtEnd>;
using InsertRomanNumeralInFrontOfExistingTextAction =
    SequencePlacementAction<RomanNumeralBasedAction, SequencePlace::InFrontOfExistingText>;
using InsertRomanAfterExistingTextAction =
    SequencePlacementAction<RomanNumeralBasedAction, SequencePlace::AfterExistingText>;
using InsertRomanAtPositionAction =
    SequencePlacementAction<RomanNumeralBasedAction, SequencePlace::AtPosition>;

} // namespace corvantis
