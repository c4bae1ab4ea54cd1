#pragma once
#include "sheets/SheetSource.h"

#include <memory>

// Old binary .xls workbooks, through their library in a child process of its own (it reads the file whole: it is held
// to Limits::MaxXlsBytes, each sheet to Limits::MaxXlsCells). Numbers show in the general form, dates as
// year-month-day; formula cells hold the results the spreadsheet program saved and hidden sheets are marked, both
// read by a scan of our own in the same child.
namespace Sheets {
std::unique_ptr<Source> openXls(const QString& path, QString* error);
} // namespace Sheets
