/*
 * Corrects the two length fields of a RIFF WAVE header in place when they do not fit the file's
 * real length. repair() reads the start of the file and its size and hands both to check(), which
 * touches no file: it steps from chunk to chunk up to the data chunk and works out the new values.
 * repair() then writes just those two fields, leaving the samples as they are.
 */
#include "common/WavHeader.h"

#include "common/FileWriter.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WavHeader {
namespace {

constexpr int MaxChunks = 64;
constexpr qint64 MaxSize = 0xFFFFFFFFLL;

// Checks no bounds: the caller makes sure that four bytes from at lie in b.
uint32_t le32(const QByteArray& b, qint64 at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe32(char* out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

bool isWave(const QByteArray& head) {
    return head.size() >= 12 && std::memcmp(head.constData(), "RIFF", 4) == 0 &&
           std::memcmp(head.constData() + 8, "WAVE", 4) == 0;
}

std::optional<Fix> check(const QByteArray& head, qint64 fileSize) {
    if (!isWave(head) || fileSize < head.size()) return std::nullopt;
    const qint64 limit = std::min<qint64>(head.size(), MaxHeaderBytes);
    qint64 at = 12;
    uint16_t blockAlign = 0;
    for (int n = 0; n < MaxChunks && at + 8 <= limit; ++n) {
        const qint64 size = le32(head, at + 4);
        // Bytes 12 and 13 of the body hold the frame size, hence the 14 bytes needed; without a
        // fmt chunk before the data it stays 0 and nothing is trimmed.
        if (std::memcmp(head.constData() + at, "fmt ", 4) == 0 && size >= 16 && at + 8 + 14 <= limit)
            blockAlign = uint16_t(uint8_t(head[at + 8 + 12]) | uint8_t(head[at + 8 + 13]) << 8);
        if (std::memcmp(head.constData() + at, "data", 4) == 0) {
            const qint64 dataOffset = at + 8;
            if (dataOffset > fileSize) return std::nullopt;
            qint64 held = std::min(fileSize - dataOffset, MaxSize);
            // Only whole sample frames: a frame cut in two is no sound.
            if (blockAlign > 1) held -= held % blockAlign;
            const qint64 riff = std::min(fileSize - 8, MaxSize);
            // A size that is too small but not 0 is kept, as other chunks may follow the samples.
            const bool dataWrong = size > fileSize - dataOffset || (size == 0 && held > 0);
            const bool riffWrong =
                qint64(le32(head, 4)) > fileSize - 8 || qint64(le32(head, 4)) < dataOffset - 8 + held;
            if (!dataWrong && !riffWrong) return std::nullopt;
            // With data at offset 44, 2-byte frames, a file of 1047 bytes and both sizes 0, held
            // drops from 1003 to 1002; the fix is 1039 for RIFF and 1002 at offset 40.
            Fix fix;
            fix.riffSize = uint32_t(riff);
            fix.dataSizeAt = at + 4;
            fix.dataSize = uint32_t(dataWrong ? held : size);
            return fix;
        }
        // Chunks are padded to an even length.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

bool repair(const QString& path, QString* why) {
    const auto fail = [why](const QString& text) {
        if (why) *why = text;
        return false;
    };
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return fail(FileWriter::reason(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(FileWriter::reason(errno));
    QByteArray head(int(std::min<qint64>(st.st_size, MaxHeaderBytes)), '\0');
    qint64 got = 0;
    while (got < head.size()) {
        const ssize_t n = ::pread(fd, head.data() + got, size_t(head.size() - got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += n;
    }
    // Cuts off the zero filler a short read left, so that it is not parsed as header.
    head.truncate(int(got));
    if (!isWave(head)) return fail(QStringLiteral("不是WAV录音文件"));
    const std::optional<Fix> fix = check(head, st.st_size);
    if (!fix) return true;
    char riff[4], data[4];
    putLe32(riff, fix->riffSize);
    putLe32(data, fix->dataSize);
    // The file's length stays the same, so a call repeated after a failure measures the same data.
    if (::pwrite(fd, riff, 4, 4) != 4 || ::pwrite(fd, data, 4, fix->dataSizeAt) != 4 || ::fsync(fd) != 0)
        return fail(FileWriter::reason(errno));
    return true;
}

} // namespace WavHeader
