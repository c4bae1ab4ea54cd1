// CSV files through Sheets::open as the imports read them: records in order within the limits or a reason; and
// every record written back with its quoting reads as the same fields.
#include "FuzzSheet.h"
#include "sheets/CsvFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSheet::scratch("csv");
    FuzzSheet::write(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzSheet::readAll(path, QStringLiteral("CSV 文件"));

    QString error;
    const std::unique_ptr<Sheets::Source> source = Sheets::open(path, &error);
    if (!source || !source->select(0)) return 0;
    Sheets::Row row;
    while (source->next(row)) {
        QStringList fields;
        for (const Sheets::Cell& c : row.cells)
            fields.append(c.text);
        QStringList again;
        FUZZ_REQUIRE(CsvFile::splitRecord(CsvFile::record(fields), again));
        FUZZ_REQUIRE(again == fields);
    }
    return 0;
}
