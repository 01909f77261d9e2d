/*
 * Table-driven tests for the classic move-text actions, which cut the first match of the text
 * parameter out of the name and put it back at the front, at the end, at a position, or beside a
 * search term. Each row gives the action name, its parameters, the old name, the expected new
 * name, and the marks expected on the old and new name. Further tests check the merged default
 * parameters and the generated descriptions. The last test covers a small content-based action
 * built from a path-components content strategy and an add-to-end insertion strategy.
 */
#include "ClassicTransformTestSupport.h"
#include "actions/classic/ContentBasedAction.h"

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class MoveTextActionsTest : public ActionsTest {};

TEST_F(MoveTextActionsTest, MoveTheFirstOccurrenceAndMarkBothEnds)
{
    // In the first row "holiday" sits at 9 with length 7 in "IMG_1234 holiday.jpg". It is cut,
    // leaving the space behind, and put at 0, while ".jpg" stays at the end. For position rows the
    // cut comes first: "abXc" loses X at 2 and becomes "abc", then X goes in at 1, giving "aXbc".
    // The old name then carries both the cut range and the insertion point.
    expectRows({
        {"Move text to front",
         {{u"text"_s, u"holiday"_s}},
         u"IMG_1234 holiday.jpg"_s,
         u"holidayIMG_1234 .jpg"_s,
         {range(9, 7)},
         {range(0, 7)}},
        {"Move text to end", {{u"text"_s, u"abc"_s}}, u"abcABC"_s, u"ABCabc"_s, {range(0, 3)}, {range(3, 3)}},
        {"Move text to end",
         {{u"text"_s, u"abc"_s}, {u"ignoreCase"_s, false}},
         u"abcABC"_s,
         u"ABCabc"_s,
         {range(0, 3)},
         {range(3, 3)}},
        // Ignoring case finds the first occurrence and moves it as it stood in the name.
        {"Move text to end", {{u"text"_s, u"ABC"_s}}, u"abcABC"_s, u"ABCabc"_s, {range(0, 3)}, {range(3, 3)}},
        {"Move text to front",
         {{u"text"_s, u"ABC"_s}, {u"ignoreCase"_s, false}},
         u"abcABC"_s,
         u"ABCabc"_s,
         {range(3, 3)},
         {range(0, 3)}},
        {"Move text to end", {{u"text"_s, u"X"_s}}, u"aXb"_s, u"abX"_s, {range(1, 1)}, {range(2, 1)}},
        {"Move text to position",
         {{u"text"_s, u"X"_s}, {u"position"_s, 1}},
         u"abXc"_s,
         u"aXbc"_s,
         {range(2, 1), position(1)},
         {range(1, 1)}},
        {"Move text to position",
         {{u"text"_s, u"X"_s}, {u"position"_s, 0}, {u"mode"_s, 1}},
         u"Xabc"_s,
         u"abcX"_s,
         {range(0, 1), position(3)},
         {range(3, 1)}},
        {"Move text after existing text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"a"_s}},
         u"Xab"_s,
         u"aXb"_s,
         {range(0, 1), position(1)},
         {range(1, 1)}},
        {"Move text in front of existing text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"b"_s}},
         u"Xab"_s,
         u"aXb"_s,
         {range(0, 1), position(1)},
         {range(1, 1)}},
        // The moved text occurs twice: the first is cut, and the search then finds the second.
        {"Move text in front of existing text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"X"_s}},
         u"XaXb"_s,
         u"aXXb"_s,
         {range(0, 1), position(1)},
         {range(1, 1)}},
    });
}

// Every row here expects the name unchanged and no marks. Positions count on the name after the
// cut: "abXc" becomes "abc" of length 3, so position 4 lies past its end and -1 before its start.
TEST_F(MoveTextActionsTest, LeaveTheNameAloneWhenTheTextOrItsPlaceIsMissing)
{
    expectRows({
        {"Move text to front", {{u"text"_s, u"q"_s}}, u"abc"_s, u"abc"_s, {}, {}},
        {"Move text to front", {{u"text"_s, u""_s}}, u"abc"_s, u"abc"_s, {}, {}},
        {"Move text after existing text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"q"_s}},
         u"Xab"_s,
         u"Xab"_s,
         {},
         {}},
        // The search text was the moved text itself, so it is gone after the cut.
        {"Move text after existing text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"X"_s}},
         u"Xab"_s,
         u"Xab"_s,
         {},
         {}},
        {"Move text in front of existing text",
         {{u"text"_s, u"X"_s}, {u"searchTerm"_s, u"A"_s}, {u"ignoreCaseOfInsertionStrategy"_s, 0}},
         u"Xab"_s,
         u"Xab"_s,
         {},
         {}},
        // A position beyond the end of the name without the text never drops the text.
        {"Move text to position", {{u"text"_s, u"X"_s}, {u"position"_s, 4}}, u"abXc"_s, u"abXc"_s, {}, {}},
        {"Move text to position", {{u"text"_s, u"X"_s}, {u"position"_s, -1}}, u"abXc"_s, u"abXc"_s, {}, {}},
    });
}

