/*
 * Turns a number and a format code into the text a sheet shows, and tells date codes from number
 * codes. shown() cuts the code into sections, picks one by the sign of the value, and has pieces()
 * part its literal text from its format characters. Those characters then decide the path: a date
 * or time letter leads to dateText(), anything else to numberText(). An empty code, General and
 * codes that give no number layout end in general(). isDate() reads the code through the same
 * splitting, and nothing is kept between calls but the constant table in builtin().
 */
#include "sheets/SheetNumberFormat.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace SheetNumberFormat {
namespace {

// Splits on ';' outside quotes and brackets.
QStringList sections(const QString& code) {
    // Quotes, brackets and backslashes are left in the sections, because pieces() needs them to
    // tell literal text from format characters.
    QStringList out;
    QString cur;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // An escaped character is copied together with its backslash, so the semicolon in 0\;0
        // does not start a new section and an escaped quote does not open a quotation.
        if (c == QLatin1Char('\\') && !quoted && i + 1 < code.size()) {
            cur += c;
            cur += code.at(++i);
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('['))
            bracket = true;
        else if (!quoted && c == QLatin1Char(']'))
            bracket = false;
        else if (!quoted && !bracket && c == QLatin1Char(';')) {
            out.append(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section is added even when it is empty, so the list holds at least one entry and
    // callers may take at(0) without asking.
    out.append(cur);
    return out;
}

// One piece of a format: a literal text or a run of format characters.
struct Piece {
    bool literal;
    QString text;
};

// Neighbouring characters of the same sort are joined into one piece. For example, (#,##0) gives
// the literal "(", the code "#,##0" and the literal ")".
QList<Piece> pieces(const QString& section) {
    QList<Piece> out;
    auto addLiteral = [&out](const QString& s) {
        if (!out.isEmpty() && out.last().literal)
            out.last().text += s;
        else
            out.append({true, s});
    };
    auto addCode = [&out](QChar c) {
        if (!out.isEmpty() && !out.last().literal)
            out.last().text += c;
        else
            out.append({false, QString(c)});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            // A quotation that is never closed runs to the end of the section. Otherwise i is left
            // on the closing quote, and the loop's own step passes it.
            addLiteral(section.mid(i + 1, (end < 0 ? section.size() : end) - i - 1));
            i = end < 0 ? section.size() : end;
        } else if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            addLiteral(section.at(++i));
        } else if (c == QLatin1Char('[')) {
            // Colours, conditions and locale tags change how a sheet looks, not the characters it shows.
            const qsizetype end = section.indexOf(QLatin1Char(']'), i);
            const QString tag = section.mid(i + 1, end - i - 1);
            // A tag starting with $ carries a currency sign before its hyphen: [$¥-804] adds ¥,
            // while [$-409] adds only an empty literal.
            if (tag.startsWith(QLatin1Char('$'))) addLiteral(tag.mid(1).section(QLatin1Char('-'), 0, 0));
            i = end < 0 ? section.size() : end;
        } else if (c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // Both signs use up the character after them: _ leaves a gap as wide as that
            // character, given here as one space, and * fills the cell with it, which plain text
            // leaves out.
            if (c == QLatin1Char('_')) addLiteral(QStringLiteral(" "));
            ++i;
        } else if (QStringLiteral("0#?.,%Ee+-yYmMdDhHsSaApP/:@").contains(c)) {
            addCode(c);
        } else {
            addLiteral(c);
        }
    }
    return out;
}

// Works on pieces rather than on the raw code, since quotes and brackets are gone by then: the d
// of [Red] would otherwise make a number format a date.
bool isDateCode(const QList<Piece>& ps) {
    for (const Piece& p : ps) {
        if (p.literal) continue;
        for (const QChar c : p.text) {
            if (QStringLiteral("yYdDhHsS").contains(c) || c == QLatin1Char('m') || c == QLatin1Char('M')) return true;
        }
    }
    return false;
}

QString dateText(double serial, const QList<Piece>& ps, bool date1904) {
    // Day 0 is 1899-12-30 rather than the last day of 1899 because spreadsheets count a 29
    // February 1900 that never was; from 1 March 1900 on the days agree. Serial 45292 gives
    // 2024-01-01.
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const qint64 days = qint64(std::floor(serial));
    // The fraction of the day is rounded to whole seconds, which may come to a full 86400:
    // 0.999999 does. addSecs() then carries into the next day, where building a QTime from the
    // seconds would fail.
    const qint64 secs = qint64(std::llround((serial - double(days)) * 86400.0));
    const QDateTime at = QDateTime(base.addDays(days), QTime(0, 0)).addSecs(secs);
    QString out;
    for (const Piece& p : ps) {
        if (p.literal) {
            out += p.text;
            continue;
        }
        const QString s = p.text;
        bool hourSeen = false;
        for (qsizetype i = 0; i < s.size();) {
            const QChar c = s.at(i).toLower();
            qsizetype n = 1;
            // Takes a run of one letter as a unit, whatever its case, since its length chooses the
            // form: d gives 5, dd gives 05, and longer runs give the day's name.
            while (i + n < s.size() && s.at(i + n).toLower() == c)
                ++n;
            if (c == QLatin1Char('y')) {
                out += n <= 2 ? at.toString(QStringLiteral("yy")) : at.toString(QStringLiteral("yyyy"));
            } else if (c == QLatin1Char('m')) {
                // "m" right after an hour or right before seconds means minutes.
                qsizetype next = i + n;
                while (next < s.size() && !s.at(next).isLetter())
                    ++next;
                const bool minutes = hourSeen || (next < s.size() && s.at(next).toLower() == QLatin1Char('s'));
                if (minutes)
                    out += n == 1 ? QString::number(at.time().minute()) : at.toString(QStringLiteral("mm"));
                else
                    out += n == 1 ? QString::number(at.date().month())
                                  : at.toString(QString(int(std::min<qsizetype>(n, 4)), QLatin1Char('M')));
            } else if (c == QLatin1Char('d')) {
                out += n == 1 ? QString::number(at.date().day())
                              : at.toString(QString(int(std::min<qsizetype>(n, 4)), QLatin1Char('d')));
            } else if (c == QLatin1Char('h')) {
                hourSeen = true;
                out += n == 1 ? QString::number(at.time().hour()) : at.toString(QStringLiteral("HH"));
            } else if (c == QLatin1Char('s')) {
                out += n == 1 ? QString::number(at.time().second()) : at.toString(QStringLiteral("ss"));
            } else {
                // Separators such as / : and - come through here unchanged.
                out += s.mid(i, n);
            }
            i += n;
        }
    }
    return out;
}

// Lays out the digits from all the code pieces taken together, then puts the finished number where
// the first of them stood. Literals keep their places around it.
QString numberText(double value, const QList<Piece>& ps) {
    // The number's own run of format characters; literal text before and after stays as it is.
    QString code;
    for (const Piece& p : ps) {
        if (!p.literal) code += p.text;
    }
    // A section for text (@), or one of literals alone, has no layout for a number, so the general
    // form is given without the literals.
    if (code.contains(QLatin1Char('@')) || code.trimmed().isEmpty()) return general(value);
    const bool percent = code.contains(QLatin1Char('%'));
    if (percent) value *= 100;
    const qsizetype e = code.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    // The exponent is cut off first so that its zeros are not counted as decimals: 0.00E+00 has
    // two, and 12345 becomes 1.23E+04.
    const QString mantissa = e < 0 ? code : code.left(e);
    const qsizetype dot = mantissa.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? mantissa : mantissa.left(dot);
    const QString fracPart = dot < 0 ? QString() : mantissa.mid(dot + 1);
    const int decimals =
        int(fracPart.count(QLatin1Char('0')) + fracPart.count(QLatin1Char('#')) + fracPart.count(QLatin1Char('?')));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    QString num;
    if (e >= 0) {
        num = QString::number(std::fabs(value), 'E', decimals);
        // Qt writes two exponent digits already; the sign is kept as the format asks ("E+").
    } else {
        // Rounding comes before the split at the point, so a carry reaches the whole part: 9.996
        // under 0.00 gives 10.00.
        num = QString::number(std::fabs(value), 'f', decimals);
        qsizetype d = num.indexOf(QLatin1Char('.'));
        QString whole = d < 0 ? num : num.left(d);
        const QString frac = d < 0 ? QString() : num.mid(d);
        // Without a 0 before the point the code asks for no leading zero: 0.5 under #.00 gives
        // .50, and 0 under # gives no digits at all.
        if (whole == QLatin1String("0") && minInt == 0) whole.clear();
        while (whole.size() < minInt)
            whole.prepend(QLatin1Char('0'));
        if (intPart.contains(QLatin1Char(','))) {
            // Commas go in from the right so that the positions still to come do not shift:
            // 1234567 becomes 1234,567 and then 1,234,567. The zeros must be padded before this,
            // so that 5 under 0,000 gives 0,005.
            for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
                whole.insert(i, QLatin1Char(','));
        }
        num = whole + frac;
    }
    // The sign is added only when a digit other than zero is left after rounding, so -0.001 under
    // 0.00 shows 0.00 and not -0.00.
    if (value < 0 && num.contains(QRegularExpression(QStringLiteral("[1-9]")))) num.prepend(QLatin1Char('-'));
    QString out;
    bool placed = false;
    for (const Piece& p : ps) {
        if (p.literal)
            out += p.text;
        else if (!placed) {
            out += num;
            placed = true;
        }
    }
    // The percent sign was among the format characters that num replaced, so it is put back here:
    // 0.125 under 0.0% gives 12.5%. A literal one already in the text is not doubled.
    return out + (percent && !out.contains(QLatin1Char('%')) ? QStringLiteral("%") : QString());
}

} // namespace

