#pragma once

#include <optional>

namespace corvantis {

// Where a cached metadata value came from. The raw numbers are fixed: callers pass them around, and
// the preferred read walks them in a fixed order.
enum class MetadataSource : int {
    reserved0 = 0,
    exifToolGeneric = 1, // a tag that came without a group
    reserved2 = 2,
    bookkeeping = 3, // "retrieved" and "shootingDateCachingCounter" marks
    exif = 4,
    iptc = 5,
    jfif = 6,
    jpeg = 7,
    jpeg2000 = 8,
    png = 9,
    raf = 10,
    panasonicRaw = 11,
    dng = 12,
    riff = 13,
    quickTime = 14,
    h264 = 15,
    mpeg = 16,
    matroska = 17,
    makerNotes = 18,
    pdf = 19,
    id3 = 20,
    aiff = 21,
    vorbis = 22,
    flac = 23,
    ogg = 24,
    gif = 25,
    photoshop = 26,
    composite = 27,
    other = 28, // every other extraction group
    spotlight = 29,
    xmp = 30,
};

inline constexpr int kMetadataSourceCount = 31;

[[nodiscard]] constexpr int rawValue(MetadataSource source)
{
    return static_cast<int>(source);
}

// The source with that raw number; none above 30 or below 0.
[[nodiscard]] constexpr std::optional<MetadataSource> metadataSourceFromRawValue(int raw)
{
    if (raw < 0 || raw >= kMetadataSourceCount)
        return std::nullopt;
    return static_cast<MetadataSource>(raw);
}

} // namespace corvantis
