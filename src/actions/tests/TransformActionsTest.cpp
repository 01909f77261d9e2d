/*
 * Tests the classic transform actions through the fixture's registry. It checks that each name is
 * registered, then runs table rows through expectRows and expectDescriptions. Each expectRows row
 * gives an action name, parameters, an input name, the expected name, and the expected source and
 * result change scripts. A few tests build actions directly to check how stored parameters are cut
 * or clamped, how pattern items change the allowed set, and how NumberTokenizer finds blocks of
 * digits counting from either end.
 */
#include "ClassicTransformTestSupport.h"
#include "actions/classic/ChangeNumbersAction.h"
#include "actions/classic/CompletelyReplaceAction.h"
#include "actions/classic/KeepOnlySpecificCharactersAction.h"
#include "actions/classic/NumberTokenizer.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// No registration call appears in these tests, so the fixture's registry must already hold this
// family.
class TransformActionsTest : public ActionsTest {};

TEST_F(TransformActionsTest, RegistersEveryActionOfTheFamilyByItsName)
{
    const char* const names[] = {"Keep only specific characters",
                                 "Fold String",
                                 "Expand camel case",
                                 "Change numbers",
                                 "Move text to front",
                                 "Move text to end",
                                 "Move text to position",
                                 "Move text in front of existing text",
                                 "Move text after existing text",
                                 "Add folder name to front",
                                 "Add folder name to end",
                                 "Insert folder name in front of existing text",
                                 "Insert folder name after existing text",
                                 "Insert folder name at position",
                                 "Add path components to front",
                                 "Add path components to end",
                                 "Insert path components in front of existing text",
                                 "Insert path components after existing text",
                                 "Insert path components at position",
                                 "Truncate",
                                 "Truncate to DOS",
                                 "Convert to Mac OS 9",
                                 "Convert to NTFS"};
    for (const char* name : names) {
        // Each name must create a backend that reports that exact name.
        const std::unique_ptr<Action> action = registry().newActionBackendForName(QString::fromUtf8(name));
        ASSERT_TRUE(action) << name;
        EXPECT_EQ(action->actionName(), QString::fromUtf8(name));
    }
}

TEST_F(TransformActionsTest, KeepOnlyDropsEveryOtherCharacterAndMarksEachOne)
{
    // With the default set, the space at 5 and "!" at 11 go. A name with no allowed character is
    // left whole, with no deletions. "q" with a combining tilde is one character of two units,
    // deleted as (0, 2). An allowed emoji is kept whole, pushing "b" to 3.
    expectRows({
        {"Keep only specific characters",
         {},
         u"Hello World!"_s,
         u"HelloWorld"_s,
         {deletion(5, 1), deletion(11, 1)},
         {}},
        // Nothing allowed: no change, and no deletions shown for it.
        {"Keep only specific characters", {}, u"%%% !"_s, u"%%% !"_s, {}, {}},
        // A letter with an accent that has no composed form is one character of two code units.
        {"Keep only specific characters",
         {{u"string"_s, u"x"_s}},
         u"q\u0303-x"_s,
         u"x"_s,
         {deletion(0, 2), deletion(2, 1)},
         {}},
        {"Keep only specific characters",
         {{u"string"_s, u"\U0001F600a"_s}},
         u"a\U0001F600b"_s,
         u"a\U0001F600"_s,
         {deletion(3, 1)},
         {}},
    });
}

TEST_F(TransformActionsTest, KeepOnlyPatternItemsMoveTheirSetToTheEnd)
{
    auto action = createAction<KeepOnlySpecificCharactersAction>();
    action->setParameterList({{u"string"_s, u"5a\u00e9"_s}});
    // Pattern item 4 appends the ten digits and takes "5" out of its earlier place, so no
    // character appears twice.
    action->selectPattern(4);
    EXPECT_EQ(action->getParamString(u"string"_s), u"a\u00e90123456789"_s);
    // Selecting item 9 leaves the string as it was.
    action->selectPattern(9);
    EXPECT_EQ(action->getParamString(u"string"_s), u"a\u00e90123456789"_s);
    EXPECT_EQ(KeepOnlySpecificCharactersAction::characterSetForPatternItem(1).size(), 95);
    EXPECT_EQ(KeepOnlySpecificCharactersAction::characterSetForPatternItem(5),
              u" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"_s);
}

TEST_F(TransformActionsTest, FoldRemovesDiacriticalMarks)
{
    // Ranges are given in the composed source: "Å n g s t r ö m" puts the changed letters at 0 and
    // 6, though the decomposed input is ten units long.
    expectRows({
        {"Fold String", {}, u"Café.jpg"_s, u"Cafe.jpg"_s, {range(3, 1)}, {}},
        {"Fold String", {}, u"A\u030angstro\u0308m"_s, u"Angstrom"_s, {range(0, 1), range(6, 1)}, {}},
        {"Fold String", {}, u"plain"_s, u"plain"_s, {}, {}},
    });
}

