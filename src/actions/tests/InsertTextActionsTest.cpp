/*
 * Tests the text-insertion rename steps and the helpers under them. Most cases build a step by its
 * display name from the registry, set its parameters, run it on one name through runAction, and
 * compare three things: the new name, the source change script and the result change script. Other
 * tests check that "Add to end" answers the same whether or not the input context announces the
 * name as composed with known facts. They also check that each step describes itself, that the
 * insertion strategies read their parameters from the action they are attached to, that the
 * transposition adapter inserts found text, and a few Unicode helpers.
 */
#include "ActionsTestSupport.h"
#include "actions/UnicodeText.h"
#include "actions/classic/AddToBeginningAction.h"
#include "actions/classic/AddToEndAction.h"
#include "actions/classic/InsertInFrontOfTextAction.h"
#include "actions/classic/InsertTextAfterExistingTextAction.h"
#include "actions/classic/InsertTextAtPositionAction.h"
#include "actions/classic/InsertionStrategy.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class InsertTextActionsTest : public ActionsTest {};

// One table row: the step's display name, its parameters, the input name, and the expected name
// and change scripts.
struct InsertCase {
    const char* actionName;
    QVariantMap parameters;
    QString name;
    QString expected;
    ChangeScript source; // after the step's own marks come the exclusion ranges of the driver
    ChangeScript result;
};

TEST_F(InsertTextActionsTest, PlaceTheTextAndMarkWhatTheyDid)
{
    // Worked example for the first row: "photo.jpg" has its ".jpg" excluded as exclusion(5, 4).
    // Adding the five characters "2024 " at the front marks range(0, 5) and shifts the exclusion
    // to exclusion(10, 4). When a step changes nothing, as with an empty string, a position
    // outside 0..4 on "abcd", or an empty search term, the result script holds exclusion(0, 0). An
    // empty "Add to end" still marks range(5, 0).
    const InsertCase cases[] = {
        {"Add to front",
         {{u"string"_s, u"2024 "_s}},
         u"photo.jpg"_s,
         u"2024 photo.jpg"_s,
         {exclusion(5, 4)},
         {range(0, 5), exclusion(10, 4)}},
        {"Add to end",
         {{u"string"_s, u""_s}},
         u"photo.jpg"_s,
         u"photo.jpg"_s,
         {exclusion(5, 4)},
         {range(5, 0), exclusion(0, 0)}},
        {"Add to end",
         {{u"string"_s, u"_x"_s}},
         u"photo.jpg"_s,
         u"photo_x.jpg"_s,
         {exclusion(5, 4)},
         {range(5, 2), exclusion(7, 4)}},
        {"Insert at position",
         {{u"text"_s, u"-"_s}, {u"position"_s, 2}, {u"mode"_s, 1}},
         u"abcd"_s,
         u"ab-cd"_s,
         {position(2), exclusion(4, 0)},
         {range(2, 1), exclusion(5, 0)}},
        {"Insert at position",
         {{u"text"_s, u"-"_s}, {u"position"_s, 5}},
         u"abcd"_s,
         u"abcd"_s,
         {exclusion(4, 0)},
         {exclusion(0, 0)}},
        {"Insert at position",
         {{u"text"_s, u"-"_s}, {u"position"_s, -1}},
         u"abcd"_s,
         u"abcd"_s,
         {exclusion(4, 0)},
         {exclusion(0, 0)}},
        {"Insert at position",
         {{u"text"_s, u""_s}, {u"position"_s, 1}},
         u"abcd"_s,
         u"abcd"_s,
         {position(1), exclusion(4, 0)},
         {exclusion(0, 0)}},
        {"Insert in front of text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"b"_s}, {u"mode"_s, 6}},
         u"abab.b"_s,
         u"abaXb.b"_s,
         {position(3), exclusion(4, 2)},
         {range(3, 1), exclusion(5, 2)}},
        {"Insert in front of text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u""_s}},
         u"abab"_s,
         u"abab"_s,
         {exclusion(4, 0)},
         {exclusion(0, 0)}},
        {"Insert at end of text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"B"_s}, {u"ignoreCase"_s, 1}},
         u"abc"_s,
         u"abXc"_s,
         {position(2), exclusion(3, 0)},
         {range(2, 1), exclusion(4, 0)}},
        {"Insert at end of text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"B"_s}, {u"ignoreCase"_s, 0}},
         u"abc"_s,
         u"abc"_s,
         {exclusion(3, 0)},
         {exclusion(0, 0)}},
        {"Insert at end of text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"B"_s}, {u"ignoreCase"_s, true}},
         u"abc"_s,
         u"abXc"_s,
         {position(2), exclusion(3, 0)},
         {range(2, 1), exclusion(4, 0)}},
        // A position inside a surrogate pair moves past the whole character; text after a letter goes
        // after its combining mark too.
        {"Insert at position",
         {{u"text"_s, u"X"_s}, {u"position"_s, 1}},
         u"\U0001F600abc.txt"_s,
         u"\U0001F600Xabc.txt"_s,
         {position(2), exclusion(5, 4)},
         {range(2, 1), exclusion(6, 4)}},
        {"Insert at end of text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"q"_s}},
         u"q\u0303a"_s,
         u"q\u0303Xa"_s,
         {position(2), exclusion(3, 0)},
         {range(2, 1), exclusion(4, 0)}},
        // The search text is composed before it is compared with the composed name.
        {"Insert in front of text",
         {{u"text"_s, u"_"_s}, {u"searchTerm"_s, u"e\u0301"_s}},
         u"cafe\u0301"_s,
         u"caf_é"_s,
         {position(3), exclusion(4, 0)},
         {range(3, 1), exclusion(5, 0)}},
    };
    // SCOPED_TRACE labels each failure with the step and the name, because all rows run inside one
    // test.
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(std::string(c.actionName) + " on " + c.name.toStdString());
        // The registry builds a back-end from the same display name the user sees. ASSERT_TRUE
        // stops this test if a name is unknown rather than dereferencing null.
        std::unique_ptr<Action> action = registry().newActionBackendForName(QString::fromUtf8(c.actionName));
        ASSERT_TRUE(action);
        action->setParameterList(c.parameters);
        const OutputContext output = runAction(*action, c.name);
        EXPECT_EQ(output.newName, c.expected);
        EXPECT_EQ(output.sourceNameChangeScript, c.source);
        EXPECT_EQ(output.resultNameChangeScript, c.result);
    }
}

