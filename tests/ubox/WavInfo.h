#pragma once

#include <QString>

// What an independent reader (soxi) says about a WAV file; valid is false when it cannot read the file as one.
struct WavInfo {
    bool valid = false;
    int rate = 0;
    int channels = 0;
    int bits = 0;
    double seconds = 0;
    QString encoding;
};

WavInfo readWavInfo(const QString& path);
// The DTMF keys an independent decoder (multimon-ng) hears in the file, in order.
QString keysHeardIn(const QString& path);
// Root mean square of the samples between two times, in full-scale units (0 to 1); -1 when unreadable.
double loudness(const QString& path, double fromSeconds, double toSeconds);
