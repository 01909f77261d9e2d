/*
 * Tests that the classic replace and remove rename steps produce the expected new name and mark
 * the changed spans of both the source name and the result name. Most tests build a table of
 * ActionCase rows and pass it to runCases. runCases makes a fresh action from each row's factory,
 * sets the row's parameters with the fragment selection defaulted to 0, and runs it on one name
 * through runAction. It then compares the new name and the step's own marks, after ownMarks has
 * stripped the driver's exclusion ranges. Factories come from made, which builds a class directly,
 * or from registered, which asks the shared action list for a step by its registered name. Further
 * tests check the description sentences, which names of the newer family are not built from these
 * classes, and the one-character rule for replacement fields.
 */
#include "ActionsTestSupport.h"
#include "actions/classic/RemoveTrailingSpacesAction.h"
#include "actions/classic/RemoveVowelsAction.h"
#include "actions/classic/ReplaceCharactersAction.h"
#include "actions/classic/ReplaceTextAction.h"

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

// Adds nothing to ActionsTest; it only gives these tests their own suite name and the fixture's
// setup.
class ReplaceRemoveActionsTest : public ActionsTest {};

// The marks the step made itself, without the exclusion ranges the driver adds.
ChangeScript ownMarks(ChangeScript script)
{
    // Removes every exclusion range wherever it sits and keeps the other entries in their order;
    // the script is taken by value, so the caller's output keeps its full script.
    std::erase_if(
        script, [](const ChangeScriptEntry& e) { return e.kind == ChangeScriptEntry::Kind::ExclusionRange; });
    return script;
}

using Factory = std::function<std::unique_ptr<Action>()>;

// Each call of the returned factory builds a new object, so no two cases share a step's state; the
// typed pointer from createAction is converted to a pointer to the Action base.
template <typename T> Factory made()
{
    return [] { return std::unique_ptr<Action>(createAction<T>()); };
}

// The lambda keeps the pointer, not a copy of the text, so the name must outlive the factory;
// every call here passes a string literal. The lookup by name runs each time the factory is
// called, not when it is made.
Factory registered(const char* name)
{
    return [name] { return ActionList::sharedActionList().newActionBackendForName(QString::fromUtf8(name)); };
}

// One row of a table: label only feeds the failure trace, and source and result are the step's own
// marks expected on the old and the new name once exclusion ranges are removed.
struct ActionCase {
    const char* label;
    Factory factory;
    QVariantMap parameters;
    QString name;
    QString expected;
    ChangeScript source;
    ChangeScript result;
};

// Runs every row in order; an assertion failure inside returns from this function, so the rows
// after it are not run.
void runCases(const std::vector<ActionCase>& cases)
{
    for (const ActionCase& c : cases) {
        // Failures name the row and the input name, because every row shares this one loop.
        SCOPED_TRACE(std::string(c.label) + " on " + c.name.toStdString());
        std::unique_ptr<Action> action = c.factory();
        // ASSERT rather than EXPECT, because the calls below dereference the action.
        ASSERT_TRUE(action);
        QVariantMap parameters = c.parameters;
        // The whole name is the fragment unless a case says otherwise.
        parameters.insert(u"fragmentSelection"_s, parameters.value(u"fragmentSelection"_s, 0));
        action->setParameterList(parameters);
        // A step writes its marks into the output. The two scripts are compared apart, because a
        // mark's length differs between the old name and the new one.
        const OutputContext output = runAction(*action, c.name);
        EXPECT_EQ(output.newName, c.expected);
        EXPECT_EQ(ownMarks(output.sourceNameChangeScript), c.source);
        EXPECT_EQ(ownMarks(output.resultNameChangeScript), c.result);
    }
}

