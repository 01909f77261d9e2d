/*
 * Tests StringExtractor, which cuts a name into inactive and active pieces from a snapshot of from
 * and to selectors, and RangeBasedAction, which runs convertText over the active stretch and
 * records marks on the old and new name. Each bound is chosen by a position counted from either
 * end, or by an occurrence of a search text. The to bound may also be a count of characters
 * forward or backward. Two small subclasses drive the action: one upper-cases the stretch, the
 * other replaces it with nothing and marks a deletion. The last test covers the flat "advanced."
 * parameter keys, their round trip and damaged stored values.
 */
#include "actions/modern/RangeBasedAction.h"
#include "actions/modern/StringExtractor.h"

#include "ActionsTestSupport.h"
#include "actions/UnicodeText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using test::deletion;
using test::range;
using test::runAction;
using Snapshot = RangeParam::AdvancedExtractionParametersSnapshot;
using From = MainAdvancedFromSelectorEnum;
using To = MainAdvancedToSelectorEnum;

// "inactive|ACTIVE|inactive": the pieces with the active one in brackets.
QString describe(const std::vector<StringExtractorFragment>& pieces)
{
    // Pieces "ab" inactive and "cdef" active give "ab|[cdef]"; an empty active piece shows as
    // "[]".
    QStringList parts;
    for (const StringExtractorFragment& piece : pieces)
        parts.append(piece.active ? u'[' + piece.string + u']' : piece.string);
    return parts.join(u'|');
}

// Both bounds become positions, each counted from its own end of the name.
Snapshot positions(qint64 from, WhichEndEnum fromEnd, qint64 to, WhichEndEnum toEnd)
{
    Snapshot s;
    s.mainFromSelector = From::position;
    s.fromPosition = {fromEnd, from};
    s.mainToSelector = To::position;
    s.toPosition = {toEnd, to};
    return s;
}

RangeParam::OccurenceParametersSnapshot occurrence(const QString& text, OccurenceEnum which, WhichEndEnum end,
                                                   bool ignoreCase = true)
{
    // The end picks whether the bound lands at the start or the end of the match: fromEnd on "c"
    // in "abcdef" gives 3, fromStart on the second "hello" in "Hello hello" gives 6.
    return {end, text, which, ignoreCase};
}

class UpperCaseRange : public RangeBasedAction {
public:
    QString baseActionName() const override { return u"upper"_s; }
    QString convertText(const QString& text) const override { return upperCased(text); }
};

// Because it marks its ranges as deletions, a run records deletions in the old name and leaves the
// new name's script empty, as the checks after the row loop below expect.
class DeleteRange : public RangeBasedAction {
public:
    QString baseActionName() const override { return u"delete"_s; }
    QString convertText(const QString&) const override { return QString(); }
    bool marksRangesAsDeletion() const override { return true; }
};

} // namespace

