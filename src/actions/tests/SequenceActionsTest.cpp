/*
 * Tests the sequence steps, which write numbers, roman numerals or letter codes: as whole produced
 * lists, as text inserted into a name, through their sorting options and sentences, and when they
 * are fed from a shared auto-increment counter. The fixture's make builds a step by registered
 * name and sets its parameters. runAt runs a step on one name at a given rank, its place in the
 * step's order, and runOverFiles gives files ranks 1, 2, 3 in turn. elements runs a produced list
 * with an empty prefix on the name "x", so the new name is the element alone, or "x" again when
 * there is none. The counters member refers to the shared counter manager, whose values outlive a
 * single step, so counter tests first set a value and reset the recorded highest indexes.
 */
#include "ActionsTestSupport.h"
#include "actions/classic/AlphabeticalListBasedAction.h"
#include "actions/classic/CompositeActionBackend.h"
#include "actions/classic/CompositeRenameAction.h"
#include "actions/classic/RenameFromListAction.h"
#include "actions/classic/SortNumberBasedAction.h"
#include "options/AutoIncrementCounterManager.h"
#include "support/LogCapture.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace corvantis::test {
namespace {

class SequenceActionsTest : public ActionsTest {
protected:
    // EXPECT rather than ASSERT lets the helper return a value. A failed lookup is reported with
    // its name, and parameters are set only when a step came back.
    std::unique_ptr<Action> make(const QString& name, const QVariantMap& parameters = {})
    {
        std::unique_ptr<Action> action = registry().newActionBackendForName(name);
        EXPECT_TRUE(action) << name.toStdString();
        if (action)
            action->setParameterList(parameters);
        return action;
    }

    // The new name of a file at the given place of the step's order.
    static OutputContext runAt(Action& action, const QString& name, qint64 rank)
    {
        // Only the input's path, current name and rank are filled in; every other field keeps its
        // default.
        InputContext input;
        input.inputPath = u"/tmp/"_s + name;
        input.currentName = name;
        // The rank, not the file name, chooses the element: start plus (rank - 1) times step for
        // numbers.
        input.rank = rank;
        OutputContext output;
        action.executeWithInputContext(input, output);
        return output;
    }

    // The new names of the files in order, placed 1, 2, 3, ….
    static QStringList runOverFiles(Action& action, const QStringList& names)
    {
        QStringList newNames;
        // Ranks start at 1 because the first file takes the start value.
        for (qsizetype i = 0; i < names.size(); ++i)
            newNames.append(runAt(action, names.at(i), i + 1).newName);
        return newNames;
    }

    // What a produced list without prefix makes of the name "x" at each place.
    QStringList elements(const QString& listName, QVariantMap parameters, const QList<qint64>& ranks)
    {
        // The default prefix "Image_" would otherwise precede every element. Since "x" has no
        // extension, the element replaces the whole name.
        parameters.insert(u"prefix"_s, QString());
        std::unique_ptr<Action> action = make(listName, parameters);
        QStringList result;
        for (const qint64 rank : ranks)
            result.append(runAt(*action, u"x"_s, rank).newName);
        return result;
    }

    // Stores under "actions" a map whose "CVTS global settings" entry holds only this one key.
    // Steps made afterwards read it, as the manual-order test shows.
    static void setGlobalSetting(const QString& key, const QVariant& value)
    {
        UserDefaults::standard().setObject(
            u"actions"_s, QVariantMap{{u"CVTS global settings"_s, QVariantMap{{key, value}}}});
    }

