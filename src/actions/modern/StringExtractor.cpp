#include "actions/modern/StringExtractor.h"

#include "actions/UnicodeText.h"

#include <algorithm>
#include <optional>

namespace corvantis {

namespace {

bool isAscii(const QString& text)
{
    // A carriage return joins a following line feed into one character.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; });
}

// The characters of a text as views, folded when case does not count.
std::vector<QString> charactersOf(const QString& text, const std::vector<qsizetype>& boundaries, bool fold)
{
    std::vector<QString> characters;
    characters.reserve(boundaries.size());
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const QStringView character = QStringView(text).mid(boundaries[i], boundaries[i + 1] - boundaries[i]);
        characters.push_back(fold ? caseFolded(character) : character.toString());
    }
    return characters;
}

// The character index at a UTF-16 offset that lies on a boundary.
qsizetype characterIndexAt(const std::vector<qsizetype>& boundaries, qsizetype offset)
{
    return qsizetype(std::lower_bound(boundaries.begin(), boundaries.end(), offset) - boundaries.begin());
}

} // namespace

std::vector<TextRange> StringExtractor::allOccurrenceRanges(const QString& search, const QString& text,
                                                            bool caseInsensitive)
{
    std::vector<TextRange> ranges;
    if (search.isEmpty() || text.isEmpty())
        return ranges;
    const QString needle = composedForm(search);

    // Plain ASCII on both sides: every code unit is a character and folds to its lower case.
    if (isAscii(needle) && isAscii(text)) {
        const Qt::CaseSensitivity sensitivity = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (qsizetype from = 0;;) {
            const qsizetype found = text.indexOf(needle, from, sensitivity);
            if (found < 0)
                break;
            ranges.push_back({found, needle.size()});
            from = found + needle.size();
        }
        return ranges;
    }

    const std::vector<qsizetype> textBoundaries = characterBoundaries(text);
    const std::vector<QString> haystack = charactersOf(text, textBoundaries, caseInsensitive);
    const std::vector<QString> pattern = charactersOf(needle, characterBoundaries(needle), caseInsensitive);
    const std::size_t count = pattern.size();
    for (std::size_t i = 0; i + count <= haystack.size();) {
        if (std::equal(pattern.begin(), pattern.end(), haystack.begin() + qsizetype(i))) {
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
        const qint64 index = bound.whichEnd == WhichEndEnum::fromStart ? bound.position : count - bound.position;
        if (index < 0 || index > count)
            return std::nullopt;
        return index;
    };
    auto occurrence = [&](const RangeParam::OccurenceParametersSnapshot& bound) -> std::optional<qint64> {
        const std::optional<TextRange> found =
            chooseOccurrence(allOccurrenceRanges(bound.string, name, bound.ignoreCase), bound.whichOccurence);
        if (!found)
            return std::nullopt;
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
            if (p.numberOfCharacters.forwardsOrBackwards == ForwardsOrBackwardsEnum::next) {
                upper = *from + n;
            } else {
                lower = *from - n;
                upper = from;
            }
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
    if (!lower || !upper || *upper < *lower)
        return {StringExtractorFragment{name, false, {0, name.size()}}};
    std::vector<StringExtractorFragment> fragments;
    if (*lower > 0)
        fragments.push_back(piece(0, *lower, false));
    fragments.push_back(piece(*lower, *upper, true));
    if (*upper < count)
        fragments.push_back(piece(*upper, count, false));
    return fragments;
}

} // namespace corvantis
