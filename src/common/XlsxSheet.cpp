/*
 * Reads the first worksheet of an .xlsx workbook, a zip archive of XML parts, into rows of cells.
 * read() finds the sheet's part through the workbook and its relationships, then loads the shared
 * strings and cell styles, and only then walks the rows, because cells refer to both by index. The
 * helpers that read one element share the caller's XML reader: they start on its opening tag and
 * leave the reader on its closing tag.
 */
#include "common/XlsxSheet.h"

#include "common/SheetNumberFormat.h"
#include "common/ZipPart.h"

#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

namespace XlsxSheet {
namespace {

// The zero-based column of a cell reference such as "AB12"; -1 when it has no letters.
int columnOf(QStringView ref) {
    // Letters are base-26 digits with A as 1, and the first other character ends them. "AB12"
    // gives 1, then 1 * 26 + 2 = 28, and so column 27 counted from zero.
    int col = 0, letters = 0;
    for (const QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z') break;
        col = col * 26 + (u - 'A' + 1);
        ++letters;
    }
    return letters == 0 ? -1 : col - 1;
}

// Text of an <si> or <is> element: its own <t> and the <t> of each rich-text run, without the phonetic guides.
QString stringItem(QXmlStreamReader& xml) {
    QString text;
    // The name is copied because xml.name() is only a view that the next read replaces. It lets
    // one loop serve both <si> and <is>.
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

bool sharedStrings(ZipPart& zip, QStringList& strings) {
    // A workbook without shared text may lack this part, so its absence is no error.
    if (!zip.has(QStringLiteral("xl/sharedStrings.xml"))) return true;
    QIODevice* dev = zip.open(QStringLiteral("xl/sharedStrings.xml"));
    if (!dev) return false;
    QXmlStreamReader xml(dev);
    while (!xml.atEnd()) {
        // An item without text is added too, since cells refer to strings by their position in
        // this list.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.append(stringItem(xml));
    }
    // A parse error also ends the loop, so only this check tells a broken part from a complete
    // one.
    return !xml.hasError();
}

// The number format code of each cell style.
struct Styles {
    // The position is the style index that a cell gives in its "s" attribute.
    QList<QString> formats;
};

bool styles(ZipPart& zip, Styles& out) {
    if (!zip.has(QStringLiteral("xl/styles.xml"))) return true;
    QIODevice* dev = zip.open(QStringLiteral("xl/styles.xml"));
    if (!dev) return false;
    QHash<int, QString> custom;
    // <xf> elements also occur in <cellStyleXfs>; counting those would shift the style indexes.
    bool inCellXfs = false;
    QXmlStreamReader xml(dev);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt"))
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              a.value(QLatin1String("formatCode")).toString());
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // The workbook's own formats win over the built-in ones. They are known by now
                // because <numFmts> precedes <cellXfs> in the part.
                out.formats.append(custom.contains(id) ? custom.value(id) : SheetNumberFormat::builtin(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return !xml.hasError();
}

// The first sheet's part name and whether the workbook counts dates from 1904.
bool firstSheet(ZipPart& zip, QString& part, bool& date1904) {
    QString relId;
    {
        QIODevice* dev = zip.open(QStringLiteral("xl/workbook.xml"));
        if (!dev) return false;
        QXmlStreamReader xml(dev);
        // The loop ends at the first sheet that has a relationship id. <workbookPr> comes before
        // <sheets>, so date1904 has been read by then.
        while (!xml.atEnd() && relId.isEmpty()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            if (xml.name() == QLatin1String("workbookPr")) {
                const auto v = xml.attributes().value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.name() == QLatin1String("sheet")) {
                for (const QXmlStreamAttribute& a : xml.attributes()) {
                    // name() leaves out the namespace prefix, so "r:id" matches under whatever
                    // prefix the file uses, while "sheetId" does not.
                    if (a.name() == QLatin1String("id")) relId = a.value().toString();
                }
            }
        }
        if (xml.hasError()) return false;
    }
    QIODevice* dev = zip.open(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!dev || relId.isEmpty()) return false;
    QXmlStreamReader xml(dev);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship")) continue;
        const auto a = xml.attributes();
        if (a.value(QLatin1String("Id")) != relId) continue;
        const QString target = a.value(QLatin1String("Target")).toString();
        // A target is relative to the workbook's folder or, with a leading slash, to the archive
        // root: "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" both give
        // "xl/worksheets/sheet1.xml".
        part = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        return true;
    }
    return false;
}

SheetCell cellValue(QXmlStreamReader& xml, const QStringList& strings, const Styles& st, bool date1904) {
    // The attributes belong to the opening tag and must be taken before the loop below reads on.
    const auto a = xml.attributes();
    const QString type = a.value(QLatin1String("t")).toString();
    // A cell without "s" gives 0 and so uses the first style.
    const int style = a.value(QLatin1String("s")).toInt();
    QString v;
    SheetCell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("v"))
                v = xml.readElementText();
            else if (xml.name() == QLatin1String("is"))
                cell.text = stringItem(xml);
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            break;
        }
    }
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = v.toInt(&ok);
        if (ok && i >= 0 && i < strings.size()) cell.text = strings.at(i);
    } else if (type == QLatin1String("inlineStr")) {
        // The text came from <is>.
    } else if (type == QLatin1String("b")) {
        cell.text = v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
        // Formula text, error values such as "#N/A" and ISO dates are already in readable form.
        cell.text = v;
    } else if (!v.isEmpty()) {
        // A missing type means a number. "305" under the format "0000" gives the text "0305" and
        // keeps 305 as value; a style index outside the list falls back to the general form.
        bool ok = false;
        cell.value = v.toDouble(&ok);
        if (ok) {
            cell.number = true;
            cell.text = SheetNumberFormat::shown(
                cell.value, style >= 0 && style < st.formats.size() ? st.formats.at(style) : QString(), date1904);
        } else {
            cell.text = v;
        }
    }
    return cell;
}

} // namespace

