/*
 * Reads an OpenDocument sheet as a stream of XML events, without building the document. load()
 * goes through content.xml once for the sheet names and the hidden ones; select() starts it again
 * and stops at the chosen table; next() then calls readRow(), cellValue() and paragraph(), one
 * inside the other. They all move the same feed: each is entered just after its element's start
 * and must consume it up to its end, recognised by an equal depth(), or the caller would lose its
 * place. Repeated rows are read once and given again from m_pending.
 */
#include "sheets/OdsSource.h"

#include "sheets/SheetLimits.h"
#include "sheets/SheetRows.h"
#include "sheets/SheetTexts.h"
#include "sheets/XmlFeed.h"
#include "sheets/ZipPart.h"

#include <QSet>

namespace Sheets {
namespace {

using SheetTexts::Kind;
constexpr Kind Ods = Kind::Ods;
const QString Content = QStringLiteral("content.xml");

// Compares the local name without its prefix or namespace, so "p" fits text:p. Where "table" is
// looked for, the namespace is tested as well.
bool named(QXmlStreamReader& xml, const char* name) {
    return xml.name() == QLatin1String(name);
}

// A repeat count as given, at least 1; held at a bound above any limit so that sums of them stay in range.
qint64 repeatOf(const QXmlStreamAttributes& a, const char* name) {
    // A missing attribute, text that is no number, 0 and negative counts all give 1.
    bool ok = false;
    const qint64 n = a.value(QLatin1String(name)).toLongLong(&ok);
    return ok && n > 1 ? std::min<qint64>(n, qint64(1) << 40) : 1;
}

class OdsSource : public Source {
public:
    explicit OdsSource(const QString& path) : m_zip(path), m_feed(m_zip, Ods) {}

    bool load(QString* error);
    QList<SheetInfo> sheets() const override { return m_sheets; }
    bool select(int index) override;
    bool next(Row& row) override;
    QString error() const override { return m_error.isEmpty() ? m_feed.error() : m_error; }
    double progress() const override { return m_feed.progress(); }

private:
    // Keeps the first reason when several failures follow one another, and returns false so that
    // callers can return it directly.
    bool fail(const QString& text) {
        if (m_error.isEmpty()) m_error = text;
        return false;
    }
    // Reads the <table:table-row> just started into row; false on a failure.
    bool readRow(Row& row);
    // Text of the <text:p> or <text:h> just started, appended to text.
    bool paragraph(QString& text, qint64 rowNumber);
    bool cellValue(Cell& cell, qint64 rowNumber);