// A name carried from the step before arrives composed and with its facts known, and appending then
// skips reading it. Text that can join with the name's end (a combining mark, a Hangul vowel or final
// consonant) or a name not known to be composed must still be composed, so in every fragment mode the
// step must answer exactly as it does for a name it knows nothing about.
TEST_F(InsertTextActionsTest, AddToEndAnswersAlikeForANameArrivingComposed)
{
    // Each case gives a name, whether it is announced as composed, the text to append, and the
    // expected name in fragment mode 1.
    const struct {
        QString name;
        bool composed;
        QString text;
        QString expected; // with the extension kept
    } cases[] = {
        {u"caf\u00e9.txt"_s, true, u"_x"_s, u"caf\u00e9_x.txt"_s},
        {u"x\U0001F600.txt"_s, true, u"_x"_s, u"x\U0001F600_x.txt"_s},
        {u"photo.txt"_s, true, u":\U0001F600"_s, u"photo:\U0001F600.txt"_s},
        {u"cafe.txt"_s, true, u"\u0301"_s, u"caf\u00e9.txt"_s},
        {u"\u1100.txt"_s, true, u"\u1161"_s, u"\uAC00.txt"_s},
        {u"\uAC00.txt"_s, true, u"\u11A8x"_s, u"\uAC01x.txt"_s},
        {u"cafe\u0301.txt"_s, false, u"_x"_s, u"caf\u00e9_x.txt"_s},
        {u"a\u0323.e\u0301"_s, false, u"\u0307"_s, u"\u1EA1\u0307.\u00e9"_s},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Action> action = registry().newActionBackendForName(u"Add to end"_s);
        ASSERT_TRUE(action);
        // The same action object is reused for fragment modes 0 to 3, with its parameter list
        // replaced each time.
        for (int mode = 0; mode <= 3; ++mode) {
            SCOPED_TRACE(c.name.toStdString() + " + " + c.text.toStdString() + " mode " + std::to_string(mode));
            action->setParameterList({{u"string"_s, c.text}, {u"fragmentSelection"_s, qint64(mode)}});
            // The run without any announcement is the baseline that the announced run must match
            // exactly.
            const OutputContext unannounced = runAction(*action, c.name);
            // Builds the context by hand so the name arrives with the composed flag and the facts
            // that factsOf computes for it.
            InputContext input;
            input.inputPath = u"/tmp/"_s + c.name;
            input.currentName = c.name;
            input.currentNameIsComposed = c.composed;
            input.currentNameFacts = factsOf(c.name);
            input.rank = 1;
            OutputContext output;
            action->executeWithInputContext(input, output);
            // Only mode 1 is checked against the expected text with the extension kept; the other
            // modes are held only to the baseline.
            if (mode == 1) {
                EXPECT_EQ(output.newName, c.expected);
            }
            EXPECT_EQ(output.newName, unannounced.newName);
            // Whatever the input, the output is composed, says so, and carries facts whose colon
            // and surrogate flags agree with the new name itself.
            EXPECT_TRUE(isComposedForm(output.newName));
            EXPECT_TRUE(output.newNameIsComposed);
            ASSERT_TRUE(output.newNameFacts.has_value());
            EXPECT_EQ(output.newNameFacts->colon, output.newName.contains(u':'));
            EXPECT_EQ(output.newNameFacts->surrogate, factsOf(output.newName).surrogate);
            EXPECT_EQ(output.sourceNameChangeScript, unannounced.sourceNameChangeScript);
            EXPECT_EQ(output.resultNameChangeScript, unannounced.resultNameChangeScript);
        }
    }
}

