#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// How the conflict stage numbers clashing new names; the raw values are what steps store.
enum class ConflictResolutionScheme : int {
    one_bracket = 0,
    zero_bracket = 1,
    letter_bracket = 2,
    two_digit_starting_with_one_in_brackets = 3,
    two_digit_starting_with_zero_in_brackets = 4,
    three_digit_starting_with_one_in_brackets = 5,
    three_digit_starting_with_zero_in_brackets = 6,
    one_two = 7,
    zero_one = 8,
    letter = 9,
    two_digit_starting_with_one = 10,
    two_digit_starting_with_zero = 11,
    three_digit_starting_with_one = 12,
    three_digit_starting_with_zero = 13,
};

// The order in which the members of a clash are numbered; the raw values are the engine's sort modes
// 0 to 11.
enum class ConflictResolutionSortingMode : int {
    byNameAsc = 0,
    byNameDesc = 1,
    byModDateAsc = 2,
    byModDateDesc = 3,
    byCrDateAsc = 4,
    byCrDateDesc = 5,
    bySizeAsc = 6,
    bySizeDesc = 7,
    byEXIFDateAsc = 8,
    byEXIFDateDesc = 9,
    bySqNumberAsc = 10,
    bySqNumberDesc = 11,
};

inline constexpr int kConflictResolutionSchemeCount = 14;
inline constexpr int kConflictResolutionSortingModeCount = 12;

// None for a raw value outside the enumeration.
[[nodiscard]] std::optional<ConflictResolutionScheme> conflictResolutionSchemeFromRaw(qint64 raw);
[[nodiscard]] std::optional<ConflictResolutionSortingMode> conflictResolutionSortingModeFromRaw(qint64 raw);

// The pop-up titles, in raw-value order. Scheme titles are shown as written; sorting-mode titles are
// localized.
[[nodiscard]] const QStringList& conflictResolutionSchemeLabels();
[[nodiscard]] QStringList conflictResolutionSortingModeLabels();
[[nodiscard]] QString label(ConflictResolutionScheme scheme);
[[nodiscard]] QString label(ConflictResolutionSortingMode mode);

} // namespace corvantis
