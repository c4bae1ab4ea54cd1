/*
 * Places cells in a row by column index, counts repeats against the sheet's limits, and answers
 * what readers ask of a row or a date serial.
 */
#include "sheets/SheetRows.h"

#include "sheets/CsvFile.h"
#include "sheets/SheetLimits.h"

#include <cmath>

namespace Sheets {

void place(Row& row, qint64 column, Cell cell) {
    while (row.cells.size() < column)
        row.cells.append(Cell{});
    if (row.cells.size() == column)
        row.cells.append(std::move(cell));
    else
        row.cells[column] = std::move(cell);
}

QString placeCells(Row& row, qint64 column, qint64 repeat, Cell cell, qint64& cells, SheetTexts::Kind kind) {
    if (column + repeat > Limits::MaxColumns) return SheetTexts::tooManyColumns(kind, row.number);
    // The running total is the caller's and must last for the whole sheet; both limits are tested
    // before the row grows.
    if ((cells += repeat) > Limits::MaxCells) return SheetTexts::tooManyCells(kind);
    for (qint64 i = 1; i < repeat; ++i)
        place(row, column + i - 1, cell);
    // The last repeat takes the cell itself, sparing one copy.
    place(row, column + repeat - 1, std::move(cell));
    return {};
}

bool hasText(const Row& row) {
    for (const Cell& c : row.cells) {
        if (!CsvFile::isBlankLine(c.text)) return true;
    }
    return false;
}

QDate serialDate(double serial, bool date1904) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return QDate();
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The time of day is dropped: 45292.75 gives 2024-01-01.
    return base.addDays(qint64(std::floor(serial)));
}

} // namespace Sheets