// replacementMode selects the occurrences: 0 is every one, 1 and 2 count from the left, 7, 8 and 9
// are the last, second-last and third-last. A missing occurrence leaves the name unchanged with no
// marks.
TEST_F(ReplaceRemoveActionsTest, ReplaceChosenOccurrencesOfAText)
{
    const auto replace = made<ReplaceTextAction>();
    // ignoreCase defaults to 1, so a case is case-sensitive only when it passes 0 explicitly.
    auto parameters = [](const QString& search, const QString& replacement, int mode, int ignoreCase = 1) {
        return QVariantMap{{u"searchTerm"_s, search},
                           {u"replacementTerm"_s, replacement},
                           {u"replacementMode"_s, mode},
                           {u"ignoreCase"_s, ignoreCase}};
    };
    // Example: "a-b-c" has dashes at 1 and 3; mode 8 picks the one at 1, mode 7 the one at 3, and
    // mode 9 finds no third-last. Marks differ once lengths differ: in "aba" the 'a's at 0 and 2
    // each become "xyz", so the result marks are (0,3) and (4,3), because the first replacement
    // moves the second two places right. For 300 'a's, mode 7 changes only the one at 299.
    runCases({
        {"every occurrence, ignoring case",
         replace,
         parameters(u"a"_s, u"o"_s, 0),
         u"BAnana"_s,
         u"Bonono"_s,
         {range(1, 1), range(3, 1), range(5, 1)},
         {range(1, 1), range(3, 1), range(5, 1)}},
        {"case-sensitive",
         replace,
         parameters(u"a"_s, u"o"_s, 0, 0),
         u"bAnana"_s,
         u"bAnono"_s,
         {range(3, 1), range(5, 1)},
         {range(3, 1), range(5, 1)}},
        {"first only",
         replace,
         parameters(u"a"_s, u"o"_s, 1),
         u"banana"_s,
         u"bonana"_s,
         {range(1, 1)},
         {range(1, 1)}},
        {"last only",
         replace,
         parameters(u"a"_s, u"o"_s, 7),
         u"banana"_s,
         u"banano"_s,
         {range(5, 1)},
         {range(5, 1)}},
        {"no fourth occurrence", replace, parameters(u"a"_s, u"o"_s, 4), u"banana"_s, u"banana"_s, {}, {}},
        {"second of one", replace, parameters(u"a"_s, u"o"_s, 2), u"cat"_s, u"cat"_s, {}, {}},
        {"second-last dash",
         replace,
         parameters(u"-"_s, u"_"_s, 8),
         u"a-b-c"_s,
         u"a_b-c"_s,
         {range(1, 1)},
         {range(1, 1)}},
        {"last dash",
         replace,
         parameters(u"-"_s, u"_"_s, 7),
         u"a-b-c"_s,
         u"a-b_c"_s,
         {range(3, 1)},
         {range(3, 1)}},
        {"third-last of two", replace, parameters(u"-"_s, u"_"_s, 9), u"a-b-c"_s, u"a-b-c"_s, {}, {}},
        {"longer replacement shifts the result marks",
         replace,
         parameters(u"a"_s, u"xyz"_s, 0),
         u"aba"_s,
         u"xyzbxyz"_s,
         {range(0, 1), range(2, 1)},
         {range(0, 3), range(4, 3)}},
        {"empty search text", replace, parameters(u""_s, u"o"_s, 0), u"banana"_s, u"banana"_s, {}, {}},
        {"last of more occurrences than the old table held",
         replace,
         parameters(u"a"_s, u"o"_s, 7),
         QString(300, u'a'),
         QString(299, u'a') + u"o"_s,
         {range(299, 1)},
         {range(299, 1)}},
    });
}

