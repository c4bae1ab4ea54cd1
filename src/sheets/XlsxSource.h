#pragma once
#include "sheets/SheetSource.h"

#include <memory>

// .xlsx workbooks: the sheets the workbook lists, each streamed from the zip file; shared strings kept in one block.
namespace Sheets {
std::unique_ptr<Source> openXlsx(const QString& path, QString* error);
} // namespace Sheets
