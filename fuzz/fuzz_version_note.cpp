// The version-note reader on any bytes a download or a damaged file can hold: it reads nothing outside the buffer
// (the address sanitizer watches) and answers "0" or four numbers.
#include "FuzzCheck.h"
#include "common/VersionNote.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // libFuzzer's own buffer holds exactly size bytes, so a read past either end is caught; a QByteArray copy
    // would put its header before the bytes, inside the same allocation, and hide a read before them.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString v = VersionNote::readFromBytes(bytes);
    static const QRegularExpression shape(QStringLiteral("^(0|(\\d{1,5}\\.){3}\\d{1,5})$"));
    FUZZ_REQUIRE(shape.match(v).hasMatch());
    return 0;
}
