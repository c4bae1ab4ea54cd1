#pragma once
#include "common/SheetCells.h"

#include <QList>
#include <QString>

// The first table of an .ods spreadsheet, each cell as the sheet shows it.
namespace OdsSheet {
// False and the reason in error when the file cannot be read whole.
bool read(const QString& path, QList<SheetRow>& rows, QString& error);
} // namespace OdsSheet