// Each row n is a group of keys ending in n: replaceCharacters, with and ignoreCase. A row's
// parameters may be set without the rows before it.
TEST_F(ReplaceRemoveActionsTest, ReplaceCharactersRowByRow)
{
    const auto characters = registered("Replace characters");
    // In the first case, row 0 maps every vowel to '_' ignoring case, so the 'A' at 1 changes too,
    // and row 2's 'a' to '4' never applies. A missing with0 deletes, which gives a zero-length
    // result mark. The emoji is two UTF-16 units, so its source mark is (1,2) and its result mark
    // (1,1). In "q" plus U+0301 the q with its mark is one character, so a row for plain "q" does
    // not match it.
    runCases({
        {"first matching row wins",
         characters,
         {{u"replaceCharacters0"_s, u"aeiou"_s},
          {u"with0"_s, u"_"_s},
          {u"replaceCharacters2"_s, u"a"_s},
          {u"with2"_s, u"4"_s}},
         u"bAnana"_s,
         u"b_n_n_"_s,
         {range(1, 1), range(3, 1), range(5, 1)},
         {range(1, 1), range(3, 1), range(5, 1)}},
        {"case-sensitive row",
         characters,
         {{u"replaceCharacters1"_s, u"a"_s}, {u"with1"_s, u"4"_s}, {u"ignoreCase1"_s, 0}},
         u"aA"_s,
         u"4A"_s,
         {range(0, 1)},
         {range(0, 1)}},
        {"empty replacement deletes",
         characters,
         {{u"replaceCharacters0"_s, u"-"_s}},
         u"a-b"_s,
         u"ab"_s,
         {range(1, 1)},
         {range(1, 0)}},
        {"a character outside the basic plane is one character",
         characters,
         {{u"replaceCharacters0"_s, u"😀"_s}, {u"with0"_s, u"x"_s}},
         u"a😀b"_s,
         u"axb"_s,
         {range(1, 2)},
         {range(1, 1)}},
        {"a letter with a mark that has no precomposed form is one character",
         characters,
         {{u"replaceCharacters0"_s, u"q"_s}, {u"with0"_s, u"k"_s}},
         u"aq\u0301"_s,
         u"aq\u0301"_s,
         {},
         {}},
    });
}

TEST_F(ReplaceRemoveActionsTest, ReplaceAtFrontOrEnd)
{
    // The stored text is upper case, while the first case's name is lower case; it still matches
    // because ignoreCase is absent and reads as ignoring case.
    const QVariantMap prefix{{u"replace"_s, u"IMG_"_s}, {u"with"_s, u"holiday"_s}};
    // A copy of prefix with ignoreCase 0, so the same "img_0001" name now fails to match.
    QVariantMap prefixCaseSensitive = prefix;
    prefixCaseSensitive.insert(u"ignoreCase"_s, 0);
    // Marks cover the matched text in the source and the inserted text in the result. "IMG_" at 0
    // becomes "holiday", so the marks are (0,4) and (0,7). "_v2" at 8 becomes "_final", so they
    // are (8,3) and (8,6). A name shorter than the text, or a missing replace key, leaves the name
    // unchanged with no marks.
    runCases({
        {"front, ignoring case",
         registered("Replace at front"),
         prefix,
         u"img_0001"_s,
         u"holiday0001"_s,
         {range(0, 4)},
         {range(0, 7)}},
        {"front, case-sensitive",
         registered("Replace at front"),
         prefixCaseSensitive,
         u"img_0001"_s,
         u"img_0001"_s,
         {},
         {}},
        {"front of a shorter name", registered("Replace at front"), prefix, u"IMG"_s, u"IMG"_s, {}, {}},
        {"empty text never matches",
         registered("Replace at front"),
         {{u"with"_s, u"x"_s}},
         u"abc"_s,
         u"abc"_s,
         {},
         {}},
        {"end",
         registered("Replace at end"),
         {{u"replace"_s, u"_v2"_s}, {u"with"_s, u"_final"_s}},
         u"IMG_0042_v2"_s,
         u"IMG_0042_final"_s,
         {range(8, 3)},
         {range(8, 6)}},
        {"end of a shorter name",
         registered("Replace at end"),
         {{u"replace"_s, u"_v2"_s}, {u"with"_s, u"x"_s}},
         u"v2"_s,
         u"v2"_s,
         {},
         {}},
    });
}

