#pragma once

#include "commandwindow/MatchingItem.h"

#include <memory>
#include <utility>
#include <vector>

namespace corvantis {

class Evaluator;

// Scores items as the weighted sum of a chain of evaluators, keeps those above zero and ranks them.
class ItemScoreEvaluator {
public:
    using WeightedEvaluator = std::pair<std::shared_ptr<Evaluator>, double>;

    ItemScoreEvaluator();
    ~ItemScoreEvaluator();

    [[nodiscard]] const std::vector<WeightedEvaluator>& evaluators() const { return m_evaluators; }
    void setEvaluators(std::vector<WeightedEvaluator> evaluators) { m_evaluators = std::move(evaluators); }

    // Writes every item's matchingScore and answers the items above zero: highest score first, then by
    // lower-cased title in code-point order, then in the order given.
    [[nodiscard]] std::vector<MatchingItemPtr> evaluate(const std::vector<MatchingItemPtr>& items,
                                                        const MatchingCriteria& criteria) const;

private:
    std::vector<WeightedEvaluator> m_evaluators;
};

} // namespace corvantis
