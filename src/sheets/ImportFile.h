#pragma once
#include "sheets/SheetSource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// The rows of an import file of any kind the operators get, read through Sheets::Source: CSV, .xlsx, .ods or .xls (the
// first visible sheet, each cell as the sheet shows it). The first row is a header and is skipped whatever it holds;
// blank rows are left out but keep their numbers. A file that cannot be read whole gives no rows at all.
namespace ImportFile {

struct Row {
    int number = 0;     // among the rows after the header, from 1 (the file's own row number is one more)
    QStringList fields; // CSV: the record's fields; sheets: one per column, at least as many as the header has
    QString text;       // the fields joined by commas (as they read, without their quotes)
};
struct Rows {
    int total = 0; // rows after the header, blank ones included
    QList<Row> rows;
};

// idColumn is the zero-based column that holds ID numbers, or -1. An ID number the sheet keeps as a number has lost
// digits or may have: the file is refused with the rows named, unless it is a 15-digit number kept whole.
bool read(const QString& path, Rows& rows, QString* error = nullptr, int idColumn = -1);

// The rows one by one, as the imports store them, streamed whatever the kind of file (memory bounded by the
// readers' limits); the ID column is checked as the rows go by: from a damaged ID number on no row is given, and
// error() names every damaged one, so an import that stores in one transaction keeps nothing of the file.
class Reader {
public:
    // False and the reason in *error when the file cannot be imported at all.
    bool open(const QString& path, QString* error, int idColumn = -1);
    int total() const { return m_total; }
    // The next non-blank row; false at the end, or on a failure that error() then names.
    bool next(Row& row);
    QString error() const;
    // True when open() failed on the file itself (missing, no permission, not a regular file).
    bool fileTrouble() const { return m_fileTrouble; }

private:
    std::unique_ptr<Sheets::Source> m_source;
    bool m_csv = true;
    bool m_fileTrouble = false;
    int m_total = 0;
    qsizetype m_width = 0; // of the header
    int m_idColumn = -1;
    QList<int> m_damaged; // file rows of damaged ID numbers met so far
};

// Which row of the file each stored row came from, so that a row the database refuses later (the office server
// stores a transaction's rows together) is named by its own number. Small whatever the file: rows that follow one
// another take no room.
class StoredRows {
public:
    void add(int number);
    // The number of the nth row added (from 1); 0 when there is none.
    int number(qint64 nth) const;

private:
    std::vector<std::pair<qint64, int>> m_runs; // where a run of consecutive rows starts: its place and number
    qint64 m_count = 0;
    int m_last = 0;
};

// The open dialog's filter for the spreadsheet kinds, to offer beside the CSV one.
QString sheetFilter();

} // namespace ImportFile