    // A reference to the process-wide manager, so values set in one test remain for later ones
    // unless reset.
    AutoIncrementCounterManager& counters = *AutoIncrementCounterManager::sharedInstance();
};

TEST_F(SequenceActionsTest, NumbersCountFromTheStartByTheStepWithPadding)
{
    // The largest 32-bit value, used so that 3 * kBig only fits in 64 bits: rank 3 with start and
    // step kBig gives kBig + 2 * kBig.
    constexpr qint64 kBig = std::numeric_limits<qint32>::max();
    const struct {
        QVariantMap parameters;
        QList<qint64> ranks;
        QStringList expected;
    } cases[] = {
        {{}, {1, 2, 3, 100}, {u"01"_s, u"02"_s, u"03"_s, u"100"_s}},
        {{{u"startValue"_s, 10}, {u"stepValue"_s, -3}, {u"padding"_s, 1}},
         {1, 2, 3, 4, 5},
         {u"10"_s, u"7"_s, u"4"_s, u"1"_s, u"-2"_s}},
        // The sign counts toward the width.
        {{{u"startValue"_s, -5}, {u"padding"_s, 3}}, {1}, {u"-05"_s}},
        {{{u"startValue"_s, -5}, {u"padding"_s, 1}}, {1}, {u"-5"_s}},
        // Stored paddings outside 0 to 255 are clamped, never turned into a format.
        {{{u"startValue"_s, 7}, {u"padding"_s, -4}}, {1}, {u"7"_s}},
        {{{u"startValue"_s, 7}, {u"padding"_s, 100000}}, {1}, {QString(254, u'0') + u'7'}},
        // Large values are 64-bit, never wrapped to 32 bits.
        {{{u"startValue"_s, kBig}, {u"stepValue"_s, kBig}}, {3}, {QString::number(3 * kBig)}},
        // Missing keys read as start 1, step 1, padding 1.
        {{{u"startValue"_s, QVariant()}, {u"stepValue"_s, QVariant()}, {u"padding"_s, QVariant()}},
         {1, 2},
         {u"1"_s, u"2"_s}},
    };
    // Defaults are start 1, step 1 and padding 2, so rank 100 gives "100", wider than the padding.
    // Start 10 with step -3 passes below zero to "-2".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.join(u',').toStdString());
        EXPECT_EQ(elements(u"Produce numbered list"_s, c.parameters, c.ranks), c.expected);
    }
    // The smallest qint64, whose magnitude has no positive qint64, is printed in full; padding 0
    // adds no zeros.
    EXPECT_EQ(SortNumberBasedAction::formattedNumber(std::numeric_limits<qint64>::min(), 0),
              u"-9223372036854775808"_s);
}

