#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// Area codes from a comma-separated file or a spreadsheet: a header line, then "code,name" per line, stored exactly as
// they stand. Each row is inserted by a statement of its own; the first bad line ends the import and the rows before it
// stay.
namespace AreaCodeImport {

struct Result {
    bool ok = true;
    int count = 0; // rows inserted
    QString error; // why the import stopped, when !ok
    bool unreadable = false; // the file itself could not be read (not a regular file, missing, no permission), or the
                             // database file is in trouble: nothing stored, and not the content's fault
    bool cancelled = false;  // the operator stopped it: nothing is stored
};

// The rows go in as one transaction: a long import shows the progress dialog with 取消 over owner, and a cancel
// stores nothing.
Result importFile(const QString& path, QWidget* owner = nullptr);
// The file's lines, header included.
Result importLines(const QStringList& lines);

} // namespace AreaCodeImport