bool read(const QString& path, QList<SheetRow>& rows, QString& error) {
    ZipPart zip(path);
    if (!zip.archiveOpen()) {
        error = SheetTexts::damaged();
        return false;
    }
    QStringList strings;
    Styles st;
    QString part;
    bool date1904 = false;
    if (!firstSheet(zip, part, date1904)) {
        // If the workbook part exists, the archive is a workbook but leads to no sheet; otherwise
        // it is not a readable workbook at all.
        error = zip.has(QStringLiteral("xl/workbook.xml")) ? SheetTexts::noSheet() : SheetTexts::damaged();
        return false;
    }
    if (!sharedStrings(zip, strings) || !styles(zip, st)) {
        error = SheetTexts::damaged();
        return false;
    }
    QIODevice* dev = zip.open(part);
    if (!dev) {
        error = SheetTexts::damaged();
        return false;
    }
    QXmlStreamReader xml(dev);
    SheetRow row;
    bool inRow = false;
    int nextCol = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("row")) {
                const int r = xml.attributes().value(QLatin1String("r")).toInt();
                // The row number is optional in the file. Without it the row follows the last one
                // read, or is row 1 at the start.
                row = SheetRow{r > 0 ? r : (rows.isEmpty() ? 1 : rows.last().number + 1), {}};
                inRow = true;
                nextCol = 0;
            } else if (inRow && xml.name() == QLatin1String("c")) {
                const int c = columnOf(xml.attributes().value(QLatin1String("r")));
                // A cell without a reference stands right after the one before it: after "C1" it
                // goes to column 3, which is D.
                const int col = c >= 0 ? c : nextCol;
                placeCell(row, col, cellValue(xml, strings, st, date1904));
                nextCol = col + 1;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            // Rows without cells are kept as well, so the numbering of a following row without a
            // number stays right.
            rows.append(std::move(row));
            inRow = false;
        }
    }
    // A truncated sheet also ends up here. Rows already read are dropped so that the caller never
    // gets part of a sheet.
    if (xml.hasError()) {
        error = SheetTexts::damaged();
        rows.clear();
        return false;
    }
    return true;
}

} // namespace XlsxSheet
