/*
 * Turns the bytes of an import file into lines and fields, and text into bytes for export.
 * readLines runs decode and splitLines over the whole file; dataLines then numbers what follows
 * the header.
 */
#include "common/CsvFile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace CsvFile {

QString decode(const QByteArray& bytes) {
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.constData() + bom.size(), bytes.size() - bom.size());
    QStringDecoder gb("GB18030");
    // Without a GB18030 converter in Qt, the system's own encoding is used.
    if (!gb.isValid())
        return QString::fromLocal8Bit(bytes);
    return gb.decode(bytes);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break, so "a\r\nb" gives two lines, not three.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readLines(const QString& path, QStringList& lines, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    lines = splitLines(decode(f.readAll()));
    return true;
}

QStringList fields(const QString& line) { return line.split(QLatin1Char(',')); }

bool isBlankLine(const QString& line) {
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        // Blank means up to U+0020 or U+007F to U+009F; a line of commas or full-width spaces
        // counts as data.
        if (u > 0x20 && (u < 0x7F || u > 0x9F))
            return false;
    }
    return true;
}

DataLines dataLines(const QStringList& lines) {
    DataLines out;
    out.total = lines.size() > 1 ? int(lines.size()) - 1 : 0;
    // With a header, "a", "" and "b", total is 3 and the kept lines are numbered 1 and 3.
    for (int i = 1; i <= out.total; ++i) {
        if (!isBlankLine(lines.at(i)))
            out.lines.append({i, lines.at(i)});
    }
    return out;
}

QByteArray encode(const QString& text) {
    QStringEncoder gb("GB18030");
    if (!gb.isValid())
        return text.toLocal8Bit();
    return gb.encode(text);
}

} // namespace CsvFile
