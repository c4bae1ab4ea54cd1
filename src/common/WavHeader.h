#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The sizes in a WAV file's header, checked against the file's length. A recording cut off by a killed program or
// a full disk keeps the sizes it was opened with (often none at all): every player then takes it as empty or
// broken. Its header is put right from the bytes the file really holds before it is kept.
namespace WavHeader {

// Where the sizes go and what they must say.
struct Fix {
    uint32_t riffSize = 0; // at offset 4
    qint64 dataSizeAt = 0; // offset of the data chunk's size field
    uint32_t dataSize = 0;
};

// How much of a file's start is read to find its data chunk.
constexpr qint64 MaxHeaderBytes = 4096;

// head: the file's first bytes (up to MaxHeaderBytes); fileSize: its length. The fix the header needs; none when
// its sizes already match the file, or when the bytes are no RIFF WAVE whose data chunk lies within head.
std::optional<Fix> check(const QByteArray& head, qint64 fileSize);
// True when head starts as a RIFF WAVE file.
bool isWave(const QByteArray& head);

// Puts the header of the file at path right in place. True when it is right now (or already was); false, with the
// cause in plain words in *why, when it is no WAV file or cannot be written.
bool repair(const QString& path, QString* why = nullptr);

} // namespace WavHeader
