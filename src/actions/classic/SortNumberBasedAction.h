#pragma once

#include "actions/classic/ProducedListAction.h"
#include "actions/classic/SequencePlacementAction.h"
#include "actions/classic/SortBasedAction.h"

#include <optional>

namespace corvantis {

// The numbering actions: a file's number is "startValue" + (place - 1) × "stepValue", printed in
// decimal and zero-padded to at least "padding" characters (the minus sign counts). With
// "useAutoincrementCounter" 1 the base is the current value of the persistent counter named by
// "autoIncrementCounterName" instead of "startValue", and every numbered file registers
// counter + place with the counter manager, which the renaming stores as the counter's next value.
//
// Arithmetic is checked: a number that would pass the 64-bit range leaves the name unchanged (and
// registers nothing) rather than wrapping; the first such file of a run is logged.
class SortNumberBasedAction : public SortBasedAction {
public:
    static constexpr qint64 kMaxPadding = 255;
    static constexpr qint64 kLargestRomanNumeral = 4000;
    static constexpr SequencePlacementTextTable kPlacementTexts{{
        {u"Add number to start", "Add sequence number at beginning%@."},
        {u"Add number to end", "Add sequence number to end%@."},
        {u"Insert number in front of existing text", "Insert sequence number in front of %@ '%@'%@"},
        {u"Insert number after existing text", "Insert sequence number after %@ '%@'%@"},
        {u"Insert number at position", "Insert sequence numbers %@, at position %@."},
    }};
    static constexpr ProducedListTexts kProducedListTexts{u"Produce numbered list",
                                                          "Produce sequence number list", u"Image_"};

    [[nodiscard]] QVariantMap defaultParameters() const override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }

    // Not with the persistent counter, nor when a number passes the 64-bit range (which is logged
    // once per step).
    [[nodiscard]] bool namesByPlaceAlone(qint64 largestPlace) override;
    // The file's number; none when it passes the 64-bit range. Registers with the counter when one is
    // in use, so call it once per file.
    [[nodiscard]] std::optional<qint64> numberForFile(const InputContext& input);
    [[nodiscard]] std::optional<QString> getFormattedNumberString(const InputContext& input);
    // None above 4000 (and when the number passes the 64-bit range).
    [[nodiscard]] std::optional<QString> getFormattedRomanNumeralString(const InputContext& input);

    // Decimal, with a leading "-" for negative values, zero-padded on the left to `padding` characters
    // (clamped to 0 to 255).
    [[nodiscard]] static QString formattedNumber(qint64 value, qint64 padding);
    // Upper-case roman numeral; none above 4000, the empty text for 0 and below; 4000 is "MMMM".
    [[nodiscard]] static std::optional<QString> romanNumeral(qint64 value);

    // The element the placements and the produced list use: the number text.
    [[nodiscard]] virtual std::optional<QString> sequenceElement(const InputContext& input);
    // The whole fragment becomes the element; a file without one keeps its fragment.
    [[nodiscard]] QString processNameWithPathWithInputContext(const QString& fragment, const QString& path,
                                                              InputContext& input) override;
    // ", starting at 1" or ", using 'counter#1'", then the step and the digits when not 1.
    [[nodiscard]] virtual QString incompleteUserDescription();

protected:
    void prepareParameters() override;

    qint64 m_paramStartValue = 1;
    qint64 m_paramStepValue = 1;
    qint64 m_paramPadding = 1;
    qint64 m_paramUseAutoincrementCounter = 0;
    QString m_paramAutoIncrementCounterName;

private:
    void reportOverflow();

    bool m_reportedOverflow = false;
};

// "Produce numbered list": the fragment becomes "Image_01", "Image_02", ….
using ProduceNumberedListAction = ProducedListAction<SortNumberBasedAction>;
using AddNumberToStartAction = SequencePlacementAction<SortNumberBasedAction, SequencePlace::AtStart>;
using AddNumberToEndAction = SequencePlacementAction<SortNumberBasedAction, SequencePlace::AtEnd>;
using InsertNumberInFrontOfExistingTextAction =
    SequencePlacementAction<SortNumberBasedAction, SequencePlace::InFrontOfExistingText>;
using InsertNumberAfterExistingTextAction =
    SequencePlacementAction<SortNumberBasedAction, SequencePlace::AfterExistingText>;
using InsertNumberAtPositionAction =
    SequencePlacementAction<SortNumberBasedAction, SequencePlace::AtPosition>;

} // namespace corvantis
