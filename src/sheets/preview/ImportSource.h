#pragma once
#include "sheets/SheetSource.h"

#include <QString>

#include <memory>

// The one place the imports open their files for the preview.
namespace Sheets {

// The file read as rows; nullptr and the reason in *error when it cannot be read at all. *fileTrouble tells a file
// that could not be opened (missing, no permission, not a regular file) from one whose content is refused.
std::unique_ptr<Source> openForImport(const QString& path, QString* error, bool* fileTrouble = nullptr);

} // namespace Sheets
