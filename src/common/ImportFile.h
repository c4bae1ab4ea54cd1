#pragma once
#include "common/CsvStream.h"

#include <QList>
#include <QString>
#include <QStringList>

// The rows of an import file of any kind the operators get: CSV (as CsvFile reads it), .xlsx, .ods or .xls (the first
// sheet, each cell as the sheet shows it). The first row is a header and is skipped whatever it holds; blank rows are
// left out but keep their numbers. A file that cannot be read whole gives no rows at all.
namespace ImportFile {

struct Row {
    int number = 0;     // among the rows after the header, from 1 (the file's own row number is one more)
    QStringList fields; // CSV: split on every comma; sheets: one per column, as wide as the widest row
    QString text;       // CSV: the line as read; sheets: the fields joined by commas
};
struct Rows {
    int total = 0; // rows after the header, blank ones included
    QList<Row> rows;
};

// idColumn is the zero-based column that holds ID numbers, or -1. An ID number the sheet keeps as a number has lost
// digits or may have: the file is refused with the rows named, unless it is a 15-digit number kept whole.
bool read(const QString& path, Rows& rows, QString* error = nullptr, int idColumn = -1);

// The rows one by one, as the imports store them. A CSV file is streamed (CsvStream: only regular files, lines of
// at most CsvStream::MaxLineBytes, memory bounded whatever the file holds; an ID column is checked in a first pass,
// so a damaged ID number refuses the file before anything is stored); a sheet is read whole first.
class Reader {
public:
    // False and the reason in *error when the file cannot be imported at all.
    bool open(const QString& path, QString* error, int idColumn = -1);
    int total() const { return m_sheet ? m_rows.total : m_csv.total(); }
    // The next non-blank row; false at the end, or on a failure that error() then names.
    bool next(Row& row);
    QString error() const { return m_sheet ? QString() : m_csv.error(); }
    // True when open() failed on the file itself (missing, no permission, not a regular file).
    bool fileTrouble() const { return m_fileTrouble; }

private:
    CsvStream m_csv;
    bool m_sheet = false;
    bool m_fileTrouble = false;
    Rows m_rows;
    qsizetype m_next = 0;
};

// The open dialog's filter for the spreadsheet kinds, to offer beside the CSV one.
QString sheetFilter();

} // namespace ImportFile
