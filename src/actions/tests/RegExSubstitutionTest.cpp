/*
 * Tests of the `RegExSubstitution` functions. `rearrange` matches a pattern against the whole name
 * and builds a new name from a template. `expand` fills a template from captures in the rearrange
 * or replace dialect, and `legacySubstitute` does the same for the older `$n` form. `replace`
 * rewrites every match and marks the source and result ranges. Failures come back as an empty
 * optional, and an optional `MatchStatus` out-parameter tells a missing group or a timeout apart
 * from a plain failure. The last tests cover `validationMessage`, the compiled-pattern `Cache`,
 * the shared cache under concurrent clearing, and the older `RegExActionHelper` running on the
 * same engine.
 */
#include "actions/modern/RegExSubstitution.h"

#include "actions/RegExActionHelper.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using namespace RegExSubstitution;

// Builds the expected `TextRange` list from (location, length) pairs so that results can be
// compared in one expression.
std::vector<TextRange> ranges(std::initializer_list<std::pair<qint64, qint64>> list)
{
    std::vector<TextRange> result;
    for (const auto& [location, length] : list)
        result.push_back({location, length});
    return result;
}

TEST(RegExSubstitution, RearrangeBuildsTheNameFromCapturesAndMarksWhereTheyLanded)
{
    // The template "$4 $3.$2.$1" gives "holiday 17.05.2021". The capture ranges are positions in
    // the new name: "holiday" at 0 (7 long), "17" at 8, "05" at 11 and "2021" at 14 (4 long).
    // Index 0 of `captures` holds the whole match.
    const auto result =
        rearrange(u"2021-05-17 holiday"_s, uR"((\d+)-(\d+)-(\d+) (.*))"_s, u"$4 $3.$2.$1"_s, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->newName, u"holiday 17.05.2021"_s);
    EXPECT_EQ(result->captureRanges, ranges({{0, 7}, {8, 2}, {11, 2}, {14, 4}}));
    EXPECT_EQ(result->captures,
              (QStringList{u"2021-05-17 holiday"_s, u"2021"_s, u"05"_s, u"17"_s, u"holiday"_s}));
}

TEST(RegExSubstitution, RearrangeNeedsTheWholeNameAndKeepsCapturesWhenTheTemplateFails)
{
    // "\d+" matches only the "1" of "a1", and that is not the whole name, so there is no result;
    // the same goes for an empty or unbalanced pattern.
    EXPECT_FALSE(rearrange(u"a1"_s, uR"(\d+)"_s, u"x"_s, false));
    EXPECT_FALSE(rearrange(u"a1"_s, u""_s, u"x"_s, false));
    EXPECT_FALSE(rearrange(u"a1"_s, u"(a"_s, u"x"_s, false));

    MatchStatus status = MatchStatus::completed;
    // Here the match itself succeeds, so the result exists and keeps the whole match plus two
    // groups (three entries). Only `newName` is empty, because $3 names a group the pattern lacks.
    const auto missingGroup = rearrange(u"a_b"_s, u"(.*)_(.*)"_s, u"$1-$3"_s, false, &status);
    EXPECT_EQ(status, MatchStatus::missingGroup);
    ASSERT_TRUE(missingGroup);
    EXPECT_FALSE(missingGroup->newName);
    EXPECT_EQ(missingGroup->captures.size(), 3);

    // An empty template also leaves `newName` unset, even though `expand` on an empty template
    // yields empty text.
    const auto emptyTemplate = rearrange(u"a_b"_s, u"(.*)_(.*)"_s, u""_s, false);
    ASSERT_TRUE(emptyTemplate);
    EXPECT_FALSE(emptyTemplate->newName);

    const auto ignoringCase = rearrange(u"ABC"_s, u"(a)bc"_s, u"$1"_s, true);
    ASSERT_TRUE(ignoringCase && ignoringCase->newName);
    EXPECT_EQ(*ignoringCase->newName, u"A"_s);
}

