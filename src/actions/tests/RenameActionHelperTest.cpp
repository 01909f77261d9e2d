/*
 * Tests of the `RenameActionHelper` functions shared by the actions. `findInsertionPointIn`
 * locates the n-th occurrence counted from either end. The insert functions place text at a
 * position or next to found text and record it in the output context's source and result change
 * scripts. `adaptChangeScript` shifts a script, `markDifferencesBetweenString` marks changed
 * characters, and a group of calls builds the filter change script line by line. The description
 * functions turn mode numbers into phrases.
 */
#include "actions/RenameActionHelper.h"

#include "ActionsTestSupport.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// One search case: the occurrence mode, the flag mask, and the expected UTF-16 index, or -1 when
// there is no such occurrence.
struct OccurrenceCase {
    const char16_t* text;
    const char16_t* search;
    qint64 mode;
    quint32 mask;
    qint64 expected;
};

TEST(RenameActionHelperTest, FindsTheChosenOccurrenceWithoutOverlapFromEitherEnd)
{
    // Worked: "an" occurs in "banana" at 1 and 3, so mode 0 gives 1, mode 1 gives 3, mode 2 has no
    // third match. Modes 6 and 7 count from the end (3, then 1). In "aaa", "aa" is found at 0 from
    // the start but at 1 from the end, and no second match exists either way because matches do
    // not overlap. Mask 1 ignores case and mask 2 does not.
    const OccurrenceCase cases[] = {
        {u"banana", u"an", 0, 0, 1}, {u"banana", u"an", 1, 0, 3}, {u"banana", u"an", 2, 0, -1},
        {u"banana", u"an", 6, 0, 3}, {u"banana", u"an", 7, 0, 1}, {u"banana", u"an", 8, 0, -1},
        {u"aaaa", u"aa", 0, 0, 0},   {u"aaaa", u"aa", 1, 0, 2},   {u"aaaa", u"aa", 2, 0, -1},
        {u"aaaa", u"aa", 6, 0, 2},   {u"aaaa", u"aa", 7, 0, 0},   {u"aaa", u"aa", 0, 0, 0},
        {u"aaa", u"aa", 1, 0, -1},   {u"aaa", u"aa", 6, 0, 1},    {u"aaa", u"aa", 7, 0, -1},
        {u"abcabc", u"b", 0, 0, 1},  {u"abcabc", u"b", 1, 0, 4},  {u"abcabc", u"b", 2, 0, -1},
        {u"abcabc", u"b", 6, 0, 4},  {u"abcabc", u"b", 7, 0, 1},  {u"abcabc", u"b", 8, 0, -1},
        {u"ABC", u"b", 0, 0, -1},    {u"ABC", u"b", 0, 1, 1},     {u"ABC", u"b", 0, 2, -1},
        {u"abc", u"", 0, 0, -1},     {u"", u"a", 0, 0, -1},       {u"abc", u"b", -1, 0, -1},
        {u"abc", u"b", -7, 0, -1},   {u"abcabc", u"bc", 0, 0, 1}, {u"abcabc", u"bc", 6, 0, 4},
    };
    for (const OccurrenceCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const QString search = QString::fromUtf16(c.search);
        SCOPED_TRACE(text.toStdString() + " / " + search.toStdString() + " mode " + std::to_string(c.mode) +
                     " mask " + std::to_string(c.mask));
        EXPECT_EQ(RenameActionHelper::findInsertionPointIn(text, search, c.mode, c.mask), c.expected);
    }
}

TEST(RenameActionHelperTest, InsertsAtPositionsFromEitherEndAndRefusesPositionsOutsideTheName)
{
    struct Case {
        qint64 position;
        qint64 fromEnd;
        const char16_t* expected;
        qint64 index; // -1: nothing recorded
    };
    // "abcd" has four characters: position 2 from the end lands at index 2, and position 4 from
    // the end lands at index 0. Positions 5 and -1 lie outside the name from either end and are
    // refused.
    const Case cases[] = {
        {0, 0, u"Xabcd", 0}, {4, 0, u"abcdX", 4}, {0, 1, u"abcdX", 4}, {2, 1, u"abXcd", 2},
        {4, 1, u"Xabcd", 0}, {5, 0, u"abcd", -1}, {5, 1, u"abcd", -1}, {-1, 0, u"abcd", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + (c.fromEnd ? " from the end" : " from the start"));
        OutputContext output;
        const QString result =
            RenameActionHelper::insertIntoAtPosition(u"X"_s, u"abcd"_s, c.position, c.fromEnd, output);
        EXPECT_EQ(result, QString::fromUtf16(c.expected));
        // A refused insertion must leave both scripts empty. A successful one marks the inserted
        // "X" as a one-unit range in the result and as a point in the source.
        if (c.index < 0) {
            EXPECT_TRUE(output.sourceNameChangeScript.empty());
            EXPECT_TRUE(output.resultNameChangeScript.empty());
        } else {
            EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(c.index, 1)});
            EXPECT_EQ(output.sourceNameChangeScript, ChangeScript{position(c.index)});
        }
    }
}

