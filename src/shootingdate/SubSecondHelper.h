#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// Formats the raw fractions of a second of a shooting date ("SubSecTimeOriginal") for the tags that
// show them.
class SubSecondHelper {
public:
    [[nodiscard]] static SubSecondHelper& shared();

    // "0." followed by the raw text's leading digits, read as a number (no digits read as 0) and
    // rounded to two or three decimals; the digits after "0.", or none when it rounded up to 1.
    // "5" gives "50" and "500"; "996" gives none and "996".
    [[nodiscard]] std::optional<QString> padToTwoDigitsWithRawString(const QString& raw) const;
    [[nodiscard]] std::optional<QString> padToThreeDigitsWithRawString(const QString& raw) const;

    [[nodiscard]] static std::optional<QString> pad(const QString& raw, int digits);
};

} // namespace corvantis
