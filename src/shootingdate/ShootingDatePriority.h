#pragma once

#include "metadata/MetadataSource.h"
#include "toolkit/commons/RawRepresentable.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace corvantis {

// The metadata dates that can stand for a photo's or video's shooting date. The raw values are
// stored in the custom order ("priority"), so they never change.
enum class ShootingDatePriority : int {
    CompositeDateTimeOriginal = 0,
    CompositeDateTimeCreated = 1,
    CompositeDigitalCreationDateTime = 2,
    EXIFDateTimeOriginal = 3,
    EXIFDateTimeDigitized = 4,
    EXIFDateTime = 5,
    QuickTimeCreationDate = 6,
    QuickTimeCreateDate = 7,
    QuickTimeModifyDate = 8,
    QuickTimeContentCreateDate = 9,
    QuickTimeMediaCreateDate = 10,
    QuickTimeDateTimeOriginal = 11,
    QuickTimeMediaModifyDate = 12,
    PDFCreateDate = 13,
    PDFModDate = 14,
    ID3Date = 15,
    XMPDateTimeOriginal = 16,
    XMPDateTimeDigitized = 17,
    RIFFDateTimeOriginal = 18,
};

inline constexpr int kShootingDatePriorityCount = 19;

[[nodiscard]] constexpr int rawValue(ShootingDatePriority priority)
{
    return static_cast<int>(priority);
}

// None for anything but 0 to 18.
[[nodiscard]] constexpr std::optional<ShootingDatePriority> shootingDatePriorityFromRawValue(qint64 raw)
{
    if (raw < 0 || raw >= kShootingDatePriorityCount)
        return std::nullopt;
    return static_cast<ShootingDatePriority>(raw);
}

template <> struct RawRepresentation<ShootingDatePriority> {
    static constexpr std::array cases = [] {
        std::array<ShootingDatePriority, kShootingDatePriorityCount> all{};
        for (int raw = 0; raw < kShootingDatePriorityCount; ++raw)
            all[std::size_t(raw)] = static_cast<ShootingDatePriority>(raw);
        return all;
    }();
};

// What names a source to the user ("[EXIF] DateTimeOriginal").
[[nodiscard]] const QString& displayTag(ShootingDatePriority priority);
// The key of the source's date text in the metadata cache. Several sources share a key and differ
// only in their metadata source, so both are part of every lookup.
[[nodiscard]] const QString& metadataKey(ShootingDatePriority priority);
// The keys of the companion fractions of a second and offset from UTC (EXIF sources only).
[[nodiscard]] const std::optional<QString>& subSecondTag(ShootingDatePriority priority);
[[nodiscard]] const std::optional<QString>& offsetTimeTag(ShootingDatePriority priority);
[[nodiscard]] MetadataSource metadataSource(ShootingDatePriority priority);

// One entry of an order. Only `priority` decides which date is found; the two flags are what the
// custom-order table shows.
struct ShootingDatePriorityItem {
    bool active = true;
    ShootingDatePriority priority = ShootingDatePriority::CompositeDateTimeOriginal;
    bool hidden = true;

    friend bool operator==(const ShootingDatePriorityItem&, const ShootingDatePriorityItem&) = default;
};

// First entry first.
using ShootingDatePriorityOrder = std::vector<ShootingDatePriorityItem>;

// Whether a date with an offset from UTC is read as the wall-clock time where it was taken
// (`cameraTime`) or as that instant in the computer's zone (`currentLocale`).
enum class TimezoneBehaviour : int { cameraTime = 0, currentLocale = 1 };

// None for anything but 0 and 1.
[[nodiscard]] constexpr std::optional<TimezoneBehaviour> timezoneBehaviourFromRawValue(qint64 raw)
{
    if (raw < 0 || raw > 1)
        return std::nullopt;
    return static_cast<TimezoneBehaviour>(raw);
}

template <> struct RawRepresentation<TimezoneBehaviour> {
    static constexpr std::array cases{TimezoneBehaviour::cameraTime, TimezoneBehaviour::currentLocale};
};

} // namespace corvantis
