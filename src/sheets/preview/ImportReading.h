#pragma once
#include "sheets/SheetSource.h"
#include "sheets/preview/ImportRules.h"
#include "sheets/preview/PlannedRows.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>

// A sheet read through an import's rules a little at a time, so that a window can show the first rows at once and
// fill in the rest as the file is read: where the header is, which column is which, and every row's verdict.
namespace Sheets {

class ImportReading {
public:
    // How many rows at the top may stand above the header (titles, dates, a note to the office).
    static constexpr int HeaderSearchRows = 20;

    ImportReading(Source& source, ImportRules& rules);

    // Rows go to sink as they are planned instead of being kept (an import without its preview, whose memory must
    // not grow with the file): rows() stays empty, and rowsOf() holds only the refused rows; counts still count.
    void setSink(std::function<void(const PlannedRow&)> sink) { m_sink = std::move(sink); }

    // The sheets the operator may choose: the visible ones, by their index in the file.
    QList<int> visibleSheets() const;
    // The first visible sheet that holds a row (the first visible one when all are empty); -1 when there is none.
    int firstFilledSheet();

    // For an import run without its window: the first sheet with a row, read to its end. False when reading failed
    // or a row refuses the file, and why in *why ("第 3 行：…" for a refused row).
    bool readWhole(QString* why);

    // Starts reading the sheet over; false and error() when it cannot be read.
    bool start(int sheet);
    // Reads on for about `milliseconds`; false once the sheet is read to its end or reading failed.
    bool step(int milliseconds);
    bool finished() const { return m_finished; }
    QString error() const { return m_error; }
    double progress() const;
    int sheet() const { return m_sheet; }

    // The header's row in the file, 0 when none was found (the columns are then taken by position).
    qint64 headerRow() const { return m_header; }
    QList<qint64> titleRows() const { return m_titles; }
    // The sheet column of each of the import's columns, -1 where the header has none.
    QList<int> columns() const { return m_columns; }
    // The header texts of the columns the import does not take, as "D列“备注”".
    QStringList otherColumns() const { return m_others; }
    // The header text over a sheet column.
    QString headerText(int column) const;

    const PlannedRows& rows() const { return m_rows; }
    // The file rows of each verdict but Take (there count() is all that is kept).
    const QList<qint64>& rowsOf(Verdict v) const { return m_byVerdict.at(int(v)); }
    qint64 count(Verdict v) const { return m_counts.at(int(v)); }
    // The first row that refuses the file; its number is 0 when there is none.
    const PlannedRow& firstRefused() const { return m_firstRefused; }
    // Rows that would be stored with these choices.
    qsizetype storedCount(bool duplicates, bool unchecked) const;
    PlannedRows stored(bool duplicates, bool unchecked) const;

private:
    // The row's cells are taken from it.
    void place(Row& row);
    void findHeader(bool atEnd);
    void take(Row& row);

    Source& m_source;
    ImportRules& m_rules;
    QList<ColumnRule> m_ruleList;
    int m_sheet = -1;
    bool m_finished = false;
    bool m_headerKnown = false;
    QString m_error;
    qint64 m_header = 0;
    Row m_headerCells;
    QStringList m_headerTexts; // over each of the import's columns
    QList<Row> m_top; // rows read while the header is still being looked for
    QList<qint64> m_titles;
    QList<int> m_columns;
    QList<Cell> m_cells; // of the row being taken, by the import's columns
    QStringList m_others;
    PlannedRows m_rows;
    std::array<QList<qint64>, 5> m_byVerdict;
    std::array<qint64, 5> m_counts{};
    PlannedRow m_firstRefused;
    std::function<void(const PlannedRow&)> m_sink;
};

} // namespace Sheets
