/*
 * Builds a complete WAV file in memory, with every header field little-endian.
 */
#pragma once

#include <QByteArray>

// Two seconds of silence: 8 kHz, 8 bits, one channel.
inline QByteArray silentWav()
{
    const quint32 samples = 16000;
    QByteArray wav("RIFF");
    const auto le32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char(v >> (8 * i))); };
    const auto le16 = [&wav](quint16 v) { wav.append(char(v)); wav.append(char(v >> 8)); };
    // The RIFF size counts everything after its own field: 36 header bytes plus 16000 data bytes.
    le32(36 + samples);
    wav += "WAVEfmt ";
    le32(16);
    le16(1); // PCM
    le16(1);
    le32(8000);
    le32(8000);
    le16(1);
    le16(8);
    wav += "data";
    le32(samples);
    // Unsigned 8-bit samples are silent at their midpoint, 0x80.
    wav.append(QByteArray(samples, char(0x80)));
    return wav;
}