TEST(StringExtractor, CutsNamesIntoInactiveAndActivePieces)
{
    constexpr auto start = WhichEndEnum::fromStart;
    constexpr auto end = WhichEndEnum::fromEnd;
    struct Row {
        const char* what;
        QString name;
        Snapshot parameters;
        QString pieces;
    };
    // Each snapshot sets only the selectors it needs; unset ones keep their defaults.
    Snapshot fromTwoToEnd;
    fromTwoToEnd.mainFromSelector = From::position;
    fromTwoToEnd.fromPosition = {start, 2};
    Snapshot startToTwoFromEnd;
    startToTwoFromEnd.mainToSelector = To::position;
    startToTwoFromEnd.toPosition = {end, 2};
    Snapshot fromSevenToEnd = fromTwoToEnd;
    fromSevenToEnd.fromPosition.position = 7;
    Snapshot fromSixToEnd = fromTwoToEnd;
    fromSixToEnd.fromPosition.position = 6;
    Snapshot nextTwoAfterC;
    nextTwoAfterC.mainFromSelector = From::occurence;
    nextTwoAfterC.fromOccurence = occurrence(u"c"_s, OccurenceEnum::firstOccurence, end);
    nextTwoAfterC.mainToSelector = To::numberOfCharacters;
    nextTwoAfterC.numberOfCharacters = {2, ForwardsOrBackwardsEnum::next};
    Snapshot previousFourBeforeC = nextTwoAfterC;
    previousFourBeforeC.numberOfCharacters = {4, ForwardsOrBackwardsEnum::previous};
    Snapshot afterLastDash;
    afterLastDash.mainFromSelector = From::occurence;
    afterLastDash.fromOccurence = occurrence(u"-"_s, OccurenceEnum::lastOccurence, end);
    Snapshot dashToEarlierDash = afterLastDash;
    dashToEarlierDash.fromOccurence.whichOccurence = OccurenceEnum::firstOccurence;
    dashToEarlierDash.mainToSelector = To::occurence;
    dashToEarlierDash.toOccurence = occurrence(u"-"_s, OccurenceEnum::firstOccurence, start);
    Snapshot fromHello;
    fromHello.mainFromSelector = From::occurence;
    fromHello.fromOccurence = occurrence(u"HELLO"_s, OccurenceEnum::secondOccurence, start);
    Snapshot fromHelloExact = fromHello;
    fromHelloExact.fromOccurence.ignoreCase = false;
    Snapshot thirdDash = afterLastDash;
    thirdDash.fromOccurence.whichOccurence = OccurenceEnum::thirdOccurence;
    Snapshot secondToLastDash = afterLastDash;
    secondToLastDash.fromOccurence.whichOccurence = OccurenceEnum::secondToLastOccurence;
    Snapshot emptySearch = afterLastDash;
    emptySearch.fromOccurence.string.clear();
    Snapshot negative = fromTwoToEnd;
    negative.fromPosition.position = -1;
    Snapshot hugeFromEnd = startToTwoFromEnd;
    hugeFromEnd.toPosition.position = std::numeric_limits<qint64>::min();
    Snapshot hugeCount = nextTwoAfterC;
    hugeCount.numberOfCharacters.numberOfCharacters = std::numeric_limits<qint64>::max();

    // Traced on "abcdef": 2 from the end is index 4, so "start to 2 from the end" gives
    // "[abcd]|ef". Position 6 is the end and yields an empty active piece, while 7 lies outside
    // and leaves one inactive piece. "next 2 after c" starts at 3 and takes "de"; "previous 4"
    // from 3 would reach -1, so nothing is cut. In "a-b-c" the second-to-last dash is at 1, so the
    // stretch starts at 2.
    const Row rows[] = {
        {"from 2 to the end", u"abcdef"_s, fromTwoToEnd, u"ab|[cdef]"_s},
        {"start to 2 from the end", u"abcdef"_s, startToTwoFromEnd, u"[abcd]|ef"_s},
        {"to before from", u"abcdef"_s, positions(4, start, 2, start), u"abcdef"_s},
        {"from beyond the name", u"abcdef"_s, fromSevenToEnd, u"abcdef"_s},
        {"from the very end", u"abcdef"_s, fromSixToEnd, u"abcdef|[]"_s},
        {"next 2 after c", u"abcdef"_s, nextTwoAfterC, u"abc|[de]|f"_s},
        {"previous 4 before the end of c", u"abcdef"_s, previousFourBeforeC, u"abcdef"_s},
        {"after the last dash", u"a-b-c"_s, afterLastDash, u"a-b-|[c]"_s},
        {"to a dash before the from bound", u"a-b-c"_s, dashToEarlierDash, u"a-b-c"_s},
        {"second hello ignoring case", u"Hello hello"_s, fromHello, u"Hello |[hello]"_s},
        {"hello in exact case", u"Hello hello"_s, fromHelloExact, u"Hello hello"_s},
        {"a third of two", u"a-b-c"_s, thirdDash, u"a-b-c"_s},
        {"second to last of two", u"a-b-c"_s, secondToLastDash, u"a-|[b-c]"_s},
        {"empty search text", u"a-b-c"_s, emptySearch, u"a-b-c"_s},
        {"empty name", QString(), Snapshot(), u"[]"_s},
        {"negative position", u"abcdef"_s, negative, u"abcdef"_s},
        {"huge position from the end", u"abcdef"_s, hugeFromEnd, u"abcdef"_s},
        {"huge count", u"abcdef"_s, hugeCount, u"abcdef"_s},
        {"combining mark and flag count once", u"e\u0301\U0001F1E9\U0001F1EAxyz"_s, positions(1, start, 2, end),
         u"e\u0301|[\U0001F1E9\U0001F1EAx]|yz"_s},
    };
    // Each piece's range must cut exactly its string out of the name, so ranges are in QString
    // units. The pieces joined in order must rebuild the name with no gap or overlap.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<StringExtractorFragment> pieces = StringExtractor::extractFragments(row.name, row.parameters);
        EXPECT_EQ(describe(pieces), row.pieces);
        QString joined;
        for (const StringExtractorFragment& piece : pieces) {
            EXPECT_EQ(row.name.mid(piece.range.location, piece.range.length), piece.string);
            joined += piece.string;
        }
        EXPECT_EQ(joined, row.name);
    }
}

