#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// One import file of any kind the operators get (CSV, .xlsx, .ods, .xls) read as rows of cells, one sheet at a time,
// streamed and within fixed limits, so that no file can take more memory or time than its rows need.
namespace Sheets {

struct Cell {
    enum class Kind { Text, Number, Date };
    QString text; // as the sheet shows it (CSV: the field with its quoting removed)
    Kind kind = Kind::Text;
    double number = 0; // Number: the value the cell holds
    QDate date;        // Date: the day the cell holds
};

struct Row {
    qint64 number = 0; // the file's own row number, from 1 (CSV: the line where the record starts)
    QList<Cell> cells; // by column from the first; trailing empty cells may be missing
};

struct SheetInfo {
    QString name;
    bool hidden = false;
};

class Source {
public:
    virtual ~Source() = default;
    // The file's sheets in their order (a CSV file: one, named after the file).
    virtual QList<SheetInfo> sheets() const = 0;
    // Starts reading sheet `index` from its first row; false and error() when it cannot be read.
    virtual bool select(int index) = 0;
    // The next row of the selected sheet, rows with no cell text skipped; false at the end, or on a failure that
    // error() then names (row may have been written to even then).
    virtual bool next(Row& row) = 0;
    // Empty unless reading failed: the reason in the operator's words, naming the kind of file and, where there is
    // one, the row.
    virtual QString error() const = 0;
    // How far the selected sheet has been read, from 0 to 1.
    virtual double progress() const = 0;
    // The selected sheet's last row as the file states it before its rows (an .xlsx dimension, a CSV file's lines);
    // 0 when the file does not say. Only a hint, for progress: the rows themselves may end sooner.
    virtual qint64 lastRow() const { return 0; }
};

// Opens a file as the kind its content shows; nullptr and the reason in *error when it cannot be read at all.
std::unique_ptr<Source> open(const QString& path, QString* error);
// The same; *fileTrouble tells a failure of the file itself (missing, no permission, not a regular file) from one
// of what it holds.
std::unique_ptr<Source> open(const QString& path, QString* error, bool* fileTrouble);

// While a reader waits for work it cannot hand out row by row (an old workbook, read whole in a process of its own),
// it asks keepWaiting() every few tens of milliseconds; false stops the reading and the file is refused as cancelled.
// A WaitingScope sets what keepWaiting() asks for its lifetime (by default: always go on).
class WaitingScope {
public:
    explicit WaitingScope(std::function<bool()> keepWaiting);
    ~WaitingScope();
    WaitingScope(const WaitingScope&) = delete;
    WaitingScope& operator=(const WaitingScope&) = delete;

private:
    std::function<bool()> m_before;
};
bool keepWaiting();

// What a file holds, by its first bytes; Not… for a file named as a workbook that holds none.
enum class FileKind { Csv, Xlsx, Ods, Xls, NotXlsx, NotOds, NotXls };
FileKind kindOf(const QString& path);

} // namespace Sheets
