#pragma once
#include <QtGlobal>

// What an import file may hold at most. Each reader checks these as it reads, in 64-bit arithmetic, before it builds
// anything, so that a file's claims (a repeat count, a column letter, a size in a zip header) cost nothing.
namespace Sheets::Limits {

constexpr qint64 MaxRows = 1048576;        // the rows a spreadsheet program keeps in one sheet
constexpr qint64 MaxColumns = 16384;       // and its columns
constexpr qint64 MaxCellChars = 64 * 1024; // text of one cell (a CSV line is held to the same)
// Cells a sheet may give in all, repeats of one cell or row counted each time they are given.
constexpr qint64 MaxCells = 32 * 1024 * 1024;
constexpr qint64 MaxPartBytes = qint64(1) << 30;     // one zip member, inflated
constexpr qint64 MaxMarkupBytes = 4 << 20;           // one XML tag or run of text between tags, before it is parsed
constexpr int MaxDepth = 64;                         // elements inside one another
constexpr qint64 MaxSharedChars = qint64(128) << 20; // text of a workbook's shared strings, all together
constexpr qint64 MaxSharedStrings = 16 * 1024 * 1024;
constexpr qint64 MaxSheets = 1024;
constexpr qint64 MaxXlsBytes = qint64(256) << 20;           // an .xls file is read whole by its library
#ifndef SHEETS_FUZZ_LIMITS
constexpr qint64 MaxXlsCells = 4 * 1024 * 1024; // and each sheet's cells laid out as one block
#else
// The fuzz build asks for every cell of an .xls sheet's claimed block as the program does, but of a smaller block:
// there a file claiming the largest block would take a second of the sanitizers' time, every run.
constexpr qint64 MaxXlsCells = 64 * 1024;
#endif
constexpr qint64 MaxXlsFormulaTextBytes = qint64(64) << 20; // the cached text results of its formulas, all together

} // namespace Sheets::Limits
