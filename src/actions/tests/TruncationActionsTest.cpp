/*
 * Table-driven checks of the truncating actions and the Mac OS 9 and NTFS conversions. Each
 * expectRows row gives an action name, its parameters, a source name, the expected new name and
 * the expected ranges of the source. The tests cover cutting to a count, never splitting a
 * surrogate pair or combining sequence, the DOS 8.3 and 31-character limits, NTFS replacement and
 * filler handling, and each action's description.
 */
#include "ClassicTransformTestSupport.h"
#include "actions/classic/ConvertToMacOS9Action.h"
#include "actions/classic/ConvertToNTFSAction.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class TruncationActionsTest : public ActionsTest {};

// With fragmentSelection 0 the whole name is cut, extension included: Truncate to DOS gives
// verylong.jpe with it and verylong.jpeg without it.
const QVariantMap kWholeName{{u"fragmentSelection"_s, 0}};

// QMap::insert of a map overwrites duplicate keys, so a row always ends up with this
// fragmentSelection.
QVariantMap wholeName(QVariantMap parameters)
{
    parameters.insert(kWholeName);
    return parameters;
}

TEST_F(TruncationActionsTest, TruncateCutsToTheCount)
{
    // With no parameters the count is 8, so report-final.txt becomes report-f.txt. A count of -1
    // leaves the name whole, and 0 leaves only .txt. With smart on, holiday.photo.jpg (17 units)
    // keeps its last 8 from index 9. With smart and 12 it keeps 2 from the start plus the 10 units
    // of .photo.jpg from index 7. The dotless abcdefgh keeps 4, with an empty range at 8.
    expectRows({
        {"Truncate", {}, u"report-final.txt"_s, u"report-f.txt"_s, {range(0, 8)}, {}},
        {"Truncate", {}, u"photo1.txt"_s, u"photo1.txt"_s, {range(0, 6)}, {}},
        {"Truncate",
         {{u"numberOfCharacters"_s, -1}},
         u"report-final"_s,
         u"report-final"_s,
         {range(0, 12)},
         {}},
        {"Truncate", {{u"numberOfCharacters"_s, 0}}, u"report.txt"_s, u".txt"_s, {range(0, 0)}, {}},
        {"Truncate", wholeName({{u"smart"_s, 1}}), u"holiday.photo.jpg"_s, u"hoto.jpg"_s, {range(9, 8)}, {}},
        {"Truncate",
         wholeName({{u"smart"_s, 1}, {u"numberOfCharacters"_s, 12}}),
         u"holiday.photo.jpg"_s,
         u"ho.photo.jpg"_s,
         {range(0, 2), range(7, 10)},
         {}},
        {"Truncate",
         wholeName({{u"smart"_s, 1}, {u"numberOfCharacters"_s, 4}}),
         u"abcdefgh"_s,
         u"abcd"_s,
         {range(0, 4), range(8, 0)},
         {}},
    });
}

TEST_F(TruncationActionsTest, TruncateNeverSplitsACharacter)
{
    // In the q row, q at 7 and U+0303 at 8 form one character, so a count of 8 drops to 7 and 9
    // keeps both. In a.\U0001F600bc, 6 − 3 = 3 lands inside the pair at 2–3, so the kept end
    // starts at b, index 4.
    expectRows({
        // An emoji is a surrogate pair: the cut at 8 would fall inside it.
        {"Truncate", {}, u"aaaaaaa\U0001F600b"_s, u"aaaaaaa"_s, {range(0, 7)}, {}},
        // A letter with a combining accent that has no composed form.
        {"Truncate", {}, u"abcdefgq\u0303"_s, u"abcdefg"_s, {range(0, 7)}, {}},
        {"Truncate",
         {{u"numberOfCharacters"_s, 9}},
         u"abcdefgq\u0303"_s,
         u"abcdefgq\u0303"_s,
         {range(0, 9)},
         {}},
        // Keeping the end: the first whole character at or after the cut.
        {"Truncate",
         wholeName({{u"smart"_s, 1}, {u"numberOfCharacters"_s, 3}}),
         u"a.\U0001F600bc"_s,
         u"bc"_s,
         {range(4, 2)},
         {}},
        {"Truncate to DOS",
         kWholeName,
         u"abcdefg\U0001F600.txt"_s,
         u"abcdefg.txt"_s,
         {range(0, 7), range(9, 4)},
         {}},
        {"Truncate to DOS", kWholeName, u"a.bc\U0001F600"_s, u"a.bc"_s, {range(0, 1), range(1, 3)}, {}},
    });
}

// The base is cut to 8 and the extension to a dot plus 3, so .jpeg at index 12 keeps 4 units. In
// a.b.c only the last dot starts the extension, so a.b and .c stay whole.
TEST_F(TruncationActionsTest, TruncateToDOSKeepsEightAndThree)
{
    expectRows({
        {"Truncate to DOS",
         kWholeName,
         u"verylongname.jpeg"_s,
         u"verylong.jpe"_s,
         {range(0, 8), range(12, 4)},
         {}},
        {"Truncate to DOS", kWholeName, u"a.b.c"_s, u"a.b.c"_s, {range(0, 3), range(3, 2)}, {}},
        {"Truncate to DOS", {}, u"verylongname.jpeg"_s, u"verylong.jpeg"_s, {range(0, 8)}, {}},
        {"Truncate to DOS", kWholeName, u"Report Final"_s, u"Report F"_s, {range(0, 8)}, {}},
    });
}

