#pragma once
#include "sheets/preview/PlannedRows.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Groups from a CSV file or a spreadsheet, one per row (GroupImportRules), stored in one transaction: all of the rows
// or none.
namespace GroupImport {

struct Result {
    int stored = 0;          // rows stored; 0 on any failure
    bool failed = false;     // the file could not be read, a row was refused or a row's insert failed
    bool cancelled = false;  // the operator stopped it: nothing is stored
    bool unreadable = false; // the file itself could not be read (not a regular file, missing, no permission), or the
                             // database file is in trouble: nothing stored, and not the content's fault
    QString error;           // the system's or the engine's own text when failed
    QStringList unsafeNames; // stored names that cannot name a recording folder, each once
};

// progress receives "正在从文件导入...(i/n)" before each row is stored. A long import shows the progress dialog with
// 取消 over owner, and a cancel stores nothing.
Result store(const Sheets::PlannedRows& rows, const std::function<void(const QString&)>& progress,
             QWidget* owner = nullptr);
// The whole file read as the preview reads it and stored as store() does; a refused row stores nothing.
Result run(const QString& path, const std::function<void(const QString&)>& progress, QWidget* owner = nullptr);

} // namespace GroupImport