TEST_F(MoveTextActionsTest, MergeTheDefaultsOfBothStrategies)
{
    std::unique_ptr<Action> action = registry().newActionBackendForName(u"Move text after existing text"_s);
    // The defaults hold both strategies' keys side by side. The two case flags live under separate
    // keys, so the text match and the search for the insertion point can differ in case handling,
    // as the row with ignoreCaseOfInsertionStrategy 0 above shows.
    EXPECT_EQ(action->defaultParameters(), (QVariantMap{{u"active"_s, 1},
                                                        {u"fragmentSelection"_s, 1},
                                                        {u"text"_s, QString()},
                                                        {u"ignoreCase"_s, true},
                                                        {u"searchTerm"_s, QString()},
                                                        {u"mode"_s, 0},
                                                        {u"ignoreCaseOfInsertionStrategy"_s, 1}}));
    // QVariantMap keys come back sorted, so this list is alphabetical; the position action has no
    // searchTerm and no second case flag.
    EXPECT_EQ(registry().newActionBackendForName(u"Move text to position"_s)->defaultParameters().keys(),
              (QStringList{u"active"_s, u"fragmentSelection"_s, u"ignoreCase"_s, u"mode"_s, u"position"_s,
                           u"text"_s}));
}

TEST_F(MoveTextActionsTest, DescribeWhatTheyWillDo)
{
    // "while ignoring case" is appended only when ignoreCase is on, which the default sets; the
    // mode and position are read into words such as "from the end" or "last occurrence".
    expectDescriptions({
        {"Move text to front", {{u"text"_s, u"x"_s}}, u"Move 'x' to the front while ignoring case."_s},
        {"Move text to end", {{u"text"_s, u"x"_s}, {u"ignoreCase"_s, false}}, u"Move 'x' to the end."_s},
        {"Move text to position",
         {{u"text"_s, u"x"_s}, {u"position"_s, 2}, {u"mode"_s, 1}, {u"ignoreCase"_s, 0}},
         u"Move 'x' to position 2 from the end."_s},
        {"Move text after existing text",
         {{u"text"_s, u"x"_s}, {u"searchTerm"_s, u"_"_s}, {u"mode"_s, 6}, {u"ignoreCase"_s, 0}},
         u"Move 'x' after the last occurrence of '_'."_s},
    });
}

// A content-based action that adds the path-component text at the end.
class PathComponentsAtEnd : public ContentBasedAction {
public:
    [[nodiscard]] QString actionName() const override { return u"Path components at end"_s; }

protected:
    [[nodiscard]] std::unique_ptr<ContentStrategy> createContentStrategy() const override
    {
        return std::make_unique<PathComponentsContentStrategy>();
    }
    [[nodiscard]] std::unique_ptr<InsertionStrategy> createInsertionStrategy() const override
    {
        return std::make_unique<AddToEndInsertionStrategy>();
    }
};

TEST_F(MoveTextActionsTest, PathComponentsStrategyGivesTheFolderText)
{
    auto action = createAction<PathComponentsAtEnd>();
    EXPECT_EQ(action->parameterList().value(u"suffix"_s), u"_"_s);
    action->setParameterList({{u"levels"_s, 1}});
    // With the default suffix "_" and levels 1, the text added for this path is "_Photos_Trip_",
    // placed before the ".jpg" extension.
    EXPECT_EQ(runAction(*action, u"img.jpg"_s, u"/Users/user/Photos/Trip/img.jpg"_s).newName,
              u"img_Photos_Trip_.jpg"_s);
    // No enclosing folder: nothing to add.
    const OutputContext output = runAction(*action, u"img.jpg"_s, u"/img.jpg"_s);
    EXPECT_EQ(output.newName, u"img.jpg"_s);
    // With no folder text added, the result script is empty once exclusions are filtered out.
    EXPECT_EQ(withoutExclusions(output.resultNameChangeScript), ChangeScript{});
}

} // namespace
} // namespace corvantis::test
