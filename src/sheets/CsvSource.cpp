/*
 * Joins the lines CsvStream delivers into CSV records and gives each record with text as a row of
 * text cells. openCsv() opens the stream, which reads the file through once to choose its
 * encoding; next() then pulls lines until CsvFile::splitRecord() finds the quotes closed. A row
 * bears the number of the line its record starts on, so numbers jump after a record of several
 * lines. A failure found here is kept in m_error and hides the stream's own; either one stops
 * next() until select() succeeds in starting again.
 */
#include "sheets/CsvSource.h"

#include "sheets/CsvFile.h"
#include "sheets/CsvStream.h"
#include "sheets/SheetLimits.h"
#include "sheets/SheetRows.h"
#include "sheets/SheetTexts.h"

#include <QFileInfo>

namespace Sheets {
namespace {

// A record in quotes over many lines is held to this many of them.
constexpr qint64 MaxRecordLines = 256;

class CsvSource : public Source {
public:
    bool load(const QString& path, QString* error, bool* fileTrouble) {
        m_name = QFileInfo(path).completeBaseName();
        const bool ok = m_stream.open(path, error);
        if (fileTrouble) *fileTrouble = m_stream.fileTrouble();
        return ok;
    }
    QList<SheetInfo> sheets() const override { return {SheetInfo{m_name, false}}; }
    bool select(int index) override;
    bool next(Row& row) override;
    QString error() const override { return m_error.isEmpty() ? m_stream.error() : m_error; }
    double progress() const override { return m_stream.progress(); }
    // total() leaves the header out, so it is added back: 9 lines after the header give 10. The
    // result is at least 1, which spares ImportFile::Reader its counting pass.
    qint64 lastRow() const override { return m_stream.total() + 1; }

private:
    CsvStream m_stream;
    QString m_name;
    QString m_error;
    QString m_text; // the record being read and the list of its fields: their room is kept from row to row
    QStringList m_fields;
    bool m_started = false;
};

bool CsvSource::select(int index) {
    m_error.clear();
    if (index != 0) {
        m_error = SheetTexts::noSheet(SheetTexts::Kind::Csv);
        return false;
    }
    // A second selection reads the file again from its start.
    if (m_started && !m_stream.rewind()) {
        m_error = m_stream.error();
        return false;
    }
    m_started = true;
    return true;
}

bool CsvSource::next(Row& out) {
    if (!error().isEmpty()) return false;
    m_started = true;
    QString& text = m_text;
    qint64 number = 0;
    QStringList& fields = m_fields;
    while (m_stream.nextLine(text, number)) {
        qint64 lines = 1;
        while (!CsvFile::splitRecord(text, fields)) {
            QString more;
            qint64 ignored = 0;
            if (!m_stream.nextLine(more, ignored)) {
                // A read failure keeps the stream's own reason; only a plain end of file inside
                // quotes is reported as an unclosed quote, at the line where the record began.
                if (m_stream.error().isEmpty())
                    m_error = CsvFile::refusal(int(number), QStringLiteral("的引号没有结束"));
                return false;
            }
            // Tested before the line is joined on, because splitRecord() goes over the whole text
            // again after every added line. The 256th line still passes, the 257th is refused.
            if (++lines > MaxRecordLines || text.size() + more.size() >= Limits::MaxCellChars * 4) {
                m_error = CsvFile::refusal(int(number), QStringLiteral("起的一项在引号中超过 %1 行或 %2 KB，太长")
                                                            .arg(MaxRecordLines)
                                                            .arg(Limits::MaxCellChars * 4 / 1024));
                return false;
            }
            text += QLatin1Char('\n') + more;
        }
        if (fields.size() > Limits::MaxColumns) {
            m_error = SheetTexts::tooManyColumns(SheetTexts::Kind::Csv, number);
            return false;
        }
        // Into the caller's row: its list of cells keeps its room from row to row.
        out.number = number;
        out.cells.resize(fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (fields.at(i).size() > Limits::MaxCellChars) {
                m_error = SheetTexts::cellTooLong(SheetTexts::Kind::Csv, number);
                return false;
            }
            out.cells[i] = Cell{std::move(fields[i]), Cell::Kind::Text, 0, QDate()};
        }
        // The caller's row has been overwritten by now, so it means something only when true is
        // returned.
        if (!hasText(out)) continue;
        return true;
    }
    return false;
}

} // namespace

std::unique_ptr<Source> openCsv(const QString& path, QString* error, bool* fileTrouble) {
    auto source = std::make_unique<CsvSource>();
    if (!source->load(path, error, fileTrouble)) return nullptr;
    return source;
}

} // namespace Sheets