// Checks userDescription2 for each step. "%@" is printed literally. Leaving out ignoreCase in
// "Insert in front of text" describes the search as ignoring case. Mode 7 reads "the second to
// last occurrence".
TEST_F(InsertTextActionsTest, DescribeWhatTheyWillDo)
{
    struct Case {
        const char* actionName;
        QVariantMap parameters;
        QString expected;
    };
    const Case cases[] = {
        {"Add to front", {{u"string"_s, u"A"_s}}, u"Add 'A' to the front."_s},
        {"Add to end", {{u"string"_s, u"%@"_s}}, u"Add '%@' to the end."_s},
        {"Insert at position",
         {{u"text"_s, u"-"_s}, {u"position"_s, 2}, {u"mode"_s, 1}},
         u"Insert '-' at position 2 from the end."_s},
        {"Insert in front of text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"b"_s}},
         u"Insert 'X' in front of the first occurrence of 'b' while ignoring case."_s},
        {"Insert at end of text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"b"_s}, {u"mode"_s, 7}, {u"ignoreCase"_s, 0}},
         u"Insert 'X' after the second to last occurrence of 'b'."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actionName);
        std::unique_ptr<Action> action = registry().newActionBackendForName(QString::fromUtf8(c.actionName));
        action->setParameterList(c.parameters);
        EXPECT_EQ(action->userDescription2(), c.expected);
    }
}

// A bare action that only supplies a name. The strategies below get their parameters from it
// through setAction.
class StrategyOwner : public BaseAction {
public:
    [[nodiscard]] QString actionName() const override { return u"Strategy owner"_s; }
};

