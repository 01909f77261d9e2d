/*
 * Table-driven tests for the range deletion and range moving actions. `expectMovingRows` runs
 * every row through the same path: it builds a fresh action, sets the row's parameter map, runs
 * the action on the row's name with `runAction`, and compares the new name with the source and
 * result change scripts. `movingPositions` builds the `fromPosition` and `toPositionNumber` pair
 * that most rows share. Each test then checks which parameter keys the action keeps in its stored
 * map and which values it keeps there.
 */
#include "actions/modern/RangeBasedDeletionAction.h"
#include "actions/modern/RangeBasedMovingAction.h"

#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

using test::deletion;
using test::range;
using test::runAction;

// One table row. `what` labels the row in the gtest trace, and an empty `source` or `result` means
// the action must record no marks on that side.
struct MovingRow {
    const char* what;
    QVariantMap parameters;
    QString name;
    QString newName;
    ChangeScript source;
    ChangeScript result;
};

// Each row gets an action of its own, so parameters set by one row cannot carry into the next. A
// mismatch is reported under the row's label, and the loop goes on to the remaining rows.
template <typename A> void expectMovingRows(std::initializer_list<MovingRow> rows)
{
    for (const MovingRow& row : rows) {
        SCOPED_TRACE(row.what);
        auto action = createAction<A>();
        action->setParameterList(row.parameters);
        const OutputContext output = runAction(*action, row.name);
        EXPECT_EQ(output.newName, row.newName);
        EXPECT_EQ(output.sourceNameChangeScript, row.source);
        EXPECT_EQ(output.resultNameChangeScript, row.result);
    }
}

// `extra` is taken by value, so the caller's map is left untouched. `QMap::insert` replaces
// existing keys, so the two position keys win over any same-named keys in `extra`.
QVariantMap movingPositions(qint64 from, qint64 to, QVariantMap extra = {})
{
    extra.insert({{u"fromPosition"_s, from}, {u"toPositionNumber"_s, to}});
    return extra;
}

} // namespace

TEST(RangeBasedDeletionAction, RemovesTheStretchUnderTheOlderKeyNames)
{
    // The ranges count UTF-16 units of the composed name. In the emoji row, removing characters 1
    // to 3 takes the emoji (two units) and the é (one unit once composed), which gives deletion(1,
    // 3). A to-position past the end (9 against 6 characters) or a negative from-position leaves
    // the name unchanged and records nothing. With only the newer key set, `fromPosition` stays 0,
    // so the deletion covers 0 to 4 and leaves "ef".
    expectMovingRows<RangeBasedDeletionAction>({
        {"a new action", {}, u"abcdef"_s, u"abcdef"_s, {deletion(0, 0)}, {}},
        {"positions 2 to 4", movingPositions(2, 4), u"abcdef"_s, u"abef"_s, {deletion(2, 2)}, {}},
        {"start to end", {{u"fromMode"_s, 2}, {u"toMode"_s, 3}}, u"abcdef"_s, u""_s, {deletion(0, 6)}, {}},
        {"from the last dash",
         {{u"fromMode"_s, 1}, {u"fromSearchTerm"_s, u"-"_s}, {u"fromWhichOccurence"_s, 6}, {u"toMode"_s, 3}},
         u"a-b-c"_s, u"a-b"_s, {deletion(3, 2)}, {}},
        {"the newer key name is not read", {{u"advanced.fromPosition.position"_s, 2}, {u"toPositionNumber"_s, 4}},
         u"abcdef"_s, u"ef"_s, {deletion(0, 4)}, {}},
        {"an emoji and an accent count once", movingPositions(1, 3), u"a\U0001F600e\u0301bc"_s, u"abc"_s,
         {deletion(1, 3)}, {}},
        {"right-to-left text by stored order", movingPositions(0, 2), u"\u05e9\u05dc\u05d5\u05dd"_s, u"\u05d5\u05dd"_s,
         {deletion(0, 2)}, {}},
        {"past the end", movingPositions(2, 9), u"abcdef"_s, u"abcdef"_s, {}, {}},
        {"a damaged list renames nothing", movingPositions(-2, 4), u"abcdef"_s, u"abcdef"_s, {}, {}},
    });
    // A default action exposes the older key `removeNumberOfCharactersFromWhichEnd` but not the
    // newer `advanced.mainFromSelector` one. Its default `fromIgnoreCase` of 1 shows up as the
    // ignore-case flag in `advanced()`.
    auto action = createAction<RangeBasedDeletionAction>();
    EXPECT_TRUE(action->parameterList().contains(u"removeNumberOfCharactersFromWhichEnd"_s));
    EXPECT_FALSE(action->parameterList().contains(u"advanced.mainFromSelector"_s));
    EXPECT_EQ(action->defaultParameters().value(u"fromIgnoreCase"_s), QVariant(qint64(1)));
    EXPECT_TRUE(action->advanced().fromOccurence.ignoreCase->value());
}

