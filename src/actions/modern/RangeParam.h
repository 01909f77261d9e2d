/*
 * Defines the options of the range-limited actions. The enums carry numbers that are the stored
 * raw values, and two helpers read an occurrence case as a count and a direction. For each group
 * of settings there is a class of observable variables whose snapshot method copies them into a
 * plain struct of the same shape. AdvancedParameters nests one class per group, and its snapshot
 * assembles the full AdvancedExtractionParametersSnapshot that extraction works from. The blocks
 * parameters have no snapshot.
 */
#pragma once

#include "toolkit/commons/RawRepresentable.h"
#include "toolkit/commons/StraightVariable.h"

#include <QString>

#include <memory>

namespace corvantis {

// The option enumerations of the range-limited actions. Each case's value is the raw value stored in
// parameter dictionaries; the two selectors do not number their cases in declaration order, and stored
// lists depend on these numbers.
enum class ConversionLimitsMode { simple = 0, advanced = 1, blocks = 2 };
// start is declared first and is the default even though its raw value is 2. position is 0 and
// occurence is 1.
enum class MainAdvancedFromSelectorEnum { start = 2, position = 0, occurence = 1 };
// end, the default, is 3. The other cases count from 0 in the order position, occurence,
// numberOfCharacters.
enum class MainAdvancedToSelectorEnum { end = 3, position = 0, occurence = 1, numberOfCharacters = 2 };
enum class WhichEndEnum { fromStart = 0, fromEnd = 1 };
enum class ForwardsOrBackwardsEnum { next = 0, previous = 1 };
// Raw values 0 to 5 count from the start and 6 to 11 count from the end. The helpers below rely on
// this split at 6.
enum class OccurenceEnum {
    firstOccurence = 0,
    secondOccurence = 1,
    thirdOccurence = 2,
    fourthOccurence = 3,
    fifthOccurence = 4,
    sixthOccurence = 5,
    lastOccurence = 6,
    secondToLastOccurence = 7,
    thirdToLastOccurence = 8,
    fourthToLastOccurence = 9,
    fifthToLastOccurence = 10,
    sixthToLastOccurence = 11,
};
// Numbered the same way as OccurenceEnum: 0 to 5 from the start and 6 to 11 from the end.
enum class WhichBlocksEnum {
    firstBlock = 0,
    secondBlock = 1,
    thirdBlock = 2,
    fourthBlock = 3,
    fifthBlock = 4,
    sixthBlock = 5,
    lastBlock = 6,
    secondToLastBlock = 7,
    thirdToLastBlock = 8,
    fourthToLastBlock = 9,
    fifthToLastBlock = 10,
    sixthToLastBlock = 11,
};
enum class WordLimitsEnum { onlySpaces = 0, allPunctuation = 1, allNonLetterCharacters = 2 };

template <> struct RawRepresentation<ConversionLimitsMode> {
    static constexpr std::array cases{ConversionLimitsMode::simple, ConversionLimitsMode::advanced,
                                      ConversionLimitsMode::blocks};
};
// Listed in declaration order with start first, not in raw-value order.
template <> struct RawRepresentation<MainAdvancedFromSelectorEnum> {
    static constexpr std::array cases{MainAdvancedFromSelectorEnum::start, MainAdvancedFromSelectorEnum::position,
                                      MainAdvancedFromSelectorEnum::occurence};
};
template <> struct RawRepresentation<MainAdvancedToSelectorEnum> {
    static constexpr std::array cases{MainAdvancedToSelectorEnum::end, MainAdvancedToSelectorEnum::position,
                                      MainAdvancedToSelectorEnum::occurence,
                                      MainAdvancedToSelectorEnum::numberOfCharacters};
};
template <> struct RawRepresentation<WhichEndEnum> {
    static constexpr std::array cases{WhichEndEnum::fromStart, WhichEndEnum::fromEnd};
};
template <> struct RawRepresentation<ForwardsOrBackwardsEnum> {
    static constexpr std::array cases{ForwardsOrBackwardsEnum::next, ForwardsOrBackwardsEnum::previous};
};
template <> struct RawRepresentation<OccurenceEnum> {
    static constexpr std::array cases{
        OccurenceEnum::firstOccurence,        OccurenceEnum::secondOccurence,       OccurenceEnum::thirdOccurence,
        OccurenceEnum::fourthOccurence,       OccurenceEnum::fifthOccurence,        OccurenceEnum::sixthOccurence,
        OccurenceEnum::lastOccurence,         OccurenceEnum::secondToLastOccurence, OccurenceEnum::thirdToLastOccurence,
        OccurenceEnum::fourthToLastOccurence, OccurenceEnum::fifthToLastOccurence,  OccurenceEnum::sixthToLastOccurence};
};
template <> struct RawRepresentation<WhichBlocksEnum> {
    static constexpr std::array cases{
        WhichBlocksEnum::firstBlock,        WhichBlocksEnum::secondBlock,       WhichBlocksEnum::thirdBlock,
        WhichBlocksEnum::fourthBlock,       WhichBlocksEnum::fifthBlock,        WhichBlocksEnum::sixthBlock,
        WhichBlocksEnum::lastBlock,         WhichBlocksEnum::secondToLastBlock, WhichBlocksEnum::thirdToLastBlock,
        WhichBlocksEnum::fourthToLastBlock, WhichBlocksEnum::fifthToLastBlock,  WhichBlocksEnum::sixthToLastBlock};
};
template <> struct RawRepresentation<WordLimitsEnum> {
    static constexpr std::array cases{WordLimitsEnum::onlySpaces, WordLimitsEnum::allPunctuation,
                                      WordLimitsEnum::allNonLetterCharacters};
};

// Which occurrence a case names, counted from its own end of the text (1 for the first and for the
// last), and whether it counts from the start.
[[nodiscard]] constexpr int occurenceOrdinal(OccurenceEnum occurence)
{
    const int raw = int(occurence);
    // Example: thirdOccurence, raw value 2, gives 3. secondToLastOccurence, raw value 7, gives 2.
    return raw < 6 ? raw + 1 : raw - 5;
}
[[nodiscard]] constexpr bool occurenceCountsFromStart(OccurenceEnum occurence)
{
    // lastOccurence, raw value 6, is the first case that gives false.
    return int(occurence) < 6;
}

// How one stretch of a name is described: parameter objects whose fields are variables (panels bind
// to them, the action observes them), and value snapshots that the renaming thread works from.
namespace RangeParam {

// Plain copies of one group's values. Later changes to the variables do not reach a snapshot that
// has already been taken.
struct PositionParametersSnapshot {
    WhichEndEnum whichEnd = WhichEndEnum::fromStart;
    qint64 position = 0;
};

struct OccurenceParametersSnapshot {
    WhichEndEnum whichEnd = WhichEndEnum::fromStart;
    QString string;
    OccurenceEnum whichOccurence = OccurenceEnum::firstOccurence;
    bool ignoreCase = true;
};

struct NumberOfCharactersParametersSnapshot {
    qint64 numberOfCharacters = 0;
    ForwardsOrBackwardsEnum forwardsOrBackwards = ForwardsOrBackwardsEnum::next;
};

// Holds every group, including groups that the selectors leave unused, and the extractor receives
// all of them.
struct AdvancedExtractionParametersSnapshot {
    MainAdvancedFromSelectorEnum mainFromSelector = MainAdvancedFromSelectorEnum::start;
    MainAdvancedToSelectorEnum mainToSelector = MainAdvancedToSelectorEnum::end;
    PositionParametersSnapshot fromPosition;
    OccurenceParametersSnapshot fromOccurence;
    PositionParametersSnapshot toPosition;
    OccurenceParametersSnapshot toOccurence;
    NumberOfCharactersParametersSnapshot numberOfCharacters;
};

// Both fields are const pointers, so a panel bound to one keeps seeing the same variable for the
// whole life of the object.
class PositionParameters {
public:
    const std::shared_ptr<StraightReadWriteVariable<WhichEndEnum>> whichEnd = makeVariable(WhichEndEnum::fromStart);
    const std::shared_ptr<StraightReadWriteVariable<qint64>> position = makeVariable(qint64(0));