TEST(RegExSubstitution, TemplateExpansionTable)
{
    struct Row {
        QString templateText;
        QStringList captures;
        TemplateDialect dialect;
        std::optional<QString> expected;
    };
    const QStringList abcd{u"abcd"_s, u"ab"_s, u"cd"_s};
    const QStringList emptyFirst{u"cd"_s, u""_s, u"cd"_s};
    // Worked rules: in the rearrange dialect "\1" is group 1 ("ab"), while in the replace dialect
    // it is an escaped "1". "$12" reads only one digit and gives "ab" followed by "2". A reference
    // past the captures, such as $9 with four entries, fails the whole expansion. "\U" on "ß" maps
    // one character to two, giving "STRASSE". Unknown or trailing escapes and a "$" without a
    // digit stay as written.
    const Row rows[] = {
        {uR"(\U$1\E-$2)"_s, abcd, TemplateDialect::rearrange, u"AB-cd"_s},
        {uR"(\u$1$2)"_s, abcd, TemplateDialect::rearrange, u"Abcd"_s},
        // A pending one-shot conversion waits for a piece that is not empty.
        {uR"(\u$1$2)"_s, emptyFirst, TemplateDialect::rearrange, u"Cd"_s},
        // The one-shot conversion replaces a running one and ends in no conversion.
        {uR"(\U\l$1$2)"_s, {u"x"_s, u"AB"_s, u"CD"_s}, TemplateDialect::replace, u"aBCD"_s},
        {uR"(\1)"_s, abcd, TemplateDialect::rearrange, u"ab"_s},
        {uR"(\n)"_s, abcd, TemplateDialect::rearrange, uR"(\n)"_s},
        {uR"(\1)"_s, abcd, TemplateDialect::replace, u"1"_s},
        {uR"(\$1)"_s, abcd, TemplateDialect::replace, u"$1"_s},
        {uR"(\\)"_s, abcd, TemplateDialect::replace, uR"(\)"_s},
        {u"$12"_s, abcd, TemplateDialect::rearrange, u"ab2"_s},
        {u"$9"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}, TemplateDialect::rearrange, std::nullopt},
        {u"$x and $"_s, abcd, TemplateDialect::replace, u"$x and $"_s},
        {u"trailing \\"_s, abcd, TemplateDialect::rearrange, u"trailing \\"_s},
        {u"$99"_s, abcd, TemplateDialect::replace, std::nullopt},
        {uR"(\Ustraße $1)"_s, abcd, TemplateDialect::replace, u"STRASSE AB"_s},
        {u""_s, abcd, TemplateDialect::replace, u""_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.templateText.toStdString());
        const auto expansion = expand(row.templateText, row.captures, row.dialect);
        // Comparing presence first stops the row before a missing value would be dereferenced.
        ASSERT_EQ(expansion.has_value(), row.expected.has_value());
        if (expansion) {
            EXPECT_EQ(expansion->text, *row.expected);
        }
    }
}

TEST(RegExSubstitution, CaptureTextIsNeverReadAsTemplate)
{
    // Capture 1 holds "$2" and capture 2 holds "\U$0". Both are inserted as plain text, so the
    // output is exactly "$2-\U$0".
    const auto expansion = expand(u"$1-$2"_s, {u"x"_s, u"$2"_s, uR"(\U$0)"_s}, TemplateDialect::rearrange);
    ASSERT_TRUE(expansion);
    EXPECT_EQ(expansion->text, uR"($2-\U$0)"_s);

    EXPECT_EQ(legacySubstitute(u"$2_$1"_s, {u"ab12"_s, u"ab"_s, u"12"_s}), u"12_ab"_s);
    // `legacySubstitute` treats $1 past the captures as a failure, but leaves an out-of-range $9
    // in place as text; "\0" and "$0" both give the whole match.
    EXPECT_EQ(legacySubstitute(u"$1"_s, {u"ab"_s}), std::nullopt);
    EXPECT_EQ(legacySubstitute(u"$9"_s, {u"ab"_s}), u"$9"_s);
    EXPECT_EQ(legacySubstitute(uR"(\0 $0)"_s, {u"ab"_s}), u"ab ab"_s);
    // A capture holding a reference is inserted as it is, not substituted again.
    EXPECT_EQ(legacySubstitute(u"$1$2"_s, {u"ab"_s, u"$2"_s, u"Z"_s}), u"$2Z"_s);
    // An empty first capture makes the substitution fail, even though capture 1 exists.
    EXPECT_EQ(legacySubstitute(u"$1"_s, {u""_s, u"x"_s}), std::nullopt);
}

