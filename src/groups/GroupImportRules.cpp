/*
 * Maps a sheet's columns to the fields of a group and judges each row. columns() gives the header
 * names, and plan() cleans the cells, converts the date through monthDay() and settles whether the
 * row is left out, refused or kept. The Column enum ties them together, since it indexes both the
 * cells and the planned values.
 */
#include "groups/GroupImportRules.h"

#include "groups/TripDate.h"

#include <QRegularExpression>

using namespace Sheets;

namespace {
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
// Accepts ASCII digits only, where QChar::isDigit() would also take those of other scripts; empty
// text does not count as a number.
bool digitsOnly(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}
} // namespace

// The order must follow the Column enum, because plan() picks cells and values by those positions.
QList<ColumnRule> GroupImportRules::columns() const {
    return {
        {QStringLiteral("组名"),
         {QStringLiteral("组名"), QStringLiteral("分组"), QStringLiteral("团名"), QStringLiteral("团队"),
          QStringLiteral("团队名称"), QStringLiteral("分组名称")},
         {QStringLiteral("组名"), QStringLiteral("团名")}},
        {QStringLiteral("车次"), {QStringLiteral("车次"), QStringLiteral("车次号")}, {QStringLiteral("车次")}},
        {QStringLiteral("日期"),
         {QStringLiteral("日期"), QStringLiteral("乘车日期"), QStringLiteral("出发日期"), QStringLiteral("发车日期")},
         {QStringLiteral("日期")}},
        {QStringLiteral("乘车站编号"),
         {QStringLiteral("乘车站编号"), QStringLiteral("乘车站"), QStringLiteral("上车站"), QStringLiteral("出发站")},
         {QStringLiteral("乘车站"), QStringLiteral("上车站"), QStringLiteral("出发站")}},
        {QStringLiteral("到达站编号"),
         {QStringLiteral("到达站编号"), QStringLiteral("到达站"), QStringLiteral("下车站")},
         {QStringLiteral("到达站"), QStringLiteral("下车站")}},
    };
}

QString GroupImportRules::monthDay(const Cell& cell) {
    // A real date cell is used ahead of its text, so the sheet's display format does not matter.
    if (cell.kind == Cell::Kind::Date && cell.date.isValid())
        return twoDigits(cell.date.month()) + twoDigits(cell.date.day());
    const QString text = cleanText(cell.text);
    // 2027-03-05, 2027/3/5, 2027年3月5日, 3月5日, 3-5
    static const QRegularExpression written(
        QStringLiteral("^(?:[0-9]{4}\\s*[-/.年]\\s*)?([0-9]{1,2})\\s*[-/.月]\\s*([0-9]{1,2})\\s*日?$"));
    // A year is dropped, so 2027/3/5 gives 0305. The pattern limits only the number of digits:
    // 13-45 becomes 1345, and plan() leaves that to TripDate::isMonthDay().
    if (const QRegularExpressionMatch m = written.match(text); m.hasMatch())
        return twoDigits(m.captured(1).toInt()) + twoDigits(m.captured(2).toInt());
    // A number the sheet shows without its leading 0 (305 for 0305).
    if (text.size() == 3 && digitsOnly(text)) return QLatin1Char('0') + text;
    return text;
}

PlannedRow GroupImportRules::plan(qint64 number, const QList<Cell>& cells) {
    PlannedRow row;
    row.number = number;
    for (const Cell& c : cells)
        row.values.append(cleanText(c.text));
    row.values[Date] = monthDay(cells.at(Date));
    // Checked first, so a blank row is left out instead of being refused for its missing date and
    // stations.
    if (row.values.at(Name).isEmpty()) {
        row.verdict = Verdict::Empty;
        row.reason = QStringLiteral("没有组名");
        return row;
    }
    // Faults are collected, not returned one at a time, so the operator sees everything wrong with
    // a row at once. The date message quotes the cell's own text, 13-45 and not 1345.
    QStringList wrong;
    const QString& date = row.values.at(Date);
    if (!TripDate::isMonthDay(date))
        wrong.append(QStringLiteral("日期“%1”不对，应为%2").arg(cleanText(cells.at(Date).text), TripDate::formText()));
    for (const int c : {From, To})
        if (!digitsOnly(row.values.at(c)))
            wrong.append(
                QStringLiteral("%1“%2”不是数字")
                    .arg(c == From ? QStringLiteral("乘车站编号") : QStringLiteral("到达站编号"), row.values.at(c)));
    if (!wrong.isEmpty()) {
        row.verdict = Verdict::Refused;
        row.reason = wrong.join(QStringLiteral("，"));
    }
    return row;
}

QString GroupImportRules::refusedHint() const {
    return QStringLiteral("请改正这些行后再导入。");
}
