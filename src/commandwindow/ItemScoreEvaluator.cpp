/*
 * Scores each item as the weighted sum of the chain's links in order, keeps the items above zero
 * and sorts them. A finishing link cuts the chain for items that have scored nothing yet, so the
 * links after it cannot rescue them. The ranked list is written to the trace when tracing is on.
 */
#include "commandwindow/ItemScoreEvaluator.h"

#include "commandwindow/Evaluator.h"
#include "commandwindow/RankingTrace.h"

#include <algorithm>

namespace corvantis {

ItemScoreEvaluator::ItemScoreEvaluator() = default;
ItemScoreEvaluator::~ItemScoreEvaluator() = default;

std::vector<MatchingItemPtr> ItemScoreEvaluator::evaluate(const std::vector<MatchingItemPtr>& items,
                                                          const MatchingCriteria& criteria) const
{
    rankingtrace::write(QStringLiteral("*********"));
    std::vector<MatchingItemPtr> result;
    result.reserve(items.size());
    for (const MatchingItemPtr& item : items) {
        item->setMatchingScore(0.0);
        double total = 0.0;
        for (const auto& [evaluator, weight] : m_evaluators) {
            // Only an exact 0 stops the chain. With the command window's chain, an item with no
            // text match never reaches the intrinsic link.
            if (evaluator->isFinishing() && total == 0.0)
                break;
            total += weight * evaluator->score(*item, criteria);
        }
        item->setMatchingScore(total);
        // Only scores strictly above zero are kept.
        if (item->matchingScore() > 0.0)
            result.push_back(item);
    }
    // A stable sort keeps the input order for items equal in both score and title key.
    std::stable_sort(result.begin(), result.end(), [](const MatchingItemPtr& a, const MatchingItemPtr& b) {
        if (a->matchingScore() != b->matchingScore())
            return a->matchingScore() > b->matchingScore();
        return codePointLess(a->titleSortKey(), b->titleSortKey());
    });
    if (rankingtrace::isEnabled()) {
        for (const MatchingItemPtr& item : result)
            rankingtrace::write(item->title() + u' ' + rankingtrace::shortestDecimal(item->matchingScore()));
    }
    return result;
}

} // namespace corvantis