TEST(RegExSubstitution, ReplaceMarksMatchesAndReplacements)
{
    // Removing each "a" from "banana" marks the three a's at 1, 3 and 5 in the source. In "bnn" it
    // leaves zero-length result marks at 1, 2 and 3, where the removed text used to be.
    const auto banana = replace(u"banana"_s, u"a"_s, u""_s, false);
    ASSERT_TRUE(banana);
    EXPECT_EQ(banana->newName, u"bnn"_s);
    EXPECT_EQ(banana->sourceRanges, ranges({{1, 1}, {3, 1}, {5, 1}}));
    EXPECT_EQ(banana->resultRanges, ranges({{1, 0}, {2, 0}, {3, 0}}));

    // The run of two spaces at 1 becomes one "_" at 1; the single space at 4 becomes "_" at 3,
    // because the first replacement shortened the name by one.
    const auto spaces = replace(u"a  b c"_s, uR"(\s+)"_s, u"_"_s, false);
    ASSERT_TRUE(spaces);
    EXPECT_EQ(spaces->newName, u"a_b_c"_s);
    EXPECT_EQ(spaces->sourceRanges, ranges({{1, 2}, {4, 1}}));
    EXPECT_EQ(spaces->resultRanges, ranges({{1, 1}, {3, 1}}));

    const auto words = replace(u"hello world"_s, uR"((\w+))"_s, uR"(\u$1)"_s, false);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->newName, u"Hello World"_s);

    // No result here: "x*" can only match the empty string; replacing the whole name with "" would
    // leave it empty; "a" to "a" changes nothing.
    EXPECT_FALSE(replace(u"abc"_s, u"x*"_s, u"y"_s, false));
    EXPECT_FALSE(replace(u"abc"_s, u"abc"_s, u""_s, false));
    EXPECT_FALSE(replace(u"abc"_s, u"a"_s, u"a"_s, false));
    MatchStatus status = MatchStatus::completed;
    // Both calls fail, but the status tells them apart: $2 is a missing group, while $1 just
    // rewrites "a" to "a" and completes with no change.
    EXPECT_FALSE(replace(u"abc"_s, u"(a)"_s, u"$2"_s, false, &status));
    EXPECT_EQ(status, MatchStatus::missingGroup);
    EXPECT_FALSE(replace(u"abc"_s, u"(a)"_s, u"$1"_s, false, &status));
    EXPECT_EQ(status, MatchStatus::completed);
    EXPECT_FALSE(replace(u"abc"_s, u"B"_s, u"x"_s, false));
    const auto ignoringCase = replace(u"abc"_s, u"B"_s, u"x"_s, true);
    ASSERT_TRUE(ignoringCase);
    EXPECT_EQ(ignoringCase->newName, u"axc"_s);
}

TEST(RegExSubstitution, ReplaceHandlesEveryOccurrenceOfALongName)
{
    // All 255 single-character matches are replaced and marked, one source range each.
    const QString name(255, u'a');
    const auto result = replace(name, u"a"_s, u"b"_s, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->newName, QString(255, u'b'));
    EXPECT_EQ(result->sourceRanges.size(), 255u);
}

TEST(RegExSubstitution, ValidationMessages)
{
    const QString parenthesis = u"The pattern has an unmatched parenthesis."_s;
    const QString nothingToRepeat = u"The pattern has a quantifier (*, + or ?) with nothing to repeat."_s;
    // Each pattern is paired with its expected message. A parenthesis quoted between \Q and \E, an
    // empty pattern and a named group are all valid, so their message is empty.
    const std::pair<QString, QString> rows[] = {
        {u"(ab"_s, parenthesis},
        {u"ab)"_s, parenthesis},
        {u"[ab"_s, u"The pattern has an unmatched square bracket."_s},
        {u"ab\\"_s, u"The pattern ends with a lone backslash."_s},
        {u"*ab"_s, nothingToRepeat},
        {u"a|+b"_s, nothingToRepeat},
        {u"(?z)"_s, u"The pattern is not a valid regular expression."_s},
        {uR"(\Q(\E)"_s, u""_s},
        {u""_s, u""_s},
        {u"(?<name>x)"_s, u""_s},
    };
    for (const auto& [pattern, expected] : rows) {
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_EQ(validationMessage(pattern), expected);
    }
}

