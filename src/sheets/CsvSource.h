#pragma once
#include "sheets/SheetSource.h"

#include <memory>

// A CSV file as one sheet, streamed (CsvStream: its encoding, its line limit), its records as office suites write
// them: fields in quotes may hold commas, doubled quotes and line breaks.
namespace Sheets {
std::unique_ptr<Source> openCsv(const QString& path, QString* error, bool* fileTrouble = nullptr);
} // namespace Sheets
