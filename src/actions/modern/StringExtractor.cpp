/*
 * Finds occurrences of a search string in a name and cuts the name into up to three fragments
 * around a chosen span. occurrencesIn compares whole characters from characterBoundaries,
 * optionally case-folded, with a faster code-unit path when both sides are ASCII. chooseOccurrence
 * picks the nth hit from the start or the end. extractFragments turns the from and to selectors
 * into character indices and converts those back to UTF-16 ranges only when it cuts pieces. A
 * position out of range, a missing occurrence, or an end before the start leaves the whole name as
 * one inactive fragment.
 */
#include "actions/modern/StringExtractor.h"

#include "actions/UnicodeText.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <optional>

namespace corvantis {

namespace {

// Gates the code-unit path in occurrencesIn; an empty string passes.
bool isAscii(const QString& text)
{
    // A carriage return joins a following line feed into one character.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
}

// Whether a character of the searched text equals a character of the search text, which was folded
// beforehand when case does not count. ASCII characters compare without building a folded copy.
bool sameCharacter(QStringView character, QStringView wanted, bool fold)
{
    if (!fold)
        return character == wanted;
    // An ASCII unit folds to its lower case, so it can only equal a folded needle character of one
    // unit.
    if (character.size() == 1 && character[0].unicode() < 0x80)
        return wanted.size() == 1 && character[0].toLower() == wanted[0];
    // A short character folds into a buffer on the stack; a full folding is at most three times longer.
    constexpr int32_t kShort = 4;
    if (character.size() <= kShort) {
        UChar folded[3 * kShort];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(folded, 3 * kShort, reinterpret_cast<const UChar*>(character.utf16()),
                                             int32_t(character.size()), U_FOLD_CASE_DEFAULT, &status);
        // If folding failed or overflowed the buffer, the character goes on to caseFolded below.
        if (U_SUCCESS(status))
            return QStringView(reinterpret_cast<const char16_t*>(folded), length) == wanted;
    }
    return caseFolded(character) == wanted;
}

// The character index at a UTF-16 offset that lies on a boundary.
qsizetype characterIndexAt(const std::vector<qsizetype>& boundaries, qsizetype offset)
{
    // Binary search over the sorted offsets; for example, boundaries [0,1,3,4] and offset 3 give
    // index 2.
    return qsizetype(std::lower_bound(boundaries.begin(), boundaries.end(), offset) - boundaries.begin());
}

} // namespace

std::vector<TextRange> StringExtractor::allOccurrenceRanges(const QString& search, const QString& text,
                                                            bool caseInsensitive)
{
    // No boundaries are passed in, so occurrencesIn computes them itself when the ASCII path does
    // not apply.
    return occurrencesIn(search, text, nullptr, caseInsensitive);
}

// Hits never overlap, because the scan resumes past each one; "aa" in "aaa" gives only {0,2}.
std::vector<TextRange> StringExtractor::occurrencesIn(const QString& search, const QString& text,
                                                      const std::vector<qsizetype>* knownBoundaries,
                                                      bool caseInsensitive)
{
    std::vector<TextRange> ranges;
    if (search.isEmpty() || text.isEmpty())
        return ranges;
    // Only the search string goes through composedForm; the text is used as given.
    const QString needle = composedForm(search);

    // Plain ASCII on both sides: every code unit is a character and folds to its lower case.
    if (isAscii(needle) && isAscii(text)) {
        const Qt::CaseSensitivity sensitivity = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (qsizetype from = 0;;) {
            // For ASCII-only strings, Qt's case-insensitive search agrees with the case folding
            // used in the slower path.
            const qsizetype found = text.indexOf(needle, from, sensitivity);
            if (found < 0)
                break;
            ranges.push_back({found, needle.size()});
            from = found + needle.size();
        }
        return ranges;
    }

    std::vector<qsizetype> computed;
    if (!knownBoundaries)
        computed = characterBoundaries(text);
    // Boundaries supplied by the caller must belong to `text`; extractFragments passes the ones it
    // already computed.
    const std::vector<qsizetype>& textBoundaries = knownBoundaries ? *knownBoundaries : computed;
    const std::vector<qsizetype> needleBoundaries = characterBoundaries(needle);
    std::vector<QString> pattern;
    pattern.reserve(needleBoundaries.size());
    for (std::size_t j = 0; j + 1 < needleBoundaries.size(); ++j) {
        const QStringView character =
            QStringView(needle).mid(needleBoundaries[j], needleBoundaries[j + 1] - needleBoundaries[j]);
        // Each needle character is folded once here, so sameCharacter folds only the text side.
        pattern.push_back(caseInsensitive ? caseFolded(character) : character.toString());
    }
    // Boundaries include both 0 and the end offset, so the character count is one less than their
    // number.
    const std::size_t characters = textBoundaries.size() - 1;
    const std::size_t count = pattern.size();
    auto characterAt = [&](std::size_t i) {
        return QStringView(text).mid(textBoundaries[i], textBoundaries[i + 1] - textBoundaries[i]);
    };
    // At each start the whole needle is tried; the scan advances by one on a mismatch and by the
    // needle length on a hit. A text character that carries a combining mark does not equal the
    // bare letter.
    for (std::size_t i = 0; i + count <= characters;) {
        std::size_t j = 0;
        while (j < count && sameCharacter(characterAt(i + j), pattern[j], caseInsensitive))
            ++j;
        if (j == count) {
            ranges.push_back({textBoundaries[i], textBoundaries[i + count] - textBoundaries[i]});
            i += count;
        } else {
            ++i;
        }
    }
    return ranges;
}

std::optional<TextRange> StringExtractor::chooseOccurrence(const std::vector<TextRange>& occurrences,
                                                           OccurenceEnum which)
{
    // n counts from 1, and fewer than n hits gives nothing. For example, with three hits, the
    // second from the end is occurrences[1].
    const auto n = std::size_t(occurenceOrdinal(which));
    if (occurrences.size() < n)
        return std::nullopt;
    return occurenceCountsFromStart(which) ? occurrences[n - 1] : occurrences[occurrences.size() - n];
}

std::vector<StringExtractorFragment>
StringExtractor::extractFragments(const QString& name, const RangeParam::AdvancedExtractionParametersSnapshot& p)
{
    const std::vector<qsizetype> boundaries = characterBoundaries(name);
    const auto count = qint64(boundaries.size()) - 1;

    auto position = [&](const RangeParam::PositionParametersSnapshot& bound) -> std::optional<qint64> {
        // Checked before any arithmetic, so stored values of any size cannot overflow.
        if (bound.position < 0 || bound.position > count)
            return std::nullopt;
        // A position from the end counts back from count: in a five-character name, position 2
        // from the end is index 3.
        return bound.whichEnd == WhichEndEnum::fromStart ? bound.position : count - bound.position;
    };
    auto occurrence = [&](const RangeParam::OccurenceParametersSnapshot& bound) -> std::optional<qint64> {
        const std::optional<TextRange> found =
            chooseOccurrence(occurrencesIn(bound.string, name, &boundaries, bound.ignoreCase), bound.whichOccurence);
        if (!found)
            return std::nullopt;
        // fromStart takes the hit's first offset, otherwise the offset just past it. Both lie on
        // boundaries, because hits are built from the same boundaries.
        const qsizetype offset =
            bound.whichEnd == WhichEndEnum::fromStart ? found->location : found->location + found->length;
        return characterIndexAt(boundaries, offset);
    };

    std::optional<qint64> from;
    switch (p.mainFromSelector) {
    case MainAdvancedFromSelectorEnum::start:
        from = 0;
        break;
    case MainAdvancedFromSelectorEnum::position:
        from = position(p.fromPosition);
        break;
    case MainAdvancedFromSelectorEnum::occurence:
        from = occurrence(p.fromOccurence);
        break;
    }

    std::optional<qint64> lower;
    std::optional<qint64> upper;
    // Without a start, the end is never computed, and the whole name comes back inactive.
    if (from) {
        lower = from;
        switch (p.mainToSelector) {
        case MainAdvancedToSelectorEnum::end:
            upper = count;
            break;
        case MainAdvancedToSelectorEnum::position:
            upper = position(p.toPosition);
            break;
        case MainAdvancedToSelectorEnum::occurence:
            upper = occurrence(p.toOccurence);
            break;
        case MainAdvancedToSelectorEnum::numberOfCharacters: {
            const qint64 n = p.numberOfCharacters.numberOfCharacters;
            // n is range-checked before the addition, so the sum stays within bounds.
            if (n < 0 || n > count)
                break;
            if (p.numberOfCharacters.forwardsOrBackwards == ForwardsOrBackwardsEnum::next) {
                upper = *from + n;
            } else {
                // Counting backwards, the span ends at `from` and reaches n characters back: from
                // 5 with n 2 gives 3 to 5.
                lower = *from - n;
                upper = from;
            }
            // Either end out of range drops upper, which makes the whole name the result.
            if (*lower < 0 || *lower > count || *upper < 0 || *upper > count)
                upper.reset();
            break;
        }
        }
    }

    auto piece = [&](qint64 first, qint64 last, bool active) {
        const qsizetype start = boundaries[std::size_t(first)];
        const qsizetype length = boundaries[std::size_t(last)] - start;
        return StringExtractorFragment{name.mid(start, length), active, {start, length}};
    };
    // An equal start and end is kept and gives an empty active fragment.
    if (!lower || !upper || *upper < *lower)
        return {StringExtractorFragment{name, false, {0, name.size()}}};
    std::vector<StringExtractorFragment> fragments;
    // The inactive pieces before and after are added only when non-empty, so one to three
    // fragments cover the name in order.
    if (*lower > 0)
        fragments.push_back(piece(0, *lower, false));
    fragments.push_back(piece(*lower, *upper, true));
    if (*upper < count)
        fragments.push_back(piece(*upper, count, false));
    return fragments;
}

} // namespace corvantis
