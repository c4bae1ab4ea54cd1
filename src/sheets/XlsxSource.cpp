/*
 * Opens an .xlsx workbook as a zip of XML parts and hands out one sheet row by row, without
 * holding the sheet's rows itself. Loading goes through the workbook, its relationships, the
 * styles and the shared strings in that order, because the relationships name the parts the later
 * steps open. Selecting a sheet starts its part and stops where the rows begin; each call for a
 * row carries on from there. One XML feed serves all of this, so only one part is being read at a
 * time. A failure becomes an error text, and while one stands no more rows are given.
 */
#include "sheets/XlsxSource.h"

#include "sheets/SheetLimits.h"
#include "sheets/SheetNumberFormat.h"
#include "sheets/SheetRows.h"
#include "sheets/SheetTexts.h"
#include "sheets/XmlFeed.h"
#include "sheets/ZipPart.h"

#include <QHash>
#include <QSet>

#include <climits>
#include <vector>

namespace Sheets {
namespace {

using SheetTexts::Kind;
constexpr Kind Xlsx = Kind::Xlsx;

bool named(QXmlStreamReader& xml, const char* name) {
    return xml.name() == QLatin1String(name);
}

// A part named in a relationship, as a member name: relative to xl/ unless it starts at the root.
QString memberOf(const QString& target) {
    // Member names in the zip have no leading slash: "/xl/worksheets/sheet1.xml" loses its slash,
    // and "worksheets/sheet1.xml" gains "xl/" in front.
    if (target.startsWith(QLatin1Char('/'))) return target.mid(1);
    return target.startsWith(QLatin1String("xl/")) ? target : QStringLiteral("xl/") + target;
}

// The zero-based column of a cell reference such as "AB12"; -1 when it starts with no letter. Counted in 64 bits
// and held at the limit, so that "ZZZZZZZZZZZZ" is merely too far right.
qint64 columnOf(QStringView ref) {
    qint64 col = 0;
    int letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z') break;
        // Letters are digits of base 26 running from 1 to 26: "AB12" gives 1, then 1 * 26 + 2 =
        // 28, and so column 27 counted from zero. Holding the sum at each step keeps a long run of
        // letters from overflowing.
        col = std::min<qint64>(col * 26 + (u - 'A' + 1), Limits::MaxColumns + 1);
        ++letters;
    }
    // A reference held at the limit comes out as MaxColumns, one past the last column allowed.
    return letters == 0 ? -1 : col - 1;
}

// Up to 15 digits and nothing else as their number, else -1: most numbers in a sheet, read without the general
// conversion.
qint64 digits(QStringView v) {
    // Fifteen digits stay below 2^53, so the number also fits a double exactly. A sign, a point,
    // an exponent or an empty text gives -1 and goes to the general conversion.
    if (v.isEmpty() || v.size() > 15) return -1;
    qint64 n = 0;
    for (const QChar c : v) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

// A cell's value.
double number(const QString& v, bool* ok) {
    if (const qint64 n = digits(v); n >= 0) {
        *ok = true;
        return double(n);
    }
    return v.toDouble(ok);
}

// An index or a style number as QString's conversion reads it.
qint64 integer(QStringView v, bool* ok) {
    if (const qint64 n = digits(v); n >= 0) {
        *ok = true;
        return n;
    }
    return v.toLongLong(ok);
}

// What a cell's type attribute says it holds; a number when it says nothing (or what no program writes).
enum class CellType { Number, Shared, Inline, Boolean, Date, Text };
CellType cellType(QStringView t) {
    if (t == QLatin1String("s")) return CellType::Shared;
    if (t == QLatin1String("inlineStr")) return CellType::Inline;
    if (t == QLatin1String("b")) return CellType::Boolean;
    if (t == QLatin1String("d")) return CellType::Date;
    // A formula's text result and an error value such as "#DIV/0!" are both kept as the text they
    // show.
    if (t == QLatin1String("str") || t == QLatin1String("e")) return CellType::Text;
    return CellType::Number;
}

// Lists filled side by side must stay so: m_sheets and m_parts share the sheet's index, m_formats
// and m_dateStyles the cell style's.
class XlsxSource : public Source {
public:
    explicit XlsxSource(const QString& path) : m_zip(path), m_feed(m_zip, Xlsx) {}

    bool load(QString* error);
    QList<SheetInfo> sheets() const override { return m_sheets; }
    bool select(int index) override;
    bool next(Row& row) override;
    // The reader's own refusal goes before the feed's, so a reason recorded by fail() is the one
    // the caller sees.
    QString error() const override { return m_error.isEmpty() ? m_feed.error() : m_error; }
    double progress() const override { return m_feed.progress(); }
    qint64 lastRow() const override { return m_lastRow; }

private:
    bool fail(const QString& text) {
        // The first reason stands; later ones are dropped. The result is false so that a caller
        // can refuse and return in one statement.
        if (m_error.isEmpty()) m_error = text;
        return false;
    }
    bool workbook(QStringList& relIds);
    bool relationships(const QStringList& relIds);
    bool styles();
    bool sharedStrings();
    // Text of the <t> elements inside the element just started (an <si> or <is>), without phonetic guides; false on
    // a failure. *tooLong when it passes the cell limit (then text is left empty).
    bool itemText(QString& text, bool* tooLong);
    bool cell(Row& row, qint64& nextColumn);

    // Must be declared before m_feed, which is constructed on it: members are built in the order
    // of their declaration.
    ZipPart m_zip;
    XmlFeed m_feed;
    QString m_error;
    QList<SheetInfo> m_sheets;
    QStringList m_parts; // of each sheet
    // The usual names, used unless the workbook's relationships name other parts.
    QString m_stringsPart = QStringLiteral("xl/sharedStrings.xml");
    QString m_stylesPart = QStringLiteral("xl/styles.xml");
    bool m_date1904 = false;
    QList<QString> m_formats; // each cell style's number format
    QList<bool> m_dateStyles;
    QString m_pool; // the shared strings one after another
    // Where each shared string begins in m_pool, with one more entry for the end of the last. The
    // strings "ab", "" and "cde" give 0, 2, 2, 5, so string 2 is the 3 characters from 2.
    std::vector<quint32> m_starts{0};
    // Indexes of shared strings over the cell limit. Their place in the pool is empty, and the
    // sheet is refused only when a cell uses one.
    QSet<quint32> m_tooLong;
    bool m_selected = false;
    qint64 m_lastRow = 0;
    // The number of the last row read, with text or without; 0 before the first.
    qint64 m_rowNumber = 0;
    qint64 m_cells = 0;
    QString m_value; // of the cell being read, kept to save allocations
};

bool XlsxSource::load(QString* error) {
    QStringList relIds;
    // Each step runs only if the one before succeeded. relationships() needs the ids workbook()
    // collects, and may change the part names that styles() and sharedStrings() open.
    const bool ok = m_zip.archiveOpen() ? workbook(relIds) && relationships(relIds) && styles() && sharedStrings()
                                        : fail(SheetTexts::damaged(Xlsx));
    if (ok && m_sheets.isEmpty()) fail(SheetTexts::noSheet(Xlsx));
    if (error) *error = this->error();
    return this->error().isEmpty();
}

bool XlsxSource::workbook(QStringList& relIds) {
    if (!m_feed.start(QStringLiteral("xl/workbook.xml"))) return false;
    QXmlStreamReader& xml = m_feed.xml();
    while (m_feed.next()) {
        if (!xml.isStartElement()) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (named(xml, "workbookPr")) {
            const auto v = a.value(QLatin1String("date1904"));
            m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (named(xml, "sheet")) {
            if (m_sheets.size() >= Limits::MaxSheets) return fail(SheetTexts::damaged(Xlsx));
            QString relId;
            for (const QXmlStreamAttribute& at : a) {
                // Compared without its prefix, since the namespace may be bound to one other than
                // "r". The sheet's own "sheetId" has a different name and does not match.
                if (at.name() == QLatin1String("id")) relId = at.value().toString();
            }
            const auto state = a.value(QLatin1String("state"));
            m_sheets.append({a.value(QLatin1String("name")).toString(),
                             state == QLatin1String("hidden") || state == QLatin1String("veryHidden")});
            // Added even when empty, so that the ids stay in step with m_sheets.
            relIds.append(relId);
        }
    }
    // The loop ends both at the end of the part and on a failure; only the feed's error tells them
    // apart.
    return m_feed.error().isEmpty();
}

bool XlsxSource::relationships(const QStringList& relIds) {
    if (!m_feed.start(QStringLiteral("xl/_rels/workbook.xml.rels"))) return false;
    QHash<QString, QString> targets;
    QXmlStreamReader& xml = m_feed.xml();
    while (m_feed.next()) {
        if (!xml.isStartElement() || !named(xml, "Relationship")) continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString target = memberOf(a.value(QLatin1String("Target")).toString());
        const auto type = a.value(QLatin1String("Type"));
        // Only the end of the type is compared, because the strict and the transitional form of
        // the format put different addresses before it.
        if (type.endsWith(QLatin1String("/sharedStrings")))
            m_stringsPart = target;
        else if (type.endsWith(QLatin1String("/styles")))
            m_stylesPart = target;
        // The cap bounds what a file with endless relationships can make the table hold. Of two
        // with the same id the later one counts.
        if (targets.size() < Limits::MaxSheets * 4) targets.insert(a.value(QLatin1String("Id")).toString(), target);
    }
    if (!m_feed.error().isEmpty()) return false;
    for (const QString& id : relIds) {
        const QString part = targets.value(id);
        // A sheet whose id leads to no part refuses the whole workbook, rather than shifting the
        // sheets after it to the wrong parts.
        if (part.isEmpty()) return fail(SheetTexts::damaged(Xlsx));
        m_parts.append(part);
    }
    return true;
}

bool XlsxSource::styles() {
    // Without styles the workbook is still readable: m_formats stays empty and numbers are shown
    // with an empty format.
    if (!m_zip.has(m_stylesPart)) return true;
    if (!m_feed.start(m_stylesPart)) return false;
    QHash<int, QString> custom;
    bool inCellXfs = false;
    QXmlStreamReader& xml = m_feed.xml();
    while (m_feed.next()) {
        if (xml.isStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (named(xml, "numFmt")) {
                if (custom.size() < 65536)
                    custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                  a.value(QLatin1String("formatCode")).left(256).toString());
            } else if (named(xml, "cellXfs")) {
                // The styles part holds <xf> elements elsewhere too, such as in cellStyleXfs. A
                // cell's style number counts only those in cellXfs, so taking others in would
                // shift every index.
                inCellXfs = true;
            } else if (inCellXfs && named(xml, "xf") && m_formats.size() < 65536) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // The format is looked up as the style is read, which relies on the numFmt
                // elements coming before cellXfs, as the format orders them. The file's own format
                // wins over the built-in one with the same id.
                m_formats.append(custom.contains(id) ? custom.value(id) : SheetNumberFormat::builtin(id));
                // Decided once for each style, so that cell() need not examine the format again
                // for each number.
                m_dateStyles.append(SheetNumberFormat::isDate(m_formats.last()));
            }
        } else if (xml.isEndElement() && named(xml, "cellXfs")) {
            inCellXfs = false;
        }
    }
    return m_feed.error().isEmpty();
}

bool XlsxSource::itemText(QString& text, bool* tooLong) {
    // Appended where text ends, so that the shared strings go straight into their block.
    const qsizetype start = text.size();
    *tooLong = false;
    QXmlStreamReader& xml = m_feed.xml();
    // The closing tag of the element just started is known by this same depth, whatever is nested
    // inside.
    const int depth = m_feed.depth();
    int phonetic = 0;
    bool inText = false;
    while (m_feed.next()) {
        if (xml.isStartElement()) {
            if (named(xml, "rPh")) ++phonetic;
            // Rich text is split into runs with a <t> each; their texts are joined as they come. A
            // <t> inside <rPh> is a reading aid and would otherwise show up in the cell.
            inText = named(xml, "t") && phonetic == 0;
        } else if (xml.isEndElement()) {
            if (m_feed.depth() == depth) return true;
            if (named(xml, "rPh")) --phonetic;
            inText = false;
        } else if (inText && xml.isCharacters() && !*tooLong) {
            // The limit is for this item alone, so what the pool already held before start is left
            // out of the sum.
            if (text.size() - start + xml.text().size() > Limits::MaxCellChars) {
                *tooLong = true;
                // Takes back only this item's runs, leaving earlier strings whole. Reading goes on
                // to the closing tag so that the caller resumes after the item.
                text.truncate(start);
            } else {
                text += xml.text();
            }
        }
    }
    // The feed stopped before the closing tag.
    return false;
}

bool XlsxSource::sharedStrings() {
    if (!m_zip.has(m_stringsPart)) return true; // then any cell that names a shared string is refused
    if (!m_feed.start(m_stringsPart)) return false;
    // Room for the text the part may hold, as far as that is small whatever its header claims.
    m_pool.reserve(qsizetype(std::min<qint64>(m_zip.declaredSize() / 4, qint64(8) << 20)));
    QXmlStreamReader& xml = m_feed.xml();
    while (m_feed.next()) {
        if (!xml.isStartElement() || !named(xml, "si")) continue;
        bool tooLong = false;
        if (!itemText(m_pool, &tooLong)) break;
        // Checked before the entry is added: m_starts holds one more than the strings stored, so
        // its size is the count with this string included.
        if (qint64(m_starts.size()) > Limits::MaxSharedStrings || qint64(m_pool.size()) > Limits::MaxSharedChars)
            return fail(SheetTexts::tooManyStrings(Xlsx));
        // The new string's index is one less than the size, as its end has not been added yet.
        if (tooLong) m_tooLong.insert(quint32(m_starts.size() - 1));
        // The end of this string is the start of the next.
        m_starts.push_back(quint32(m_pool.size()));
    }
    m_pool.squeeze();
    return m_feed.error().isEmpty();
}

bool XlsxSource::select(int index) {
    // Everything kept about the sheet read before is dropped first, so a failed selection leaves
    // nothing for next() to read.
    m_error.clear();
    m_selected = false;
    m_lastRow = 0;
    m_rowNumber = 0;
    m_cells = 0;
    if (index < 0 || index >= m_parts.size()) return fail(SheetTexts::noSheet(Xlsx));
    if (!m_feed.start(m_parts.at(index))) return false;
    // What comes before the rows: the sheet's dimension, for lastRow().
    QXmlStreamReader& xml = m_feed.xml();
    while (m_feed.next()) {
        if (!xml.isStartElement()) continue;
        if (named(xml, "sheetData")) {
            m_selected = true;
            // The feed is left just inside <sheetData>, where next() takes it up.
            return true;
        }
        if (named(xml, "dimension")) {
            // "A1:C1000001": the row of its last cell.
            const QStringView ref = xml.attributes().value(QLatin1String("ref"));
            // A reference without a colon is used whole, since lastIndexOf() then gives -1 and the
            // cut starts at 0: "B7" gives row 7. A missing one gives 0.
            QStringView last = ref.mid(ref.lastIndexOf(QLatin1Char(':')) + 1);
            while (!last.isEmpty() && last.front().isLetter())
                last = last.mid(1);
            m_lastRow = std::clamp<qint64>(last.toLongLong(), 0, Limits::MaxRows);
        }
    }
    // The part ended before any <sheetData>: either the feed failed, and its reason is kept, or
    // the part holds no rows to read.
    return fail(error().isEmpty() ? SheetTexts::damaged(Xlsx) : error());
}

bool XlsxSource::cell(Row& row, qint64& nextColumn) {
    QXmlStreamReader& xml = m_feed.xml();
    // Taken from the attributes at once: a copy of them held while the reader goes on would make it build new ones.
    CellType type = CellType::Number;
    int style = 0;
    qint64 given = -1;
    {
        const QXmlStreamAttributes a = xml.attributes();
        type = cellType(a.value(QLatin1String("t")));
        bool ok = false;
        const qint64 s = integer(a.value(QLatin1String("s")), &ok);
        style = ok && s >= INT_MIN && s <= INT_MAX ? int(s) : 0; // as toInt() reads it
        given = columnOf(a.value(QLatin1String("r")));
    }
    // A cell without a reference follows the one before it: after "C5", column 2, the next such
    // cell is column 3. The position moves on even when the cell turns out empty.
    const qint64 column = given >= 0 ? given : nextColumn;
    nextColumn = column + 1;
    const int depth = m_feed.depth();
    QString& v = m_value;
    // Unlike clear(), this keeps the string's memory for the next cell.
    v.resize(0);
    Cell c;
    bool inValue = false, tooLong = false;
    while (m_feed.next()) {
        if (xml.isStartElement()) {
            // Only <v> is collected, so the formula text in <f> never mixes with the value.
            inValue = named(xml, "v");
            if (named(xml, "is") && !itemText(c.text, &tooLong)) return false;
            if (tooLong) c.text.clear();
        } else if (xml.isEndElement()) {
            if (m_feed.depth() == depth) break;
            inValue = false;
        } else if (inValue && xml.isCharacters()) {
            if (v.size() + xml.text().size() > Limits::MaxCellChars)
                tooLong = true;
            else
                v += xml.text();
        }
    }
    if (!m_feed.error().isEmpty()) return false;
    // Told only after the cell has been read to its end, and only when the feed itself did not
    // fail.
    if (tooLong) return fail(SheetTexts::cellTooLong(Xlsx, row.number));
    if (type == CellType::Shared) {
        if (v.isEmpty()) return true;
        bool ok = false;
        const qint64 i = integer(QStringView(v).trimmed(), &ok);
        // The last entry of m_starts is an end and not a string: with 0, 2, 2, 5 the index 3 is
        // refused. Without a shared strings part the list is just 0, and any index is refused.
        if (!ok || i < 0 || i + 1 >= qint64(m_starts.size())) return fail(SheetTexts::badString(Xlsx, row.number));
        if (m_tooLong.contains(quint32(i))) return fail(SheetTexts::cellTooLong(Xlsx, row.number));
        c.text = m_pool.mid(m_starts[size_t(i)], m_starts[size_t(i) + 1] - m_starts[size_t(i)]);
    } else if (type == CellType::Inline) {
        // The text came from <is>.
    } else if (type == CellType::Boolean) {
        c.text = v.isEmpty() ? QString() : v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == CellType::Date) {
        c.text = v;
        // Only the day is taken: "2024-03-05T10:30:00" is cut to "2024-03-05", while the cell's
        // text keeps the time. A value that is no date stays as text.
        c.date = QDate::fromString(v.left(10), Qt::ISODate);
        if (c.date.isValid()) c.kind = Cell::Kind::Date;
    } else if (type == CellType::Text) {
        c.text = v;
    } else if (!v.isEmpty()) {
        bool ok = false;
        c.number = number(v, &ok);
        if (ok) {
            // A style number the styles part does not define is no error: the number is shown with
            // an empty format and not taken for a date.
            const bool known = style >= 0 && style < m_formats.size();
            c.kind = Cell::Kind::Number;
            c.text = SheetNumberFormat::shown(c.number, known ? m_formats.at(style) : QString(), m_date1904);
            if (known && m_dateStyles.at(style)) {
                // The same number means different days under the 1904 and the 1900 system. If no
                // valid date comes of it, the cell stays a number.
                c.date = serialDate(c.number, m_date1904);
                if (c.date.isValid()) c.kind = Cell::Kind::Date;
            }
        } else {
            // A value that does not parse is shown as written, and no half-converted number stays
            // behind.
            c.text = v;
            c.number = 0;
        }
    }
    // Cells that show nothing, such as those that carry only a style, are left out of the row.
    if (c.text.isEmpty()) return true;
    const QString why = placeCells(row, column, 1, std::move(c), m_cells, Xlsx);
    return why.isEmpty() || fail(why);
}

bool XlsxSource::next(Row& out) {
    // False means the end of the sheet or a failure; the caller tells them apart by error(). After
    // a failure the row passed in may be partly filled.
    if (!m_selected || !error().isEmpty()) return false;
    QXmlStreamReader& xml = m_feed.xml();
    while (m_feed.next()) {
        if (!xml.isStartElement() || !named(xml, "row")) continue;
        bool ok = false;
        // m_rowNumber starts at 0, so this refuses a row 0 and a repeated number as well.
        const qint64 given = integer(xml.attributes().value(QLatin1String("r")), &ok);
        // Rows come in order; a row number that goes back is a damaged sheet.
        if (ok && given <= m_rowNumber) return fail(SheetTexts::damaged(Xlsx));
        // A row without a number follows the one before it: after row 7 it is row 8.
        m_rowNumber = ok ? given : m_rowNumber + 1;
        // Built in the caller's row, whose cells keep their room from the row before.
        Row& row = out;
        row.number = m_rowNumber;
        row.cells.clear();
        row.cells.reserve(8);
        const int depth = m_feed.depth();
        qint64 nextColumn = 0;
        while (m_feed.next()) {
            if (xml.isStartElement() && named(xml, "c")) {
                // cell() reads up to the closing tag of its <c>, so this loop always goes on
                // between cells.
                if (!cell(row, nextColumn)) return false;
            } else if (xml.isEndElement() && m_feed.depth() == depth) {
                break;
            }
        }
        if (!error().isEmpty()) return false;
        // Rows without text are skipped but keep their number, so the numbers handed out may have
        // gaps.
        if (!hasText(row)) continue;
        // Checked after the test for text, so that empty rows far below the data do not get the
        // sheet refused.
        if (m_rowNumber > Limits::MaxRows) return fail(SheetTexts::tooManyRows(Xlsx));
        return true;
    }
    return false;
}

} // namespace

// Gives null when loading fails, with the reason in *error. Otherwise the sheets are known but
// none is selected: select() has to come before next().
std::unique_ptr<Source> openXlsx(const QString& path, QString* error) {
    auto source = std::make_unique<XlsxSource>(path);
    if (!source->load(error)) return nullptr;
    return source;
}

} // namespace Sheets