// Every action that places text at a position, or next to found text, goes through these helpers.
TEST(RenameActionHelperTest, InsertionNeverSplitsAComposedCharacter)
{
    struct Case {
        const char16_t* name;
        qint64 position;
        qint64 fromEnd;
        const char16_t* expected;
    };
    // A position inside a composed character moves to the character's boundary away from the end
    // it is counted from. In "😀ab😀" (six units), position 1 from the start lies inside the emoji
    // and moves to index 2; position 1 from the end is unit 5, which moves back to index 4.
    // Position 2 in the flag lies between its two code points and still moves to the end.
    const Case cases[] = {
        {u"\U0001F600ab\U0001F600", 1, 0, u"\U0001F600Xab\U0001F600"},
        {u"\U0001F600ab\U0001F600", 5, 0, u"\U0001F600ab\U0001F600X"},
        {u"\U0001F600ab\U0001F600", 1, 1, u"\U0001F600abX\U0001F600"},
        {u"\U0001F600ab\U0001F600", 5, 1, u"X\U0001F600ab\U0001F600"},
        {u"\U0001F600ab\U0001F600", 2, 0, u"\U0001F600Xab\U0001F600"},
        {u"q\u0303a", 1, 0, u"q\u0303Xa"},
        {u"q\u0303a", 2, 1, u"Xq\u0303a"},
        {u"\U0001F1EB\U0001F1F7", 2, 0, u"\U0001F1EB\U0001F1F7X"}, // one flag, two code points
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString() + " at " + std::to_string(c.position) +
                     (c.fromEnd ? " from the end" : ""));
        OutputContext output;
        const QString result =
            RenameActionHelper::insertIntoAtPosition(u"X"_s, name, c.position, c.fromEnd, output);
        EXPECT_EQ(result, QString::fromUtf16(c.expected));
        // The scripts must point at wherever "X" actually landed after the move to a boundary.
        const qint64 index = result.indexOf(u'X');
        EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(index, 1)});
        EXPECT_EQ(output.sourceNameChangeScript, ChangeScript{position(index)});
    }

    OutputContext output;
    // Searching for "q" finds the start of the composed "q̃", so the text after it goes after the
    // whole character at index 2. Searching for the combining tilde alone places the text before
    // the character.
    EXPECT_EQ(RenameActionHelper::insertIntoAfterExistingText(u"X"_s, u"q\u0303a"_s, u"q"_s, 0, 0, output),
              u"q\u0303Xa"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(2, 1)});
    output.clear();
    EXPECT_EQ(
        RenameActionHelper::insertIntoInFrontOfExistingText(u"X"_s, u"q\u0303a"_s, u"\u0303"_s, 0, 0, output),
        u"Xq\u0303a"_s);
}

TEST(RenameActionHelperTest, InsertsBeforeAndAfterOccurrencesOrLeavesTheNameAlone)
{
    OutputContext output;
    EXPECT_EQ(RenameActionHelper::insertIntoAfterExistingText(u"X"_s, u"abc"_s, u"b"_s, 0, 0, output),
              u"abXc"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(2, 1)});
    EXPECT_EQ(output.sourceNameChangeScript, ChangeScript{position(2)});

    output.clear();
    // Mode 6 picks the last "b" of "abab", at index 3, so "X" goes just before it.
    EXPECT_EQ(RenameActionHelper::insertIntoInFrontOfExistingText(u"X"_s, u"abab"_s, u"b"_s, 6, 0, output),
              u"abaXb"_s);

    output.clear();
    // An empty search text or a missing insert text leaves the name alone, and neither call
    // records anything in the scripts.
    EXPECT_EQ(RenameActionHelper::insertIntoInFrontOfExistingText(u"X"_s, u"abc"_s, u""_s, 0, 0, output),
              u"abc"_s);
    EXPECT_EQ(RenameActionHelper::insertIntoAfterExistingText(std::nullopt, u"abc"_s, u"b"_s, 0, 0, output),
              u"abc"_s);
    EXPECT_TRUE(output.sourceNameChangeScript.empty());
    EXPECT_TRUE(output.resultNameChangeScript.empty());

    // Case-insensitive: the text after the match starts where the matched range ends.
    output.clear();
    EXPECT_EQ(
        RenameActionHelper::insertIntoAfterExistingText(u"-"_s, u"xSTRASSEx"_s, u"strasse"_s, 0, 1, output),
        u"xSTRASSE-x"_s);
}

TEST(RenameActionHelperTest, ShiftsRangesAndPositionsButNotExclusionRanges)
{
    const ChangeScript script{range(0, 2), position(1), deletion(2, 3), exclusion(0, 5)};
    // An offset of 3 moves ranges, positions and deletions by 3 and leaves the exclusion at 0; an
    // offset of 0 returns the script unchanged.
    EXPECT_EQ(RenameActionHelper::adaptChangeScript(script, 3),
              (ChangeScript{range(3, 2), position(4), deletion(5, 3), exclusion(0, 5)}));
    EXPECT_EQ(RenameActionHelper::adaptChangeScript(script, 0), script);
}

