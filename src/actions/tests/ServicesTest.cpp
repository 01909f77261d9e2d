/*
 * Tests four helper services by calling their static functions directly: sentence casing,
 * replacement of chosen occurrences with change-script marking, capture of regular-expression
 * groups, and carrying an index from one stored list to another. Most tests walk a table of cases.
 * The proper-noun test installs a process-wide shared helper and must reset it to null at the end,
 * or later tests would see it. The list test points the CORVANTIS_RESOURCES environment variable
 * at a temporary directory holding two written lists and restores the previous value afterwards.
 */
#include "ActionsTestSupport.h"
#include "actions/LinguisticProcessingHelper.h"
#include "actions/OstrelReplacementActionHelper.h"
#include "actions/PListIndexValueTranslater.h"
#include "actions/RegExActionHelper.h"
#include "actions/SentenceCaseProcessingHelper.h"
#include "platform/PropertyList.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

TEST(SentenceCaseProcessingHelperTest, UpperCasesUpToTheFirstLetterOnly)
{
    // The trailing false passed to process with each case turns off the proper-noun step, which
    // the next test covers.
    struct Case {
        QString text;
        bool forceLowerCase;
        QString expected;
    };
    // Only the first letter of the whole string is raised, so "more" after the full stop stays
    // lowercase. Digits before it are kept. "ß" becomes two letters, so the result can be longer
    // than the input. A letter stored as a surrogate pair is uppercased as one code point. A
    // string with no letter, or a null string, comes back unchanged.
    const Case cases[] = {
        {u"hello WORLD"_s, true, u"Hello world"_s},
        {u"hello WORLD"_s, false, u"Hello WORLD"_s},
        {u"2 apples. more"_s, true, u"2 Apples. more"_s},
        {u"ßig"_s, true, u"SSig"_s},
        {u"\U00010428x"_s, true, u"\U00010400x"_s},
        {u"12 34"_s, true, u"12 34"_s},
        {QString(), true, QString()},
    };
    // The input text is streamed after a failed check so the report names the case.
    for (const Case& c : cases)
        EXPECT_EQ(SentenceCaseProcessingHelper::process(c.text, c.forceLowerCase, false), c.expected)
            << c.text.toStdString();
    // isLetter takes a string, and an accented letter counts as a letter while a digit does not.
    EXPECT_TRUE(SentenceCaseProcessingHelper::isLetter(u"é"_s));
    EXPECT_FALSE(SentenceCaseProcessingHelper::isLetter(u"7"_s));
}

TEST(SentenceCaseProcessingHelperTest, LeavesProperNounsToTheInstalledHelper)
{
    class Capitalizer : public LinguisticProcessingHelper {
    public:
        QString capitalizeProperNounsInTargetString(const QString& target, const QString& source) override
        {
            return target + u'|' + source;
        }
    };
    // The proper-noun flag is set here, but with no shared helper installed the output is plain
    // sentence casing.
    EXPECT_EQ(SentenceCaseProcessingHelper::process(u"in paris"_s, true, true), u"In paris"_s);
    LinguisticProcessingHelper::installSharedInstance(std::make_unique<Capitalizer>());
    // "In paris|in paris" shows that the helper received the cased result as its target and the
    // original text as its source.
    EXPECT_EQ(SentenceCaseProcessingHelper::process(u"in paris"_s, true, true), u"In paris|in paris"_s);
    // With the flag off, the installed helper is skipped.
    EXPECT_EQ(SentenceCaseProcessingHelper::process(u"in paris"_s, true, false), u"In paris"_s);
    // Resetting to null keeps this test's helper from leaking into tests that run later in the
    // same process.
    LinguisticProcessingHelper::installSharedInstance(nullptr);
}

