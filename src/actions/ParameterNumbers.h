#pragma once

#include <QtGlobal>

#include <optional>

namespace corvantis {

// The integer that a stored real number stands for exactly; none for a fraction, a value beyond 64
// bits, an infinity or NaN. The range is checked before the conversion: converting a real outside it
// is undefined, and a damaged list may hold any real (3.66e169).
[[nodiscard]] inline std::optional<qint64> exactInteger(double number)
{
    // 2^63, exact as a double: every double at or above -2^63 and below it converts.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(number >= -kLimit && number < kLimit))
        return std::nullopt;
    const auto integer = static_cast<qint64>(number);
    if (static_cast<double>(integer) != number)
        return std::nullopt;
    return integer;
}

} // namespace corvantis
