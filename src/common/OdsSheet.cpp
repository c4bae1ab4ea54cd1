/*
 * Streams content.xml out of the zip archive and turns its first table into rows, without building
 * a document tree. One XML reader is handed down from read() to cellValue() to paragraph(), and
 * each helper starts on its element's start tag and must stop on the matching end tag, or its
 * caller loses its place. Repeat counts are expanded only where there is content, while row and
 * column positions advance by the full count.
 */
#include "common/OdsSheet.h"

#include "common/ZipPart.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace OdsSheet {
namespace {

// A sheet may claim a million repeated empty rows or columns to fill its area; they are counted, never built.
constexpr int MaxColumns = 1024;

// The text of a <text:p> or <text:h>, with its spaces, tabs and line breaks.
void paragraph(QXmlStreamReader& xml, QString& text) {
    // The paragraph's own start tag is already read, so depth begins at 1 and reaches 0 at its end
    // tag. Nested spans only raise and lower it, and their text is kept.
    int depth = 1;
    while (!xml.atEnd() && depth > 0) {
        xml.readNext();
        if (xml.isCharacters()) {
            text += xml.text();
        } else if (xml.isStartElement()) {
            ++depth;
            if (xml.name() == QLatin1String("s")) {
                // A missing count reads as 0, which still means one space.
                const int n = xml.attributes().value(QLatin1String("text:c")).toInt();
                text += QString(std::max(1, n), QLatin1Char(' '));
            } else if (xml.name() == QLatin1String("tab")) {
                text += QLatin1Char('\t');
            } else if (xml.name() == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
            } else if (xml.name() == QLatin1String("annotation")) {
                // The skip also consumes the note's end tag, so the level added above is taken
                // back by hand; otherwise the loop would run on past the paragraph's end.
                xml.skipCurrentElement();
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

SheetCell cellValue(QXmlStreamReader& xml) {
    SheetCell cell;
    const auto a = xml.attributes();
    const auto type = a.value(QLatin1String("office:value-type"));
    if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
        // number is set only when office:value parses. The shown text comes from the paragraphs
        // below, so a cell can carry both, and the two may differ in digits.
        bool ok = false;
        cell.value = a.value(QLatin1String("office:value")).toDouble(&ok);
        cell.number = ok;
    }
    if (xml.isEndElement()) return cell;
    bool firstParagraph = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h")) {
                if (!firstParagraph) cell.text += QLatin1Char('\n');
                firstParagraph = false;
                paragraph(xml, cell.text);
            } else {
                // Notes and other nested content are skipped whole, which keeps their text out of
                // the cell and makes the next end tag seen here the cell's own.
                xml.skipCurrentElement();
            }
        } else if (xml.isEndElement()) {
            break;
        }
    }
    return cell;
}

// A number without shown text still counts as content, so its row is kept.
bool isEmpty(const SheetRow& row) {
    for (const SheetCell& c : row.cells) {
        if (!c.text.isEmpty() || c.number) return false;
    }
    return true;
}

} // namespace

bool read(const QString& path, QList<SheetRow>& rows, QString& error) {
    ZipPart zip(path);
    QIODevice* dev = zip.archiveOpen() ? zip.open(QStringLiteral("content.xml")) : nullptr;
    if (!dev) {
        error = SheetTexts::damaged();
        return false;
    }
    QXmlStreamReader xml(dev);
    bool inTable = false, tableSeen = false, done = false;
    int rowNumber = 0;
    while (!xml.atEnd() && !done) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("table") && !tableSeen) {
                inTable = tableSeen = true;
            } else if (inTable && xml.name() == QLatin1String("table-row")) {
                const int repeat =
                    std::max(1, xml.attributes().value(QLatin1String("table:number-rows-repeated")).toInt());
                SheetRow row{rowNumber + 1, {}};
                int col = 0;
                // atEnd() is also true after a parse error, so a file cut off in the middle of a
                // row ends this loop as well.
                while (!xml.atEnd()) {
                    xml.readNext();
                    if (xml.isStartElement() && (xml.name() == QLatin1String("table-cell") ||
                                                 xml.name() == QLatin1String("covered-table-cell"))) {
                        const int cols =
                            std::max(1, xml.attributes().value(QLatin1String("table:number-columns-repeated")).toInt());
                        const SheetCell cell = cellValue(xml);
                        if (!cell.text.isEmpty() || cell.number) {
                            // A filled cell at column 1020 repeated 10 times is placed in columns
                            // 1020 to 1023 only, yet col moves on to 1030.
                            for (int i = 0; i < cols && col + i < MaxColumns; ++i)
                                placeCell(row, col + i, cell);
                        }
                        col += cols;
                    } else if (xml.isEndElement() && xml.name() == QLatin1String("table-row")) {
                        break;
                    }
                }
                if (!isEmpty(row)) {
                    // With rowNumber 4 and repeat 3, the row is stored as numbers 5, 6 and 7. An
                    // empty row stores nothing but still moves rowNumber on, so later rows keep
                    // their place in the sheet.
                    for (int i = 0; i < repeat; ++i) {
                        row.number = rowNumber + 1 + i;
                        rows.append(row);
                    }
                }
                rowNumber += repeat;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("table") && inTable) {
            // Parsing stops here, so later sheets are not read.
            done = true;
        }
    }
    // Rows were appended as they were met, so an error part way through must clear them. Broken
    // XML before the first table is reported as having no sheet.
    if (xml.hasError() || !tableSeen) {
        error = tableSeen ? SheetTexts::damaged() : SheetTexts::noSheet();
        rows.clear();
        return false;
    }
    return true;
}

} // namespace OdsSheet