    // Reads each variable once, at the moment of the call.
    [[nodiscard]] PositionParametersSnapshot snapshot() const { return {whichEnd->value(), position->value()}; }
};

class OccurenceParameters {
public:
    const std::shared_ptr<StraightReadWriteVariable<WhichEndEnum>> whichEnd = makeVariable(WhichEndEnum::fromStart);
    // A fresh object starts with this text and the fifth occurrence, unlike the snapshot struct's
    // empty string and first occurrence. RangeBasedAction::setParameterList overwrites both when a
    // list is loaded.
    const std::shared_ptr<StraightReadWriteVariable<QString>> string = makeVariable(QStringLiteral("Hello World"));
    const std::shared_ptr<StraightReadWriteVariable<OccurenceEnum>> whichOccurence =
        makeVariable(OccurenceEnum::fifthOccurence);
    const std::shared_ptr<StraightReadWriteVariable<bool>> ignoreCase = makeVariable(true);

    [[nodiscard]] OccurenceParametersSnapshot snapshot() const
    {
        return {whichEnd->value(), string->value(), whichOccurence->value(), ignoreCase->value()};
    }
};

class NumberOfCharactersParameters {
public:
    const std::shared_ptr<StraightReadWriteVariable<qint64>> numberOfCharacters = makeVariable(qint64(0));
    const std::shared_ptr<StraightReadWriteVariable<ForwardsOrBackwardsEnum>> forwardsOrBackwards =
        makeVariable(ForwardsOrBackwardsEnum::next);

    [[nodiscard]] NumberOfCharactersParametersSnapshot snapshot() const
    {
        return {numberOfCharacters->value(), forwardsOrBackwards->value()};
    }
};

class AdvancedParameters {
public:
    const std::shared_ptr<StraightReadWriteVariable<MainAdvancedFromSelectorEnum>> mainFromSelector =
        makeVariable(MainAdvancedFromSelectorEnum::start);
    const std::shared_ptr<StraightReadWriteVariable<MainAdvancedToSelectorEnum>> mainToSelector =
        makeVariable(MainAdvancedToSelectorEnum::end);
    PositionParameters fromPosition;
    OccurenceParameters fromOccurence;
    PositionParameters toPosition;
    OccurenceParameters toOccurence;
    NumberOfCharactersParameters numberOfCharacters;

    // Aggregate initialisation fills the struct in member order, so the braces must follow the
    // order in which AdvancedExtractionParametersSnapshot declares its fields.
    [[nodiscard]] AdvancedExtractionParametersSnapshot snapshot() const
    {
        return {mainFromSelector->value(),  mainToSelector->value(),  fromPosition.snapshot(),
                fromOccurence.snapshot(),   toPosition.snapshot(),    toOccurence.snapshot(),
                numberOfCharacters.snapshot()};
    }
};

// The characters that separate blocks; neither stored nor loaded.
class BlocksParameters {
public:
    // Defaults to a space, a comma, a period and both parentheses.
    const std::shared_ptr<StraightReadWriteVariable<QString>> separatorString = makeVariable(QStringLiteral(" ,.()"));
};

} // namespace RangeParam

} // namespace corvantis