TEST(StringExtractor, FindsOccurrencesCharacterByCharacter)
{
    using Ranges = std::vector<TextRange>;
    // Matches do not overlap: after {0,2} the search resumes at 2, so the fifth "a" is left over.
    EXPECT_EQ(StringExtractor::allOccurrenceRanges(u"aa"_s, u"aaaaa"_s, false), (Ranges{{0, 2}, {2, 2}}));
    // A decomposed search text finds the composed letter; a bare accent never matches inside a character.
    EXPECT_EQ(StringExtractor::allOccurrenceRanges(u"e\u0301"_s, u"caf\u00e9 \u00e9"_s, false), (Ranges{{3, 1}, {5, 1}}));
    EXPECT_TRUE(StringExtractor::allOccurrenceRanges(u"e"_s, u"e\u0301"_s, false).empty());
    // "\r\n" counts as one character, so a lone "\n" never matches inside it.
    EXPECT_TRUE(StringExtractor::allOccurrenceRanges(u"\n"_s, u"a\r\nb"_s, false).empty());
    // Full case folding, and right-to-left text by its stored order.
    EXPECT_EQ(StringExtractor::allOccurrenceRanges(u"STRASSE"_s, u"Stra\u00dfe strasse"_s, true), (Ranges{{7, 7}}));
    EXPECT_EQ(StringExtractor::allOccurrenceRanges(u"\u00c9T\u00c9"_s, u"\u00e9t\u00e9"_s, true), (Ranges{{0, 3}}));
    EXPECT_EQ(StringExtractor::allOccurrenceRanges(u"\u05e9\u05dc"_s, u"\u05e9\u05dc\u05d5\u05dd \u05e9\u05dc"_s, false),
              (Ranges{{0, 2}, {5, 2}}));
}

