#include "support/MediaFixtures.h"

namespace corvantis::test {

namespace {

// ID3v2.4 sizes are "synchsafe": seven bits per byte.
QByteArray synchsafe(qsizetype size)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = static_cast<char>(size & 0x7f);
        size >>= 7;
    }
    return bytes;
}

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

QByteArray flacBlock(int type, bool last, const QByteArray& data)
{
    const auto size = static_cast<quint32>(data.size());
    QByteArray header(4, '\0');
    header[0] = static_cast<char>((last ? 0x80 : 0) | type);
    header[1] = static_cast<char>((size >> 16) & 0xff);
    header[2] = static_cast<char>((size >> 8) & 0xff);
    header[3] = static_cast<char>(size & 0xff);
    return header + data;
}

} // namespace

QByteArray minimalJpeg()
{
    QByteArray jpeg = QByteArray::fromHex("ffd8");                       // start of image
    jpeg += QByteArray::fromHex("ffe000104a46494600010100000100010000"); // JFIF 1.01, no resolution unit
    jpeg += QByteArray::fromHex("ffdb004300") + QByteArray(64, '\x01');  // quantisation table of ones
    jpeg += QByteArray::fromHex("ffc0000b080010001801011100"); // 8 bit, 16 rows, 24 columns, one component
    // One DC and one AC Huffman table, each with a single one-bit code for symbol 0.
    jpeg += QByteArray::fromHex("ffc40014000100000000000000000000000000000000");
    jpeg += QByteArray::fromHex("ffc40014100100000000000000000000000000000000");
    jpeg += QByteArray::fromHex("ffda0008010100003f00"); // start of scan
    jpeg += QByteArray::fromHex("000f"); // six blocks of DC 0 and end-of-block, padded with ones
    jpeg += QByteArray::fromHex("ffd9"); // end of image
    return jpeg;
}

QByteArray minimalPng()
{
    return QByteArray::fromHex(
        "89504e470d0a1a0a0000000d4948445200000005000000030802000000d45452af00000010494441"
        "5478da6310503040460c04f800855005a15271aa140000000049454e44ae426082");
}

QByteArray mp3WithId3TextFrames(const QList<std::pair<QByteArray, QString>>& frames)
{
    QByteArray body;
    for (const auto& [id, text] : frames) {
        const QByteArray content = '\x03' + text.toUtf8(); // encoding byte 3: UTF-8
        body += id + synchsafe(content.size()) + QByteArray(2, '\0') + content;
    }
    QByteArray file = QByteArray("ID3\x04\x00\x00", 6) + synchsafe(body.size()) + body;
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: a 417-byte frame.
    file += QByteArray::fromHex("fffb9000") + QByteArray(413, '\0');
    return file;
}

QByteArray mp3WithId3PrivateFrame(const QByteArray& owner, const QByteArray& data)
{
    const QByteArray content = owner + '\0' + data;
    const QByteArray body = "PRIV" + synchsafe(content.size()) + QByteArray(2, '\0') + content;
    QByteArray file = QByteArray("ID3\x04\x00\x00", 6) + synchsafe(body.size()) + body;
    file += QByteArray::fromHex("fffb9000") + QByteArray(413, '\0');
    return file;
}

QByteArray quickTimeMovie(const QByteArray& brand)
{
    const auto box = [](const char* type, const QByteArray& payload) -> QByteArray {
        const quint32 size = quint32(8 + payload.size());
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((size >> (24 - 8 * i)) & 0xff);
        return bytes + QByteArray(type, 4) + payload;
    };
    // Version 0, no dates, time scale 1000, duration 0, rate 1.0, volume 1.0, the identity matrix
    // and the next track id 2.
    const QByteArray movieHeader = QByteArray::fromHex("00000000"
                                                       "00000000"
                                                       "00000000"
                                                       "000003e8"
                                                       "00000000"
                                                       "00010000"
                                                       "0100") +
                                   QByteArray(10, '\0') +
                                   QByteArray::fromHex("00010000"
                                                       "00000000"
                                                       "00000000"
                                                       "00000000"
                                                       "00010000"
                                                       "00000000"
                                                       "00000000"
                                                       "00000000"
                                                       "40000000") +
                                   QByteArray(24, '\0') + QByteArray::fromHex("00000002");
    return box("ftyp", brand + QByteArray::fromHex("00000200") + brand) +
           box("moov", box("mvhd", movieHeader));
}

QByteArray flacWithVorbisComments(const QStringList& comments)
{
    // Block sizes 4096, frame sizes unknown, then 44100 Hz, 2 channels, 16 bits and 0 samples packed
    // into 64 bits, then an empty MD5 signature.
    const QByteArray streamInfo =
        QByteArray::fromHex("100010000000000000000ac442f000000000") + QByteArray(16, '\0');
    const QByteArray vendor = "fixture";
    QByteArray vorbis = littleEndian32(static_cast<quint32>(vendor.size())) + vendor;
    vorbis += littleEndian32(static_cast<quint32>(comments.size()));
    for (const QString& comment : comments) {
        const QByteArray bytes = comment.toUtf8();
        vorbis += littleEndian32(static_cast<quint32>(bytes.size())) + bytes;
    }
    return "fLaC" + flacBlock(0, false, streamInfo) + flacBlock(4, true, vorbis);
}

} // namespace corvantis::test
