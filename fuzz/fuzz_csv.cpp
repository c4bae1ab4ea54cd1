// Import files as the readers take them, bytes to text to lines to fields: a file is read exactly or refused,
// nothing is lost or invented between the steps, and the data lines are exactly the non-blank lines after the header.
#include "FuzzCheck.h"
#include "sheets/CsvFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString text;
    QString error;
    if (!CsvFile::decode(bytes, text, &error)) {
        FUZZ_REQUIRE(!error.isEmpty());
        return 0;
    }
    // Nothing garbled: the text is exactly the file's bytes in UTF-8 (after a byte-order mark) or in GB18030.
    const QByteArray bom("\xEF\xBB\xBF");
    FUZZ_REQUIRE(text.toUtf8() == (bytes.startsWith(bom) ? bytes.mid(3) : bytes) || CsvFile::encode(text) == bytes);

    const QStringList lines = CsvFile::splitLines(text);

    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString joined = lines.join(QLatin1Char('\n'));
    FUZZ_REQUIRE(normalized.endsWith(QLatin1Char('\n')) ? joined + QLatin1Char('\n') == normalized
                                                          : joined == normalized);
    for (const QString& line : lines) {
        FUZZ_REQUIRE(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        // A line's fields, quoted again as the export quotes them, read back the same.
        const QStringList fields = CsvFile::fields(line);
        FUZZ_REQUIRE(CsvFile::fields(CsvFile::record(fields)) == fields);
    }

    const CsvFile::DataLines d = CsvFile::dataLines(lines);
    FUZZ_REQUIRE(d.total == (lines.size() > 1 ? lines.size() - 1 : 0));
    int next = 1;
    for (const CsvFile::DataLine& l : d.lines) {
        FUZZ_REQUIRE(l.number >= next && l.number <= d.total);
        for (; next < l.number; ++next)
            FUZZ_REQUIRE(CsvFile::isBlankLine(lines.at(next)));
        FUZZ_REQUIRE(l.text == lines.at(l.number) && !CsvFile::isBlankLine(l.text));
        next = l.number + 1;
    }
    for (; next <= d.total; ++next)
        FUZZ_REQUIRE(CsvFile::isBlankLine(lines.at(next)));
    return 0;
}
