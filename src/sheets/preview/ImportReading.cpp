/*
 * Turns a sheet's rows into planned rows, a slice of time after another. start() clears the
 * previous results, and step() then pulls rows from the source until its time is up. place() holds
 * rows back in m_top until findHeader() has settled the columns; after that take() lays the cells
 * out in the import's order, has the rules judge them and counts the verdict. Source and rules
 * both carry state from row to row, so start() has to come before the first step(), and again for
 * another sheet.
 */
#include "sheets/preview/ImportReading.h"

#include <QElapsedTimer>

#include <algorithm>

namespace Sheets {

namespace {
// A row that names this many of the import's columns is its header.
int headerNeeds(const QList<ColumnRule>& rules) {
    return int(std::min<qsizetype>(2, rules.size()));
}
} // namespace

ImportReading::ImportReading(Source& source, ImportRules& rules)
    : m_source(source), m_rules(rules), m_ruleList(rules.columns()) {}

QList<int> ImportReading::visibleSheets() const {
    QList<int> out;
    const QList<SheetInfo> all = m_source.sheets();
    for (int i = 0; i < all.size(); ++i)
        if (!all.at(i).hidden) out.append(i);
    return out;
}

// A row is really pulled to learn whether a sheet has one, which moves the source on: start() must
// select the sheet again before it is read. A sheet that cannot be selected is passed over like an
// empty one.
int ImportReading::firstFilledSheet() {
    const QList<int> visible = visibleSheets();
    for (int i : visible) {
        Row row;
        if (m_source.select(i) && m_source.next(row)) return i;
    }
    return visible.isEmpty() ? -1 : visible.first();
}

bool ImportReading::start(int sheet) {
    m_sheet = sheet;
    m_finished = false;
    m_headerKnown = false;
    m_error.clear();
    m_header = 0;
    m_headerCells = Row{};
    m_headerTexts.clear();
    m_top.clear();
    m_titles.clear();
    m_columns.clear();
    m_others.clear();
    m_rows.clear();
    for (auto& list : m_byVerdict)
        list.clear();
    m_counts.fill(0);
    m_firstRefused = PlannedRow{};
    // The rules may remember rows of the previous sheet, which would otherwise count against this
    // one.
    m_rules.restart();
    if (!m_source.select(sheet)) {
        m_error = m_source.error();
        // Marked finished so that step() returns false at once instead of reading a sheet that was
        // not selected.
        m_finished = true;
        return false;
    }
    return true;
}

bool ImportReading::readWhole(QString* why) {
    const int sheet = firstFilledSheet();
    if (sheet >= 0 && start(sheet))
        while (step(1000)) {
        }
    if (!m_error.isEmpty()) {
        *why = m_error;
        return false;
    }
    // A refused row does not stop the loop above, so by now a sink has been given the rows after
    // it too.
    if (m_firstRefused.number > 0) {
        *why = QStringLiteral("第 %1 行：%2").arg(m_firstRefused.number).arg(m_firstRefused.reason);
        return false;
    }
    return true;
}

double ImportReading::progress() const {
    return m_finished ? 1.0 : std::clamp(m_source.progress(), 0.0, 1.0);
}

bool ImportReading::step(int milliseconds) {
    if (m_finished) return false;
    QElapsedTimer clock;
    clock.start();
    Row row;
    // The clock is read every few rows only: a row costs far less than reading the time.
    for (int n = 0;; ++n) {
        // First looked at when n is 63, so a slice reads at least 63 rows, however short its time,
        // unless the sheet ends.
        if ((n & 63) == 63 && clock.elapsed() >= milliseconds) return true;
        if (!m_source.next(row)) break;
        place(row);
    }
    m_error = m_source.error();
    // A sheet that ends before its header is settled still has its rows in m_top; this last call
    // takes them as data.
    if (m_error.isEmpty()) findHeader(true);
    m_finished = true;
    return false;
}

void ImportReading::place(Row& row) {
    if (m_headerKnown) {
        take(row);
        return;
    }
    m_top.append(row);
    findHeader(false);
}

void ImportReading::findHeader(bool atEnd) {
    if (m_headerKnown) return;
    QList<int> columns;
    const Row& last = m_top.isEmpty() ? Row{} : m_top.last();
    // Only the newest row is tried, since those before it failed when they arrived.
    if (!m_top.isEmpty() && matchHeader(m_ruleList, last, columns) >= headerNeeds(m_ruleList)) {
        m_headerKnown = true;
        m_header = last.number;
        m_headerCells = last;
        m_columns = columns;
        for (int c : std::as_const(m_columns))
            m_headerTexts.append(headerText(c));
        for (qsizetype i = 0; i + 1 < m_top.size(); ++i)
            m_titles.append(m_top.at(i).number);
        for (int c = 0; c < last.cells.size(); ++c)
            if (!columns.contains(c) && !cleanText(last.cells.at(c).text).isEmpty())
                m_others.append(QStringLiteral("%1列“%2”").arg(columnLetters(c), cleanText(last.cells.at(c).text)));
        m_top.clear();
        return;
    }
    // With HeaderSearchRows at 20, the 20th row can still be the header; when it is not, all 20
    // are taken as data.
    if (!atEnd && m_top.size() < HeaderSearchRows) return;
    // No header: the columns stand in the import's own order, and every row is data.
    m_headerKnown = true;
    m_columns.clear();
    for (int c = 0; c < m_ruleList.size(); ++c)
        m_columns.append(c);
    QList<Row> top = std::exchange(m_top, {});
    for (Row& r : top)
        take(r);
}

QString ImportReading::headerText(int column) const {
    if (column < 0 || column >= m_headerCells.cells.size()) return {};
    return cleanText(m_headerCells.cells.at(column).text);
}

void ImportReading::take(Row& row) {
    // The same list each row: its room stays.
    QList<Cell>& cells = m_cells;
    cells.clear();
    for (int c : std::as_const(m_columns))
        cells.append(c >= 0 && c < row.cells.size() ? std::move(row.cells[c]) : Cell{}); // each column taken once
    PlannedRow planned;
    // A header repeated further down (a list printed page by page) is no data: the same texts over the same columns.
    bool repeated = m_header > 0;
    for (qsizetype i = 0; repeated && i < m_columns.size(); ++i)
        if (m_columns.at(i) >= 0) repeated = cleanText(cells.at(i).text) == m_headerTexts.at(i);
    if (repeated) {
        planned.number = row.number;
        for (const Cell& c : std::as_const(cells))
            planned.values.append(cleanText(c.text));
        planned.verdict = Verdict::Empty;
        planned.reason = QStringLiteral("标题行重复");
    } else {
        planned = m_rules.plan(row.number, cells);
    }
    // The verdict is the index, so both arrays need a place for each Verdict: five now, and more
    // if the enum grows.
    ++m_counts[int(planned.verdict)];
    if (planned.verdict == Verdict::Refused && m_firstRefused.number == 0) m_firstRefused = planned;
    // The rows taken are only counted: a list of them would be the longest of all.
    if (planned.verdict != Verdict::Take && (!m_sink || planned.verdict == Verdict::Refused))
        m_byVerdict[int(planned.verdict)].append(planned.number);
    if (m_sink)
        m_sink(planned);
    else
        m_rows.append(planned);
}

// Worked out from the counts, so it holds with a sink too. With 90 Take, 5 Duplicate and 3
// Unchecked, taking duplicates alone gives 95.
qsizetype ImportReading::storedCount(bool duplicates, bool unchecked) const {
    return count(Verdict::Take) + (duplicates ? count(Verdict::Duplicate) : 0) +
           (unchecked ? count(Verdict::Unchecked) : 0);
}

PlannedRows ImportReading::stored(bool duplicates, bool unchecked) const {
    return m_rows.selected([=](Verdict v) {
        return v == Verdict::Take || (duplicates && v == Verdict::Duplicate) || (unchecked && v == Verdict::Unchecked);
    });
}

} // namespace Sheets