TEST(OstrelReplacementActionHelperTest, ReplacesTheChosenOccurrencesAndMarksThem)
{
    struct Case {
        qint64 mode;
        QString expected;
        ChangeScript source;
        ChangeScript result;
    };
    // "banana" holds 'a' at 1, 3 and 5. Mode 0 replaces all three, 1 replaces the first and 7 the
    // last. Modes 4 and 13 leave the name and both scripts untouched. The source and result ranges
    // match because "o" is as long as "a".
    const Case cases[] = {
        {0, u"bonono"_s, {range(1, 1), range(3, 1), range(5, 1)}, {range(1, 1), range(3, 1), range(5, 1)}},
        {1, u"bonana"_s, {range(1, 1)}, {range(1, 1)}},
        {7, u"banano"_s, {range(5, 1)}, {range(5, 1)}},
        {4, u"banana"_s, {}, {}},
        {13, u"banana"_s, {}, {}},
    };
    // Each case gets a fresh OutputContext, so change scripts from earlier cases cannot pile up in
    // the compared output.
    InputContext input;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        OutputContext output;
        EXPECT_EQ(OstrelReplacementActionHelper::processName(u"banana"_s, {}, input, output, u"a"_s, u"o"_s,
                                                             c.mode, false, false),
                  c.expected);
        EXPECT_EQ(output.sourceNameChangeScript, c.source);
        EXPECT_EQ(output.resultNameChangeScript, c.result);
    }

    OutputContext output;
    // With both trailing flags set, uppercase 'A' matches too. The source script records
    // deletions, and each two-character insertion shifts later ones by one: source positions 1, 3,
    // 5 become result ranges at 1, 4 and 7.
    EXPECT_EQ(OstrelReplacementActionHelper::processName(u"bAnAna"_s, {}, input, output, u"a"_s, u"xy"_s, 0,
                                                         true, true),
              u"bxynxynxy"_s);
    EXPECT_EQ(output.sourceNameChangeScript, (ChangeScript{deletion(1, 1), deletion(3, 1), deletion(5, 1)}));
    EXPECT_EQ(output.resultNameChangeScript, (ChangeScript{range(1, 2), range(4, 2), range(7, 2)}));

    // The output is cleared so the check at the end sees only what the next three calls add.
    output.clear();
    // Even with no match for "z", the decomposed "e" plus accent comes back as the composed "é".
    EXPECT_EQ(OstrelReplacementActionHelper::processWithoutMarkingName(u"Cafe\u0301 a"_s, {}, input, output,
                                                                       u"z"_s, u"o"_s, 0, false, false),
              u"Café a"_s);
    EXPECT_EQ(OstrelReplacementActionHelper::processWithoutMarkingName(u"banana"_s, {}, input, output, u"a"_s,
                                                                       u"o"_s, 0, false, false),
              u"bonono"_s);
    // A null search string returns the name unchanged, and the emptiness check below confirms that
    // none of these three calls marked anything.
    EXPECT_EQ(OstrelReplacementActionHelper::processName(u"abc"_s, {}, input, output, QString(), u"x"_s, 0,
                                                         false, false),
              u"abc"_s);
    EXPECT_TRUE(output.sourceNameChangeScript.empty());
}

TEST(OstrelReplacementActionHelperTest, HandlesAnyNumberOfOccurrences)
{
    // Six hundred matches show that the count of occurrences has no fixed cap. Mode 7 changes only
    // the last one, and mode 0 changes all of them.
    const QString name(600, u'a');
    InputContext input;
    OutputContext output;
    EXPECT_EQ(
        OstrelReplacementActionHelper::processName(name, {}, input, output, u"a"_s, u"b"_s, 7, false, false),
        QString(599, u'a') + u'b');
    EXPECT_EQ(
        OstrelReplacementActionHelper::processName(name, {}, input, output, u"a"_s, u"b"_s, 0, false, false),
        QString(600, u'b'));
    // The end index is exclusive, so (2, 4) gives "cd". An end past the string is clamped, giving
    // "ef", and an end before the start gives an empty string.
    EXPECT_EQ(OstrelReplacementActionHelper::extractChunkFrom(u"abcdef"_s, 2, 4), u"cd"_s);
    EXPECT_EQ(OstrelReplacementActionHelper::extractChunkFrom(u"abcdef"_s, 4, 99), u"ef"_s);
    EXPECT_EQ(OstrelReplacementActionHelper::extractChunkFrom(u"abcdef"_s, 5, 1), QString());
}

