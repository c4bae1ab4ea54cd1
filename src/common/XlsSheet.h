#pragma once
#include "common/SheetCells.h"

#include <QList>
#include <QString>

// The first worksheet of an old binary .xls workbook. Its number formats are not read: numbers show in the general
// form, dates as year-month-day.
namespace XlsSheet {
// False and the reason in error when the file cannot be read whole.
bool read(const QString& path, QList<SheetRow>& rows, QString& error);
} // namespace XlsSheet
