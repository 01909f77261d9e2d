/*
 * Table tests for the text actions: title, sentence, upper and lexical case conversion, plain text
 * replacement and the two regular-expression actions. makeAction starts from an action's
 * defaultParameters, sets fragmentSelection 0 so the whole name is transformed, then lays the
 * row's parameters over them. Proper-noun handling reads a process-wide shared
 * LinguisticProcessingHelper. HelperScope installs one built on a fake tagger for a single test
 * and clears the slot afterwards, and the tests that install a helper themselves also clear it.
 * The checks cover new names, source and result change scripts, regex capture columns,
 * descriptions and problem text.
 */
#include "actions/modern/ConvertToSentenceCaseAction.h"
#include "actions/modern/ConvertToTitleCaseAction.h"
#include "actions/modern/ConvertToUpperCaseAction.h"
#include "actions/modern/LexicalCaseConversionAction.h"
#include "actions/modern/ModernRegExAction.h"
#include "actions/modern/ModernRegExReplacementAction.h"
#include "actions/modern/ModernReplaceTextAction.h"
#include "actions/modern/ModernTextActions.h"
#include "actions/modern/TaggerLinguisticProcessingHelper.h"
#include "actions/tests/FakeLinguisticTagger.h"
#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {
namespace {

using test::range;
using test::runAction;

// The shared proper-noun helper for one test, removed again at its end.
class HelperScope {
public:
    // Replaces whatever helper was shared before; the slot holds one helper for the whole process.
    explicit HelperScope(std::unique_ptr<LinguisticProcessingHelper> helper)
    {
        LinguisticProcessingHelper::installSharedInstance(std::move(helper));
    }
    // Clearing on exit keeps the fake tagger from reaching later tests.
    ~HelperScope() { LinguisticProcessingHelper::installSharedInstance(nullptr); }
};

// Later inserts overwrite earlier keys, so a row's own fragmentSelection would win over the forced
// 0, and the forced 0 wins over the default.
template <typename T> std::unique_ptr<T> makeAction(const QVariantMap& parameters)
{
    auto action = createAction<T>();
    QVariantMap list = action->defaultParameters();
    list.insert(u"fragmentSelection"_s, qint64(0));
    list.insert(parameters);
    action->setParameterList(list);
    return action;
}

TEST(CaseActions, TitleCaseParametersAndDescription)
{
    auto action = createAction<ConvertToTitleCaseAction>();
    // Forcing letters to lower case is on by default, so "wORLD" becomes "World", and the default
    // selection leaves ".txt" alone.
    EXPECT_EQ(action->titleCaseParam().forceLettersToLowercase(), 1);
    EXPECT_EQ(runAction(*action, u"hello wORLD.txt"_s).newName, u"Hello World.txt"_s);

    action->setParameterList({{u"matchingMode"_s, qint64(2)}, {u"forceToLowercase"_s, qint64(0)}});
    // matchingMode 2 selects all non-letter characters as word limits, which the description
    // names.
    EXPECT_EQ(action->titleCaseParam().wordLimits(), WordLimitsEnum::allNonLetterCharacters);
    EXPECT_EQ(action->userDescription2(),
              u"Convert to title case, using all non-letter characters to delimit words."_s);
    EXPECT_EQ(action->parameterList().value(u"matchingMode"_s), QVariant(qint64(2)));

    // A damaged preset: an unknown word limit falls back to spaces.
    action->setParameterList({{u"matchingMode"_s, qint64(9)}});
    // An unknown matchingMode such as 9 falls back to spaces only, and nothing is reported.
    EXPECT_EQ(action->titleCaseParam().wordLimits(), WordLimitsEnum::onlySpaces);

    auto upper = makeAction<ConvertToUpperCaseAction>({});
    // Upper-casing "ß" gives "SS", so the name grows: 255 characters become 510, with no length
    // limit applied.
    EXPECT_EQ(runAction(*upper, u"straße"_s).newName, u"STRASSE"_s);
    EXPECT_EQ(runAction(*upper, QString(255, u'ß')).newName, QString(510, u'S'));
}

TEST(CaseActions, SentenceCaseTable)
{
    // Only "i" (a pronoun) and "NASA" (an organisation name) carry tags; every other word has
    // none.
    auto tagger = std::make_shared<test::FakeLinguisticTagger>(QHash<QString, LinguisticTag>{
        {u"i"_s, LinguisticTag::Pronoun}, {u"NASA"_s, LinguisticTag::OrganizationName}});
    HelperScope helper(std::make_unique<TaggerLinguisticProcessingHelper>(tagger));
    struct Row {
        QString name;
        qint64 force;
        qint64 properNouns;
        QString expected;
    };
    // force 0 keeps the remaining letters as typed. The first letter is capitalised even after
    // digits or CJK characters. With proper nouns on, the tagged "i" is capitalised and "NASA" is
    // kept; with them off, "NASA" is lowered to "Nasa".
    const Row rows[] = {
        {u"hello WORLD"_s, 1, 0, u"Hello world"_s}, {u"hello WORLD"_s, 0, 0, u"Hello WORLD"_s},
        {u"123 abc"_s, 1, 0, u"123 Abc"_s},         {u"日本abc"_s, 1, 0, u"日本Abc"_s},
        {u"so i said"_s, 1, 1, u"So I said"_s},     {u"NASA launch"_s, 1, 1, u"NASA launch"_s},
        {u"NASA launch"_s, 1, 0, u"Nasa launch"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        auto action = makeAction<ConvertToSentenceCaseAction>(
            {{u"forceToLowercase"_s, row.force}, {u"capitalizeProperNouns"_s, row.properNouns}});
        EXPECT_EQ(runAction(*action, row.name).newName, row.expected);
    }
}

TEST(CaseActions, ProperNounsWithoutWordClassesRenameNothingAndSaySo)
{
    // With no helper installed, proper-noun handling cannot run, so the name is left as it is and
    // a problem is reported.
    LinguisticProcessingHelper::installSharedInstance(nullptr);
    auto action = makeAction<ConvertToSentenceCaseAction>({{u"capitalizeProperNouns"_s, qint64(1)}});
    const OutputContext output = runAction(*action, u"so i said"_s);
    EXPECT_EQ(output.newName, u"so i said"_s);
    EXPECT_FALSE(output.problem.isEmpty());
}

TEST(CaseActions, RealTaggerSmoke)
{
    // Uses the real English helper and clears it afterwards, so the later tests see no helper.
    installEnglishLinguisticProcessingHelper();
    auto sentence = makeAction<ConvertToSentenceCaseAction>({{u"capitalizeProperNouns"_s, qint64(1)}});
    EXPECT_EQ(runAction(*sentence, u"so i said"_s).newName, u"So I said"_s);
    LinguisticProcessingHelper::installSharedInstance(nullptr);

    auto lexical = createAction<LexicalCaseConversionAction>();
    EXPECT_EQ(runAction(*lexical, u"the quick brown fox.txt"_s).newName, u"The Quick Brown Fox.txt"_s);
}

TEST(LexicalCaseConversionAction, SnapshotOfTheDictionaryDrivesTheConversion)
{
    auto action = createAction<LexicalCaseConversionAction>();
    // An empty fake tagger leaves every word without a class.
    action->setTagger(std::make_shared<test::FakeLinguisticTagger>(QHash<QString, LinguisticTag>{}));
    // Nineteen defaults and no active key, so makeAction-style merging never touches the active
    // flag.
    EXPECT_EQ(action->defaultParameters().size(), 19);
    EXPECT_FALSE(action->defaultParameters().contains(u"active"_s));
    // forceWords gives "iPhone" its exact spelling, and fragmentSelection 1 leaves the extension
    // ".JPG" untouched.
    action->setParameterList({{u"nounsMode"_s, qint64(2)},
                              {u"firstWordMode"_s, qint64(7)},
                              {u"forceWords"_s, u"iPhone"_s},
                              {u"fragmentSelection"_s, qint64(1)}});
    EXPECT_EQ(runAction(*action, u"my iphone photo.JPG"_s).newName, u"my iPhone PHOTO.JPG"_s);
    EXPECT_EQ(action->modes().forceWords, QStringList{u"iPhone"_s});
    // ".JPG" has nothing before its extension to convert, so it stays unchanged.
    EXPECT_EQ(runAction(*action, u".JPG"_s).newName, u".JPG"_s);

    // The dictionary is read once for many names, and again once it changed.
    action->setValueForKey(u"forceWords"_s, u"IPHONE"_s);
    (void)runAction(*action, u"my iphone photo.JPG"_s);
    // modes() shows the new forceWords only after the next run has read the changed value.
    EXPECT_EQ(action->modes().forceWords, QStringList{u"IPHONE"_s});
}

TEST(ModernReplaceTextAction, SimpleAndAdvancedTable)
{
    const QString replacementMode = u"replacementMode"_s;
    struct Row {
        QString name;
        QVariantMap parameters;
        QString expected;
    };
    // Items apply in order, so "a" becomes "b" and then every "b" becomes "c": "ab" becomes "cc".
    const QVariantList chain{QVariantMap{{u"replace"_s, u"a"_s}, {u"with"_s, u"b"_s}},
                             QVariantMap{{u"replace"_s, u"b"_s}, {u"with"_s, u"c"_s}}};
    // "aaa" with "aa" gives "ba", because matches do not overlap and are taken from the left. Mode
    // 8, the second to last occurrence, changes the middle "a" of "a-a-a". Modes 3 and 9 on a
    // single match leave the name unchanged. ignoreCase defaults to on. The search term given as
    // "e" plus a combining acute matches the "é" of "café". List mode without a list renames
    // nothing.
    const Row rows[] = {
        {u"aaa"_s, {{u"searchTerm"_s, u"aa"_s}, {u"replacementTerm"_s, u"b"_s}}, u"ba"_s},
        {u"a-a-a"_s,
         {{u"searchTerm"_s, u"a"_s}, {u"replacementTerm"_s, u"X"_s}, {replacementMode, qint64(8)}},
         u"a-X-a"_s},
        {u"ab"_s,
         {{u"searchTerm"_s, u"a"_s}, {u"replacementTerm"_s, u"X"_s}, {replacementMode, qint64(3)}},
         u"ab"_s},
        {u"ab"_s,
         {{u"searchTerm"_s, u"a"_s}, {u"replacementTerm"_s, u"X"_s}, {replacementMode, qint64(9)}},
         u"ab"_s},
        {u"ABC abc"_s, {{u"searchTerm"_s, u"abc"_s}, {u"replacementTerm"_s, u"x"_s}}, u"x x"_s},
        {u"ABC abc"_s,
         {{u"searchTerm"_s, u"abc"_s}, {u"replacementTerm"_s, u"x"_s}, {u"ignoreCase"_s, false}},
         u"ABC x"_s},
        {u"café"_s, {{u"searchTerm"_s, u"e\u0301"_s}, {u"replacementTerm"_s, u"e"_s}}, u"cafe"_s},
        {QString(255, u'a'), {{u"searchTerm"_s, u"a"_s}, {u"replacementTerm"_s, u"b"_s}}, QString(255, u'b')},
        {u"ab"_s, {{u"mode"_s, qint64(1)}, {u"replaceTextListItems"_s, chain}}, u"cc"_s},
        {u"ab"_s, {{u"mode"_s, qint64(1)}}, u"ab"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.left(20).toStdString());
        auto action = makeAction<ModernReplaceTextAction>(row.parameters);
        EXPECT_EQ(runAction(*action, row.name).newName, row.expected);
    }
}

TEST(ModernReplaceTextAction, MarksDescriptionsAndDamagedLists)
{
    auto action =
        makeAction<ModernReplaceTextAction>({{u"searchTerm"_s, u"o"_s}, {u"replacementTerm"_s, u"oo"_s}});
    const OutputContext output = runAction(*action, u"Photo.jpg"_s);
    // Default selection; "jpg" has no "o", so only the two in "Photo" are replaced.
    EXPECT_EQ(output.newName, u"Phootoo.jpg"_s);
    // Source marks are the replaced "o"s at 2 and 4. In the result, the first "oo" at 2 shifts the
    // second to 5.
    EXPECT_EQ(output.sourceNameChangeScript, (ChangeScript{range(2, 1), range(4, 1)}));
    EXPECT_EQ(output.resultNameChangeScript, (ChangeScript{range(2, 2), range(5, 2)}));
    // With no search term nothing is replaced, and no marks are made.
    EXPECT_TRUE(
        runAction(*makeAction<ModernReplaceTextAction>({}), u"Photo.jpg"_s).sourceNameChangeScript.empty());

    // The first item has no "with" and is dropped, leaving two items.
    action->setParameterList(
        {{u"replaceTextListItems"_s, QVariantList{QVariantMap{{u"replace"_s, u"x"_s}},
                                                  QVariantMap{{u"replace"_s, u"a"_s}, {u"with"_s, u"b"_s}},
                                                  QVariantMap{{u"replace"_s, u"c"_s}, {u"with"_s, u"d"_s}}}},
         {u"mode"_s, qint64(1)},
         {u"advanced.ignoreCase"_s, false}});
    ASSERT_EQ(action->replaceItemList->value().size(), 2u);
    // List mode joins the search terms and the replacements into one sentence, each quoted in
    // double quotes.
    EXPECT_EQ(action->userDescription2(), u"Replace \"a\", \"c\" with \"b\", \"d\"."_s);
    // A value that is not a list leaves the previous two items in place.
    action->setParameterList({{u"replaceTextListItems"_s, u"not a list"_s}});
    EXPECT_EQ(action->replaceItemList->value().size(), 2u);
}

// Every occurrence phrase reads as part of the sentence, with a space before the quoted text.
TEST(ModernReplaceTextAction, DescribesEachOccurrenceModeAsASentence)
{
    // The list index is the replacementMode value, 0 through 12.
    const QStringList phrases{u"all occurrences of"_s,
                              u"only the first occurrence of"_s,
                              u"only the second occurrence of"_s,
                              u"only the third occurrence of"_s,
                              u"only the fourth occurrence of"_s,
                              u"only the fifth occurrence of"_s,
                              u"only the sixth occurrence of"_s,
                              u"only the last occurrence of"_s,
                              u"only the second to last occurrence of"_s,
                              u"only the third to last occurrence of"_s,
                              u"only the fourth to last occurrence of"_s,
                              u"only the fifth to last occurrence of"_s,
                              u"only the sixth to last occurrence of"_s};
    for (qsizetype mode = 0; mode < phrases.size(); ++mode) {
        auto action = makeAction<ModernReplaceTextAction>({{u"searchTerm"_s, u"o"_s},
                                                           {u"replacementTerm"_s, u"0"_s},
                                                           {u"replacementMode"_s, qint64(mode)},
                                                           {u"ignoreCase"_s, false}});
        // Simple mode quotes the terms in single quotes.
        EXPECT_EQ(action->userDescription2(), u"Replace %1 'o' with '0'."_s.arg(phrases[mode]));
    }
}

TEST(ModernRegExAction, RearrangesAndFillsTheCaptureColumns)
{
    auto action = makeAction<ModernRegExAction>({{u"searchPattern"_s, u"(.*)_(.*)"_s},
                                                 {u"replacementTerm"_s, u"$2_$1"_s},
                                                 {u"useLegacyLibrary"_s, false}});
    // "a_b" swaps to "b_a", and the first two capture columns hold "a" and "b" while the third
    // stays empty.
    OutputContext output = runAction(*action, u"a_b"_s);
    EXPECT_EQ(output.newName, u"b_a"_s);
    ASSERT_TRUE(output.regex);
    EXPECT_EQ((*output.regex)[0], u"a"_s);
    EXPECT_EQ((*output.regex)[1], u"b"_s);
    EXPECT_TRUE((*output.regex)[2].isEmpty());
    // The source mark covers the whole match. The result marks cover only the two inserted
    // captures, not the literal "_" at 1.
    EXPECT_EQ(output.sourceNameChangeScript, (ChangeScript{range(0, 3)}));
    EXPECT_EQ(output.resultNameChangeScript, (ChangeScript{range(0, 1), range(2, 1)}));

    action->setParameterList({{u"searchPattern"_s, uR"((\d+))"_s},
                              {u"replacementTerm"_s, u"N$1"_s},
                              {u"useLegacyLibrary"_s, false}});
    // The test expects no rename and an empty first column for this pattern under the current
    // engine.
    output = runAction(*action, u"abc123def"_s);
    EXPECT_EQ(output.newName, u"abc123def"_s);
    EXPECT_TRUE((*output.regex)[0].isEmpty());

    action->setParameterList({{u"searchPattern"_s, u"(.*)_(.*)"_s},
                              {u"replacementTerm"_s, u"$1-$3"_s},
                              {u"useLegacyLibrary"_s, false}});
    // "$3" names a group the pattern lacks: the name stays, the columns are still filled and the
    // problem explains why.
    output = runAction(*action, u"a_b"_s);
    EXPECT_EQ(output.newName, u"a_b"_s);
    EXPECT_EQ((*output.regex)[1], u"b"_s);
    EXPECT_EQ(
        output.problem,
        u"The template refers to a group that the pattern does not have; the name was left unchanged."_s);

    action->setParameterList({{u"searchPattern"_s, u"(.*)_(.*)"_s},
                              {u"replacementTerm"_s, u"$1_$2"_s},
                              {u"useLegacyLibrary"_s, false}});
    // A template that rebuilds the same name leaves no marks.
    EXPECT_TRUE(runAction(*action, u"a_b"_s).sourceNameChangeScript.empty());
}

TEST(ModernRegExAction, LegacyModeColumnCountAndStoredChoices)
{
    auto action = createAction<ModernRegExAction>();
    // A fresh action uses the current engine.
    EXPECT_FALSE(action->paramUseLegacyLibrary->value());
    // No pattern, no columns; a pattern being typed that does not compile keeps the last ones.
    EXPECT_EQ(action->numberOfRegExColumns(), 0);
    action->paramSearchPattern->setValue(u"(a"_s);
    EXPECT_EQ(action->numberOfRegExColumns(), 0);
    action->paramSearchPattern->setValue(u"(a)(b)"_s);
    // The last pattern that compiled sets the count; an uncompilable one keeps it.
    EXPECT_EQ(action->numberOfRegExColumns(), 2);
    action->paramSearchPattern->setValue(u"(a"_s);
    EXPECT_EQ(action->numberOfRegExColumns(), 2);
    action->paramSearchPattern->setValue(u"(a)(b)(c)(d)(e)(f)(g)"_s);
    // Seven groups give six columns, so the count is capped at six.
    EXPECT_EQ(action->numberOfRegExColumns(), 6);
    action->paramSearchPattern->setValue(QString());
    EXPECT_EQ(action->numberOfRegExColumns(), 0);

    // A list without the legacy key takes the legacy path and reads ignore case as off.
    action->setParameterList({{u"searchPattern"_s, uR"((\d+))"_s},
                              {u"replacementTerm"_s, u"N$1"_s},
                              {u"fragmentSelection"_s, qint64(0)}});
    // Without the key, the legacy engine is chosen and ignore case is read as off.
    EXPECT_TRUE(action->paramUseLegacyLibrary->value());
    EXPECT_FALSE(action->paramIgnoreCase->value());
    OutputContext output = runAction(*action, u"abc123def"_s);
    // The legacy path replaces the whole name with the expanded template: "N123", with no marks
    // and "123" in the first column.
    EXPECT_EQ(output.newName, u"N123"_s);
    EXPECT_TRUE(output.sourceNameChangeScript.empty());
    EXPECT_EQ((*output.regex)[0], u"123"_s);
    // A reference to a missing group, or a name with no match, leaves the name unchanged.
    action->paramReplacementTerm->setValue(u"$3"_s);
    EXPECT_EQ(runAction(*action, u"abc123def"_s).newName, u"abc123def"_s);
    EXPECT_EQ(runAction(*action, u"abcdef"_s).newName, u"abcdef"_s);

    // Remembered parameters: without the key the current engine; an explicit legacy choice stays.
    action->didLoadParametersFromPreferences();
    // After loading remembered parameters without the key, the current engine is used.
    EXPECT_FALSE(action->paramUseLegacyLibrary->value());
    action->setParameterList({{u"useLegacyLibrary"_s, true}});
    action->didLoadParametersFromPreferences();
    // An explicit legacy choice survives loading.
    EXPECT_TRUE(action->paramUseLegacyLibrary->value());
}

TEST(RegExActions, BadPatternsAndSlowPatternsAreProblemsForTheName)
{
    // Forty "a"s followed by "!" make both nested-repetition patterns below backtrack heavily; the
    // tests expect the name kept with a problem rather than a result.
    const QString slowName = QString(40, u'a') + u"!"_s;
    auto substitution = makeAction<ModernRegExAction>(
        {{u"searchPattern"_s, u"(a"_s}, {u"replacementTerm"_s, u"x"_s}, {u"useLegacyLibrary"_s, false}});
    // The validation message is ready right after the parameters are set, before any run.
    EXPECT_EQ(substitution->patternValidationMessage->value(),
              u"The pattern has an unmatched parenthesis."_s);
    OutputContext output = runAction(*substitution, u"abc"_s);
    EXPECT_EQ(output.newName, u"abc"_s);
    // The same message becomes the name's problem, and the name is kept.
    EXPECT_EQ(output.problem, u"The pattern has an unmatched parenthesis."_s);

    substitution->paramSearchPattern->setValue(u"(a|aa)+"_s);
    output = runAction(*substitution, slowName);
    EXPECT_EQ(output.newName, slowName);
    EXPECT_FALSE(output.problem.isEmpty());

    auto replacement = makeAction<ModernRegExReplacementAction>(
        {{u"searchPattern"_s, u"(a+)+$"_s}, {u"replacementTerm"_s, u"x"_s}});
    output = runAction(*replacement, slowName);
    EXPECT_EQ(output.newName, slowName);
    EXPECT_FALSE(output.problem.isEmpty());
    output = runAction(*replacement, u"baa"_s);
    // "baa" matches the trailing "aa" at once, so it becomes "bx" with no problem.
    EXPECT_EQ(output.newName, u"bx"_s);
    EXPECT_TRUE(output.problem.isEmpty());

    // Half a surrogate pair from a damaged preset: the step renames nothing.
    auto damaged = makeAction<ModernRegExReplacementAction>(
        {{u"searchPattern"_s, u"a"_s}, {u"replacementTerm"_s, QString(QChar(0xD800))}});
    EXPECT_FALSE(damaged->parameterProblems().isEmpty());
    EXPECT_EQ(runAction(*damaged, u"abc"_s).newName, u"abc"_s);
}

TEST(ModernRegExReplacementAction, ReplacementTable)
{
    struct Row {
        QString name;
        QString pattern;
        QString templateText;
        bool ignoreCase;
        QString expected;
        ChangeScript source;
        ChangeScript result;
    };
    const Row rows[] = {
        {u"IMG_1234"_s, uR"((\d+))"_s, u"[$1]"_s, true, u"IMG_[1234]"_s, {range(4, 4)}, {range(4, 6)}},
        {u"a  b c"_s,
         uR"(\s+)"_s,
         u"_"_s,
         true,
         u"a_b_c"_s,
         {range(1, 2), range(4, 1)},
         {range(1, 1), range(3, 1)}},
        {u"hello world"_s,
         uR"((\w+))"_s,
         uR"(\u$1)"_s,
         true,
         u"Hello World"_s,
         {range(0, 5), range(6, 5)},
         {range(0, 5), range(6, 5)}},
        {u"abc"_s, u"x*"_s, u"y"_s, true, u"abc"_s, {}, {}},
        {u"abc"_s, u"abc"_s, u""_s, true, u"abc"_s, {}, {}},
        {u"abc"_s, u"B"_s, u"x"_s, true, u"axc"_s, {range(1, 1)}, {range(1, 1)}},
        {u"abc"_s, u"B"_s, u"x"_s, false, u"abc"_s, {}, {}},
        {u"a.b"_s, u"b"_s, uR"(\$1)"_s, false, u"a.$1"_s, {range(2, 1)}, {range(2, 2)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern.toStdString());
        auto action = makeAction<ModernRegExReplacementAction>({{u"searchPattern"_s, row.pattern},
                                                                {u"replacementTerm"_s, row.templateText},
                                                                {u"ignoreCase"_s, row.ignoreCase}});
        const OutputContext output = runAction(*action, row.name);
        EXPECT_EQ(output.newName, row.expected);
        EXPECT_EQ(output.sourceNameChangeScript, row.source);
        EXPECT_EQ(output.resultNameChangeScript, row.result);
    }
    auto action = createAction<ModernRegExReplacementAction>();
    // Ignore case is on in a fresh action.
    EXPECT_TRUE(action->paramIgnoreCase->value());
    action->setParameterList({{u"searchPattern"_s, u"a"_s}});
    // A list without the ignoreCase key reads it as off, not as the fresh default.
    EXPECT_FALSE(action->paramIgnoreCase->value());
}

} // namespace
} // namespace corvantis
