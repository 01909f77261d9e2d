#pragma once

#include "dates/DateOptions.h"

#include <QString>

namespace corvantis::DateParams {

// A value copy of a Custom or Night Mode pattern, taken once per name: formatting and descriptions
// work on it while the panel may change the parameters.
struct DatePatternSnapshot {
    bool topLine = true;
    bool secondLine = false;
    // Night Mode patterns have one line only, which is their end even with `secondLine` off.
    bool hasSecondLine = true;
    TokenOption firstTokenMode = TokenOption::none;
    TokenOption secondTokenMode = TokenOption::none;
    TokenOption thirdTokenMode = TokenOption::none;
    TokenOption fourthTokenMode = TokenOption::none;
    TokenOption fifthTokenMode = TokenOption::none;
    TokenOption sixthTokenMode = TokenOption::none;
    QString firstSeparator;
    QString secondSeparator;
    QString thirdSeparator;
    QString fourthSeparator;
    QString fifthSeparator;
    QString sixthSeparator;
    TokenOption additionalFirstLineToken = TokenOption::none;
    TokenOption additionalSecondLineToken = TokenOption::none;
    QString additionalFirstLineSeparator;
    QString additionalSecondLineSeparator;
    MonthAsNumbers monthAsNumber = MonthAsNumbers::numbers;
    QString monthNames;
    ClockModeEnum clockMode = ClockModeEnum::clock24h;
};

} // namespace corvantis::DateParams
