#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>

#include <utility>

namespace corvantis::test {

// Small but well-formed media files for tests that run ExifTool. ExifTool can add tags to a file but
// cannot create one, so the files start from these bytes.

// A 24 x 16 grey baseline JPEG with a JFIF header and no other metadata.
[[nodiscard]] QByteArray minimalJpeg();
// A 5 x 3 RGB PNG with no metadata.
[[nodiscard]] QByteArray minimalPng();
// One MPEG audio frame behind an ID3v2.4 tag holding the given text frames, e.g. {"TRCK", "3/12"}.
[[nodiscard]] QByteArray mp3WithId3TextFrames(const QList<std::pair<QByteArray, QString>>& frames);
// One MPEG audio frame behind an ID3v2.4 tag holding one private frame ("PRIV") of the owner, e.g.
// "XMP" with an XMP packet, which is how audio files carry XMP.
[[nodiscard]] QByteArray mp3WithId3PrivateFrame(const QByteArray& owner, const QByteArray& data);
// A QuickTime container with a movie header and no media: ftyp of the brand ("qt  " for .mov,
// "isom" for .mp4) and a moov box holding mvhd, enough for ExifTool to write its dates.
[[nodiscard]] QByteArray quickTimeMovie(const QByteArray& brand);
// A FLAC stream header (44.1 kHz, 2 channels, 16 bit, no audio) with the given Vorbis comments, e.g.
// "TRACKNUMBER=3".
[[nodiscard]] QByteArray flacWithVorbisComments(const QStringList& comments);

} // namespace corvantis::test