TEST(RegExActionHelperTest, CapturesTheGroupsOfTheFirstMatch)
{
    // The list holds the whole match first, then each group in order.
    EXPECT_EQ(RegExActionHelper::captureComponentsFrom(u"IMG_1234"_s, u"(\\D+)_(\\d+)"_s, false),
              (QStringList{u"IMG_1234"_s, u"IMG"_s, u"1234"_s}));
    // The true flag makes matching ignore case. An optional group that took no part in the match
    // still fills its slot, with an empty string.
    EXPECT_EQ(RegExActionHelper::captureComponentsFrom(u"img_1"_s, u"(IMG)_(x)?"_s, true),
              (QStringList{u"img_"_s, u"img"_s, QString()}));
    // The subject is composed before matching, so "é$" matches the decomposed ending and the match
    // comes back composed.
    EXPECT_EQ(RegExActionHelper::captureComponentsFrom(u"Cafe\u0301"_s, u"é$"_s, false), QStringList{u"é"_s});
    EXPECT_TRUE(RegExActionHelper::captureComponentsFrom(u"IMG_1234"_s, u"(x+)"_s, false).isEmpty());
    // An invalid pattern gives the same empty list as no match; no error is raised.
    EXPECT_TRUE(RegExActionHelper::captureComponentsFrom(u"IMG_1234"_s, u"(unclosed"_s, false).isEmpty());
    // Catastrophic backtracking runs out of time instead of holding up the run.
    EXPECT_TRUE(
        RegExActionHelper::captureComponentsFrom(QString(40, u'a') + u'c', u"(a+)+b"_s, false).isEmpty());
}

TEST(PListIndexValueTranslaterTest, CarriesAChoiceToTheOtherListAndRefusesIndexesOutsideIt)
{
    // The directory and both lists are removed when it goes out of scope.
    QTemporaryDir resources;
    ASSERT_TRUE(
        plist::writeFile(resources.filePath(u"old menu.plist"_s), QVariantList{u"a"_s, u"b"_s, u"c"_s}).ok());
    ASSERT_TRUE(plist::writeFile(resources.filePath(u"new menu.plist"_s), QVariantList{u"c"_s, u"a"_s}).ok());
    // Both ASSERTs run before the variable is changed, so an early return cannot leave it pointing
    // at the temporary directory.
    const QByteArray previous = qgetenv("CORVANTIS_RESOURCES");
    qputenv("CORVANTIS_RESOURCES", resources.path().toUtf8());
    // Each list is found by its bare name plus ".plist" in the resources directory. Old index 2 is
    // "c", which sits at 0 in the new list, and old 0 ("a") sits at 1. "b" is absent from the new
    // list, 3 and -1 fall outside the old list, and an unknown list name also gives kNotFound.
    EXPECT_EQ(PListIndexValueTranslater::translateIndex(2, u"old menu"_s, u"new menu"_s), 0);
    EXPECT_EQ(PListIndexValueTranslater::translateIndex(0, u"old menu"_s, u"new menu"_s), 1);
    EXPECT_EQ(PListIndexValueTranslater::translateIndex(1, u"old menu"_s, u"new menu"_s), kNotFound);
    EXPECT_EQ(PListIndexValueTranslater::translateIndex(3, u"old menu"_s, u"new menu"_s), kNotFound);
    EXPECT_EQ(PListIndexValueTranslater::translateIndex(-1, u"old menu"_s, u"new menu"_s), kNotFound);
    EXPECT_EQ(PListIndexValueTranslater::translateIndex(0, u"missing"_s, u"new menu"_s), kNotFound);
    qputenv("CORVANTIS_RESOURCES", previous);
}

} // namespace
} // namespace corvantis::test
