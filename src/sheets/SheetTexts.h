#pragma once
#include <QString>

// The readers' refusals in the operator's words, each naming the kind of file ("CSV 文件", ".xlsx 表格文件", ...)
// and, where there is one, the row. A file refused is never half read.
namespace SheetTexts {

enum class Kind { Csv, Xlsx, Ods, Xls };
QString kindName(Kind kind);

QString damaged(Kind kind);
QString locked(Kind kind);
QString noSheet(Kind kind);
QString missingPart(Kind kind, const QString& part);
QString badCrc(Kind kind, const QString& part);
QString partTooBig(Kind kind, const QString& part);
QString entities(Kind kind);
QString tooDeep(Kind kind);
QString markupTooLong(Kind kind);
QString cellTooLong(Kind kind, qint64 row);
QString tooManyColumns(Kind kind, qint64 row);
QString tooManyRows(Kind kind);
QString tooManyCells(Kind kind);
QString badString(Kind kind, qint64 row);
QString tooManyStrings(Kind kind);
QString fileTooBig(Kind kind);
QString cancelled(Kind kind);

} // namespace SheetTexts
