#pragma once

namespace corvantis {

class MatchingCriteria;
class MatchingItem;

// One link of the ranking chain: scores an item against the search. Evaluators are stateless.
class Evaluator {
public:
    Evaluator() = default;
    virtual ~Evaluator() = default;

    [[nodiscard]] virtual double score(const MatchingItem& item, const MatchingCriteria& criteria) const;
    // A finishing evaluator ends the chain for an item that has scored nothing so far.
    [[nodiscard]] virtual bool isFinishing() const;
};

class FinishingEvaluator : public Evaluator {
public:
    [[nodiscard]] bool isFinishing() const override;
};

// The term is a prefix of pString.
class PrefixPreciseStringMatchingEvaluator : public Evaluator {
public:
    [[nodiscard]] double score(const MatchingItem& item, const MatchingCriteria& criteria) const override;
};

// The term occurs somewhere in pString.
class PartialPreciseStringMatchEvaluator : public Evaluator {
public:
    [[nodiscard]] double score(const MatchingItem& item, const MatchingCriteria& criteria) const override;
};

// The term's characters occur in pString in order; neighbours that stay neighbours count double.
class NonContiguousPreciseMatchingStringEvaluator : public Evaluator {
public:
    [[nodiscard]] double score(const MatchingItem& item, const MatchingCriteria& criteria) const override;
};

// Each word of the term against each expanded string: equal, prefix or contained.
class PartialContiguousExpandedStringWordwiseMatchEvaluator : public Evaluator {
public:
    [[nodiscard]] double score(const MatchingItem& item, const MatchingCriteria& criteria) const override;
};

// The expanded strings that occur inside the term.
class PartialContiguousExpandedStringBlockwiseMatchEvaluator : public Evaluator {
public:
    [[nodiscard]] double score(const MatchingItem& item, const MatchingCriteria& criteria) const override;
};

// The item's own weight.
class IntrinsicItemEvaluator : public Evaluator {
public:
    [[nodiscard]] double score(const MatchingItem& item, const MatchingCriteria& criteria) const override;
};

} // namespace corvantis
