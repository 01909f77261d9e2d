/*
 * Places a produced text into a name fragment by one of the TextPlacement modes. Searched and
 * positional insertion are handed to RenameActionHelper, and front and end insertions are marked
 * in the output's result change script.
 */
#include "actions/classic/TextPlacement.h"

#include "actions/RenameActionHelper.h"
#include "actions/UnicodeText.h"

namespace corvantis {

QString placeText(const std::optional<QString>& text, const QString& fragment, TextPlacement placement,
                  const PlacementParameters& parameters, OutputContext& output)
{
    // No text means no change and no mark, whatever the placement.
    if (!text)
        return fragment;
    switch (placement) {
    case TextPlacement::ReplaceFragment:
        return *text;
    case TextPlacement::Front:
        // Marks the inserted text as the range at offset 0 with the text's length.
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(0, text->size(), output);
        return *text + fragment;
    case TextPlacement::End:
        // The mark starts at the old fragment length. For example, fragment "abc" and text "12"
        // mark offset 3, length 2.
        RenameActionHelper::addRangeToResultNameChangeScriptInContext(fragment.size(), text->size(), output);
        return fragment + *text;
    case TextPlacement::InFrontOfExistingText:
        // Only the two search insertions are given the composed fragment; AtPosition uses the
        // fragment as given.
        return RenameActionHelper::insertIntoInFrontOfExistingText(
            text, composedForm(fragment), parameters.searchTerm, parameters.mode, parameters.mask, output);
    case TextPlacement::AfterExistingText:
        return RenameActionHelper::insertIntoAfterExistingText(
            text, composedForm(fragment), parameters.searchTerm, parameters.mode, parameters.mask, output);
    case TextPlacement::AtPosition:
        return RenameActionHelper::insertIntoAtPosition(text, fragment, parameters.position, parameters.mode,
                                                        output);
    }
    // Reached only for a value outside the enum's listed cases.
    return fragment;
}

} // namespace corvantis