TEST_F(ReplaceRemoveActionsTest, RemoveTextMarksDeletions)
{
    // Removal marks each removed span in the source as a deletion and leaves a zero-length range
    // at the gap in the result. In "bonono" the o's at 1, 3 and 5 land at 1, 2 and 3 of "bnn",
    // because each earlier removal moves the later gaps one place left. Remove vowels counts the
    // 'y' at 6 of "Café Lyon" but not the precomposed 'é'. It and remove trailing spaces put no
    // marks on the result.
    runCases({
        {"every occurrence",
         registered("Remove text"),
         {{u"searchTerm"_s, u"o"_s}},
         u"bonono"_s,
         u"bnn"_s,
         {deletion(1, 1), deletion(3, 1), deletion(5, 1)},
         {range(1, 0), range(2, 0), range(3, 0)}},
        // A stored replacement has no field and never turns removing into replacing.
        {"stored replacement ignored",
         registered("Remove text"),
         {{u"searchTerm"_s, u"o"_s}, {u"replacementTerm"_s, u"x"_s}, {u"replacementMode"_s, 7}},
         u"bonono"_s,
         u"bonon"_s,
         {deletion(5, 1)},
         {range(5, 0)}},
        {"at front",
         registered("Remove text at front"),
         {{u"replace"_s, u"IMG_"_s}},
         u"img_0001"_s,
         u"0001"_s,
         {deletion(0, 4)},
         {range(0, 0)}},
        {"at front, longer than the name",
         registered("Remove text at front"),
         {{u"replace"_s, u"IMG_0001_"_s}},
         u"IMG_0001"_s,
         u"IMG_0001"_s,
         {},
         {}},
        {"at end",
         registered("Remove text at end"),
         {{u"replace"_s, u"_v2"_s}, {u"with"_s, u"x"_s}},
         u"IMG_0042_v2"_s,
         u"IMG_0042"_s,
         {deletion(8, 3)},
         {range(8, 0)}},
        {"punctuation anywhere",
         registered("Remove characters"),
         {{u"replaceCharacters0"_s, u".,;!"_s}},
         u"a.b,c;d!"_s,
         u"abcd"_s,
         {deletion(1, 1), deletion(3, 1), deletion(5, 1), deletion(7, 1)},
         {range(1, 0), range(2, 0), range(3, 0), range(4, 0)}},
        {"vowels, but not a precomposed accented one",
         made<RemoveVowelsAction>(),
         {},
         u"Café Lyon"_s,
         u"Cfé Ln"_s,
         {deletion(1, 1), deletion(6, 1), deletion(7, 1)},
         {}},
        {"trailing spaces",
         made<RemoveTrailingSpacesAction>(),
         {},
         u"a b  "_s,
         u"a b"_s,
         {deletion(3, 2)},
         {}},
        {"only spaces", made<RemoveTrailingSpacesAction>(), {}, u"   "_s, u""_s, {deletion(0, 3)}, {}},
        {"no trailing space", made<RemoveTrailingSpacesAction>(), {}, u" a"_s, u" a"_s, {}, {}},
    });
}

// blockMode picks a run of ASCII digits: k below 6 is the (k+1)th from the left, 6 upward counts
// from the right, and 12 is every digit. A missing key is the last block, and -1 or 13 change
// nothing.
TEST_F(ReplaceRemoveActionsTest, RemoveNumbersByBlock)
{
    const auto numbers = registered("Remove numbers");
    // Builds a parameter map holding only blockMode.
    auto mode = [](int blockMode) { return QVariantMap{{u"blockMode"_s, blockMode}}; };
    // Has two digit runs: "0042" at 4 and "2" at 10, so mode 0 and mode 7 both remove the same
    // run, while mode 12 marks each of the five digits on its own.
    const QString name = u"IMG_0042_v2"_s;
    runCases({
        {"default: the last block", numbers, {}, name, u"IMG_0042_v"_s, {deletion(10, 1)}, {}},
        {"first from the left", numbers, mode(0), name, u"IMG__v2"_s, {deletion(4, 4)}, {}},
        {"third from the left", numbers, mode(2), name, name, {}, {}},
        {"second from the right", numbers, mode(7), name, u"IMG__v2"_s, {deletion(4, 4)}, {}},
        {"every digit",
         numbers,
         mode(12),
         name,
         u"IMG__v"_s,
         {deletion(4, 1), deletion(5, 1), deletion(6, 1), deletion(7, 1), deletion(10, 1)},
         {}},
        {"full-width digits are not digits", numbers, mode(12), u"a１2"_s, u"a１"_s, {deletion(2, 1)}, {}},
        {"negative mode", numbers, mode(-1), name, name, {}, {}},
        {"mode beyond the table", numbers, mode(13), name, name, {}, {}},
    });
}

