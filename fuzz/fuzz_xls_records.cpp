// The .xls reader's own reading of a workbook, in this process (the whole reader runs it in a child, where a fault
// would only refuse the file): the container on any bytes, and the record scan on the stream it finds or, when it
// finds none, on the bytes themselves. Nothing is read outside them (the address sanitizer watches), and what the
// scan keeps stays within its limits.
#include "FuzzCheck.h"
#include "sheets/BiffScan.h"
#include "sheets/CompoundFile.h"
#include "sheets/SheetLimits.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<unsigned char> file(data, data + size);
    std::vector<unsigned char> stream;
    if (!Sheets::CompoundFile::workbookStream(file, &stream)) stream = file;
    FUZZ_REQUIRE(qint64(stream.size()) <= Sheets::Limits::MaxXlsBytes);
    std::vector<Sheets::BiffScan::Sheet> sheets;
    Sheets::BiffScan::scan(stream, &sheets);
    FUZZ_REQUIRE(qint64(sheets.size()) <= Sheets::Limits::MaxSheets);
    qint64 text = 0;
    for (const Sheets::BiffScan::Sheet& s : sheets) {
        FUZZ_REQUIRE(qint64(s.formulas.size()) <= Sheets::Limits::MaxXlsCells);
        for (size_t i = 0; i < s.formulas.size(); ++i) {
            text += qint64(s.formulas[i].text.size());
            if (i > 0) {
                const auto& a = s.formulas[i - 1];
                const auto& b = s.formulas[i];
                FUZZ_REQUIRE(a.row < b.row || (a.row == b.row && a.column <= b.column));
            }
        }
    }
    FUZZ_REQUIRE(text <= Sheets::Limits::MaxXlsFormulaTextBytes);
    return 0;
}
