#pragma once

#include "dates/DateOptions.h"
#include "dates/DatePatternSnapshot.h"
#include "toolkit/commons/StraightVariable.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace corvantis::DateParams {

template <typename T> using Variable = std::shared_ptr<StraightReadWriteVariable<T>>;

// The parameters of the Night Mode pane: one line of date tokens, and the hour of the next morning up
// to which a time still counts for the previous day. Keys carry the prefix "nightMode.". A group
// belongs to one action instance and is used on that instance's thread only.
class NightModeParameters {
public:
    NightModeParameters();

    const Variable<WhenDoesDayEnd> whenDoesDayEnd;
    const Variable<WhichDateEnum> whichDate;
    const Variable<TokenOption> firstTokenMode;
    const Variable<TokenOption> secondTokenMode;
    const Variable<TokenOption> thirdTokenMode;
    const Variable<TokenOption> additionalFirstLineToken;
    const Variable<QString> firstSeparator;
    const Variable<QString> secondSeparator;
    const Variable<QString> thirdSeparator;
    const Variable<QString> additionalFirstLineSeparator;
    const Variable<MonthAsNumbers> monthAsNumber;
    const Variable<QString> monthNames;

    // One line, a 24-hour clock: the additional token is stored but never written into a name.
    [[nodiscard]] DatePatternSnapshot snapshot() const;
    // Sets every variable from the dictionary, whether or not its value changes. A missing text reads
    // as "", a case that is missing or names no case as the key's default.
    void loadParameters(const QVariantMap& parameters);
    // The group's keys; the month names normalised ("Jan,Feb ,, Mar" is "Jan, Feb, Mar").
    [[nodiscard]] QVariantMap parameterList() const;
    [[nodiscard]] static QVariantMap defaultParameters();

    // Calls `visit` with each variable, for observation.
    template <typename F> void forEachVariable(F&& visit) const
    {
        visit(whichDate);
        visit(firstTokenMode);
        visit(secondTokenMode);
        visit(thirdTokenMode);
        visit(firstSeparator);
        visit(secondSeparator);
        visit(thirdSeparator);
        visit(additionalFirstLineToken);
        visit(additionalFirstLineSeparator);
        visit(monthNames);
        visit(monthAsNumber);
        visit(whenDoesDayEnd);
    }
};

// The parameters of the Custom pane: two lines of tokens with their separators, month names, the
// clock, and a shift by whole hours for all files or some extensions. Keys carry the prefix
// "advanced.".
class AdvancedParameters {
public:
    AdvancedParameters();

    const Variable<WhichDateEnum> whichDate;
    const Variable<bool> topLine;
    const Variable<bool> secondLine;
    const Variable<TokenOption> firstTokenMode;
    const Variable<TokenOption> secondTokenMode;
    const Variable<TokenOption> thirdTokenMode;
    const Variable<TokenOption> fourthTokenMode;
    const Variable<TokenOption> fifthTokenMode;
    const Variable<TokenOption> sixthTokenMode;
    const Variable<TokenOption> additionalFirstLineToken;
    const Variable<TokenOption> additionalSecondLineToken;
    const Variable<QString> firstSeparator;
    const Variable<QString> secondSeparator;
    const Variable<QString> thirdSeparator;
    const Variable<QString> fourthSeparator;
    const Variable<QString> fifthSeparator;
    const Variable<QString> sixthSeparator;
    const Variable<QString> additionalFirstLineSeparator;
    const Variable<QString> additionalSecondLineSeparator;
    const Variable<MonthAsNumbers> monthAsNumber;
    const Variable<QString> monthNames;
    const Variable<TimeZoneAdjustmentChoiceEnum> timeZoneAdjustmentMode;
    const Variable<qint64> timeZoneAdjustmentNumber;
    const Variable<TimeZoneAdjustmentFileExtensionMode> timeZoneFileExtensionMode;
    const Variable<QString> timeZoneFileExtensions;
    const Variable<ClockModeEnum> clockMode;

    [[nodiscard]] DatePatternSnapshot snapshot() const;
    // As for the night-mode group; a missing "advanced.topLine" switches the line off and a missing
    // hour count is 0. An hour count that is no integer (a text) reads as 0 and goes to `unusable`.
    void loadParameters(const QVariantMap& parameters,
                        const std::function<void(const QString& key, const QVariant& value)>& unusable = {});
    // The extension list is stored without dots, in lower case (".MP4, mov" is "mp4, mov").
    [[nodiscard]] QVariantMap parameterList() const;
    [[nodiscard]] static QVariantMap defaultParameters();

    template <typename F> void forEachVariable(F&& visit) const
    {
        visit(whichDate);
        visit(topLine);
        visit(secondLine);
        visit(firstTokenMode);
        visit(secondTokenMode);
        visit(thirdTokenMode);
        visit(fourthTokenMode);
        visit(fifthTokenMode);
        visit(sixthTokenMode);
        visit(firstSeparator);
        visit(secondSeparator);
        visit(thirdSeparator);
        visit(fourthSeparator);
        visit(fifthSeparator);
        visit(sixthSeparator);
        visit(additionalFirstLineToken);
        visit(additionalSecondLineToken);
        visit(additionalFirstLineSeparator);
        visit(clockMode);
        visit(additionalSecondLineSeparator);
        visit(monthNames);
        visit(monthAsNumber);
        visit(timeZoneAdjustmentMode);
        visit(timeZoneAdjustmentNumber);
        visit(timeZoneFileExtensionMode);
        visit(timeZoneFileExtensions);
    }
};

// Month names as stored: trimmed, without the empty names of touching commas, joined by ", ".
[[nodiscard]] QString normalizedMonthNames(const QString& names);
// Extensions as stored: trimmed, without dots, in lower case, joined by ", ".
[[nodiscard]] QString normalizedExtensionList(const QString& extensions);

} // namespace corvantis::DateParams
