#include "metadata/BWFTimecode.h"

#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QString> BWFTimecode::formatWithSamples(qint64 samples, double sampleRate, double frameRate,
                                                      bool dropFrame, const QString& separator)
{
    // Written so that NaN rates fail the tests too.
    if (samples < 0 || !(sampleRate > 0) || !(frameRate > 0))
        return std::nullopt;

    // The small addend keeps an exact frame boundary from landing just below it.
    const double realFrames = double(samples) * frameRate / sampleRate + 0.000001;
    const double nominal = std::round(frameRate);
    // Beyond these bounds the frame arithmetic would leave 64 bits; such rates and counts are not
    // timecode, so they give nothing.
    if (!(nominal >= 1) || nominal > 1.0e9 || !(realFrames < 9.0e18))
        return std::nullopt;
    const qint64 n = qint64(nominal);
    qint64 frames = qint64(realFrames);

    if (dropFrame && (n == 30 || n == 60)) {
        const qint64 dropped = n == 30 ? 2 : 4;
        frames %= n * 86400 - dropped * 1296;
        const qint64 perMinute = n * 60 - dropped;
        const qint64 perTenMinutes = n * 600 - 9 * dropped;
        const qint64 tens = frames / perTenMinutes;
        const qint64 rest = frames % perTenMinutes;
        const qint64 minutes = std::max<qint64>(0, (rest - dropped) / perMinute);
        frames += dropped * (9 * tens + minutes);
    } else {
        frames %= n * 86400;
    }

    const qint64 totalSeconds = frames / n;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = totalSeconds / 60 - hours * 60;
    return twoDigits(hours) + separator + twoDigits(minutes) + separator + twoDigits(totalSeconds % 60) +
           separator + twoDigits(frames % n);
}

} // namespace corvantis
