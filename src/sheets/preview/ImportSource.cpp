#include "sheets/preview/ImportSource.h"

namespace Sheets {

std::unique_ptr<Source> openForImport(const QString& path, QString* error, bool* fileTrouble) {
    return open(path, error, fileTrouble);
}

} // namespace Sheets
