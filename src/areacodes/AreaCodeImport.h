#pragma once
#include "sheets/preview/PlannedRows.h"

#include <QList>
#include <QString>

class QWidget;

// Area codes from a CSV file or a spreadsheet, one per row (AreaCodeImportRules), stored in one transaction: all of
// the rows or none.
namespace AreaCodeImport {

struct Result {
    bool ok = true;
    int count = 0;           // rows inserted; 0 unless ok
    QString error;           // why the import stopped, when !ok
    bool unreadable = false; // the file itself could not be read (not a regular file, missing, no permission), or the
                             // database file is in trouble: nothing stored, and not the content's fault
    bool cancelled = false;  // the operator stopped it: nothing is stored
};

// A long import shows the progress dialog with 取消 over owner, and a cancel stores nothing.
Result store(const Sheets::PlannedRows& rows, QWidget* owner = nullptr);
// The whole file read as the preview reads it and stored as store() does; a refused row stores nothing.
Result importFile(const QString& path, QWidget* owner = nullptr);

} // namespace AreaCodeImport