// Values run from 1 to 4000, where 4000 is "MMMM"; zero and negatives give an empty numeral.
TEST_F(SequenceActionsTest, RomanNumerals)
{
    const struct {
        qint64 value;
        const char* numeral;
    } cases[] = {{1, "I"},    {4, "IV"},       {9, "IX"},       {14, "XIV"},    {40, "XL"}, {90, "XC"},
                 {400, "CD"}, {444, "CDXLIV"}, {999, "CMXCIX"}, {4000, "MMMM"}, {0, ""},    {-3, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(elements(u"Produce roman numeral list"_s, {{u"startValue"_s, c.value}}, {1}),
                  QStringList{QString::fromUtf8(c.numeral)});
    }
    // 4001 has no numeral at all, which differs from the empty numeral of 0.
    EXPECT_EQ(SortNumberBasedAction::romanNumeral(4001), std::nullopt);
    // Start 1, step 10, rank 3 gives 1 + 2 * 10 = 21, "XXI".
    EXPECT_EQ(elements(u"Produce roman numeral list"_s, {{u"stepValue"_s, 10}}, {3}), QStringList{u"XXI"_s});

    // The number after 4000 has no numeral: that name stays as it was.
    std::unique_ptr<Action> list = make(u"Produce roman numeral list"_s, {{u"startValue"_s, 4000}});
    // The second file would be 4001, so it keeps "b.txt" while the first gets the default prefix
    // and keeps its extension.
    EXPECT_EQ(runOverFiles(*list, {u"a.txt"_s, u"b.txt"_s}), (QStringList{u"Image_MMMM.txt"_s, u"b.txt"_s}));
    std::unique_ptr<Action> atEnd = make(u"Add roman numeral to end"_s, {{u"startValue"_s, 4001}});
    const OutputContext unchanged = runAt(*atEnd, u"b.txt"_s, 1);
    EXPECT_EQ(unchanged.newName, u"b.txt"_s);
    // Only the driver's exclusion is left; the step adds no mark when it has no numeral.
    EXPECT_EQ(unchanged.resultNameChangeScript, ChangeScript{exclusion(0, 0)});

    // Start 0: the first numeral is empty, so the name stays but the insertion is marked.
    std::unique_ptr<Action> atStart = make(u"Add roman numeral to start"_s, {{u"startValue"_s, 0}});
    const OutputContext first = runAt(*atStart, u"a.txt"_s, 1);
    EXPECT_EQ(first.newName, u"a.txt"_s);
    // The zero-length range at 0 marks where the empty numeral went, in front of the driver's
    // exclusion.
    EXPECT_EQ(first.resultNameChangeScript, (ChangeScript{range(0, 0), exclusion(0, 0)}));
    // Rank 2 is 0 + 1 = 1, so "I" is inserted.
    EXPECT_EQ(runAt(*atStart, u"a.txt"_s, 2).newName, u"Ia.txt"_s);
}

// Letter codes are base 26 with A as 0: rank 27 by default is 26 = 1·26 + 0, "BA". Padding 3 pads
// with A, giving "AAA". A start of "aab" is upper-cased with its leading A's dropped, giving "B".
// Step -1 from B goes B, A and then below zero, where the name stays "x".
TEST_F(SequenceActionsTest, LetterCodes)
{
    const struct {
        QVariantMap parameters;
        QList<qint64> ranks;
        QStringList expected;
    } cases[] = {
        {{}, {1, 2, 26, 27, 28}, {u"A"_s, u"B"_s, u"Z"_s, u"BA"_s, u"BB"_s}},
        {{{u"startValue"_s, u"C"_s}, {u"stepValue"_s, 2}}, {1, 2, 3}, {u"C"_s, u"E"_s, u"G"_s}},
        {{{u"padding"_s, 3}}, {1, 2, 26, 27}, {u"AAA"_s, u"AAB"_s, u"AAZ"_s, u"ABA"_s}},
        {{{u"startValue"_s, u"aab"_s}}, {1}, {u"B"_s}},
        // Below zero there is no code: the name stays "x".
        {{{u"startValue"_s, u"B"_s}, {u"stepValue"_s, -1}}, {1, 2, 3}, {u"B"_s, u"A"_s, u"x"_s}},
        // A stored start value longer than six letters is cut to six.
        {{{u"startValue"_s, u"BAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s}}, {1}, {u"BAAAAA"_s}},
        // Missing keys read as start 0, step 0, padding 0.
        {{{u"startValue"_s, QVariant()}, {u"stepValue"_s, QVariant()}, {u"padding"_s, QVariant()}},
         {1, 5},
         {u"A"_s, u"A"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.value(u"startValue"_s).toString().toStdString());
        EXPECT_EQ(elements(u"Produce alphabetical list"_s, c.parameters, c.ranks), c.expected);
    }

    // 675 = 25·26 + 25 is "ZZ", and 676 = 1·26² is "BAA".
    EXPECT_EQ(AlphabeticalListBasedAction::uNumToAlpha(675), u"ZZ"_s);
    EXPECT_EQ(AlphabeticalListBasedAction::uNumToAlpha(676), u"BAA"_s);
    EXPECT_EQ(AlphabeticalListBasedAction::validateStartValue(u"aab"_s), u"B"_s);
    // "abcdefgh" is cut to six letters, upper-cased to "ABCDEF" and loses its leading A, giving
    // "BCDEF". A start with no letters, such as "7", reads as "A".
    EXPECT_EQ(AlphabeticalListBasedAction::validateStartValue(u"abcdefgh"_s), u"BCDEF"_s);
    EXPECT_EQ(AlphabeticalListBasedAction::validateStartValue(u"7"_s), u"A"_s);

    std::unique_ptr<Action> loaded =
        make(u"Produce alphabetical list"_s, {{u"startValue"_s, u"abcdefghijklmnopqrstuvwxyz"_s}});
    // The stored parameter is only cut to six characters and keeps its case; validateStartValue
    // applies the rest when a code is made.
    EXPECT_EQ(loaded->parameterList().value(u"startValue"_s), u"abcdef"_s);
}

// One insertion case: a step name, its parameters, the name and rank it runs at, and the expected
// name and result marks.
struct PlacementCase {
    const char* actionName;
    QVariantMap parameters;
    QString name;
    qint64 rank;
    QString expected;
    ChangeScript result; // after the step's own marks comes the driver's exclusion range
};

TEST_F(SequenceActionsTest, ElementsArePlacedLikeInsertedText)
{
    // Matches 'b' in "abc" at index 1 regardless of case; several insertion styles below share it.
    const QVariantMap searchB{{u"searchTerm"_s, u"B"_s}, {u"ignoreCase"_s, 1}};
    // The step marks its inserted text, and the driver's exclusion after it covers the extension,
    // (7,4) for ".jpg" in "01photo.jpg". Position 3 on "ab" is past the end and changes nothing;
    // position 2, or position 0 with mode 1 counting from the end, appends. A missing or unmatched
    // search term changes nothing and leaves only exclusion(0,0). Rank 27 of letters is "BA"; step
    // -1 at rank 2 reaches -1, which has no code.
    const PlacementCase cases[] = {
        {"Add number to start", {}, u"photo.jpg"_s, 1, u"01photo.jpg"_s, {range(0, 2), exclusion(7, 4)}},
        {"Add number to end", {}, u"photo.jpg"_s, 1, u"photo01.jpg"_s, {range(5, 2), exclusion(7, 4)}},
        {"Insert number at position", {{u"position"_s, 3}}, u"ab"_s, 1, u"ab"_s, {exclusion(0, 0)}},
        {"Insert number at position",
         {{u"position"_s, 2}},
         u"ab"_s,
         1,
         u"ab01"_s,
         {range(2, 2), exclusion(4, 0)}},
        {"Insert number at position",
         {{u"position"_s, 0}, {u"mode"_s, 1}},
         u"ab"_s,
         1,
         u"ab01"_s,
         {range(2, 2), exclusion(4, 0)}},
        {"Insert number in front of existing text", {}, u"abc"_s, 1, u"abc"_s, {exclusion(0, 0)}},
        {"Insert number in front of existing text",
         {{u"searchTerm"_s, u"x"_s}},
         u"abc"_s,
         1,
         u"abc"_s,
         {exclusion(0, 0)}},
        {"Insert number in front of existing text",
         searchB,
         u"abc"_s,
         1,
         u"a01bc"_s,
         {range(1, 2), exclusion(5, 0)}},
        {"Insert number in front of existing text",
         {{u"searchTerm"_s, u"B"_s}, {u"ignoreCase"_s, 0}},
         u"abc"_s,
         1,
         u"abc"_s,
         {exclusion(0, 0)}},
        // Five occurrences have no sixth from the end.
        {"Insert number in front of existing text",
         {{u"searchTerm"_s, u"a"_s}, {u"mode"_s, 11}},
         u"aaaaa"_s,
         1,
         u"aaaaa"_s,
         {exclusion(0, 0)}},
        {"Insert number after existing text",
         searchB,
         u"abc"_s,
         1,
         u"ab01c"_s,
         {range(2, 2), exclusion(5, 0)}},
        {"Add roman numeral to start", {}, u"photo"_s, 3, u"IIIphoto"_s, {range(0, 3), exclusion(8, 0)}},
        {"Insert roman numeral after existing text",
         searchB,
         u"abc"_s,
         2,
         u"abIIc"_s,
         {range(2, 2), exclusion(5, 0)}},
        {"Insert roman numeral at position",
         {{u"position"_s, 1}, {u"startValue"_s, 4001}},
         u"abc"_s,
         1,
         u"abc"_s,
         {exclusion(0, 0)}},
        {"Add alphabetical sequence to start",
         {},
         u"photo"_s,
         2,
         u"Bphoto"_s,
         {range(0, 1), exclusion(6, 0)}},
        {"Add alphabetical sequence to end",
         {},
         u"photo"_s,
         27,
         u"photoBA"_s,
         {range(5, 2), exclusion(7, 0)}},
        {"Insert alphabetical sequence in front of existing text",
         searchB,
         u"abc"_s,
         1,
         u"aAbc"_s,
         {range(1, 1), exclusion(4, 0)}},
        {"Insert alphabetical sequence after existing text",
         searchB,
         u"abc"_s,
         1,
         u"abAc"_s,
         {range(2, 1), exclusion(4, 0)}},
        {"Insert alphabetical sequence at position",
         {{u"position"_s, 1}, {u"mode"_s, 1}},
         u"abc"_s,
         2,
         u"abBc"_s,
         {range(2, 1), exclusion(4, 0)}},
        {"Add alphabetical sequence to start",
         {{u"stepValue"_s, -1}},
         u"photo"_s,
         2,
         u"photo"_s,
         {exclusion(0, 0)}},
    };
    for (const PlacementCase& c : cases) {
        // A failure names the step and the input name, since several cases use the same step name.
        SCOPED_TRACE(std::string(c.actionName) + " on " + c.name.toStdString());
        std::unique_ptr<Action> action = make(QString::fromUtf8(c.actionName), c.parameters);
        const OutputContext output = runAt(*action, c.name, c.rank);
        EXPECT_EQ(output.newName, c.expected);
        // The whole script is compared here, exclusion included, because its place depends on the
        // inserted length.
        EXPECT_EQ(output.resultNameChangeScript, c.result);
    }
}

// Files are numbered by the order they are given, so "c.txt" gets 01. The extension stays after
// the element, and a name without one, such as "b", gets none.
TEST_F(SequenceActionsTest, ProducedListsReplaceTheFragment)
{
    const QStringList files{u"c.txt"_s, u"a.txt"_s, u"b"_s};
    EXPECT_EQ(runOverFiles(*make(u"Produce numbered list"_s), files),
              (QStringList{u"Image_01.txt"_s, u"Image_02.txt"_s, u"Image_03"_s}));
    // An empty prefix leaves the bare number, "01.txt".
    EXPECT_EQ(runOverFiles(*make(u"Produce numbered list"_s, {{u"prefix"_s, QString()}}), files),
              (QStringList{u"01.txt"_s, u"02.txt"_s, u"03"_s}));
    EXPECT_EQ(
        runOverFiles(*make(u"Produce alphabetical list"_s, {{u"prefix"_s, u"p-"_s}, {u"suffix"_s, u"-s"_s}}),
                     files),
        (QStringList{u"p-A-s.txt"_s, u"p-B-s.txt"_s, u"p-C-s"_s}));
    // Rank 2 gives "II". The marks hold only exclusions, ".txt" at 1 in "a.txt" and at 8 in
    // "Image_II.txt", because a produced list puts no own mark on the element.
    const OutputContext output = runAt(*make(u"Produce roman numeral list"_s), u"a.txt"_s, 2);
    EXPECT_EQ(output.newName, u"Image_II.txt"_s);
    EXPECT_EQ(output.sourceNameChangeScript, ChangeScript{exclusion(1, 4)});
    EXPECT_EQ(output.resultNameChangeScript, ChangeScript{exclusion(8, 4)});
}

// Padding 1 drops the "at least n digits" clause, and ignoreCase 0 drops "while ignoring case".
// With a counter named and the flag set, "starting at" becomes "using" the counter. An empty
// prefix drops the prefix clause, while a missing one reads as "Image_".
TEST_F(SequenceActionsTest, DescriptionsSayWhatTheStepWillDo)
{
    const struct {
        const char* actionName;
        QVariantMap parameters;
        const char* expected;
    } cases[] = {
        {"Add number to start",
         {},
         "Add sequence number at beginning, starting at 1 and with at least 2 digits."},
        {"Add number to end",
         {{u"useAutoincrementCounter"_s, 1},
          {u"autoIncrementCounterName"_s, u"counter#2"_s},
          {u"stepValue"_s, 3}},
         "Add sequence number to end, using 'counter#2' with step value 3 and with at least 2 digits."},
        {"Insert number in front of existing text",
         {{u"searchTerm"_s, u"b"_s}},
         "Insert sequence number in front of the first occurrence of 'b', starting at 1 and with at least 2 "
         "digits, while ignoring case."},
        {"Insert number after existing text",
         {{u"searchTerm"_s, u"b"_s}, {u"mode"_s, 6}, {u"ignoreCase"_s, 0}, {u"padding"_s, 1}},
         "Insert sequence number after the last occurrence of 'b', starting at 1."},
        {"Insert number at position",
         {{u"position"_s, 2}},
         "Insert sequence numbers , starting at 1 and with at least 2 digits, at position 2 from the start."},
        {"Add roman numeral to start",
         {{u"startValue"_s, 5}, {u"stepValue"_s, 2}, {u"useAutoincrementCounter"_s, 1}},
         "Add roman numeral at beginning, starting at 5 with step value 2."},
        {"Insert roman numeral at position",
         {{u"position"_s, 1}, {u"mode"_s, 1}},
         "Insert roman numerals, starting at 1, at position 1 from the end."},
        {"Insert alphabetical sequence in front of existing text",
         {{u"searchTerm"_s, u"x"_s}, {u"startValue"_s, u"C"_s}, {u"stepValue"_s, 2}, {u"padding"_s, 3}},
         "Insert alphabetical sequence in front of the first occurrence of 'x', starting at C with step "
         "value 2 "
         "and with a padding of at least 3 characters, while ignoring case."},
        {"Produce numbered list",
         {},
         "Produce sequence number list with prefix 'Image_', starting at 1 and with at least 2 digits."},
        {"Produce numbered list",
         {{u"prefix"_s, QString()}, {u"suffix"_s, u"_x"_s}, {u"padding"_s, 1}},
         "Produce sequence number list with suffix '_x', starting at 1."},
        {"Produce roman numeral list",
         {{u"suffix"_s, u"_x"_s}},
         "Produce roman numeral list with prefix 'Image_' and suffix '_x', starting at 1."},
        {"Produce alphabetical list", {}, "Produce alphabetical list, starting at A."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.actionName);
        EXPECT_EQ(make(QString::fromUtf8(c.actionName), c.parameters)->userDescription2(),
                  QString::fromUtf8(c.expected));
    }
}

// Without sort keys both orders are written, name with sequence number first and then name.
// sortingMode2 10 names the same order as the default first mode, and the sentence then has a
// single clause. An unknown mode such as 99 reads as alphabetical A to Z.
TEST_F(SequenceActionsTest, SortingParametersAndTheirSentence)
{
    const struct {
        QVariantMap parameters;
        const char* sentence;
    } cases[] = {
        {{}, "First sort by name and sequence number (from A to Z), then by name (from A to Z)."},
        {{{u"sortingMode2"_s, 10}}, "Sort by name and sequence number (from A to Z)."},
        {{{u"sortingMode"_s, 6}, {u"sortingMode2"_s, 12}, {u"sortEachFolderSeparately"_s, 1}},
         "First sort by size (from smallest to largest, files only), then randomly and sorting each folder "
         "separately."},
        {{{u"sortingMode"_s, 99}}, "First sort alphabetically (A to Z), then by name (from A to Z)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        std::unique_ptr<Action> action = make(u"Add number to start"_s, c.parameters);
        // A reference dynamic_cast throws std::bad_cast if the step is not a SortBasedAction, so
        // this also checks the step's type.
        auto& sorting = dynamic_cast<SortBasedAction&>(*action);
        EXPECT_EQ(sorting.userDescriptionForSortingOrders(), QString::fromUtf8(c.sentence));
        // The primary description is the step's own sentence, a newline, then the sorting
        // sentence.
        EXPECT_EQ(action->primaryUserDescription(),
                  action->userDescription2() + u'\n' + QString::fromUtf8(c.sentence));
    }

    std::unique_ptr<Action> perFolder =
        make(u"Produce alphabetical list"_s, {{u"sortEachFolderSeparately"_s, 1}});
    // Sorting each folder separately still needs sorting, but not the single global order.
    EXPECT_TRUE(perFolder->requiresSorting());
    EXPECT_FALSE(perFolder->shouldUseGlobalSorting());
    EXPECT_TRUE(make(u"Produce alphabetical list"_s)->shouldUseGlobalSorting());
    // Mode 13 is the manual order; 14 has no title and gives an empty string.
    EXPECT_EQ(SortBasedAction::popUpTitleForSortingMode(13),
              u"Using manual order (drag & drop items to re-arrange them)"_s);
    EXPECT_EQ(SortBasedAction::popUpTitleForSortingMode(14), QString());

    // The list of names keeps its files in the same sorted order.
    std::unique_ptr<Action> fromList = make(u"Rename from list"_s, {{u"sortingMode"_s, 3}});
    // Rename from list also needs sorting, and its second mode reads as 0 when not set.
    EXPECT_TRUE(fromList->requiresSorting());
    EXPECT_EQ(fromList->getSortingMode(), 3);
    EXPECT_EQ(fromList->getSortingMode2(), 0);
}

// While automatic sorting is on, as it is until setGlobalSetting turns it off, a stored manual
// mode 13 is read back as 10. After the setting is switched off, a step made anew keeps 13 and
// describes itself as sorted manually.
TEST_F(SequenceActionsTest, ManualOrderGivesWayToAutomaticSorting)
{
    const QVariantMap manual{{u"sortingMode"_s, 13}};
    EXPECT_EQ(make(u"Add number to start"_s, manual)->getSortingMode(), 10);
    setGlobalSetting(u"automaticSorting"_s, false);
    std::unique_ptr<Action> action = make(u"Add number to start"_s, manual);
    EXPECT_EQ(action->getSortingMode(), 13);
    EXPECT_EQ(dynamic_cast<SortBasedAction&>(*action).userDescriptionForSortingOrders(), u"Sort Manually."_s);

    QStringList announced;
    // The observer records the key and the new value of each change to usingManualSorting.
    action->addObserver(u"usingManualSorting"_s,
                        [&](const QString& key, const QVariant&, const QVariant& now) {
                            announced.append(key + u'=' + now.toString());
                        });
    // Switches 13 to 10 and reports false. The second call finds no manual order to switch off, so
    // it reports nothing, which is why exactly two entries are expected.
    action->deactivateManualSortingIfNecessary();
    EXPECT_EQ(action->getSortingMode(), 10);
    action->deactivateManualSortingIfNecessary();
    action->activateManualSorting();
    EXPECT_EQ(action->getSortingMode(), 13);
    EXPECT_EQ(announced, (QStringList{u"usingManualSorting=false"_s, u"usingManualSorting=true"_s}));
}

// The counter path: the preview numbers from the counter and registers, the renaming stores.
TEST_F(SequenceActionsTest, NumberingFromACounterMovesItOnByTheFilesNumbered)
{
    // The counter starts at 41, so startValue 7 below is not used while the counter is on.
    counters.setWithCurrentValue(41, u"counter#2"_s);
    // Clears the highest indexes recorded for counters, so earlier runs cannot change how far the
    // increment below moves them.
    counters.resetHighestCounterIndex();
    const QVariantMap fromCounter{{u"useAutoincrementCounter"_s, 1},
                                  {u"autoIncrementCounterName"_s, u"counter#2"_s},
                                  {u"startValue"_s, 7}};
    std::unique_ptr<Action> action = make(u"Add number to start"_s, fromCounter);
    // The preview numbers 41, 42, 43 but leaves the counter at 41;
    // incrementAllAutoIncrementCounters then moves it by the three files to 44.
    EXPECT_EQ(runOverFiles(*action, {u"a"_s, u"b"_s, u"c"_s}), (QStringList{u"41a"_s, u"42b"_s, u"43c"_s}));
    EXPECT_EQ(counters.getCurrentValueForName(u"counter#2"_s), 41) << "only the renaming moves the counter";
    counters.incrementAllAutoIncrementCounters();
    EXPECT_EQ(counters.getCurrentValueForName(u"counter#2"_s), 44);

    // The step does not enter what the counter records; two steps on one counter move it by the larger
    // count of files, not by the sum.
    counters.resetHighestCounterIndex();
    QVariantMap stepTen = fromCounter;
    stepTen.insert(u"stepValue"_s, 10);
    // Step 10 spaces the numbers 44, 54, 64, yet the counter moves by the three files, not by 30.
    // With the roman list's two files it goes from 44 to 47.
    EXPECT_EQ(runOverFiles(*make(u"Produce numbered list"_s, stepTen), {u"a"_s, u"b"_s, u"c"_s}),
              (QStringList{u"Image_44"_s, u"Image_54"_s, u"Image_64"_s}));
    EXPECT_EQ(runOverFiles(*make(u"Produce roman numeral list"_s, fromCounter), {u"a"_s, u"b"_s}),
              (QStringList{u"Image_XLIV"_s, u"Image_XLV"_s}));
    counters.incrementAllAutoIncrementCounters();
    EXPECT_EQ(counters.getCurrentValueForName(u"counter#2"_s), 47);
}

TEST_F(SequenceActionsTest, ACounterNearTheLargestValueNeverWraps)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    // kMax - 1 leaves room for one more value before the 64-bit limit.
    counters.setWithCurrentValue(kMax - 1, u"counter#3"_s);
    counters.resetHighestCounterIndex();
    std::unique_ptr<Action> action =
        make(u"Add number to start"_s, {{u"useAutoincrementCounter"_s, 1},
                                        {u"autoIncrementCounterName"_s, u"counter#3"_s},
                                        {u"padding"_s, 1}});
    LogCapture log;
    // Only the first file is numbered; the other names stay, the highest index recorded for the
    // counter is kMax, and exactly one log line mentioning 64-bit is written for the run.
    EXPECT_EQ(runOverFiles(*action, {u"a"_s, u"b"_s, u"c"_s}),
              (QStringList{QString::number(kMax - 1) + u'a', u"b"_s, u"c"_s}));
    EXPECT_EQ(counters.highestCounterIndexForName().value(u"counter#3"_s), kMax);
    EXPECT_EQ(log.lines().filter(u"64-bit"_s).size(), 1);

    // The same for a start value and step that pass the range.
    EXPECT_EQ(elements(u"Produce numbered list"_s, {{u"startValue"_s, 2}, {u"stepValue"_s, -2147483647 - 1}},
                       {1, kMax}),
              (QStringList{u"02"_s, u"x"_s}));
}

// A list loaded from an empty variant reports that it used a placeholder and holds one
// numbered-list step with its default parameters. Rank 2 gives "Image_02.txt".
TEST_F(SequenceActionsTest, AnAbsentListGivesAWorkingNumberedListStep)
{
    std::unique_ptr<CompositeRenameAction> list = createAction<CompositeRenameAction>();
    EXPECT_TRUE(list->setFlatParameterList(QVariant()).usedPlaceholder);
    ASSERT_EQ(list->count(), 1);
    Action& step = list->getCurrentAction();
    EXPECT_EQ(step.actionName(), u"Produce numbered list"_s);
    EXPECT_EQ(step.parameterList(), step.defaultParameters());
    EXPECT_EQ(runAt(step, u"a.txt"_s, 2).newName, u"Image_02.txt"_s);

    // The backend built on the registry fills in the same placeholder, with parameters equal to
    // the list's step.
    CompositeActionBackend backend(registry());
    EXPECT_TRUE(backend.initializeBackendWithFlatParameterList(QVariant()).usedPlaceholder);
    ASSERT_EQ(backend.count(), 1);
    EXPECT_EQ(backend.actionAtIndex(0)->parameterList(), step.parameterList());
    EXPECT_EQ(runAt(*backend.actionAtIndex(0), u"a.txt"_s, 1).newName, u"Image_01.txt"_s);
}

} // namespace
} // namespace corvantis::test
