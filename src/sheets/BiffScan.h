#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the .xls library does not give, read from a workbook stream of records: whether each sheet is hidden, and the
// results of formula cells as the spreadsheet program saved them. Every record's length is checked against the
// stream; what a record does not hold is not taken. Plain C++, no Qt objects: this runs in the .xls reader's child
// process.
namespace Sheets::BiffScan {

struct FormulaResult {
    uint32_t row = 0;
    uint16_t column = 0;
    bool isText = false;
    double number = 0;
    std::string text; // UTF-8
};

struct Sheet {
    bool hidden = false;                 // hidden or very hidden
    bool worksheet = true;               // not a chart, macro or module sheet
    std::vector<FormulaResult> formulas; // by row, then column
};

// The sheets in the workbook's order; false when the stream does not begin as a workbook of a version read here
// (BIFF5 or BIFF8) or is encrypted. Results of errors and empty strings are left out; a text result of the older
// version is kept only when it is plain ASCII (its code page is not read here). Formula results are held to
// Limits::MaxXlsCells per sheet and Limits::MaxXlsFormulaTextBytes of text in all.
bool scan(const std::vector<unsigned char>& stream, std::vector<Sheet>* sheets);

} // namespace Sheets::BiffScan
