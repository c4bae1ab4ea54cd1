#include "sheets/CsvFile.h"

#include "common/TextHelpers.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace CsvFile {
namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// A line of the raw bytes, without its line break. CR and LF never occur inside a UTF-8 or GB18030 character, so the
// bytes can be split before they are decoded.
struct ByteLine {
    const char* begin;
    const char* end;
};

QList<ByteLine> byteLines(const char* p, const char* end) {
    QList<ByteLine> lines;
    const char* start = p;
    for (; p < end; ++p) {
        if (*p != '\r' && *p != '\n') continue;
        lines.append(ByteLine{start, p});
        if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
        start = p + 1;
    }
    if (start < end) lines.append(ByteLine{start, end});
    return lines;
}

} // namespace

bool hasNonAscii(const char* p, const char* end) {
    for (; p < end; ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80) return true;
    }
    return false;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF. A NUL byte is not text in either encoding.
bool validUtf8(const char* begin, const char* end) {
    const auto* s = reinterpret_cast<const unsigned char*>(begin);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    while (s < e) {
        const unsigned c = *s;
        if (c < 0x80) {
            if (c == 0) return false;
            ++s;
            continue;
        }
        const int more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (more == 0 || e - s <= more) return false;
        unsigned cp = c & (0x3Fu >> more);
        for (int i = 1; i <= more; ++i) {
            if ((s[i] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i] & 0x3F);
        }
        if (more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        s += more + 1;
    }
    return true;
}

bool validGb18030(const char* begin, const char* end) {
    if (std::find(begin, end, '\0') != end) return false;
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    const QString ignored = gb.decode(QByteArrayView(begin, end - begin));
    return gb.isValid() && !gb.hasError();
}

QString refusal(int line, const QString& why) {
    return QStringLiteral("第 %1 行%2，文件未导入。").arg(line).arg(why);
}

namespace {

bool refuse(QString* error, int line, const QString& why) {
    if (error) *error = refusal(line, why);
    return false;
}

// The first line (from 1) that the check refuses; 0 when there is none.
template <typename Check> int firstBadLine(const QList<ByteLine>& lines, Check valid) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!valid(lines[i].begin, lines[i].end)) return int(i) + 1;
    }
    return 0;
}

} // namespace

QString bomRefusal() {
    return QStringLiteral("不是有效的 UTF-8 文字（文件以 UTF-8 标记开头）");
}
QString mostlyUtf8Refusal() {
    return QStringLiteral("不是有效的 UTF-8 文字（文件的其他行是 UTF-8）");
}
QString neitherRefusal() {
    return QStringLiteral("既不是 UTF-8 也不是 GB18030(GBK)编码的文字");
}

bool decode(const QByteArray& bytes, QString& text, QString* error) {
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    if (bytes.startsWith(Bom)) {
        begin += Bom.size();
        if (!validUtf8(begin, end))
            return refuse(error, std::max(1, firstBadLine(byteLines(begin, end), validUtf8)), bomRefusal());
        // Only the one mark is taken off: a second one is a character of the first field.
        text = FromUtf8Exact(QByteArrayView(begin, end - begin));
        return true;
    }
    // Bytes that are valid UTF-8 are read as UTF-8, even where GBK could read them too: a GBK text of any length
    // almost never forms valid UTF-8 by chance, while the GBK reading of UTF-8 text is the familiar garble.
    if (validUtf8(begin, end)) {
        text = hasNonAscii(begin, end) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        return true;
    }
    const QList<ByteLine> lines = byteLines(begin, end);
    // A UTF-8 file with a damaged line would mostly read as GBK without a complaint, every Chinese name garbled: when
    // most lines with non-ASCII text are valid UTF-8, the file is UTF-8 and the line that is not is refused.
    int utf8Lines = 0, otherLines = 0;
    for (const ByteLine& l : lines) {
        if (hasNonAscii(l.begin, l.end)) ++(validUtf8(l.begin, l.end) ? utf8Lines : otherLines);
    }
    if (utf8Lines > otherLines) {
        return refuse(error, firstBadLine(lines, validUtf8), mostlyUtf8Refusal());
    }
    if (!validGb18030(begin, end))
        return refuse(error, std::max(1, firstBadLine(lines, validGb18030)), neitherRefusal());
    QStringDecoder gb("GB18030", QStringDecoder::Flag::Stateless);
    text = gb.decode(bytes);
    return true;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

bool readLines(const QString& path, QStringList& lines, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    QString text;
    if (!decode(f.readAll(), text, error)) return false;
    lines = splitLines(text);
    return true;
}

bool splitRecord(QStringView text, QStringList& out) {
    out.clear();
    if (!text.contains(QLatin1Char('"'))) {
        // Field by field, with no list of the pieces made first.
        for (qsizetype from = 0;;) {
            const qsizetype comma = text.indexOf(QLatin1Char(','), from);
            if (comma < 0) {
                out.append(text.sliced(from).toString());
                return true;
            }
            out.append(text.sliced(from, comma - from).toString());
            from = comma + 1;
        }
    }
    QString field;
    bool inQuotes = false;
    bool fieldStart = true;
    qsizetype i = 0;
    while (i < text.size()) {
        if (inQuotes) {
            // Up to the next quote in one piece; a doubled one stands for itself.
            const qsizetype q = text.indexOf(QLatin1Char('"'), i);
            if (q < 0) {
                field += text.mid(i);
                i = text.size();
                break;
            }
            field += text.mid(i, q - i);
            if (q + 1 < text.size() && text[q + 1] == QLatin1Char('"')) {
                field += QLatin1Char('"');
                i = q + 2;
            } else {
                inQuotes = false;
                i = q + 1;
            }
            continue;
        }
        const QChar c = text[i];
        if (c == QLatin1Char(',')) {
            out.append(field);
            field.clear();
            fieldStart = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('"') && fieldStart) {
            inQuotes = true;
        } else {
            // Text after a closing quote, or a quote inside an unquoted field, is kept as it stands.
            field += c;
        }
        fieldStart = false;
        ++i;
    }
    out.append(field);
    return !inQuotes;
}

QStringList fields(const QString& line) {
    QStringList out;
    splitRecord(line, out);
    return out;
}

QString quoted(const QString& field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n')) &&
        !field.contains(QLatin1Char('\r')))
        return field;
    QString out = field;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString record(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields)
        out.append(quoted(f));
    return out.join(QLatin1Char(','));
}

bool isBlankLine(const QString& line) {
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        if (u > 0x20 && (u < 0x7F || u > 0x9F)) return false;
    }
    return true;
}

DataLines dataLines(const QStringList& lines) {
    DataLines out;
    out.total = lines.size() > 1 ? int(lines.size()) - 1 : 0;
    for (int i = 1; i <= out.total; ++i) {
        if (!isBlankLine(lines.at(i))) out.lines.append({i, lines.at(i)});
    }
    return out;
}

QByteArray encode(const QString& text) {
    QStringEncoder gb("GB18030");
    if (!gb.isValid()) return text.toLocal8Bit();
    return gb.encode(text);
}

} // namespace CsvFile