TEST(RegExSubstitution, CacheEmptiesAtCapacityAndCachesFailures)
{
    // Capacity 64: sixty-four distinct patterns fill the cache, and looking up "p0" again is a hit
    // that keeps the size at 64.
    Cache cache(64);
    for (int i = 0; i < 64; ++i)
        (void)cache.compilation(u"p"_s + QString::number(i), false, false);
    EXPECT_EQ(cache.size(), 64u);
    const CompiledPattern kept = cache.compilation(u"p0"_s, false, false);
    EXPECT_EQ(cache.size(), 64u);
    // The 65th distinct key empties the cache before it is stored, which leaves size 1. The failed
    // compilation is cached too, so a second lookup of "(bad" does not grow the cache.
    EXPECT_FALSE(cache.compilation(u"(bad"_s, false, false));
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_FALSE(cache.compilation(u"(bad"_s, false, false));
    EXPECT_EQ(cache.size(), 1u);
    // The four forms of one pattern are four entries.
    (void)cache.compilation(u"x"_s, true, false);
    (void)cache.compilation(u"x"_s, false, true);
    (void)cache.compilation(u"x"_s, true, true);
    (void)cache.compilation(u"x"_s, false, false);
    // Pattern text and the two flags together form the key: the four flag combinations of "x" plus
    // "(bad" give 5 entries.
    EXPECT_EQ(cache.size(), 5u);

    // A pattern taken out before the cache let it go stays usable.
    cache.clear();
    ASSERT_TRUE(kept);
    // "p0" has no groups, so the only capture is the whole match found inside "xp0y".
    EXPECT_EQ(firstMatchCaptures(kept, u"xp0y"_s), QStringList{u"p0"_s});
}

TEST(RegExSubstitution, MatchingFromSeveralThreadsWhileTheCacheIsCleared)
{
    constexpr int kThreads = 4;
    // Counts the main thread as well, so all four workers start matching at the moment it starts
    // clearing the shared cache.
    std::latch start(kThreads + 1);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < 300; ++i) {
                const auto result = replace(u"IMG_1234"_s, uR"((\d+))"_s, u"[$1]"_s, false);
                // `wrong` is atomic because all four workers may increment it at the same time.
                if (!result || result->newName != u"IMG_[1234]"_s)
                    ++wrong;
            }
        });
    }
    start.arrive_and_wait();
    for (int i = 0; i < 300; ++i)
        sharedCache().clear();
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(RegExSubstitution, CatastrophicPatternTimesOutAndTheNextMatchWorks)
{
    // Forty "a"s followed by "!" make the nested quantifier fail slowly. The test expects a
    // timeout, not a hang.
    const QString name = QString(40, u'a') + u"!"_s;
    MatchStatus status = MatchStatus::completed;
    EXPECT_FALSE(replace(name, u"(a+)+$"_s, u"x"_s, false, &status));
    EXPECT_EQ(status, MatchStatus::timedOut);
    EXPECT_FALSE(rearrange(name, u"(a|aa)+"_s, u"x"_s, false, &status));
    EXPECT_EQ(status, MatchStatus::timedOut);

    // The status is overwritten by the next call, and the same pattern still works on a short
    // name: "aaa" anchored at the end is replaced whole by "x".
    const auto next = replace(u"aaa"_s, u"(a+)+$"_s, u"x"_s, false, &status);
    EXPECT_EQ(status, MatchStatus::completed);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->newName, u"x"_s);
}

TEST(RegExSubstitution, OlderCaptureHelperUsesTheSameEngine)
{
    // The helper returns the whole match followed by each group. It returns an empty list for no
    // match, an invalid pattern or a timed-out match alike.
    EXPECT_EQ(RegExActionHelper::captureComponentsFrom(u"IMG_1234"_s, uR"((\D+)_(\d+))"_s, false),
              (QStringList{u"IMG_1234"_s, u"IMG"_s, u"1234"_s}));
    EXPECT_TRUE(RegExActionHelper::captureComponentsFrom(u"IMG"_s, uR"((\d+))"_s, false).isEmpty());
    EXPECT_TRUE(RegExActionHelper::captureComponentsFrom(u"IMG"_s, u"(bad"_s, false).isEmpty());
    EXPECT_TRUE(
        RegExActionHelper::captureComponentsFrom(QString(40, u'a') + u"!"_s, u"(a+)+$"_s, false).isEmpty());
}

} // namespace
} // namespace corvantis
