#pragma once
#include <QString>

// The text a spreadsheet shows for a number under a cell's number format ("0000" shows 305 as "0305", "m月d日" shows
// a date serial as a date), so that imports take what the operator sees in the sheet. Formats it does not know fall
// back to the general form.
namespace SheetNumberFormat {

// The general form: integers in full up to 11 digits, larger ones in scientific notation, other numbers with up to
// 10 significant digits.
QString general(double value);
// value under formatCode; date1904 for workbooks that count days from 1904.
QString shown(double value, const QString& formatCode, bool date1904 = false);
// True when formatCode shows a number as a day (with or without its time), not as a time of day or a number.
bool isDate(const QString& formatCode);
// The format code of a built-in format number (the ones a workbook does not spell out); empty for general.
QString builtin(int id);

} // namespace SheetNumberFormat
