/*
 * Defines the scoring links that ItemScoreEvaluator sums. Three links compare the prepared search
 * term with the item's primary text. Two compare the lower-cased typed words or the whole term
 * with the expanded strings and scale by the item's weight. One returns the weight itself. When
 * ranking tracing is on, the expanded-string links write each hit and their score.
 */
#include "commandwindow/Evaluator.h"

#include "commandwindow/ActionMatchingItem.h"
#include "commandwindow/MatchingItem.h"
#include "commandwindow/RankingTrace.h"

#include "actions/UnicodeText.h"

#include <algorithm>

namespace corvantis {

namespace {

// Null for items of any other type, which then score 0 in the weighted links.
const ActionMatchingItem* asActionItem(const MatchingItem& item)
{
    return dynamic_cast<const ActionMatchingItem*>(&item);
}

// The factor of the evaluators that weigh by the item's own score: never below 0.1, so an action of
// weight 0 still ranks when only its synonyms match.
double intrinsicFactor(const ActionMatchingItem& item)
{
    // A weight of 0 gives 0.1; a weight of 0.7 stays 0.7.
    return std::max(0.1, item.intrinsicScore());
}

void traceScore(double score, double factor)
{
    if (!rankingtrace::isEnabled())
        return;
    rankingtrace::write(QStringLiteral("score: ") + rankingtrace::shortestDecimal(score) +
                        QStringLiteral(" intrinsicScore: ") + rankingtrace::shortestDecimal(factor));
    rankingtrace::write(QStringLiteral("--"));
}

} // namespace

// The base class adds nothing, and FinishingEvaluator inherits this score.
double Evaluator::score(const MatchingItem&, const MatchingCriteria&) const
{
    return 0.0;
}

bool Evaluator::isFinishing() const
{
    return false;
}

bool FinishingEvaluator::isFinishing() const
{
    return true;
}

double PrefixPreciseStringMatchingEvaluator::score(const MatchingItem& item,
                                                   const MatchingCriteria& criteria) const
{
    const MatchingText& term = criteria.prepared().text;
    // An empty term gives every item the same 0.5.
    if (term.isEmpty())
        return 0.5;
    const MatchingText& primary = item.primaryMatchingText();
    if (!primary.startsWith(term))
        return 0.0;
    const double t = double(term.length());
    // A 3-character term at the start of a 6-character pString scores 0.3*3 + 1 + 3/6 = 2.4, or 12
    // after the chain's weight of 5.
    return 0.3 * t + 1.0 + t / double(primary.length());
}

double PartialPreciseStringMatchEvaluator::score(const MatchingItem& item,
                                                 const MatchingCriteria& criteria) const
{
    const MatchingText& term = criteria.prepared().text;
    if (term.isEmpty())
        return 0.5;
    const MatchingText& primary = item.primaryMatchingText();
    if (!primary.contains(term))
        return 0.0;
    // A 3-character term inside a 12-character pString scores 0.5 + 0.4*0.25 = 0.6.
    return 0.5 + 0.4 * (double(term.length()) / double(primary.length()));
}

double NonContiguousPreciseMatchingStringEvaluator::score(const MatchingItem& item,
                                                          const MatchingCriteria& criteria) const
{
    const PreparedSearchTerm& prepared = criteria.prepared();
    const MatchingText& term = prepared.text;
    // Unlike the two links above, an empty term gives 1.0 here.
    if (term.isEmpty())
        return 1.0;
    const MatchingText& primary = item.primaryMatchingText();
    // typedLength counts the characters of the raw search term, so a shorter pString cannot hold
    // them all.
    if (primary.length() < prepared.typedLength)
        return 0.0;
    double total = 0.0;
    qsizetype position = 0;
    bool adjacent = false;
    // Each character is matched greedily at its leftmost remaining place and earns 1 point, or 2
    // when it sits right after the previous match. For example, "re" in "rename" scores 1+2 = 3,
    // and "rn" scores 1+1 = 2.
    for (qsizetype i = 0; i < term.length(); ++i) {
        const char32_t wanted = term.at(i);
        while (position < primary.length() && primary.at(position) != wanted) {
            adjacent = false;
            ++position;
        }
        // One character that cannot be placed makes the whole score 0.
        if (position == primary.length())
            return 0.0;
        total += adjacent ? 2.0 : 1.0;
        ++position;
        adjacent = true;
    }
    return total;
}

double PartialContiguousExpandedStringWordwiseMatchEvaluator::score(const MatchingItem& item,
                                                                    const MatchingCriteria& criteria) const
{
    const bool tracing = rankingtrace::isEnabled();
    if (tracing)
        rankingtrace::write(QStringLiteral("evaluating ") + item.title() + QStringLiteral(" :"));
    if (criteria.searchTerm.isEmpty())
        return 0.0;
    const std::vector<MatchingText>& words = criteria.prepared().words;
    if (words.empty())
        return 0.0;
    const std::vector<MatchingText>& expanded = item.expandedMatchingTexts();
    // Fetched only when tracing. Index s lines up with expanded, and typedWords splits the same
    // way as words, so index w lines up too.
    const QStringList lowered = tracing ? item.eStrings() : QStringList();
    const QStringList typedWords =
        tracing ? lowerCased(criteria.searchTerm).split(u' ', Qt::SkipEmptyParts) : QStringList();
    int straight = 0;
    int points = 0;
    int misses = 0;
    // Each pair of word and expanded string counts once: equal adds to straight, a prefix gives 2
    // points, containment 1 point. A word that hits no string is a miss.
    for (std::size_t w = 0; w < words.size(); ++w) {
        const MatchingText& word = words[w];
        bool hit = false;
        for (std::size_t s = 0; s < expanded.size(); ++s) {
            const MatchingText& string = expanded[s];
            const char* how = nullptr;
            if (string == word) {
                ++straight;
                how = "straightMatch: ";
            } else if (string.startsWith(word)) {
                points += 2;
                how = "hasPrefix: ";
            } else if (string.contains(word)) {
                points += 1;
                how = "contains: ";
            }
            if (!how)
                continue;
            hit = true;
            if (tracing)
                rankingtrace::write(QString::fromLatin1(how) + typedWords.at(qsizetype(w)) +
                                    QStringLiteral(" == ") + lowerCased(lowered.at(qsizetype(s))));
        }
        if (!hit)
            ++misses;
    }
    if (straight == 0 && points == 0)
        return 0.0;
    const ActionMatchingItem* action = asActionItem(item);
    if (!action)
        return 0.0;
    const double x = intrinsicFactor(*action);
    // With a factor of 0.1, one equal word and one prefix word give 0.1 + 2*0.05*0.1 = 0.11; one
    // more missed word subtracts 0.2 and the negative result is clamped to 0.
    double result = double(straight) * x + (double(points) * 0.05) * x - 0.2 * double(misses);
    // The negated test also turns a NaN into 0.
    if (!(result > 0.0))
        result = 0.0;
    traceScore(result, x);
    return result;
}

double PartialContiguousExpandedStringBlockwiseMatchEvaluator::score(const MatchingItem& item,
                                                                     const MatchingCriteria& criteria) const
{
    const bool tracing = rankingtrace::isEnabled();
    if (tracing)
        rankingtrace::write(QStringLiteral("evaluating blockwise ") + item.title() + QStringLiteral(" :"));
    const std::vector<MatchingText>& expanded = item.expandedMatchingTexts();
    if (criteria.searchTerm.isEmpty() || expanded.empty())
        return 0.0;
    const MatchingText& term = criteria.prepared().text;
    const QStringList strings = tracing ? item.eStrings() : QStringList();
    int hits = 0;
    for (std::size_t s = 0; s < expanded.size(); ++s) {
        // The direction is reversed here: it counts expanded strings found inside the term.
        if (!term.contains(expanded[s]))
            continue;
        ++hits;
        if (tracing)
            rankingtrace::write(QStringLiteral("partial match: ") + lowerCased(strings.at(qsizetype(s))) +
                                QStringLiteral(" found in ") + lowerCased(criteria.searchTerm));
    }
    if (hits == 0)
        return 0.0;
    const ActionMatchingItem* action = asActionItem(item);
    if (!action)
        return 0.0;
    const double x = intrinsicFactor(*action);
    // Two hits with a factor of 0.5 score 1.0.
    const double result = double(hits) * x;
    traceScore(result, x);
    return result;
}

double IntrinsicItemEvaluator::score(const MatchingItem& item, const MatchingCriteria&) const
{
    const ActionMatchingItem* action = asActionItem(item);
    // Only items of kind item give their weight; other kinds and non-action items give 0.
    if (!action || item.kind() != MatchingItemKind::item)
        return 0.0;
    return action->intrinsicScore();
}

} // namespace corvantis
