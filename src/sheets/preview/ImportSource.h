#pragma once
#include "sheets/SheetSource.h"

#include <QString>

#include <memory>

class QWidget;

// The one place the imports open their files for the preview.
namespace Sheets {

// The file read as rows; nullptr and the reason in *error when it cannot be read at all. *fileTrouble tells a file
// that could not be opened (missing, no permission, not a regular file) or whose reading the operator cancelled
// from one whose content is refused. With an owner, a file that takes long to open (an old workbook is read whole
// before its first row) shows a progress with 取消 over it once a moment has passed, and the window goes on
// answering meanwhile.
std::unique_ptr<Source> openForImport(const QString& path, QString* error, bool* fileTrouble = nullptr,
                                      QWidget* owner = nullptr);

} // namespace Sheets