TEST_F(InsertTextActionsTest, StrategiesReadTheirParametersFromTheirAction)
{
    auto owner = createAction<StrategyOwner>();
    PositionInsertionStrategy atPosition;
    AfterExistingTextInsertionStrategy after;
    atPosition.setAction(owner.get());
    after.setAction(owner.get());
    // Position defaults are mode 0 and position 0. The after-text strategy defaults ignoreCase to
    // 1, and setIgnoreCaseKey changes which key the defaults use.
    EXPECT_EQ(atPosition.defaultParameters(), (QVariantMap{{u"mode"_s, 0}, {u"position"_s, 0}}));
    EXPECT_EQ(after.defaultParameters().value(u"ignoreCase"_s).toInt(), 1);
    after.setIgnoreCaseKey(u"ignoreCaseOfInsertionStrategy"_s);
    EXPECT_TRUE(after.defaultParameters().contains(u"ignoreCaseOfInsertionStrategy"_s));

    struct Case {
        int position;
        int mode;
        QString expected;
    };
    // On "abc", mode 0 counts the position from the start and mode 1 from the end. So position 3
    // with mode 0 and position 0 with mode 1 both append. Position 4, and -1 with mode 1, fall
    // outside 0..3 and leave the name unchanged.
    const Case cases[] = {{0, 0, u"Xabc"_s}, {3, 0, u"abcX"_s}, {0, 1, u"abcX"_s},
                          {3, 1, u"Xabc"_s}, {4, 0, u"abc"_s},  {-1, 1, u"abc"_s}};
    InputContext input;
    for (const Case& c : cases) {
        owner->setParameterList({{u"position"_s, c.position}, {u"mode"_s, c.mode}});
        OutputContext output;
        EXPECT_EQ(atPosition.insert(u"X"_s, u"abc"_s, input, output), c.expected)
            << c.position << "/" << c.mode;
    }
    // Inserting empty text leaves the name as it is but still records where it would go: range(1,
    // 0) in the result and position(1) in the source.
    OutputContext empty;
    owner->setParameterList({{u"position"_s, 1}, {u"mode"_s, 0}});
    EXPECT_EQ(atPosition.insert(u""_s, u"abc"_s, input, empty), u"abc"_s);
    EXPECT_EQ(empty.resultNameChangeScript, ChangeScript{range(1, 0)});
    EXPECT_EQ(empty.sourceNameChangeScript, ChangeScript{position(1)});

    // The flag counts only when it is exactly 1.
    owner->setParameterList(
        {{u"searchTerm"_s, u"b"_s}, {u"mode"_s, 0}, {u"ignoreCaseOfInsertionStrategy"_s, 2}});
    OutputContext output;
    // With the flag at 2, "b" is matched case-sensitively and not found in "ABC", so the name is
    // returned unchanged.
    EXPECT_EQ(after.insert(u"X"_s, u"ABC"_s, input, output), u"ABC"_s);
    owner->setParameterList({{u"ignoreCaseOfInsertionStrategy"_s, 1}});
    EXPECT_EQ(after.insert(u"X"_s, u"ABC"_s, input, output), u"ABXC"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(2, 1)});
}

// The adapter wraps a position strategy. It ignores the text and name passed to insert and uses
// the extras "textAsFound" and "nameMinusText" instead. The position counts within the name with
// the moved text taken out.
TEST_F(InsertTextActionsTest, TranspositionCountsInTheNameWithoutTheMovedText)
{
    auto owner = createAction<StrategyOwner>();
    TranspositionInsertionStrategyAdapter adapter(std::make_unique<PositionInsertionStrategy>());
    adapter.setAction(owner.get());
    // setAction on the adapter reaches the wrapped strategy, and the adapter reports the wrapped
    // strategy's defaults as its own.
    EXPECT_EQ(adapter.insertionStrategy()->action(), owner.get());
    EXPECT_EQ(adapter.defaultParameters(), (QVariantMap{{u"mode"_s, 0}, {u"position"_s, 0}}));
    owner->setParameterList({{u"position"_s, 2}, {u"mode"_s, 0}});

    InputContext input;
    input.extras.insert(u"textAsFound"_s, u"XY"_s);
    input.extras.insert(u"nameMinusText"_s, u"abcd"_s);
    OutputContext output;
    // Worked example: position 2 in "abcd" places "XY" as "abXYcd", marked range(2, 2).
    EXPECT_EQ(adapter.insert(u"ignored"_s, u"ignored too"_s, input, output), u"abXYcd"_s);
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{range(2, 2)});

    input.extras.remove(u"textAsFound"_s);
    // Without "textAsFound" the result is "nameMinusText" unchanged.
    EXPECT_EQ(adapter.insert(u"ignored"_s, u"x"_s, input, output), u"abcd"_s);
}

// decomposeIntoStringArray keeps a base letter with its combining mark and a surrogate pair as one
// element, and gives an empty list for a null string. upperCased uses full case mapping, so "ß"
// becomes "SS" and the text grows.
TEST(UnicodeTextTest, SplitsIntoComposedCharacterSequences)
{
    EXPECT_EQ(decomposeIntoStringArray(u"e\u0301x"_s), (QStringList{u"e\u0301"_s, u"x"_s}));
    EXPECT_EQ(decomposeIntoStringArray(u"\U0001F600"_s), QStringList{u"\U0001F600"_s});
    EXPECT_TRUE(decomposeIntoStringArray(QString()).isEmpty());
    EXPECT_EQ(composedForm(u"e\u0301"_s), u"é"_s);
    EXPECT_EQ(upperCased(u"straße"_s), u"STRASSE"_s);
}

} // namespace
} // namespace corvantis::test
