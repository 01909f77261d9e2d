#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace corvantis::test {

// A broadcast-wave file built byte by byte: the "fmt " chunk, a "bext" chunk with the time reference
// (samples since midnight), an optional "iXML" chunk and a few silent samples.
struct BroadcastWave {
    quint32 sampleRate = 48000;
    quint16 channels = 2;
    quint16 bitsPerSample = 24;
    quint64 timeReference = 0;
    // Silent sample frames in the "data" chunk.
    quint32 sampleFrames = 4;
    QByteArray description;
    QByteArray originator;
    bool withBext = true;
    // The whole iXML document; empty leaves the chunk out.
    QByteArray ixml;

    [[nodiscard]] QByteArray bytes() const;
};

// An iXML document with the speed block (rate as a recorder writes it, e.g. "30000/1001", and "DF" or
// "NDF") and one named track per entry.
[[nodiscard]] QByteArray ixmlDocument(const QString& timecodeRate, const QString& timecodeFlag,
                                      const QStringList& trackNames = {});

} // namespace corvantis::test