TEST(RenameActionHelperTest, MarksDifferingComposedCharacters)
{
    OutputContext output;
    // Only the é differs, and it sits at index 3 of "Café", so the source gets range(3, 1).
    RenameActionHelper::markDifferencesBetweenString(u"Café"_s, u"Cafe"_s, output);
    EXPECT_EQ(output.sourceNameChangeScript, ChangeScript{range(3, 1)});

    output.clear();
    RenameActionHelper::markDifferencesBetweenString(u"abc"_s, u"abc"_s, output);
    // Equal strings and a null first string both leave the script empty.
    RenameActionHelper::markDifferencesBetweenString(QString(), u"abc"_s, output);
    EXPECT_TRUE(output.sourceNameChangeScript.empty());

    // An emoji is one character: the mark covers both code units and the next one stays aligned.
    output.clear();
    RenameActionHelper::markDifferencesBetweenString(u"\U0001F600ab"_s, u"\U0001F601aB"_s, output);
    EXPECT_EQ(output.sourceNameChangeScript, (ChangeScript{range(0, 2), range(3, 1)}));
}

TEST(RenameActionHelperTest, BuildsTheFilterScriptLineByLineAndKeepsOneVerdictOfEachKind)
{
    OutputContext output;
    // No filter script exists yet, so this verdict is dropped rather than creating one.
    RenameActionHelper::setGlobalFilterPassed(true, output);
    EXPECT_FALSE(output.filterChangeScript.has_value()) << "no filter script, no verdict";

    std::vector<FilterLineEntry>& third = RenameActionHelper::getOrCreateArrayWithKeyWithIndex(2, output);
    EXPECT_TRUE(third.empty());
    ASSERT_TRUE(output.filterChangeScript.has_value());
    EXPECT_EQ(output.filterChangeScript->lines.size(), 3u);
    EXPECT_EQ(filterScriptToVariant(*output.filterChangeScript),
              (QVariantList{
                  QVariantMap{{u"lines"_s, QVariantList{QVariantList(), QVariantList(), QVariantList()}}}}));

    RenameActionHelper::addRangeForFilterScriptInContext(1, 2, 0, output);
    RenameActionHelper::setFilterPassed(true, 0, output);
    RenameActionHelper::setGlobalFilterPassed(true, output);
    RenameActionHelper::setFilterFailedBecauseNotFile(true, output);
    RenameActionHelper::setGlobalFilterPassed(false, output);
    RenameActionHelper::setFilterFailedBecauseNotFile(false, output);

    const QVariantList expected{
        QVariantMap{{u"lines"_s, QVariantList{QVariantList{QVariantMap{{u"range"_s, QVariantList{1, 2}}},
                                                           QVariantMap{{u"filterPassed"_s, true}}},
                                              QVariantList(), QVariantList()}}},
        QVariantMap{{u"globalFilterPassed"_s, false}},
        QVariantMap{{u"filterFailedBecauseNotFile"_s, false}},
    };
    EXPECT_EQ(filterScriptToVariant(*output.filterChangeScript), expected);

    // Flushing empties the script's entries.
    RenameActionHelper::flushFilterChangeScriptInContext(output);
    EXPECT_TRUE(output.filterChangeScript->entries.empty());
}

TEST(RenameActionHelperTest, PhrasesModesAndAnswersEmptyOutsideTheirRange)
{
    EXPECT_EQ(RenameActionHelper::descriptionForPosition(3, 1), u"3 from the end"_s);
    EXPECT_EQ(RenameActionHelper::descriptionForPosition(0, 0), u"0 from the start"_s);
    EXPECT_EQ(RenameActionHelper::descriptionForOccurrenceSearchMode(6), u"the last occurrence of"_s);
    // The same mode number can be valid in one table and not in another: 12 has a replacement
    // phrase but no search phrase and no remove-anywhere phrase, and 13 has none.
    EXPECT_EQ(RenameActionHelper::descriptionForOccurrenceReplacementMode(12),
              u"only the sixth to last occurrence of"_s);
    for (qint64 mode : {-1, 12, 99})
        EXPECT_TRUE(RenameActionHelper::descriptionForOccurrenceSearchMode(mode).isEmpty()) << mode;
    EXPECT_TRUE(RenameActionHelper::descriptionForOccurrenceRemoveAnywhereMode(12).isEmpty());
    EXPECT_TRUE(RenameActionHelper::descriptionForOccurrenceReplacementMode(13).isEmpty());
    // Flag 1 adds the ignoring-case clause; 2 just ends the sentence.
    EXPECT_EQ(RenameActionHelper::userDescriptionIgnore(1), u" while ignoring case."_s);
    EXPECT_EQ(RenameActionHelper::userDescriptionIgnore(2), u"."_s);
}

} // namespace
} // namespace corvantis::test