TEST(RangeBasedAction, ConvertsTheWholeFragmentOrOnlyTheChosenStretchAndMarksIt)
{
    struct Row {
        const char* what;
        QVariantMap parameters;
        QString name;
        QString newName;
        ChangeScript source;
        ChangeScript result;
    };
    // Mode 1 switches to the advanced stretch; the with helper adds it to each row's own keys.
    const QVariantMap advanced{{u"mode"_s, 1}};
    auto with = [&](QVariantMap extra) {
        extra.insert(advanced);
        return extra;
    };
    const QVariantMap twoToFour = with({{u"advanced.mainFromSelector"_s, 0},
                                        {u"advanced.fromPosition.position"_s, 2},
                                        {u"advanced.mainToSelector"_s, 0},
                                        {u"advanced.toPosition.position"_s, 4}});
    const Row rows[] = {
        {"simple", {}, u"abc.txt"_s, u"ABC.TXT"_s, {}, {}},
        {"blocks", {{u"mode"_s, 2}}, u"abc.txt"_s, u"abc.txt"_s, {}, {}},
        {"advanced defaults", advanced, u"abcdef"_s, u"ABCDEF"_s, {range(0, 6)}, {range(0, 6)}},
        {"stretch 2 to 4", twoToFour, u"abcdef"_s, u"abCDef"_s, {range(2, 2)}, {range(2, 2)}},
        {"a stretch that grows", twoToFour, u"ab\u00dfdef"_s, u"abSSDef"_s, {range(2, 2)}, {range(2, 3)}},
        {"empty stretch at the end", with({{u"advanced.mainFromSelector"_s, 0}, {u"advanced.fromPosition.position"_s, 6}}),
         u"abcdef"_s, u"abcdef"_s, {range(6, 0)}, {range(6, 0)}},
        {"not found", with({{u"advanced.mainFromSelector"_s, 1}, {u"advanced.fromOccurence.string"_s, u"z"_s}}),
         u"abcdef"_s, u"abcdef"_s, {}, {}},
        {"an emoji counts once", twoToFour, u"a\U0001F600bcd"_s, u"a\U0001F600BCd"_s, {range(3, 2)}, {range(3, 2)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto action = createAction<UpperCaseRange>();
        action->setParameterList(row.parameters);
        const OutputContext output = runAction(*action, row.name);
        EXPECT_EQ(output.newName, row.newName);
        EXPECT_EQ(output.sourceNameChangeScript, row.source);
        EXPECT_EQ(output.resultNameChangeScript, row.result);
    }

    auto remover = createAction<DeleteRange>();
    remover->setParameterList(twoToFour);
    const OutputContext removed = runAction(*remover, u"abcdef"_s);
    EXPECT_EQ(removed.newName, u"abef"_s);
    EXPECT_EQ(removed.sourceNameChangeScript, ChangeScript{deletion(2, 2)});
    EXPECT_TRUE(removed.resultNameChangeScript.empty());

    // Marks of a fragment after the dot land on the whole name.
    remover->setFragmentSelectionMode(2);
    // In fragment mode 2 the stretch is taken from "abcdef" after the dot, and its deletion at 2
    // is shifted by the five units of "name." to 7.
    const OutputContext extension = runAction(*remover, u"name.abcdef"_s);
    EXPECT_EQ(extension.newName, u"name.abef"_s);
    EXPECT_EQ(extension.sourceNameChangeScript, ChangeScript{deletion(7, 2)});
}

TEST(RangeBasedAction, StoredParametersRoundTripAndDamagedOnesRenameNothing)
{
    auto action = createAction<UpperCaseRange>();
    const QVariantMap defaults = action->defaultParameters();
    // The defaults hold 20 keys but the parameter list only 19, because the numberOfCharacters
    // whichEnd key is left out of the list.
    EXPECT_EQ(defaults.size(), 20);
    EXPECT_EQ(defaults.value(u"advanced.mainFromSelector"_s), QVariant(qint64(2)));
    EXPECT_EQ(defaults.value(u"advanced.fromOccurence.ignoreCase"_s), QVariant(true));
    EXPECT_FALSE(action->parameterList().contains(u"advanced.numberOfCharacters.whichEnd"_s));
    EXPECT_EQ(action->parameterList().size(), 19);

    // A stored list without the flag reads it as false, not as the default.
    action->setParameterList({{u"mode"_s, 1}});
    EXPECT_FALSE(action->advanced().fromOccurence.ignoreCase->value());
    auto copy = createAction<UpperCaseRange>();
    // Feeding one action's list into a fresh action must give back the same list.
    copy->setParameterList(action->parameterList());
    EXPECT_EQ(copy->parameterList(), action->parameterList());

    test::LogCapture log;
    // Each damaged list breaks one value: a mode out of range, a negative position, a number where
    // text belongs, or text where a flag belongs. Each must report exactly one problem and leave
    // the name as it was.
    for (const QVariantMap& damaged : {QVariantMap{{u"mode"_s, 7}}, QVariantMap{{u"advanced.fromPosition.position"_s, -3}},
                                       QVariantMap{{u"advanced.fromOccurence.string"_s, 5}},
                                       QVariantMap{{u"advanced.toOccurence.ignoreCase"_s, u"yes"_s}}}) {
        action->setParameterList(damaged);
        EXPECT_EQ(action->parameterProblems().size(), 1);
        EXPECT_EQ(runAction(*action, u"abc"_s).newName, u"abc"_s);
    }
    // After the damaged lists the mode reads as simple, and the log records that a value could not
    // be used.
    EXPECT_EQ(action->mode(), ConversionLimitsMode::simple);
    EXPECT_TRUE(log.contains(u"cannot be used"_s));
}

} // namespace corvantis
