#pragma once

#include <QString>

#include <optional>

namespace corvantis {

// The start timecode of a broadcast-wave file: its time reference (samples since midnight) as hours,
// minutes, seconds and frames, with drop-frame counting at 29.97 and 59.94 frames per second.
class BWFTimecode {
public:
    // "HH<sep>MM<sep>SS<sep>FF", wrapping at 24 hours; nothing for a negative sample count, a rate
    // that is not positive, a frame rate that rounds below 1, or values too large to count in 64 bits.
    [[nodiscard]] static std::optional<QString> formatWithSamples(qint64 samples, double sampleRate,
                                                                  double frameRate, bool dropFrame,
                                                                  const QString& separator);
};

} // namespace corvantis
