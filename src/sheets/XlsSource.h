#pragma once
#include "sheets/SheetSource.h"

#include <memory>

// Old binary .xls workbooks, through their library in a child process of its own (it reads the file whole: it is held
// to Limits::MaxXlsBytes, each sheet to Limits::MaxXlsCells). Numbers show in the general form, dates as
// year-month-day; formulas are not read.
namespace Sheets {
std::unique_ptr<Source> openXls(const QString& path, QString* error);
} // namespace Sheets
