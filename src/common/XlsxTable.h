#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// A table written as an .xlsx workbook: every cell a text cell, so ID numbers and numbers with leading zeros open as
// they were written; columns as wide as their longest text, the header row frozen. The workbook is written beside
// the target under a temporary name and renamed over it, so a failed write never leaves a half file at the path.
namespace XlsxTable {
// False and the reason in *error when it cannot be written; the target is then untouched.
bool write(const QString& path, const QStringList& header, const QList<QStringList>& rows, QString* error = nullptr);
} // namespace XlsxTable
