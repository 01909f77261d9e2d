#pragma once

#include "actions/RenameActionHelper.h"
#include "actions/modern/RangeParam.h"

#include <QString>

#include <vector>

namespace corvantis {

// One piece of a cut name; the pieces join back, in order, to the name. `range` is where the piece
// lies in the name, in UTF-16 code units.
struct StringExtractorFragment {
    QString string;
    bool active = false;
    TextRange range;

    friend bool operator==(const StringExtractorFragment&, const StringExtractorFragment&) = default;
};

// Finds text in names and cuts a name so that exactly the stretch that the range parameters choose is
// the active piece. Positions and counts are user-perceived characters (grapheme clusters); a bound
// never falls inside one.
class StringExtractor {
public:
    StringExtractor() = delete;

    // Every occurrence of `search` in the composed `text`, left to right, never overlapping; none for
    // an empty search text. Canonically equivalent spellings match (both sides are compared composed)
    // and matches start and end on character boundaries; with `caseInsensitive` each character is
    // compared after full case folding. Ranges are in UTF-16 code units of `text`.
    [[nodiscard]] static std::vector<TextRange> allOccurrenceRanges(const QString& search, const QString& text,
                                                                    bool caseInsensitive);
    // The occurrence the case chooses, or none when there are fewer.
    [[nodiscard]] static std::optional<TextRange> chooseOccurrence(const std::vector<TextRange>& occurrences,
                                                                   OccurenceEnum which);

    // One, two or three pieces. When the stretch cannot be found (a bound beyond the name, a missing
    // occurrence, a to-bound before the from-bound) the whole name comes back as one inactive piece.
    [[nodiscard]] static std::vector<StringExtractorFragment>
    extractFragments(const QString& name, const RangeParam::AdvancedExtractionParametersSnapshot& parameters);

private:
    // The search with the text's character boundaries when the caller has them already.
    [[nodiscard]] static std::vector<TextRange> occurrencesIn(const QString& search, const QString& text,
                                                              const std::vector<qsizetype>* knownBoundaries,
                                                              bool caseInsensitive);
};

} // namespace corvantis
