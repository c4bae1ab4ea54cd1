#include "sheets/preview/ImportColumns.h"

namespace Sheets {

namespace {
bool blank(QChar c) {
    // Printable ASCII and the common Chinese characters, which nearly every cell starts and ends with, without a look
    // into the character tables.
    const char16_t u = c.unicode();
    if ((u > 0x20 && u < 0x7F) || (u >= 0x4E00 && u <= 0x9FFF)) return false;
    if (c.isSpace()) return true;
    const QChar::Category k = c.category();
    return k == QChar::Other_Control || k == QChar::Other_Format;
}
QString withoutBlanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!blank(c)) out.append(c);
    return out;
}
} // namespace

QString cleanText(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}

int ruleNamed(const QList<ColumnRule>& rules, const QString& header) {
    QString name = withoutBlanks(header);
    // "姓名:" and "姓名*" (a mark for a column that must be filled) name the same column.
    while (!name.isEmpty() && QStringLiteral(":：*＊").contains(name.back()))
        name.chop(1);
    if (name.isEmpty()) return -1;
    for (int r = 0; r < rules.size(); ++r)
        if (rules.at(r).names.contains(name, Qt::CaseInsensitive)) return r;
    for (int r = 0; r < rules.size(); ++r)
        for (const QString& part : rules.at(r).parts)
            if (name.contains(part, Qt::CaseInsensitive)) return r;
    return -1;
}

int matchHeader(const QList<ColumnRule>& rules, const Row& row, QList<int>& columns) {
    columns = QList<int>(rules.size(), -1);
    int named = 0;
    for (int c = 0; c < row.cells.size(); ++c) {
        if (row.cells.at(c).kind != Cell::Kind::Text) continue;
        const int r = ruleNamed(rules, row.cells.at(c).text);
        if (r < 0 || columns.at(r) >= 0) continue; // the first of two columns of one name counts
        columns[r] = c;
        ++named;
    }
    return named;
}

QString columnLetters(int column) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString rowsText(const QList<qint64>& rows) {
    QStringList parts;
    for (qsizetype i = 0; i < rows.size() && i < 10; ++i)
        parts.append(QString::number(rows.at(i)));
    const QString list = parts.join(QStringLiteral("、"));
    return rows.size() > 10 ? QStringLiteral("第 %1 等 %2 行").arg(list).arg(rows.size())
                            : QStringLiteral("第 %1 行").arg(list);
}

} // namespace Sheets
