#pragma once

#include "actions/classic/ProducedListAction.h"
#include "actions/classic/SequencePlacementAction.h"
#include "actions/classic/SortBasedAction.h"

#include <optional>

namespace corvantis {

// The letter-sequence actions: a file's code is the base-26 numeral, digits "A" (0) to "Z" (25), of
// the value of "startValue" + (place - 1) × "stepValue", with leading "A"s up to "padding" letters:
// A, B, …, Z, BA, BB, …. A value below 0 (a negative step) has no code and the name stays as it was.
class AlphabeticalListBasedAction : public SortBasedAction {
public:
    // Longer start values are cut to this many units when loaded, so their value fits 64 bits.
    static constexpr qsizetype kMaxStartValueLength = 6;
    static constexpr qint64 kMaxPadding = 255;
    static constexpr SequencePlacementTextTable kPlacementTexts{{
        {u"Add alphabetical sequence to start", "Add alphabetical sequence at beginning%@."},
        {u"Add alphabetical sequence to end", "Add alphabetical sequence to end%@."},
        {u"Insert alphabetical sequence in front of existing text",
         "Insert alphabetical sequence in front of %@ '%@'%@"},
        {u"Insert alphabetical sequence after existing text", "Insert alphabetical sequence after %@ '%@'%@"},
        {u"Insert alphabetical sequence at position", "Insert alphabetical sequence%@, at position %@."},
    }};
    static constexpr ProducedListTexts kProducedListTexts{u"Produce alphabetical list",
                                                          "Produce alphabetical list", u""};

    [[nodiscard]] QVariantMap defaultParameters() const override;
    // The base merge, then a stored start value longer than six units is cut to six.
    void setParameterList(const QVariantMap& parameters) override;
    [[nodiscard]] bool hasLongParameterList() override { return true; }

    // The value of a code: each unit upper-cased; below "B" counts 0, above "Z" 25. The empty text is 0.
    // Meant for codes of up to six units.
    [[nodiscard]] static qint64 uAlphaToNum(const QString& text);
    // The shortest code of a value of 0 or more, at least one letter.
    [[nodiscard]] static QString uNumToAlpha(qint64 value);
    // What a typed start value becomes: upper case, first six units, then the code of its value
    // ("aab" becomes "B"). Every value is accepted.
    [[nodiscard]] static QString validateStartValue(const QString& value);

    // The file's code; none for a value below 0 or beyond the 64-bit range.
    [[nodiscard]] std::optional<QString> getFormattedAlphabeticalString(const InputContext& input);
    [[nodiscard]] virtual std::optional<QString> sequenceElement(const InputContext& input)
    {
        return getFormattedAlphabeticalString(input);
    }
    // The whole fragment becomes the code; a file without one keeps its fragment.
    [[nodiscard]] QString processNameWithPathWithInputContext(const QString& fragment, const QString& path,
                                                              InputContext& input) override;
    // ", starting at A", then the step and the padding when not 1.
    [[nodiscard]] QString incompleteUserDescription();

protected:
    void prepareParameters() override;

    QString m_paramStartValue;
    qint64 m_paramStepValue = 0;
    qint64 m_paramPadding = 0;

private:
    qint64 m_startNumber = 0;
};

// "Produce alphabetical list": the fragment becomes "A", "B", ….
using ProduceAlphabeticalListAction = ProducedListAction<AlphabeticalListBasedAction>;
using AddAlphabeticalSequenceToStartAction =
    SequencePlacementAction<AlphabeticalListBasedAction, SequencePlace::AtStart>;
using AddAlphabeticalSequenceToEndAction =
    SequencePlacementAction<AlphabeticalListBasedAction, SequencePlace::AtEnd>;
using InsertAlphabeticalSequenceInFrontOfExistingTextAction =
    SequencePlacementAction<AlphabeticalListBasedAction, SequencePlace::InFrontOfExistingText>;
using InsertAlphabeticalSequenceAfterExistingTextAction =
    SequencePlacementAction<AlphabeticalListBasedAction, SequencePlace::AfterExistingText>;
using InsertAlphabeticalSequenceAtPositionAction =
    SequencePlacementAction<AlphabeticalListBasedAction, SequencePlace::AtPosition>;

} // namespace corvantis
