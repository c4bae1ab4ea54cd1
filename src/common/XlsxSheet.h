#pragma once
#include "common/SheetCells.h"

#include <QList>
#include <QString>

// The first worksheet of an .xlsx workbook, each cell as the sheet shows it.
namespace XlsxSheet {
// False and the reason in error when the file cannot be read whole.
bool read(const QString& path, QList<SheetRow>& rows, QString& error);
} // namespace XlsxSheet