TEST_F(TransformActionsTest, ExpandCamelCaseSeparatesCapitalsAfterSmallLetters)
{
    // A run of capitals after a small letter is split letter by letter, but a leading run is not.
    // A digit before a capital causes no split, and accented capitals count. An empty separator
    // changes nothing, and no row marks either script.
    expectRows({
        {"Expand camel case", {}, u"myFileName.txt"_s, u"my File Name.txt"_s, {}, {}},
        {"Expand camel case", {}, u"myXMLFile"_s, u"my X M L File"_s, {}, {}},
        {"Expand camel case", {}, u"XMLFile"_s, u"XMLFile"_s, {}, {}},
        {"Expand camel case", {}, u"file2Name"_s, u"file2Name"_s, {}, {}},
        {"Expand camel case", {}, u"caféÉté"_s, u"café Été"_s, {}, {}},
        {"Expand camel case", {{u"separator"_s, u"_"_s}}, u"myFileName"_s, u"my_File_Name"_s, {}, {}},
        {"Expand camel case", {{u"separator"_s, u""_s}}, u"myFileName"_s, u"myFileName"_s, {}, {}},
    });

    // A separator is one character: a longer one is cut and stored cut, an emoji is kept whole.
    std::unique_ptr<Action> action = registry().newActionBackendForName(u"Expand camel case"_s);
    // Only the first character, "a", is used and stored back.
    action->setParameterList({{u"separator"_s, u"ab"_s}});
    EXPECT_EQ(runAction(*action, u"myFile"_s).newName, u"myaFile"_s);
    EXPECT_EQ(action->parameterList().value(u"separator"_s), u"a"_s);
    // The emoji's surrogate pair is kept as one character, and "x" is dropped.
    action->setParameterList({{u"separator"_s, u"\U0001F600x"_s}});
    EXPECT_EQ(runAction(*action, u"myFile"_s).newName, u"my\U0001F600File"_s);
}

TEST_F(TransformActionsTest, ChangeNumbersRewritesOneBlock)
{
    // Block modes 0 to 4 pick the 1st to 5th block from the left and 6 to 10 the 1st to 5th from
    // the right; the default picks the rightmost, so mode 7 picks "12" in "a12b345". Mode 2 finds
    // no third block and changes nothing. Padding counts digits only, so 1 - 5 with padding 3
    // gives "-04", three units.
    expectRows({
        {"Change numbers", {}, u"IMG_0042.jpg"_s, u"IMG_42.jpg"_s, {range(4, 4)}, {range(4, 2)}},
        {"Change numbers", {{u"padding"_s, 4}}, u"IMG_0042"_s, u"IMG_0042"_s, {range(4, 4)}, {range(4, 4)}},
        {"Change numbers", {{u"operand"_s, 1}}, u"IMG_0042"_s, u"IMG_43"_s, {range(4, 4)}, {range(4, 2)}},
        {"Change numbers",
         {{u"operand"_s, 5}, {u"operationMode"_s, 1}},
         u"file1"_s,
         u"file-4"_s,
         {range(4, 1)},
         {range(4, 2)}},
        {"Change numbers",
         {{u"padding"_s, 3}, {u"operand"_s, 5}, {u"operationMode"_s, 1}},
         u"file1"_s,
         u"file-04"_s,
         {range(4, 1)},
         {range(4, 3)}},
        {"Change numbers", {}, u"no digits"_s, u"no digits"_s, {}, {}},
        {"Change numbers",
         {{u"blockMode"_s, 0}, {u"operand"_s, 1}},
         u"IMG_0042_v2"_s,
         u"IMG_43_v2"_s,
         {range(4, 4)},
         {range(4, 2)}},
        {"Change numbers",
         {{u"operand"_s, 1}},
         u"IMG_0042_v2"_s,
         u"IMG_0042_v3"_s,
         {range(10, 1)},
         {range(10, 1)}},
        {"Change numbers", {{u"blockMode"_s, 2}}, u"a12b345"_s, u"a12b345"_s, {}, {}},
        {"Change numbers",
         {{u"blockMode"_s, 7}, {u"padding"_s, 3}},
         u"a12b345"_s,
         u"a012b345"_s,
         {range(1, 2)},
         {range(1, 3)}},
        // Full-width digits are not a number block.
        {"Change numbers", {{u"operand"_s, 1}}, u"x\uff11"_s, u"x\uff11"_s, {}, {}},
    });
}