TEST_F(TruncationActionsTest, MacOS9CutsWholeNamesTo31)
{
    // Names are capped at 31 units. 27 + .jpg is exactly 31 and stays, 40 + .jpg becomes 27 +
    // .jpg, and 40 with no extension keeps 31 with an empty range at 40.
    const QString base40 = u"b"_s.repeated(40);
    const QString name31 = u"c"_s.repeated(27) + u".jpg"_s;
    // The stored count, smartness and fragment selection do not matter.
    const QVariantMap stored{{u"numberOfCharacters"_s, 8}, {u"smart"_s, 0}, {u"fragmentSelection"_s, 1}};
    expectRows({
        {"Convert to Mac OS 9", stored, name31, name31, {range(0, 31)}, {}},
        {"Convert to Mac OS 9",
         stored,
         base40 + u".jpg"_s,
         u"b"_s.repeated(27) + u".jpg"_s,
         {range(0, 27), range(40, 4)},
         {}},
        {"Convert to Mac OS 9", {}, base40, u"b"_s.repeated(31), {range(0, 31), range(40, 0)}, {}},
    });
    EXPECT_FALSE(createAction<ConvertToMacOS9Action>()->isFragmentSelectionSupported());
}

// Refused characters, a final dot and leading or trailing spaces become the default filler _. Bare
// aux or Clock$ gets _ appended, while aux.txt stays as it is. Where the filler would leave a
// final dot or space, these rows expect _ instead. With an empty filler, refused characters are
// dropped, and :::, .... and con... each end in a single _.
TEST_F(TruncationActionsTest, NTFSReplacesWhatWindowsRefuses)
{
    const QVariantMap noFiller{{u"fillerCharacter"_s, QString()}};
    expectRows({
        {"Convert to NTFS", {}, u"aux"_s, u"aux_"_s, {}, {}},
        {"Convert to NTFS", {}, u"Clock$"_s, u"Clock$_"_s, {}, {}},
        {"Convert to NTFS", {}, u"aux.txt"_s, u"aux.txt"_s, {}, {}},
        {"Convert to NTFS", {}, u"a:b?c.txt"_s, u"a_b_c.txt"_s, {}, {}},
        {"Convert to NTFS", {}, u"tab\there|x"_s, u"tab_here_x"_s, {}, {}},
        {"Convert to NTFS", {}, u"name."_s, u"name_"_s, {}, {}},
        {"Convert to NTFS", {}, u" name "_s, u"_name_"_s, {}, {}},
        {"Convert to NTFS", {}, u"..."_s, u".._"_s, {}, {}},
        {"Convert to NTFS", {{u"fillerCharacter"_s, u"-"_s}}, u"  a/b. "_s, u"--a-b.-"_s, {}, {}},
        {"Convert to NTFS", {{u"fillerCharacter"_s, u"."_s}}, u"a?"_s, u"a_"_s, {}, {}},
        {"Convert to NTFS", {{u"fillerCharacter"_s, u" "_s}}, u"a:b "_s, u"a b_"_s, {}, {}},
        {"Convert to NTFS", noFiller, u"a:b?c"_s, u"abc"_s, {}, {}},
        {"Convert to NTFS", noFiller, u" x "_s, u"x"_s, {}, {}},
        {"Convert to NTFS", noFiller, u":::"_s, u"_"_s, {}, {}},
        {"Convert to NTFS", noFiller, u"con..."_s, u"con_"_s, {}, {}},
        {"Convert to NTFS", noFiller, u"...."_s, u"_"_s, {}, {}},
    });
}

TEST_F(TruncationActionsTest, NTFSFillerIsOneAllowedCharacter)
{
    // The filler ? is itself refused, so it is replaced by _ in both the result and the stored
    // parameters. The filler ~x keeps only its first character.
    auto action = createAction<ConvertToNTFSAction>();
    EXPECT_EQ(action->illegalCharacters().size(), 48);
    EXPECT_FALSE(action->isFragmentSelectionSupported());
    action->setParameterList({{u"fillerCharacter"_s, u"?"_s}});
    EXPECT_EQ(runAction(*action, u"a*b"_s).newName, u"a_b"_s);
    EXPECT_EQ(action->parameterList().value(u"fillerCharacter"_s), u"_"_s);
    action->setParameterList({{u"fillerCharacter"_s, u"~x"_s}});
    EXPECT_EQ(runAction(*action, u"a*b"_s).newName, u"a~b"_s);
    EXPECT_EQ(action->parameterList().value(u"fillerCharacter"_s), u"~"_s);
}

// The descriptions reflect the default count of 8, the smart wording and the chosen NTFS filler.
TEST_F(TruncationActionsTest, DescribeWhatTheyWillDo)
{
    expectDescriptions({
        {"Truncate", {}, u"Truncate to 8 characters."_s},
        {"Truncate",
         {{u"numberOfCharacters"_s, 12}, {u"smart"_s, 1}},
         u"Truncate to 12 characters, preserving file extensions where possible."_s},
        {"Truncate to DOS", {}, u"Truncate to DOS 8.3 format."_s},
        {"Convert to Mac OS 9", {}, u"Convert to valid Mac OS 9 file name."_s},
        {"Convert to NTFS",
         {{u"fillerCharacter"_s, u"-"_s}},
         u"Make file names Windows NTFS/SMB compatible, using '-' as filler character."_s},
    });
}

} // namespace
} // namespace corvantis::test
