/*
 * Turns the rows of a Sheets::Source into numbered rows of plain text fields. Reader::open() picks
 * the sheet and finds the total, Reader::next() passes the header, checks the ID cell and builds
 * the row, and read() gathers the lot. Damaged ID numbers are no failure of the source: they
 * collect in m_damaged, stop rows from being given and surface through error(), so a caller must
 * ask error() after next() returns false. StoredRows stands apart and maps the order of storing
 * back to row numbers.
 */
#include "sheets/ImportFile.h"

#include "sheets/CsvFile.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ImportFile {
namespace {

// Names ten rows at most: for 12 rows the first ten are listed, followed by the count of all 12.
QString rowList(const QList<int>& rows) {
    QStringList parts;
    for (qsizetype i = 0; i < rows.size() && i < 10; ++i)
        parts.append(QString::number(rows.at(i)));
    QString text = parts.join(QStringLiteral("、"));
    if (rows.size() > 10) text += QStringLiteral(" 等 %1 行").arg(rows.size());
    return text;
}

QString damagedIdText(const QList<int>& fileRows) {
    return QStringLiteral(
               "第 %1 行的身份证号在表格中是数字，末几位已经或可能丢失，文件未导入。请在表格程序中把身份证号一列"
               "设为文本格式，重新输入这些身份证号后再导入。")
        .arg(rowList(fileRows));
}

// A 15-digit number is the old ID number kept whole; a double holds every such integer exactly.
bool wholeOldId(double v) {
    return v == std::floor(v) && v >= 1e14 && v < 1e15;
}

// A CSV saved from a sheet carries the number as the sheet showed it: 1.10105E+17.
bool scientific(const QString& field) {
    // The exponent is required, so an ID number written out in plain digits does not match.
    static const QRegularExpression re(QStringLiteral("^\\s*[0-9](\\.[0-9]*)?[eE][+-]?[0-9]+\\s*$"));
    return re.match(field).hasMatch();
}

} // namespace

bool read(const QString& path, Rows& out, QString* error, int idColumn) {
    out = Rows{};
    Reader reader;
    if (!reader.open(path, error, idColumn)) return false;
    Row row;
    while (reader.next(row))
        out.rows.append(std::move(row));
    out.total = std::max(reader.total(), out.rows.isEmpty() ? 0 : out.rows.last().number);
    if (reader.error().isEmpty()) return true;
    // A failure may show only after many rows were gathered; they are dropped so that the caller
    // gets the whole file or nothing.
    out = Rows{};
    if (error) *error = reader.error();
    return false;
}

bool Reader::open(const QString& path, QString* error, int idColumn) {
    m_source.reset();
    m_fileTrouble = false;
    m_total = 0;
    m_width = 0;
    m_idColumn = idColumn;
    m_damaged.clear();
    QString why;
    m_csv = Sheets::kindOf(path) == Sheets::FileKind::Csv;
    std::unique_ptr<Sheets::Source> source = Sheets::open(path, &why, &m_fileTrouble);
    // The first sheet the operator can see.
    int index = 0;
    if (source) {
        const QList<Sheets::SheetInfo> sheets = source->sheets();
        // Stops at the last sheet at the latest, so when all are hidden the last one is taken.
        while (index + 1 < sheets.size() && sheets.at(index).hidden)
            ++index;
    }
    if (source && !source->select(index)) why = source->error();
    if (source && why.isEmpty() && source->lastRow() <= 0) {
        // The file does not say how long the sheet is: a first reading counts its rows, for the progress.
        Sheets::Row row;
        qint64 last = 0;
        while (source->next(row))
            last = row.number;
        why = source->error();
        // The counting used the sheet up; selecting it again puts the source back at its first
        // row.
        if (why.isEmpty() && !source->select(index)) why = source->error();
        m_total = int(std::max<qint64>(last - 1, 0));
    } else if (source) {
        m_total = int(std::max<qint64>(source->lastRow() - 1, 0));
    }
    if (!why.isEmpty() || !source) {
        if (error) *error = why;
        return false;
    }
    // Handed over only on success: after a failed open() next() gives nothing and error() is
    // empty, the reason being in *error.
    m_source = std::move(source);
    return true;
}

bool Reader::next(Row& out) {
    if (!m_source) return false;
    Sheets::Row row;
    while (m_source->next(row)) {
        // Goes by the row's number, not by its being the first one given: when the source leaves
        // out a blank first row, m_width stays 0 and no data row is lost.
        if (row.number == 1) {
            m_width = row.cells.size(); // the header, whatever it holds
            continue;
        }
        const int number = int(row.number - 1);
        m_total = std::max(m_total, number);
        if (m_idColumn >= 0 && m_idColumn < row.cells.size()) {
            Sheets::Cell& id = row.cells[m_idColumn];
            // CSV cells are all of kind Text, so there only the look of the text can betray a
            // number.
            if (m_csv ? scientific(id.text) : id.kind != Sheets::Cell::Kind::Text) {
                if (!m_csv && wholeOldId(id.number))
                    id.text = QString::number(qint64(id.number));
                else
                    m_damaged.append(int(row.number));
            }
        }
        // From the first damaged ID number on no row is given: the rest is read only to name the others.
        if (!m_damaged.isEmpty()) continue;
        Row r{number, {}, {}};
        r.fields.reserve(std::max(row.cells.size(), m_width));
        for (Sheets::Cell& c : row.cells)
            r.fields.append(std::move(c.text));
        if (!m_csv) {
            // With a header of 5 columns, a row of 3 cells gets two empty fields; a longer row
            // keeps its extra ones.
            while (r.fields.size() < m_width)
                r.fields.append(QString());
        }
        r.text = r.fields.join(QLatin1Char(','));
        out = std::move(r);
        return true;
    }
    return false;
}

// The list of damaged rows is complete only once next() has returned false. A failure of the
// source comes before it.
QString Reader::error() const {
    if (!m_source) return QString();
    if (m_source->error().isEmpty() && !m_damaged.isEmpty()) return damagedIdText(m_damaged);
    return m_source->error();
}

QString sheetFilter() {
    return QStringLiteral("表格文件 (*.xlsx *.xls *.ods)");
}

void StoredRows::add(int number) {
    ++m_count;
    // Only a break in the numbering starts a run: 1, 2, 3, 5, 6 are kept as (1, 1) and (4, 5).
    if (m_runs.empty() || number != m_last + 1) m_runs.emplace_back(m_count, number);
    m_last = number;
}

int StoredRows::number(qint64 nth) const {
    if (nth < 1 || nth > m_count) return 0;
    // Finds the first run that starts after nth; the one before it holds the row. For the runs (1,
    // 1) and (4, 5), the 5th row is 5 + (5 - 4) = 6. The first run starts at place 1, so there is
    // one before.
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), nth,
                                      [](qint64 n, const std::pair<qint64, int>& r) { return n < r.first; });
    return std::prev(run)->second + int(nth - std::prev(run)->first);
}

} // namespace ImportFile