TEST_F(TransformActionsTest, ChangeNumbersWorksIn64BitsAndLeavesAnOverflowingBlockAlone)
{
    // 9999999999 + 1 needs more than 32 bits and still works. Adding 1 to the qint64 maximum, a
    // block of twenty digits and 1 minus the qint64 minimum would each overflow, so the name stays
    // unchanged with no ranges.
    expectRows({
        {"Change numbers",
         {{u"operand"_s, 1}},
         u"scan_9999999999"_s,
         u"scan_10000000000"_s,
         {range(5, 10)},
         {range(5, 11)}},
        {"Change numbers",
         {{u"operand"_s, qint64(5000000000)}},
         u"n0"_s,
         u"n5000000000"_s,
         {range(1, 1)},
         {range(1, 10)}},
        {"Change numbers", {{u"operand"_s, 1}}, u"n9223372036854775807"_s, u"n9223372036854775807"_s, {}, {}},
        {"Change numbers", {}, u"n99999999999999999999"_s, u"n99999999999999999999"_s, {}, {}},
        {"Change numbers",
         {{u"operand"_s, std::numeric_limits<qint64>::min()}, {u"operationMode"_s, 1}},
         u"n1"_s,
         u"n1"_s,
         {},
         {}},
    });
}

TEST_F(TransformActionsTest, ChangeNumbersKeepsAStoredPaddingWithinAFileName)
{
    // A huge stored padding is clamped to kMaximumPadding digits after "a". A negative padding
    // acts as no padding, so "a0007" becomes "a7".
    std::unique_ptr<Action> action = registry().newActionBackendForName(u"Change numbers"_s);
    action->setParameterList({{u"padding"_s, 2000000000}});
    EXPECT_EQ(runAction(*action, u"a7"_s).newName.size(), 1 + ChangeNumbersAction::kMaximumPadding);
    action->setParameterList({{u"padding"_s, -3}});
    EXPECT_EQ(runAction(*action, u"a0007"_s).newName, u"a7"_s);
}

TEST_F(TransformActionsTest, TokenizerFindsBlocksFromEitherEnd)
{
    // "a12b345" has blocks at (1, 2) and (4, 3). Index 0 from the right is the last block, and an
    // index outside the blocks gives an empty result.
    const NumberTokenizer tokenizer(u"a12b345"_s);
    EXPECT_EQ(tokenizer.numberOfBlocks(), 2);
    EXPECT_EQ(tokenizer.getNumberTokenRangeFromLeft(0), (TextRange{1, 2}));
    EXPECT_EQ(tokenizer.getNumberTokenRangeFromLeft(1), (TextRange{4, 3}));
    EXPECT_EQ(tokenizer.getNumberTokenRangeFromRight(0), (TextRange{4, 3}));
    EXPECT_FALSE(tokenizer.getNumberTokenRangeFromLeft(2));
    EXPECT_FALSE(tokenizer.getNumberTokenRangeFromRight(-1));
    // More blocks than a fixed table would hold.
    EXPECT_EQ(NumberTokenizer(u"1a"_s.repeated(300)).numberOfBlocks(), 300);
    EXPECT_TRUE(NumberTokenizer::isDigit(u"7"_s));
    // Only ASCII digits count, so the Arabic-Indic seven is rejected.
    EXPECT_FALSE(NumberTokenizer::isDigit(u"\u0667"_s));
}

TEST_F(TransformActionsTest, CompletelyReplaceSetsTheFragment)
{
    auto action = createAction<CompletelyReplaceAction>();
    // With no newName stored, the fragment becomes empty and the ".jpg" extension is kept.
    EXPECT_EQ(runAction(*action, u"photo.jpg"_s).newName, u".jpg"_s);
    action->setParameterList({{u"newName"_s, u"holiday"_s}});
    EXPECT_EQ(runAction(*action, u"photo.jpg"_s).newName, u"holiday.jpg"_s);
    EXPECT_EQ(action->userDescription2(), u"Completely rename to 'holiday'."_s);
}

TEST_F(TransformActionsTest, DescribeWhatTheyWillDo)
{
    // Block mode 4 reads "5th from the left" and 10 reads "5th from the right". Mode 12 is outside
    // both ranges, so the block phrase is empty and the text keeps a double space.
    expectDescriptions({
        {"Keep only specific characters", {{u"string"_s, u"ab"_s}}, u"Keep only these characters: 'ab'."_s},
        {"Fold String", {}, u"Remove diacritical marks."_s},
        {"Expand camel case", {}, u"Expand camel case."_s},
        {"Expand camel case", {{u"separator"_s, u"-"_s}}, u"Expand camel case, using '-' as separator."_s},
        {"Change numbers", {}, u"Change the 1st block of numbers from the right to 1 digits minimum."_s},
        {"Change numbers",
         {{u"blockMode"_s, 4}, {u"padding"_s, 3}, {u"operand"_s, 2}},
         u"Change the 5th block of numbers from the left to 3 digits minimum and add 2."_s},
        {"Change numbers",
         {{u"blockMode"_s, 10}, {u"operand"_s, 7}, {u"operationMode"_s, 1}},
         u"Change the 5th block of numbers from the right to 1 digits minimum and subtract 7."_s},
        {"Change numbers", {{u"blockMode"_s, 12}}, u"Change  to 1 digits minimum."_s},
    });
}

} // namespace
} // namespace corvantis::test