// numberOfCharacters counts user-visible characters. A count above the length removes the whole
// name, and a negative one removes nothing but still records a zero-length deletion at 0 for the
// front and at the end for the end. One character from the front of "😀ab" is two UTF-16 units,
// deletion (0,2). One from the end of "xq" with U+0301 removes q and its mark, deletion (1,2).
TEST_F(ReplaceRemoveActionsTest, RemoveACountAtFrontOrEnd)
{
    const auto front = registered("Remove at front");
    const auto end = registered("Remove from end");
    auto count = [](int n) { return QVariantMap{{u"numberOfCharacters"_s, n}}; };
    runCases({
        {"front, more than the name", front, count(3), u"ab"_s, u""_s, {deletion(0, 2)}, {}},
        {"front", front, count(2), u"abcdef"_s, u"cdef"_s, {deletion(0, 2)}, {}},
        {"front, negative count", front, count(-2), u"abc"_s, u"abc"_s, {deletion(0, 0)}, {}},
        {"front, never half a surrogate pair", front, count(1), u"😀ab"_s, u"ab"_s, {deletion(0, 2)}, {}},
        {"end", end, count(3), u"abcdef"_s, u"abc"_s, {deletion(3, 3)}, {}},
        {"end, more than the name", end, count(9), u"abc"_s, u""_s, {deletion(0, 3)}, {}},
        {"end, negative count", end, count(-4), u"abc"_s, u"abc"_s, {deletion(3, 0)}, {}},
        {"end, never half a combining sequence", end, count(1), u"xq\u0301"_s, u"x"_s, {deletion(1, 2)}, {}},
    });
}

