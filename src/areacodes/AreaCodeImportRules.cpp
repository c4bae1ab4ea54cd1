/*
 * Tells the import which header names mark the code and the name, and judges each row from those
 * two cells. A row comes out as empty, refused or with its default verdict, and refusedHint
 * supplies the advice for refused ones.
 */
#include "areacodes/AreaCodeImportRules.h"

using namespace Sheets;

// Keep this order in step with enum Column: plan takes the code from position 0 and the name from
// position 1.
QList<ColumnRule> AreaCodeImportRules::columns() const {
    return {
        {QStringLiteral("区号"),
         {QStringLiteral("区号"), QStringLiteral("电话区号"), QStringLiteral("长途区号")},
         {QStringLiteral("区号")}},
        {QStringLiteral("名称"),
         {QStringLiteral("名称"), QStringLiteral("城市"), QStringLiteral("地区"), QStringLiteral("城市名称"),
          QStringLiteral("地名")},
         {QStringLiteral("城市"), QStringLiteral("名称")}},
    };
}

// Emptiness is settled first, so a number cell 10 without a name counts as empty, while 10 with a
// name is refused.
PlannedRow AreaCodeImportRules::plan(qint64 number, const QList<Cell>& cells) {
    PlannedRow row;
    row.number = number;
    for (const Cell& c : cells)
        row.values.append(cleanText(c.text));
    const QString& code = row.values.at(Code);
    if (code.isEmpty() || row.values.at(Name).isEmpty()) {
        row.verdict = Verdict::Empty;
        row.reason = code.isEmpty() ? QStringLiteral("没有区号") : QStringLiteral("没有名称");
        return row;
    }
    // Every area code here begins with 0; a number cell that shows none has lost it.
    if (cells.at(Code).kind == Cell::Kind::Number && !code.startsWith(QLatin1Char('0'))) {
        row.verdict = Verdict::Refused;
        row.reason = QStringLiteral("区号“%1”在表格中是数字，开头的 0 已丢失").arg(code);
    }
    return row;
}

QString AreaCodeImportRules::refusedHint() const {
    return QStringLiteral("请在表格程序中把区号一列设为文本格式，重新输入这些区号后再导入。");
}