QString general(double value) {
    if (!std::isfinite(value)) return QString::number(value);
    // The bound also keeps the value within what qint64 can hold, so it must be tested before the
    // conversion.
    if (value == std::floor(value) && std::fabs(value) < 1e11) return QString::number(qint64(value));
    if (std::fabs(value) >= 1e11 || (value != 0 && std::fabs(value) < 1e-9)) {
        // 1.10105E+17: five decimals at most, trailing zeros dropped, as the spreadsheets show a large number.
        QString s = QString::number(value, 'E', 5);
        const qsizetype ePos = s.indexOf(QLatin1Char('E'));
        QString m = s.left(ePos);
        while (m.endsWith(QLatin1Char('0')))
            m.chop(1);
        // Once the zeros are gone the point may stand last: 1.00000E+12 is cut to 1. and then to
        // 1, giving 1E+12.
        if (m.endsWith(QLatin1Char('.'))) m.chop(1);
        return m + s.mid(ePos);
    }
    // Ten digits hide the rounding noise of binary fractions: 0.1 + 0.2 shows as 0.3.
    return QString::number(value, 'g', 10);
}

QString shown(double value, const QString& formatCode, bool date1904) {
    if (formatCode.isEmpty() || formatCode.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return general(value);
    const QStringList secs = sections(formatCode);
    QString section = secs.at(0);
    double v = value;
    // With one section, negative values use it too and keep their minus. With two, the second gets
    // the value without its sign: -1234 under "#,##0 ;(#,##0)" gives (1,234). Zero has a section
    // of its own only from three on.
    if (value < 0 && secs.size() > 1) {
        section = secs.at(1);
        v = -value;
    } else if (value == 0 && secs.size() > 2) {
        section = secs.at(2);
    }
    // Must come before pieces(), which would take the letters e and a of General for format
    // characters.
    if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return general(v);
    const QList<Piece> ps = pieces(section);
    if (isDateCode(ps)) return dateText(v, ps, date1904);
    QString text = numberText(v, ps);
    if (value < 0 && secs.size() > 1 && text.startsWith(QLatin1Char('-'))) text.remove(0, 1);
    return text;
}

bool isDate(const QString& formatCode) {
    if (formatCode.isEmpty()) return false;
    bool day = false, month = false, time = false;
    // Only the first section is looked at, the one for positive values.
    for (const Piece& p : pieces(sections(formatCode).at(0))) {
        if (p.literal) continue;
        for (const QChar c : p.text) {
            const QChar l = c.toLower();
            day = day || l == QLatin1Char('y') || l == QLatin1Char('d');
            month = month || l == QLatin1Char('m');
            time = time || l == QLatin1Char('h') || l == QLatin1Char('s');
        }
    }
    // The letter m alone is ambiguous, so it counts as a month only where no hour or second
    // appears: mm:ss is no date, yyyy/m/d h:mm is one through its y and d.
    return day || (month && !time);
}

QString builtin(int id) {
    static const QHash<int, QString> codes{
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {14, QStringLiteral("yyyy/m/d")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("yyyy/m/d h:mm")},
        {27, QStringLiteral("yyyy\"年\"m\"月\"")},
        {28, QStringLiteral("m\"月\"d\"日\"")},
        {29, QStringLiteral("m\"月\"d\"日\"")},
        {30, QStringLiteral("m-d-yy")},
        {31, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")},
        {32, QStringLiteral("h\"时\"mm\"分\"")},
        {33, QStringLiteral("h\"时\"mm\"分\"ss\"秒\"")},
        {36, QStringLiteral("yyyy\"年\"m\"月\"")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;(#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;(#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {47, QStringLiteral("mm:ss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
        {50, QStringLiteral("yyyy\"年\"m\"月\"")},
        {51, QStringLiteral("m\"月\"d\"日\"")},
        {52, QStringLiteral("yyyy\"年\"m\"月\"")},
        {53, QStringLiteral("m\"月\"d\"日\"")},
        {57, QStringLiteral("yyyy\"年\"m\"月\"")},
        {58, QStringLiteral("m\"月\"d\"日\"")},
    };
    // A number that is not in the table gives an empty code, which shown() takes as general and
    // isDate() as no date.
    return codes.value(id);
}

} // namespace SheetNumberFormat
