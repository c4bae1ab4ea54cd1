#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A table written as an .xlsx workbook: every cell a text cell under the text format "@", so ID numbers and numbers
// with leading zeros open as they were written and stay text when edited; columns as wide as their longest text, the
// header row frozen; the sheet named sheetName as far as a sheet name can hold it. The workbook is written beside
// the target under a temporary name and renamed over it, so a failed write never leaves a half file at the path.
namespace XlsxTable {
// False and the reason in *error (in the operator's words) when it cannot be written; the target is then untouched.
// step hears the rows done so far; when it answers false the writing stops, nothing is put in place and *error is left
// empty.
bool write(const QString& path, const QStringList& header, const QList<QStringList>& rows, QString* error = nullptr,
           const std::function<bool(qsizetype done)>& step = {}, const QString& sheetName = QString());
// sheetName as a sheet may be named: at most 31 characters, none of []:*?/\, not starting or ending with '; empty
// when nothing is left.
QString sheetName(const QString& name);
} // namespace XlsxTable
