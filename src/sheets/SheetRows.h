#pragma once
#include "sheets/SheetSource.h"
#include "sheets/SheetTexts.h"

// What every reader does with the cells it finds.
namespace Sheets {

// Puts a cell at its column (below Limits::MaxColumns), filling the gap before it with empty cells.
void place(Row& row, qint64 column, Cell cell);
// Puts a cell given `repeat` times from its column on (a repeat of at least 1), counting them against the cells the
// sheet has given so far (cells): empty, or why the sheet cannot be read when they would pass Limits::MaxColumns or
// Limits::MaxCells; nothing is put then.
QString placeCells(Row& row, qint64 column, qint64 repeat, Cell cell, qint64& cells, SheetTexts::Kind kind);
// True when some cell holds text other than blanks.
bool hasText(const Row& row);
// A day counted as spreadsheets count them (from 1899-12-30, or 1904-01-01); invalid when out of any calendar.
QDate serialDate(double serial, bool date1904);

} // namespace Sheets
