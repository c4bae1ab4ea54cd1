/*
 * Answers the questions tests ask about WAV files. Format facts and DTMF keys come from
 * command-line tools, run through one helper that turns a failed or timed-out call into an empty
 * string. Loudness is computed here from samples read with libsndfile.
 */
#include "WavInfo.h"

#include <QProcess>
#include <cmath>
#include <memory>
#include <sndfile.h>
#include <vector>

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

WavInfo readWavInfo(const QString& path) {
    WavInfo info;
    const QString type = run("soxi", {"-t", path});
    // A failed soxi call gives an empty type and also returns here, with valid still false.
    if (type != "wav") return info;
    info.rate = run("soxi", {"-r", path}).toInt();
    info.channels = run("soxi", {"-c", path}).toInt();
    info.bits = run("soxi", {"-b", path}).toInt();
    info.seconds = run("soxi", {"-D", path}).toDouble();
    info.encoding = run("soxi", {"-e", path});
    info.valid = info.rate > 0;
    return info;
}

QString keysHeardIn(const QString& path) {
    QString keys;
    const QString out = run("multimon-ng", {"-q", "-a", "DTMF", "-t", "wav", path});
    // A key line such as "DTMF: 5" has exactly seven characters, with the key at index 6.
    for (const QString& line : out.split('\n'))
        if (line.startsWith("DTMF: ") && line.size() == 7) keys += line.at(6);
    return keys;
}

double loudness(const QString& path, double fromSeconds, double toSeconds) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.toLocal8Bit().constData(), SFM_READ, &info),
                                                     &sf_close);
    // With one channel a frame is one sample, so the frame offsets below also serve as sample
    // counts.
    if (!file || info.channels != 1) return -1;
    const sf_count_t from = static_cast<sf_count_t>(fromSeconds * info.samplerate);
    const sf_count_t to = std::min<sf_count_t>(static_cast<sf_count_t>(toSeconds * info.samplerate), info.frames);
    if (from >= to || sf_seek(file.get(), from, SEEK_SET) < 0) return -1;
    std::vector<short> samples(static_cast<size_t>(to - from));
    const sf_count_t got = sf_read_short(file.get(), samples.data(), to - from);
    double sum = 0;
    for (sf_count_t i = 0; i < got; ++i)
        sum += double(samples[i]) * samples[i];
    // Samples that all sit at 16384 give 0.5.
    return got > 0 ? std::sqrt(sum / got) / 32768.0 : -1;
}