TEST(RangeBasedMovingAction, MovesTheStretchToACharacterPositionOfTheRest)
{
    // Characters 1 to 3 of "abcdef" select "bc", so the rest is "adef", with four characters and
    // positions 0 to 4.
    const QVariantMap oneToThree = movingPositions(1, 3, {{u"fromMode"_s, 0}, {u"toMode"_s, 0}});
    // Adds the target position and the end it counts from, plus any extra keys, to a copy of the
    // shared selection.
    auto target = [&](qint64 position, qint64 whichEnd, QVariantMap extra = {}) {
        QVariantMap parameters = oneToThree;
        parameters.insert({{u"moveToPositionNumber"_s, position}, {u"moveToWhichEnd"_s, whichEnd}});
        parameters.insert(extra);
        return parameters;
    };
    // Worked examples: with the target counted from the start, "bc" goes before "adef" and lands
    // at range(0, 2); counted from the end, it goes after "adef" and lands at range(4, 2).
    // Position 5 is past the four-character rest, so the name stays and no result range is
    // recorded. When the search term is not found, nothing is marked in the source, but a
    // zero-length result range at 2 is still recorded. The accent row shows that the name is
    // composed first: é is one unit and the flag four, which gives range(1, 5).
    expectMovingRows<RangeBasedMovingAction>({
        {"a new action", {}, u"abcdef"_s, u"abcdef"_s, {range(0, 6)}, {range(0, 6)}},
        {"to the start", target(0, 0), u"abcdef"_s, u"bcadef"_s, {range(1, 2)}, {range(0, 2)}},
        {"to the end", target(0, 1), u"abcdef"_s, u"adefbc"_s, {range(1, 2)}, {range(4, 2)}},
        {"beyond the rest", target(5, 0), u"abcdef"_s, u"abcdef"_s, {range(1, 2)}, {}},
        {"mode simple changes nothing", target(0, 0, {{u"mode"_s, 0}}), u"abcdef"_s, u"bcadef"_s, {range(1, 2)},
         {range(0, 2)}},
        {"mode blocks changes nothing", target(0, 0, {{u"mode"_s, 2}}), u"abcdef"_s, u"bcadef"_s, {range(1, 2)},
         {range(0, 2)}},
        {"not found", {{u"fromMode"_s, 1}, {u"fromSearchTerm"_s, u"z"_s}, {u"moveToPositionNumber"_s, 2}},
         u"abcdef"_s, u"abcdef"_s, {}, {range(2, 0)}},
        // The target counts characters: the moved text never lands inside an emoji.
        {"between two emoji", {{u"fromMode"_s, 2}, {u"toMode"_s, 0}, {u"toPositionNumber"_s, 2},
                               {u"moveToPositionNumber"_s, 1}},
         u"ab\U0001F600\U0001F601"_s, u"\U0001F600ab\U0001F601"_s, {range(0, 2)}, {range(2, 2)}},
        {"an accented letter moves whole", target(0, 1), u"xe\u0301\U0001F1E9\U0001F1EAyz"_s,
         u"xyz\u00e9\U0001F1E9\U0001F1EA"_s, {range(1, 5)}, {range(3, 5)}},
        {"right-to-left text", target(0, 0), u"\u05e9\u05dc\u05d5\u05dd"_s, u"\u05dc\u05d5\u05e9\u05dd"_s,
         {range(1, 2)}, {range(0, 2)}},
    });

    // Round trip through the stored map: the target keys come back as qint64, and the map also
    // gains `numberOfCharactersFromWhichEnd` even though it was never set.
    auto action = createAction<RangeBasedMovingAction>();
    action->setParameterList(target(2, 1));
    const QVariantMap stored = action->parameterList();
    EXPECT_EQ(stored.value(u"moveToPositionNumber"_s), QVariant(qint64(2)));
    EXPECT_EQ(stored.value(u"moveToWhichEnd"_s), QVariant(qint64(1)));
    EXPECT_TRUE(stored.contains(u"numberOfCharactersFromWhichEnd"_s));
    EXPECT_EQ(stored.value(u"fromPosition"_s), QVariant(qint64(1)));
}

} // namespace corvantis
