/*
 * Turns raw integers into the conflict-resolution enums with range checks and supplies their
 * display labels. Scheme labels are a fixed list built once and shared by reference, while
 * sorting-mode titles are kept untranslated and localized each time a label is asked for.
 */
#include "processing/ConflictResolutionScheme.h"

#include "actions/ActionStrings.h"

#include <array>

using namespace Qt::StringLiterals;

namespace corvantis {

namespace {

// "global sorting mode name"
constexpr std::array<const char*, kConflictResolutionSortingModeCount> kSortingModeTitles{
    "By Name (from A to Z)",
    "By Name (from Z to A)",
    "By modification date (from oldest to newest)",
    "By modification date (from newest to oldest)",
    "By creation date (from oldest to newest)",
    "By creation date (from newest to oldest)",
    "By size (from smallest to largest for files only)",
    "By size (from largest to smallest for files only)",
    "By EXIF digital camera date (from oldest to newest)",
    "By EXIF digital camera date (from newest to oldest)",
    "By name and sequence number (from A to Z)",
    "By name and sequence number (from Z to A)",
};

} // namespace

std::optional<ConflictResolutionScheme> conflictResolutionSchemeFromRaw(qint64 raw)
{
    // Example: -1 or kConflictResolutionSchemeCount gives nullopt; every value from 0 below the
    // count maps to that scheme.
    if (raw < 0 || raw >= kConflictResolutionSchemeCount)
        return std::nullopt;
    return ConflictResolutionScheme(int(raw));
}

std::optional<ConflictResolutionSortingMode> conflictResolutionSortingModeFromRaw(qint64 raw)
{
    if (raw < 0 || raw >= kConflictResolutionSortingModeCount)
        return std::nullopt;
    return ConflictResolutionSortingMode(int(raw));
}

const QStringList& conflictResolutionSchemeLabels()
{
    // Written as the titles have always been, the comma after 7's and the full stop in 10's included.
    static const QStringList labels{
        u"(1), (2), (3), (4), …"_s,
        u"(0), (1), (2), (3), …"_s,
        u"(a), (b), (c), (d), …"_s,
        u"(01), (02), (03), (04), …"_s,
        u"(00), (01), (02), (03), …"_s,
        u"(001), (002), (003), (004), …"_s,
        u"(000), (001), (002), (003), …"_s,
        u"1, 2, 3, 4, …, "_s,
        u"0, 1, 2, 3, …"_s,
        u"a, b, c, d, …"_s,
        u"01, 02, 03. 04, …"_s,
        u"00, 01, 02, 03, …"_s,
        u"001, 002, 003, 004, …"_s,
        u"000, 001, 002, 003, …"_s,
    };
    return labels;
}

QStringList conflictResolutionSortingModeLabels()
{
    QStringList labels;
    labels.reserve(kConflictResolutionSortingModeCount);
    // Localized on each call, so the list follows the current language.
    for (const char* title : kSortingModeTitles)
        labels.append(ActionStrings::localized(title));
    return labels;
}

QString label(ConflictResolutionScheme scheme)
{
    // QStringList::value gives an empty string for an index outside the list.
    return conflictResolutionSchemeLabels().value(int(scheme));
}

QString label(ConflictResolutionSortingMode mode)
{
    // The mode is used directly as an index, so it must be a valid mode, such as one from
    // conflictResolutionSortingModeFromRaw.
    return ActionStrings::localized(kSortingModeTitles[size_t(mode)]);
}

} // namespace corvantis
