#include "sheets/preview/ImportSource.h"

#include "common/CsvFile.h"
#include "common/CsvStream.h"
#include "common/OdsSheet.h"
#include "common/SheetCells.h"
#include "common/XlsSheet.h"
#include "common/XlsxSheet.h"

#include <QFile>
#include <QFileInfo>

namespace Sheets {

namespace {

// The rows of the readers that read a whole first sheet (or a whole CSV file) at once.
class WholeSource : public Source {
public:
    WholeSource(QString name, QList<Row> rows) : m_name(std::move(name)), m_rows(std::move(rows)) {}
    QList<SheetInfo> sheets() const override { return {SheetInfo{m_name, false}}; }
    bool select(int index) override {
        m_next = 0;
        return index == 0;
    }
    bool next(Row& row) override {
        if (m_next >= m_rows.size()) return false;
        row = m_rows.at(m_next++);
        return true;
    }
    QString error() const override { return {}; }
    double progress() const override { return m_rows.isEmpty() ? 1.0 : double(m_next) / double(m_rows.size()); }

private:
    QString m_name;
    QList<Row> m_rows;
    qsizetype m_next = 0;
};

bool blankRow(const Row& row) {
    for (const Cell& c : row.cells)
        if (!CsvFile::isBlankLine(c.text)) return false;
    return true;
}

} // namespace

std::unique_ptr<Source> openForImport(const QString& path, QString* error, bool* fileTrouble) {
    if (fileTrouble) *fileTrouble = false;
    const QFileInfo info(path);
    QList<Row> rows;
    QFile file(path);
    QByteArray head;
    if (info.isFile() && file.open(QIODevice::ReadOnly)) head = file.read(100);
    const bool zip = head.startsWith("PK\x03\x04");
    const bool compound = head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    if (zip || compound) {
        QList<SheetRow> sheet;
        QString why;
        const bool ok = compound ? XlsSheet::read(path, sheet, why)
                        : head.contains("application/vnd.oasis.opendocument") ? OdsSheet::read(path, sheet, why)
                                                                              : XlsxSheet::read(path, sheet, why);
        if (!ok) {
            *error = why;
            return nullptr;
        }
        for (const SheetRow& r : sheet) {
            Row row{r.number, {}};
            for (const SheetCell& c : r.cells)
                row.cells.append(Cell{c.text, c.number ? Cell::Kind::Number : Cell::Kind::Text, c.value, {}});
            if (!blankRow(row)) rows.append(std::move(row));
        }
        return std::make_unique<WholeSource>(info.completeBaseName(), std::move(rows));
    }
    // The stream's checks first (not a regular file, too long a line, no text): then the whole file as lines.
    CsvStream check;
    if (!check.open(path, error)) {
        if (fileTrouble) *fileTrouble = check.fileTrouble();
        return nullptr;
    }
    QStringList lines;
    if (!CsvFile::readLines(path, lines, error)) return nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        if (CsvFile::isBlankLine(lines.at(i))) continue;
        Row row{i + 1, {}};
        for (const QString& f : CsvFile::fields(lines.at(i)))
            row.cells.append(Cell{f, Cell::Kind::Text, 0, {}});
        rows.append(std::move(row));
    }
    return std::make_unique<WholeSource>(info.completeBaseName(), std::move(rows));
}

} // namespace Sheets
