#pragma once
#include "sheets/SheetSource.h"

#include <memory>

// .ods spreadsheets: the tables of content.xml, each streamed from the zip file; repeated rows and cells counted,
// built only where they hold text.
namespace Sheets {
std::unique_ptr<Source> openOds(const QString& path, QString* error);
} // namespace Sheets
