#pragma once
#include "sheets/SheetSource.h"

#include <QList>
#include <QString>
#include <QStringList>

// How an import finds its columns in a sheet: by the names offices write over them, wherever they stand.
namespace Sheets {

struct ColumnRule {
    QString label;     // the column as the import names it, e.g. "身份证号"
    QStringList names; // header texts that name it (compared without blanks)
    QStringList parts; // a header text holding one of these names it too
};

// The cell's text without the blanks around it: spaces, tabs, full-width blanks, no-break spaces, byte-order marks
// and zero-width characters that office programs leave in cells.
QString cleanText(const QString& text);

// The rule a header text names, or -1.
int ruleNamed(const QList<ColumnRule>& rules, const QString& header);

// The sheet column of each rule in a header row (-1 where none names it) and how many rules it names.
int matchHeader(const QList<ColumnRule>& rules, const Row& row, QList<int>& columns);

// "A", "B", … "AA" for a column from 0.
QString columnLetters(int column);

// "第 2、3 行"; of more than ten rows the first ten and how many there are: "第 2、…、11 等 25 行".
QString rowsText(const QList<qint64>& rows);

} // namespace Sheets
