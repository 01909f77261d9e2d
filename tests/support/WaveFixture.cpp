/*
 * Assembles a RIFF/WAVE byte image in memory. bytes() builds each chunk's payload and wraps it
 * with appendChunk, appending the chunks after "WAVE". It then prefixes "RIFF" and the body
 * length. ixmlDocument produces text a caller can place in the ixml field. Every integer is
 * written little-endian.
 */
#include "support/WaveFixture.h"

#include <QtEndian>

namespace corvantis::test {

namespace {

template <typename T> void appendLittleEndian(QByteArray& bytes, T value)
{
    char buffer[sizeof(T)];
    // Writing into a byte buffer keeps the output independent of host byte order; for example,
    // quint16 1 becomes 01 00.
    qToLittleEndian(value, buffer);
    bytes.append(buffer, sizeof(T));
}

// A fixed-size text field, padded with NULs (and cut when too long).
void appendField(QByteArray& bytes, const QByteArray& text, qsizetype size)
{
    bytes.append(text.left(size));
    // Example: size 8 with "REF" appends 3 text bytes and 5 NULs; longer text is cut by left(),
    // and qMin keeps the padding count at zero.
    bytes.append(QByteArray(size - qMin(size, text.size()), '\0'));
}

void appendChunk(QByteArray& file, const char (&id)[5], const QByteArray& data)
{
    file.append(id, 4);
    appendLittleEndian<quint32>(file, quint32(data.size()));
    file.append(data);
    // Chunks must start on even offsets; the pad byte is not counted in the size field written
    // above.
    if (data.size() % 2)
        file.append('\0');
}

} // namespace

QByteArray BroadcastWave::bytes() const
{
    // Example: 2 channels of 24 bits give 6 bytes per frame, so at 48000 Hz the byte rate is
    // 288000.
    const quint16 blockAlign = quint16(channels * bitsPerSample / 8);
    QByteArray format;
    appendLittleEndian<quint16>(format, 1); // PCM
    appendLittleEndian<quint16>(format, channels);
    appendLittleEndian<quint32>(format, sampleRate);
    appendLittleEndian<quint32>(format, sampleRate * blockAlign);
    appendLittleEndian<quint16>(format, blockAlign);
    appendLittleEndian<quint16>(format, bitsPerSample);

    QByteArray body("WAVE");
    appendChunk(body, "fmt ", format);
    if (withBext) {
        QByteArray bext;
        appendField(bext, description, 256);
        appendField(bext, originator, 32);
        appendField(bext, "REF", 32);        // originator reference
        appendField(bext, "2024-05-01", 10); // origination date
        appendField(bext, "10:11:12", 8);    // origination time
        // The 64-bit time reference is stored as its low 32 bits followed by its high 32 bits.
        appendLittleEndian<quint32>(bext, quint32(timeReference & 0xffffffffu));
        appendLittleEndian<quint32>(bext, quint32(timeReference >> 32));
        appendLittleEndian<quint16>(bext, 2); // version
        appendField(bext, {}, 64 + 10 + 180); // UMID, loudness values, reserved
        appendChunk(body, "bext", bext);
    }
    if (!ixml.isEmpty())
        appendChunk(body, "iXML", ixml);
    // With the defaults, 4 frames of 6 bytes give 24 zero bytes.
    appendChunk(body, "data", QByteArray(qsizetype(sampleFrames) * blockAlign, '\0'));

    QByteArray file("RIFF");
    // The size counts everything after itself: "WAVE" plus every chunk with its padding.
    appendLittleEndian<quint32>(file, quint32(body.size()));
    return file + body;
}

QByteArray ixmlDocument(const QString& timecodeRate, const QString& timecodeFlag,
                        const QStringList& trackNames)
{
    QByteArray tracks;
    for (qsizetype i = 0; i < trackNames.size(); ++i) {
        // Channel indices start at 1, so the first name gets CHANNEL_INDEX 1.
        tracks += "<TRACK><CHANNEL_INDEX>" + QByteArray::number(i + 1) + "</CHANNEL_INDEX><NAME>" +
                  trackNames[i].toUtf8() + "</NAME></TRACK>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BWFXML><IXML_VERSION>1.5</IXML_VERSION>"
           "<SPEED><TIMECODE_RATE>" +
           timecodeRate.toUtf8() + "</TIMECODE_RATE><TIMECODE_FLAG>" + timecodeFlag.toUtf8() +
           "</TIMECODE_FLAG></SPEED><TRACK_LIST><TRACK_COUNT>" + QByteArray::number(trackNames.size()) +
           "</TRACK_COUNT>" + tracks + "</TRACK_LIST></BWFXML>\n";
}

} // namespace corvantis::test