    // Must stay declared before m_feed, which is constructed from it: members are built in the
    // order of their declaration.
    ZipPart m_zip;
    XmlFeed m_feed;
    QString m_error;
    QList<SheetInfo> m_sheets;
    bool m_selected = false;
    // Depth of the chosen table's start tag; an end tag at the same depth closes the sheet.
    int m_tableDepth = 0;
    qint64 m_rowNumber = 0; // of the last row read
    Row m_pending;          // a row still to be given again
    qint64 m_pendingCount = 0;
    // Cells counted since select(), repeated ones included, for the limit on the whole sheet.
    qint64 m_cells = 0;
};

bool OdsSource::load(QString* error) {
    if (!m_zip.archiveOpen()) {
        fail(SheetTexts::damaged(Ods));
    } else if (m_feed.start(Content)) {
        // Tables and the table styles that hide them; the styles come before the tables.
        QSet<QString> hiddenStyles;
        // Name of the table style being read, empty inside a style of another family, so that only
        // table styles can hide a sheet.
        QString style;
        QXmlStreamReader& xml = m_feed.xml();
        while (m_feed.next()) {
            if (!xml.isStartElement()) continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (named(xml, "style")) {
                style = a.value(QLatin1String("style:family")) == QLatin1String("table")
                            ? a.value(QLatin1String("style:name")).toString()
                            : QString();
            } else if (named(xml, "table-properties") && !style.isEmpty() &&
                       a.value(QLatin1String("table:display")) == QLatin1String("false")) {
                // Holds the set to a fixed size however many styles the file declares.
                if (hiddenStyles.size() < Limits::MaxSheets) hiddenStyles.insert(style);
            } else if (named(xml, "table") && xml.namespaceUri().contains(QLatin1String("opendocument:xmlns:table"))) {
                if (m_sheets.size() >= Limits::MaxSheets) {
                    fail(SheetTexts::damaged(Ods));
                    break;
                }
                m_sheets.append({a.value(QLatin1String("table:name")).toString(),
                                 hiddenStyles.contains(a.value(QLatin1String("table:style-name")).toString())});
            }
        }
        // A file that could not be read through keeps the feed's reason; "no sheet" is said only
        // of one read to its end.
        if (this->error().isEmpty() && m_sheets.isEmpty()) fail(SheetTexts::noSheet(Ods));
    }
    if (error) *error = this->error();
    return this->error().isEmpty();
}

bool OdsSource::select(int index) {
    m_error.clear();
    m_selected = false;
    m_rowNumber = 0;
    m_pendingCount = 0;
    m_cells = 0;
    if (index < 0 || index >= m_sheets.size()) return fail(SheetTexts::noSheet(Ods));
    if (!m_feed.start(Content)) return false;
    QXmlStreamReader& xml = m_feed.xml();
    int seen = 0;
    while (m_feed.next()) {
        // seen++ stands last so that only real tables advance it. The test is the same as in
        // load(), which makes index agree with m_sheets.
        if (xml.isStartElement() && named(xml, "table") &&
            xml.namespaceUri().contains(QLatin1String("opendocument:xmlns:table")) && seen++ == index) {
            m_tableDepth = m_feed.depth();
            m_selected = true;
            return true;
        }
    }
    // The feed ended before the table was reached: its own reason is used if it has one, otherwise
    // the file counts as damaged.
    return fail(error().isEmpty() ? SheetTexts::damaged(Ods) : error());
}

bool OdsSource::paragraph(QString& text, qint64 rowNumber) {
    QXmlStreamReader& xml = m_feed.xml();
    const int depth = m_feed.depth();
    auto add = [&](qint64 count, QChar c, QStringView s) {
        // Tested before anything is added, as a text:s element may ask for up to 2^40 blanks. A
        // single character has an empty s and counts as 1 each time; a piece of text comes with
        // count 1 and counts its length. text already holds the cell's earlier paragraphs, so the
        // limit covers the whole cell.
        if (text.size() + count * std::max<qint64>(1, s.size()) > Limits::MaxCellChars)
            return fail(SheetTexts::cellTooLong(Ods, rowNumber));
        // A null view means count times the character c; otherwise s is added and c is ignored.
        if (s.isNull())
            text += QString(qsizetype(count), c);
        else
            text += s;
        return true;
    };
    while (m_feed.next()) {
        // Elements not named below, such as spans and links, are simply entered, and their
        // characters arrive here too.
        if (xml.isCharacters()) {
            if (!add(1, QChar(), xml.text())) return false;
        } else if (xml.isStartElement()) {
            if (named(xml, "s")) {
                if (!add(repeatOf(xml.attributes(), "text:c"), QLatin1Char(' '), QStringView())) return false;
            } else if (named(xml, "tab")) {
                if (!add(1, QLatin1Char('\t'), QStringView())) return false;
            } else if (named(xml, "line-break")) {
                if (!add(1, QLatin1Char('\n'), QStringView())) return false;
            } else if (named(xml, "annotation")) {
                // A note's own paragraphs are no part of the cell's text, so everything up to its
                // end tag is passed over.
                const int at = m_feed.depth();
                while (m_feed.next() && !(xml.isEndElement() && m_feed.depth() == at)) {
                }
            }
        } else if (xml.isEndElement() && m_feed.depth() == depth) {
            return true;
        }
    }
    return false;
}

// The typed value comes from the attributes and the shown text from the paragraphs inside. The
// kind is set only when the value can be read; otherwise the cell keeps its default kind and still
// gets its text.
bool OdsSource::cellValue(Cell& cell, qint64 rowNumber) {
    QXmlStreamReader& xml = m_feed.xml();
    const QXmlStreamAttributes a = xml.attributes();
    const auto type = a.value(QLatin1String("office:value-type"));
    if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
        bool ok = false;
        cell.number = a.value(QLatin1String("office:value")).toDouble(&ok);
        if (ok) cell.kind = Cell::Kind::Number;
    } else if (type == QLatin1String("date")) {
        // The first ten characters are the date: "2024-03-05T08:30:00" gives 2024-03-05.
        cell.date = QDate::fromString(a.value(QLatin1String("office:date-value")).left(10).toString(), Qt::ISODate);
        if (cell.date.isValid()) cell.kind = Cell::Kind::Date;
    }
    const int depth = m_feed.depth();
    bool first = true;
    while (m_feed.next()) {
        if (xml.isStartElement()) {
            if (named(xml, "p") || named(xml, "h")) {
                // The line break goes in before the paragraph is read, so "a" and "b" give "a\nb".
                // A flag, not a test for empty text, decides it, so an empty first paragraph still
                // leaves its break.
                if (!first && !paragraph(cell.text.append(QLatin1Char('\n')), rowNumber)) return false;
                if (first && !paragraph(cell.text, rowNumber)) return false;
                first = false;
            } else {
                const int at = m_feed.depth();
                while (m_feed.next() && !(xml.isEndElement() && m_feed.depth() == at)) {
                }
            }
        } else if (xml.isEndElement() && m_feed.depth() == depth) {
            return true;
        }
    }
    return false;
}

// row.number must be set beforehand, as the refusals for a cell too long name it.
bool OdsSource::readRow(Row& row) {
    QXmlStreamReader& xml = m_feed.xml();
    const int depth = m_feed.depth();
    qint64 column = 0;
    while (m_feed.next()) {
        if (xml.isStartElement() && (named(xml, "table-cell") || named(xml, "covered-table-cell"))) {
            const qint64 repeat = repeatOf(xml.attributes(), "table:number-columns-repeated");
            Cell cell;
            if (!cellValue(cell, row.number)) return false;
            // Empty cells only move the column on, so a long repeated filler at the end of a row
            // takes no room.
            if (!cell.text.isEmpty()) {
                if (const QString why = placeCells(row, column, repeat, std::move(cell), m_cells, Ods); !why.isEmpty())
                    return fail(why);
            }
            // Held at 2^50: with a repeat of 2^40 at most the sum cannot overflow, however many
            // cells follow.
            column = std::min(column + repeat, qint64(1) << 50);
        } else if (xml.isEndElement() && m_feed.depth() == depth) {
            return true;
        }
    }
    return false;
}

bool OdsSource::next(Row& out) {
    if (!m_selected || !error().isEmpty()) return false;
    // A row repeated 3 times from number 5 on comes once from the feed as 5, then from m_pending
    // as 6 and 7.
    if (m_pendingCount > 0) {
        --m_pendingCount;
        m_pending.number = ++m_rowNumber;
        out = m_pending;
        return true;
    }
    QXmlStreamReader& xml = m_feed.xml();
    while (m_feed.next()) {
        if (xml.isEndElement() && m_feed.depth() == m_tableDepth) {
            // Later calls then end at once instead of running on into the next table.
            m_selected = false;
            return false;
        }
        // Row groups and header-row wrappers are entered, not skipped, so the rows inside them are
        // found.
        if (!xml.isStartElement() || !named(xml, "table-row")) continue;
        const qint64 repeat = repeatOf(xml.attributes(), "table:number-rows-repeated");
        Row row{m_rowNumber + 1, {}};
        if (!readRow(row)) return false;
        if (!hasText(row)) {
            // Blank rows raise the number without meeting the row limit, so a sheet filled up with
            // a million of them is not refused for that alone.
            m_rowNumber = std::min(m_rowNumber + repeat, qint64(1) << 50);
            continue;
        }
        if (m_rowNumber + repeat > Limits::MaxRows) return fail(SheetTexts::tooManyRows(Ods));
        // The copies still to be given are counted in advance: 10 cells repeated 1000 times add
        // 9990 here.
        if (repeat > 1 && (m_cells += (repeat - 1) * row.cells.size()) > Limits::MaxCells)
            return fail(SheetTexts::tooManyCells(Ods));
        ++m_rowNumber;
        m_pending = row;
        m_pendingCount = repeat - 1;
        out = std::move(row);
        return true;
    }
    // The document ended without closing the table, so it is refused instead of passing for a
    // shorter sheet.
    if (error().isEmpty()) fail(SheetTexts::damaged(Ods));
    return false;
}

} // namespace

std::unique_ptr<Source> openOds(const QString& path, QString* error) {
    auto source = std::make_unique<OdsSource>(path);
    if (!source->load(error)) return nullptr;
    return source;
}

} // namespace Sheets
