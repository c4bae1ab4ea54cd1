#pragma once
#include <QList>
#include <QString>

// A worksheet as the import files need it: each row's cells by column, holding the text the cell shows. A cell that
// holds a number also keeps the number itself, so that an ID number the spreadsheet turned into a number can be told
// from one typed as text.
struct SheetCell {
    QString text;
    bool number = false;
    double value = 0;
};

struct SheetRow {
    int number = 0;         // the sheet's own row number, from 1
    QList<SheetCell> cells; // by column from A; missing cells are empty
};

// Puts a cell at its column, filling the gap before it with empty cells.
inline void placeCell(SheetRow& row, int column, SheetCell cell) {
    while (row.cells.size() < column)
        row.cells.append(SheetCell{});
    if (row.cells.size() == column)
        row.cells.append(std::move(cell));
    else
        row.cells[column] = std::move(cell);
}

// Every reader refuses a file it cannot read fully with a text in the operator's words; nothing is half read.
namespace SheetTexts {
inline QString damaged() {
    return QStringLiteral("表格文件无法读取(文件已损坏或不是它的扩展名所说的格式),文件未导入.");
}
inline QString locked() {
    return QStringLiteral("表格文件有密码保护,文件未导入.请在表格程序中取消密码后另存一份,再导入那一份.");
}
inline QString noSheet() {
    return QStringLiteral("表格文件中没有工作表,文件未导入.");
}
} // namespace SheetTexts
