/*
 * Builds the Chinese messages that tell the operator why a file was refused. Most go through
 * refused() or atRow(), which put the kind of file in front and the words for "not imported"
 * behind, so a reason must read on from the name and carry no full stop. Limits are taken from
 * Sheets::Limits, so the figures follow when a limit changes.
 */
#include "sheets/SheetTexts.h"

#include "sheets/SheetLimits.h"

namespace SheetTexts {

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Csv:
        return QStringLiteral("CSV 文件");
    case Kind::Xlsx:
        return QStringLiteral(".xlsx 表格文件");
    case Kind::Ods:
        return QStringLiteral(".ods 表格文件");
    case Kind::Xls:
        return QStringLiteral(".xls 表格文件");
    }
    // Reached only by a value outside the enum's names; the function must still return something.
    return QString();
}

namespace {
QString refused(Kind kind, const QString& why) {
    // Both texts go in with one arg() call, so a %1 or %2 inside the reason, from a part's name
    // for instance, is not taken for a placeholder.
    return QStringLiteral("%1%2，文件未导入。").arg(kindName(kind), why);
}
QString atRow(Kind kind, qint64 row, const QString& why) {
    // The reason is put in last, so no later arg() searches it.
    return QStringLiteral("%1第 %2 行%3，文件未导入。").arg(kindName(kind)).arg(row).arg(why);
}
} // namespace

QString damaged(Kind kind) {
    return refused(kind, QStringLiteral("无法读取（文件已损坏或不是它的扩展名所说的格式）"));
}
QString locked(Kind kind) {
    // The advice follows as a sentence of its own, after the full stop that refused() writes.
    return refused(kind, QStringLiteral("有密码保护")) +
           QStringLiteral("请在表格程序中取消密码后另存一份，再导入那一份。");
}
QString noSheet(Kind kind) {
    return refused(kind, QStringLiteral("中没有工作表"));
}
QString missingPart(Kind kind, const QString& part) {
    return refused(kind, QStringLiteral("无法读取（缺少其中的“%1”，文件已损坏）").arg(part));
}
QString badCrc(Kind kind, const QString& part) {
    return refused(kind, QStringLiteral("无法读取（其中的“%1”校验不符，文件已损坏）").arg(part));
}
QString partTooBig(Kind kind, const QString& part) {
    // Shifting by 20 turns bytes into MB: 1 << 30 shows as 1024.
    return refused(kind,
                   QStringLiteral("中的“%1”解压后超过 %2 MB，太大").arg(part).arg(Sheets::Limits::MaxPartBytes >> 20));
}
QString entities(Kind kind) {
    return refused(kind, QStringLiteral("含有实体声明或外部实体（表格程序不写这些，可能是恶意文件）"));
}
QString tooDeep(Kind kind) {
    return refused(kind, QStringLiteral("的内容嵌套超过 %1 层，无法读取").arg(Sheets::Limits::MaxDepth));
}
QString markupTooLong(Kind kind) {
    return refused(kind, QStringLiteral("中有一段内容超过 %1 MB，无法读取").arg(Sheets::Limits::MaxMarkupBytes >> 20));
}
QString cellTooLong(Kind kind, qint64 row) {
    return atRow(kind, row, QStringLiteral("有单元格超过 %1 KB，太长").arg(Sheets::Limits::MaxCellChars / 1024));
}
QString tooManyColumns(Kind kind, qint64 row) {
    return atRow(kind, row, QStringLiteral("的内容超出第 %1 列").arg(Sheets::Limits::MaxColumns));
}
QString tooManyRows(Kind kind) {
    return refused(kind, QStringLiteral("的内容超出第 %1 行").arg(Sheets::Limits::MaxRows));
}
QString tooManyCells(Kind kind) {
    // An old workbook's sheets are laid out whole, as their dimensions claim: for them the smaller limit holds.
    const qint64 most = kind == Kind::Xls ? Sheets::Limits::MaxXlsCells : Sheets::Limits::MaxCells;
    return refused(kind, QStringLiteral("的单元格超过 %1 个，太多").arg(most));
}
QString badString(Kind kind, qint64 row) {
    return atRow(kind, row, QStringLiteral("的单元格引用了不存在的文本（文件已损坏）"));
}
QString tooManyStrings(Kind kind) {
    return refused(kind, QStringLiteral("中的文本超过 %1 MB，太多").arg(Sheets::Limits::MaxSharedChars >> 20));
}
QString cancelled(Kind kind) {
    // Does not use refused(), since the reading was stopped and nothing is said against the file.
    return QStringLiteral("%1的读取已取消。").arg(kindName(kind));
}
QString fileTooBig(Kind kind) {
    // The figure is the .xls limit, whichever kind is passed.
    return refused(kind, QStringLiteral("超过 %1 MB，太大").arg(Sheets::Limits::MaxXlsBytes >> 20));
}

} // namespace SheetTexts
