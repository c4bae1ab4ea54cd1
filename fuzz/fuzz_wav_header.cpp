// The WAV header check on any bytes a damaged recording can start with: it reads nothing outside them (the address
// sanitizer watches) and a fix it answers stays inside the header it read and the file's length.
#include "FuzzCheck.h"
#include "common/WavHeader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes say how much longer the file is than the header read from it.
    const qint64 beyond = qint64(data[0]) << 8 | data[1];
    const QByteArray head = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const qint64 fileSize = head.size() + beyond;
    const std::optional<WavHeader::Fix> fix = WavHeader::check(head, fileSize);
    if (fix) {
        FUZZ_REQUIRE(WavHeader::isWave(head));
        FUZZ_REQUIRE(fix->dataSizeAt >= 16 && fix->dataSizeAt + 4 <= head.size());
        FUZZ_REQUIRE(qint64(fix->riffSize) == fileSize - 8);
        FUZZ_REQUIRE(fix->dataSizeAt + 4 + qint64(fix->dataSize) <= fileSize);
    }
    return 0;
}