// The texts show how the parameters turn into words. Remove text with mode 7 says "only the last
// occurrence". ignoreCase 0 drops the "ignoring case" phrase, and on Replace characters it drops
// it for that row's line only. Rows are joined by a newline. blockMode 4 reads as the 5th block
// from the left, 9 as the 4th from the right, and 12 as all numbers.
TEST_F(ReplaceRemoveActionsTest, DescribeWhatTheyWillDo)
{
    struct DescriptionCase {
        Factory factory;
        QVariantMap parameters;
        QString expected;
    };
    const DescriptionCase cases[] = {
        {made<ReplaceTextAction>(),
         {{u"searchTerm"_s, u"a"_s}, {u"replacementTerm"_s, u"o"_s}},
         u"Replace all occurrences of 'a' with 'o' while ignoring case."_s},
        {registered("Remove text"),
         {{u"searchTerm"_s, u"a"_s}, {u"replacementMode"_s, 7}, {u"ignoreCase"_s, 0}},
         u"Remove only the last occurrence of 'a'."_s},
        {registered("Replace characters"),
         {{u"replaceCharacters0"_s, u"aeiou"_s},
          {u"with0"_s, u"_"_s},
          {u"replaceCharacters2"_s, u"a"_s},
          {u"with2"_s, u"4"_s},
          {u"ignoreCase2"_s, 0}},
         u"Replace 'aeiou' with '_' while ignoring case.\nReplace 'a' with '4'."_s},
        {registered("Remove characters"),
         {{u"replaceCharacters0"_s, u"-"_s}},
         u"Remove the characters '-' while ignoring case."_s},
        {registered("Replace at end"),
         {{u"replace"_s, u"x"_s}, {u"with"_s, u"y"_s}, {u"ignoreCase"_s, 0}},
         u"Replace 'x' with 'y' at end."_s},
        {registered("Remove text at front"),
         {{u"replace"_s, u"IMG_"_s}},
         u"Remove 'IMG_' from beginning, ignoring case."_s},
        {registered("Remove text at end"),
         {{u"replace"_s, u"_v2"_s}, {u"ignoreCase"_s, 0}},
         u"Remove '_v2' from end."_s},
        {registered("Remove numbers"),
         {{u"blockMode"_s, 4}},
         u"Remove the 5th block of numbers from the left."_s},
        {registered("Remove numbers"),
         {{u"blockMode"_s, 9}},
         u"Remove the 4th block of numbers from the right."_s},
        {registered("Remove numbers"), {{u"blockMode"_s, 12}}, u"Remove all numbers"_s},
        {registered("Remove at front"), {{u"numberOfCharacters"_s, 3}}, u"Remove the first 3 characters."_s},
        {registered("Remove from end"), {{u"numberOfCharacters"_s, 2}}, u"Remove the last 2 characters."_s},
    };
    // No trace is added here; a failure prints the expected sentence, which tells the cases apart.
    for (const DescriptionCase& c : cases) {
        std::unique_ptr<Action> action = c.factory();
        action->setParameterList(c.parameters);
        EXPECT_EQ(action->userDescription2(), c.expected);
    }
}

// Under these three names the registry builds steps that are none of these classes. Remove text,
// though, is built from ReplaceTextAction, keeps its own action name and stores an empty string as
// its replacement.
TEST_F(ReplaceRemoveActionsTest, NamesOfTheNewerFamilyAreNotCreatedFromTheseClasses)
{
    for (const char* name : {"Replace text", "Remove vowels", "Remove trailing spaces"}) {
        SCOPED_TRACE(name);
        // registry() comes from the ActionsTest fixture, not from ActionList::sharedActionList
        // used by registered.
        std::unique_ptr<Action> action = registry().newActionBackendForName(QString::fromUtf8(name));
        EXPECT_EQ(dynamic_cast<ReplaceTextAction*>(action.get()), nullptr);
        EXPECT_EQ(dynamic_cast<RemoveVowelsAction*>(action.get()), nullptr);
        EXPECT_EQ(dynamic_cast<RemoveTrailingSpacesAction*>(action.get()), nullptr);
    }
    std::unique_ptr<Action> removeText = registry().newActionBackendForName(u"Remove text"_s);
    ASSERT_NE(dynamic_cast<ReplaceTextAction*>(removeText.get()), nullptr);
    EXPECT_EQ(removeText->actionName(), u"Remove text"_s);
    EXPECT_EQ(removeText->parameterList().value(u"replacementTerm"_s), QVariant(QString()));
}

// validateWith2 edits the variant in place and cuts a string down to its first whole character.
TEST_F(ReplaceRemoveActionsTest, ReplacementFieldsKeepOneCharacter)
{
    struct ValidationCase {
        QVariant value;
        QVariant expected;
    };
    // An emoji's surrogate pair and an 'e' with a combining acute each count as one character. An
    // empty string stays empty, and a non-string value such as qint64 12 is returned as it was.
    const ValidationCase cases[] = {
        {u"ab"_s, u"a"_s}, {u"😀x"_s, u"😀"_s},        {u"e\u0301x"_s, u"e\u0301"_s},
        {u""_s, u""_s},    {qint64(12), qint64(12)},
    };
    for (const ValidationCase& c : cases) {
        QVariant value = c.value;
        ReplaceCharactersAction::validateWith2(value);
        EXPECT_EQ(value, c.expected);
    }
}

} // namespace
} // namespace corvantis::test
