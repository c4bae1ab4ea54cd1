#include "common/ImportFile.h"

#include "common/CsvFile.h"
#include "common/OdsSheet.h"
#include "common/SheetCells.h"
#include "common/XlsSheet.h"
#include "common/XlsxSheet.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ImportFile {
namespace {

enum class Kind { Csv, Zip, Compound };

// The kind is told by the file's first bytes, so a workbook with a wrong extension still reads; a file named as a
// workbook that is none of them is refused rather than read as text.
Kind kindOf(const QString& path, bool& namedSheet) {
    const QString ext = QFileInfo(path).suffix().toLower();
    namedSheet = ext == QLatin1String("xlsx") || ext == QLatin1String("xlsm") || ext == QLatin1String("ods") ||
                 ext == QLatin1String("xls");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Kind::Csv;
    const QByteArray head = f.read(8);
    if (head.startsWith("PK\x03\x04")) return Kind::Zip;
    if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return Kind::Compound;
    return Kind::Csv;
}

bool readSheet(const QString& path, Kind kind, QList<SheetRow>& sheet, QString& error) {
    if (kind == Kind::Compound) return XlsSheet::read(path, sheet, error);
    // An OpenDocument file names its kind in its first member; everything else zipped is taken as a workbook.
    QFile f(path);
    const bool ods = f.open(QIODevice::ReadOnly) && f.read(100).contains("application/vnd.oasis.opendocument");
    return ods ? OdsSheet::read(path, sheet, error) : XlsxSheet::read(path, sheet, error);
}

bool isBlank(const SheetRow& row) {
    for (const SheetCell& c : row.cells) {
        if (!CsvFile::isBlankLine(c.text)) return false;
    }
    return true;
}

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
               "第 %1 行的身份证号在表格中是数字,末几位已经或可能丢失,文件未导入.请在表格程序中把身份证号一列"
               "设为文本格式,重新输入这些身份证号后再导入.")
        .arg(rowList(fileRows));
}

// A 15-digit number is the old ID number kept whole; a double holds every such integer exactly.
bool wholeOldId(double v) {
    return v == std::floor(v) && v >= 1e14 && v < 1e15;
}

// A CSV saved from a sheet carries the number as the sheet showed it: 1.10105E+17.
bool scientific(const QString& field) {
    static const QRegularExpression re(QStringLiteral("^\\s*[0-9](\\.[0-9]*)?[eE][+-]?[0-9]+\\s*$"));
    return re.match(field).hasMatch();
}

bool csvNamed(const QString& path) {
    bool namedSheet = false;
    return kindOf(path, namedSheet) == Kind::Csv && !namedSheet;
}

} // namespace

bool read(const QString& path, Rows& out, QString* error, int idColumn) {
    out = Rows{};
    // What is not a regular file goes to the CSV reader unopened, which refuses it in its own words.
    if (!QFileInfo(path).isFile() || csvNamed(path)) {
        Reader csv;
        if (!csv.open(path, error, idColumn)) return false;
        out.total = csv.total();
        Row row;
        while (csv.next(row))
            out.rows.append(row);
        if (csv.error().isEmpty()) return true;
        out = Rows{};
        if (error) *error = csv.error();
        return false;
    }
    bool namedSheet = false;
    const Kind kind = kindOf(path, namedSheet);
    QList<SheetRow> sheet;
    QString why;
    if (kind == Kind::Csv) {
        QFile f(path);
        why = f.open(QIODevice::ReadOnly) ? SheetTexts::damaged() : f.errorString();
    }
    if (!why.isEmpty() || !readSheet(path, kind, sheet, why)) {
        if (error) *error = why;
        return false;
    }
    int width = 0;
    int last = 1;
    for (const SheetRow& r : sheet) {
        if (r.number <= 1) continue;
        last = std::max(last, r.number);
        for (int c = int(r.cells.size()) - 1; c >= width; --c) {
            if (!r.cells.at(c).text.isEmpty()) {
                width = c + 1;
                break;
            }
        }
    }
    out.total = last - 1;
    QList<int> damaged;
    for (SheetRow& r : sheet) {
        if (r.number <= 1 || isBlank(r)) continue;
        if (idColumn >= 0 && idColumn < r.cells.size() && r.cells.at(idColumn).number) {
            SheetCell& id = r.cells[idColumn];
            if (wholeOldId(id.value))
                id.text = QString::number(qint64(id.value));
            else
                damaged.append(r.number);
        }
        Row row{r.number - 1, {}, {}};
        for (int c = 0; c < width; ++c)
            row.fields.append(c < r.cells.size() ? r.cells.at(c).text : QString());
        row.text = row.fields.join(QLatin1Char(','));
        out.rows.append(std::move(row));
    }
    if (!damaged.isEmpty()) {
        out = Rows{};
        if (error) *error = damagedIdText(damaged);
        return false;
    }
    return true;
}

bool Reader::open(const QString& path, QString* error, int idColumn) {
    // What is not a regular file is never opened here (a pipe would block): CsvStream refuses it in its words.
    m_sheet = QFileInfo(path).isFile() && !csvNamed(path);
    m_fileTrouble = false;
    m_rows = Rows{};
    m_next = 0;
    if (m_sheet) return read(path, m_rows, error, idColumn);
    m_idColumn = idColumn;
    m_damaged.clear();
    if (m_csv.open(path, error)) return true;
    m_fileTrouble = m_csv.fileTrouble();
    return false;
}

bool Reader::next(Row& row) {
    if (m_sheet) {
        if (m_next >= m_rows.rows.size()) return false;
        row = m_rows.rows.at(m_next++);
        return true;
    }
    CsvFile::DataLine line;
    while (m_csv.next(line)) {
        QStringList fields = CsvFile::fields(line.text);
        if (m_idColumn >= 0 && m_idColumn < fields.size() && scientific(fields.at(m_idColumn)))
            m_damaged.append(line.number + 1);
        // From the first damaged ID number on no row is given: the rest is read only to name the others.
        if (!m_damaged.isEmpty()) continue;
        row = Row{line.number, std::move(fields), line.text};
        return true;
    }
    return false;
}

QString Reader::error() const {
    if (m_sheet) return QString();
    if (m_csv.error().isEmpty() && !m_damaged.isEmpty()) return damagedIdText(m_damaged);
    return m_csv.error();
}

QString sheetFilter() {
    return QStringLiteral("表格文件 (*.xlsx *.xls *.ods)");
}

void StoredRows::add(int number) {
    ++m_count;
    if (m_runs.empty() || number != m_last + 1)
        m_runs.emplace_back(m_count, number);
    m_last = number;
}

int StoredRows::number(qint64 nth) const {
    if (nth < 1 || nth > m_count)
        return 0;
    const auto run = std::upper_bound(m_runs.begin(), m_runs.end(), nth,
                                      [](qint64 n, const std::pair<qint64, int>& r) { return n < r.first; });
    return std::prev(run)->second + int(nth - std::prev(run)->first);
}

} // namespace ImportFile
