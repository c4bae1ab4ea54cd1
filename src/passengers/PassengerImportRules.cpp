#include "passengers/PassengerImportRules.h"

#include "datastore/Query.h"
#include "passengers/CardId.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

using namespace Sheets;

namespace {

const QString lostDigits = QStringLiteral("身份证号在表格中是数字，末几位已经或可能丢失");

// A 15-digit number is the old ID number kept whole; a double holds every such integer exactly.
bool wholeOldId(double v) {
    return v == std::floor(v) && v >= 1e14 && v < 1e15;
}

// A CSV saved from a sheet carries the number as the sheet showed it (1.10105E+17), or rounded to the 15 digits a
// spreadsheet keeps and written out in full: 18 digits whose last three are 0. A real number may end in 000 too, but
// then its check character agrees.
bool damagedText(const QString& id) {
    static const QRegularExpression scientific(QStringLiteral("^[0-9](\\.[0-9]*)?[eE][+-]?[0-9]+$"));
    if (id.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return scientific.match(id).hasMatch();
    if (id.size() != 18 || !id.endsWith(QLatin1String("000"))) return false;
    for (QChar c : id)
        if (c < u'0' || c > u'9') return false;
    return !CardId::problem(id).isEmpty();
}

// 17 digits and a last digit or X as one number below 2^60; 0 for any other text.
quint64 packed(const QString& id) {
    if (id.size() != 18) return 0;
    quint64 value = 0;
    for (int i = 0; i < 17; ++i) {
        const QChar c = id.at(i);
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + (c.unicode() - '0');
    }
    const QChar last = id.at(17);
    if (last == u'X') return value * 11 + 10 + 1;
    if (last < u'0' || last > u'9') return 0;
    return value * 11 + (last.unicode() - '0') + 1;
}

// Any other text of up to 34 digits and X as two numbers, 17 characters in each (a digit as 1 to 10, X as 11, in
// base 12: no two texts alike); nothing for other text.
std::optional<std::pair<quint64, quint64>> packedLong(const QString& id) {
    if (id.size() > 34) return std::nullopt;
    quint64 half[2] = {0, 0};
    for (qsizetype i = 0; i < id.size(); ++i) {
        const char16_t c = id.at(i).unicode();
        if (c != u'X' && (c < u'0' || c > u'9')) return std::nullopt;
        quint64& h = half[i / 17];
        h = h * 12 + (c == u'X' ? 11 : c - u'0' + 1);
    }
    return std::pair(half[0], half[1]);
}

// The text an ID number is told apart by, in upper case (an x as X); plain digits, the most often, are their own.
QString idKey(const QString& id) {
    for (const QChar c : id)
        if (c.unicode() >= 0x80 || (c >= u'a' && c <= u'z')) return id.toUpper();
    return id;
}

} // namespace

QSet<QString> PassengerImportRules::idsOfGroup(qint64 groupId) {
    QSet<QString> ids;
    Query q;
    q.add(QStringLiteral("select CardID from _Customer where uGroup=") + QString::number(groupId));
    for (q.open(); !q.eof(); q.next())
        ids.insert(idKey(CardId::read(q.fieldAsString(0))));
    return ids;
}

QList<ColumnRule> PassengerImportRules::columns() const {
    return {
        {QStringLiteral("序号"),
         {QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("序"), QStringLiteral("顺序号"),
          QStringLiteral("No"), QStringLiteral("No.")},
         {QStringLiteral("序号")}},
        {QStringLiteral("姓名"),
         {QStringLiteral("姓名"), QStringLiteral("名字"), QStringLiteral("乘车人"), QStringLiteral("乘客"),
          QStringLiteral("旅客"), QStringLiteral("游客")},
         {QStringLiteral("姓名")}},
        {QStringLiteral("身份证号"),
         {QStringLiteral("身份证号"), QStringLiteral("身份证号码"), QStringLiteral("证件号码"),
          QStringLiteral("证件号"), QStringLiteral("身份证"), QStringLiteral("公民身份号码"),
          QStringLiteral("证件编号")},
         {QStringLiteral("身份证"), QStringLiteral("证件号"), QStringLiteral("身份号码")}},
    };
}

PlannedRow PassengerImportRules::plan(qint64 number, const QList<Cell>& cells) {
    PlannedRow row;
    row.number = number;
    row.values.reserve(cells.size());
    for (const Cell& c : cells)
        row.values.append(cleanText(c.text));
    const Cell& idCell = cells.at(CardID);
    bool damaged = false;
    if (idCell.kind == Cell::Kind::Number) {
        if (wholeOldId(idCell.number))
            row.values[CardID] = QString::number(qint64(idCell.number));
        else
            damaged = true;
    }
    const QString& name = row.values.at(Name);
    const QString& id = row.values.at(CardID);
    if (name.isEmpty() || id.isEmpty()) {
        row.verdict = Verdict::Empty;
        row.reason = name.isEmpty() && id.isEmpty() ? QStringLiteral("没有姓名和身份证号")
                     : name.isEmpty()               ? QStringLiteral("没有姓名")
                                                    : QStringLiteral("没有身份证号");
        return row;
    }
    if (damaged || damagedText(id)) {
        row.verdict = Verdict::Refused;
        row.reason = lostDigits;
        return row;
    }
    const QString key = idKey(id);
    if (m_groupIds.contains(key)) {
        row.verdict = Verdict::Duplicate;
        row.reason = QStringLiteral("本组已有此身份证号");
    } else if (const qint64 first = firstRow(key, number); first != number) {
        row.verdict = Verdict::Duplicate;
        row.reason = QStringLiteral("与第 %1 行的身份证号相同").arg(first);
    } else {
        if (const QString why = CardId::problem(id); !why.isEmpty()) {
            row.verdict = Verdict::Unchecked;
            row.reason = why;
        }
    }
    return row;
}

qint64 PassengerImportRules::firstRow(const QString& key, qint64 number) {
    // One look-up: a row number is never 0, so 0 is a place made just now.
    const auto first = [number](auto& seen, const auto& k) {
        qint64& row = seen[k];
        if (row == 0) row = number;
        return row;
    };
    if (const quint64 p = packed(key)) return first(m_seen, p);
    if (const auto p = packedLong(key)) return first(m_seenLong, *p);
    return first(m_seenOther, key);
}

QString PassengerImportRules::refusedHint() const {
    return QStringLiteral("请在表格程序中把身份证号一列设为文本格式，重新输入这些身份证号后再导入。");
}
