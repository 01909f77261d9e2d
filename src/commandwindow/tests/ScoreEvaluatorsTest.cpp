/*
 * Checks the ranking numbers of the command-window evaluator chain. rank builds a fresh chain for
 * each call and returns the items that survive, in order; each item keeps its last score. The
 * table test runs ten terms over four action items and checks both the order and each score, where
 * an absent score means the item was dropped with score 0. The remaining tests pin single
 * evaluators: character counting with combining marks, the weight floor of the wordwise and
 * blockwise evaluators, the tie-break by lower-cased title, dropping before the weight counts, and
 * the trace formatting helpers.
 */
#include "commandwindow/Evaluator.h"
#include "commandwindow/ItemScoreEvaluator.h"
#include "commandwindow/tests/CommandWindowTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace corvantis;
using namespace corvantis::test;
using namespace Qt::StringLiterals;

namespace {

// A fresh chain per call, so no state carries over from one term to the next.
std::vector<MatchingItemPtr> rank(const std::vector<MatchingItemPtr>& items, const QString& term)
{
    return commandWindowChain().evaluate(items, MatchingCriteria(term));
}

QStringList titlesOf(const std::vector<MatchingItemPtr>& items)
{
    QStringList titles;
    for (const MatchingItemPtr& item : items)
        titles.append(item->title());
    return titles;
}

TEST(ScoreEvaluators, WorkedExamplesAddUpAsExplained)
{
    TraceCapture trace;
    const auto exact = actionItem(u"Add to front"_s, {u"Insert"_s, u"at front"_s, u"add"_s}, 10.0);
    // A single exact match on the expanded string "add" with intrinsic 10 sums to 46.35, and the
    // last trace line names the item and its shortest-form score.
    const auto ranked = rank({exact}, u"add"_s);
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_NEAR(exact->matchingScore(), 46.35, 1e-9);
    EXPECT_EQ(trace.lines.last(), u"Add to front 46.35"_s);

    const auto partial = actionItem(u"Add to front"_s, {u"Text"_s, u"additional"_s, u"at front"_s}, 10.0);
    // zz matches nothing, yet the item survives on ad and fr. The trace shows ad found as a prefix
    // of additional and fr inside "at front".
    const auto partialRanked = rank({partial}, u"ad fr zz"_s);
    ASSERT_EQ(partialRanked.size(), 1u);
    EXPECT_NEAR(partial->matchingScore(), 11.3, 1e-9);
    EXPECT_TRUE(trace.lines.contains(u"hasPrefix: ad == additional"_s));
    EXPECT_TRUE(trace.lines.contains(u"contains: fr == at front"_s));
}

TEST(ScoreEvaluators, ScoreTableOfFourActions)
{
    TraceCapture trace;
    const auto a = actionItem(u"Add to front"_s,
                              {u"Text"_s, u"additional"_s, u"at front"_s, u"add"_s, u"insert"_s}, 10.0);
    const auto b = actionItem(u"Add to end"_s, {u"Text"_s, u"additional"_s, u"at end"_s, u"add"_s}, 10.0);
    const auto c = actionItem(u"Remove vowels"_s, {u"Text"_s, u"remove"_s, u"vowels"_s}, 1.0);
    const auto d =
        actionItem(u"Produce roman numeral list"_s, {u"Numbers"_s, u"roman"_s, u"numerals"_s}, 0.0);
    const std::vector<MatchingItemPtr> items{a, b, c, d};

    // An empty optional means the item must be dropped for this term, so the test expects its
    // score to read 0.0.
    struct Row {
        QString term;
        std::optional<double> a, b, c, d;
        QStringList order;
    };
    // Terms cover the empty search, letter case, partial words, a whitespace-only term, a two-word
    // exact match and a term that matches nothing.
    const Row rows[] = {
        {u""_s,
         14.0,
         14.0,
         5.0,
         4.0,
         {u"Add to end"_s, u"Add to front"_s, u"Remove vowels"_s, u"Produce roman numeral list"_s}},
        {u"add"_s, 47.35, 47.62, {}, {}, {u"Add to end"_s, u"Add to front"_s}},
        {u"ADD"_s, 47.35, 47.62, {}, {}, {u"Add to end"_s, u"Add to front"_s}},
        {u"ad fr zz"_s, 12.3, 11.6, {}, {}, {u"Add to front"_s, u"Add to end"_s}},
        {u"fr"_s, 14.0667, {}, {}, {}, {u"Add to front"_s}},
        {u"text"_s, 30.0, 30.0, 3.0, {}, {u"Add to end"_s, u"Add to front"_s, u"Remove vowels"_s}},
        {u"roman"_s, {}, {}, {}, 8.7769, {u"Produce roman numeral list"_s}},
        {u"   "_s, {}, {}, {}, 3.0, {u"Produce roman numeral list"_s}},
        {u"remove vowels"_s, {}, {}, 60.4, {}, {u"Remove vowels"_s}},
        {u"xyz"_s, {}, {}, {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.term.toStdString());
        const auto ranked = rank(items, row.term);
        EXPECT_EQ(titlesOf(ranked), row.order);
        const std::pair<std::shared_ptr<ActionMatchingItem>, std::optional<double>> expected[] = {
            {a, row.a}, {b, row.b}, {c, row.c}, {d, row.d}};
        for (const auto& [item, score] : expected) {
            SCOPED_TRACE(item->title().toStdString());
            // A tolerance of 1e-4 allows the four-decimal values such as 14.0667.
            if (score)
                EXPECT_NEAR(item->matchingScore(), *score, 1e-4);
            else
                EXPECT_EQ(item->matchingScore(), 0.0);
        }
    }
}

TEST(ScoreEvaluators, LengthsAndEqualityAreUserPerceivedCharacters)
{
    const PrefixPreciseStringMatchingEvaluator prefix;
    const PartialPreciseStringMatchEvaluator substring;
    const NonContiguousPreciseMatchingStringEvaluator inOrder;
    const PlainItem cafe(u"Caf\u00e9"_s);
    // A decomposed é matches the composed one and counts as one character.
    const MatchingCriteria decomposed(u"cafe\u0301"_s);
    // The decomposed term counts as four characters: 0.3 times 4, plus 1.0 and 1.0.
    EXPECT_NEAR(prefix.score(cafe, decomposed), 0.3 * 4 + 1.0 + 1.0, 1e-12);
    EXPECT_NEAR(substring.score(cafe, decomposed), 0.5 + 0.4, 1e-12);
    // The in-order evaluator gives the whole decomposed term 7.0.
    EXPECT_EQ(inOrder.score(cafe, decomposed), 7.0);
    // A plain e is not the first half of é.
    EXPECT_EQ(prefix.score(cafe, MatchingCriteria(u"cafe"_s)), 0.0);
    EXPECT_EQ(substring.score(cafe, MatchingCriteria(u"afe"_s)), 0.0);
    // The in-order walk stops at once when the term is longer than the name.
    EXPECT_EQ(inOrder.score(PlainItem(u"ab"_s), MatchingCriteria(u"abc"_s)), 0.0);
}

TEST(ScoreEvaluators, WeightedEvaluatorsNeedAnActionItemAndFloorItsWeight)
{
    // Each evaluator scores only ActionMatchingItems; a plain item gets 0 even when its expanded
    // string equals the term.
    const PartialContiguousExpandedStringWordwiseMatchEvaluator wordwise;
    const PartialContiguousExpandedStringBlockwiseMatchEvaluator blockwise;
    const IntrinsicItemEvaluator intrinsic;
    const PlainItem plain(u"Dates"_s, {u"year"_s});
    const MatchingCriteria year(u"year"_s);
    EXPECT_EQ(wordwise.score(plain, year), 0.0);
    EXPECT_EQ(blockwise.score(plain, year), 0.0);
    EXPECT_EQ(intrinsic.score(plain, year), 0.0);

    const auto weightless = actionItem(u"Dates"_s, {u"year"_s, u"month"_s}, 0.0);
    // With intrinsic 0 the weight is floored, so a single hit scores 0.1 rather than 0.
    EXPECT_NEAR(wordwise.score(*weightless, year), 0.1, 1e-12);
    EXPECT_NEAR(blockwise.score(*weightless, year), 0.1, 1e-12);
    EXPECT_EQ(intrinsic.score(*weightless, year), 0.0);

    // Every word a whole expanded string: one straight match each and no misses.
    const auto weighted = actionItem(u"Dates"_s, {u"year"_s, u"month"_s}, 3.0);
    // Capital letters and the doubled space still give two whole-word hits, each worth the weight
    // 3.0, for 6.0.
    EXPECT_NEAR(wordwise.score(*weighted, MatchingCriteria(u"Month  year"_s)), 6.0, 1e-12);
    // Misses cost 0.2 each and the score never goes below zero.
    EXPECT_EQ(wordwise.score(*weightless, MatchingCriteria(u"year aa bb cc"_s)), 0.0);
    // An empty expanded string (left by a trailing comma) is found nowhere.
    const auto withBlank = actionItem(u"Dates"_s, {u""_s}, 3.0);
    EXPECT_EQ(blockwise.score(*withBlank, year), 0.0);
}

TEST(ScoreEvaluators, EqualScoresSortByLowerCasedTitleThenKeepTheirOrder)
{
    TraceCapture trace;
    ItemScoreEvaluator chain;
    chain.setEvaluators({{std::make_shared<PartialPreciseStringMatchEvaluator>(), 1.0}});
    const auto upper = std::make_shared<PlainItem>(u"B"_s);
    const auto lower = std::make_shared<PlainItem>(u"b"_s);
    const auto first = std::make_shared<PlainItem>(u"a"_s);
    // Code-point order puts U+E000 before U+1F600; UTF-16 order would reverse them.
    const auto accented = std::make_shared<PlainItem>(u"\u00e9"_s);
    const auto astral = std::make_shared<PlainItem>(u"\U0001F600"_s);
    const auto privateUse = std::make_shared<PlainItem>(u"\uE000"_s);
    const auto ranked =
        chain.evaluate({upper, astral, lower, privateUse, accented, first}, MatchingCriteria());
    EXPECT_EQ(titlesOf(ranked),
              (QStringList{u"a"_s, u"B"_s, u"b"_s, u"\u00e9"_s, u"\uE000"_s, u"\U0001F600"_s}));
}

TEST(ScoreEvaluators, FinishingEvaluatorDropsItemsBeforeTheirWeightCounts)
{
    TraceCapture trace;
    const auto heavy = actionItem(u"Rename to date"_s, {u"Date"_s}, 10.0);
    // Two letters found nowhere drop the item, and its intrinsic 10 never counts, so its score
    // reads 0.
    EXPECT_TRUE(rank({heavy}, u"qq"_s).empty());
    EXPECT_EQ(heavy->matchingScore(), 0.0);

    trace.lines.clear();
    // Even an empty item list writes exactly one trace line.
    EXPECT_TRUE(commandWindowChain().evaluate({}, MatchingCriteria(u"x"_s)).empty());
    EXPECT_EQ(trace.lines, QStringList{u"*********"_s});
}

TEST(RankingTrace, LinesAreQuotedAndNumbersShortest)
{
    // Quotes, backslashes and newlines are escaped and the result is wrapped in double quotes.
    EXPECT_EQ(rankingtrace::quoted(u"a \"b\"\\\n"_s), u"\"a \\\"b\\\"\\\\\\n\""_s);
    // Whole numbers keep a trailing ".0". Other values print the fewest digits that read back to
    // the same double, which is why 0.1 + 0.2 shows all seventeen.
    EXPECT_EQ(rankingtrace::shortestDecimal(4.0), u"4.0"_s);
    EXPECT_EQ(rankingtrace::shortestDecimal(46.35), u"46.35"_s);
    EXPECT_EQ(rankingtrace::shortestDecimal(0.1 + 0.2), u"0.30000000000000004"_s);
}

} // namespace
