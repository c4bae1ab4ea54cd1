#include "common/XlsSheet.h"

#include "common/SheetNumberFormat.h"

#include <freexl.h>

#include <QFile>

#include <memory>
#include <utility>

namespace XlsSheet {
namespace {

struct CloseWorkbook {
    void operator()(const void* handle) const { freexl_close(handle); }
};
using Workbook = std::unique_ptr<const void, CloseWorkbook>;

// Whether the workbook was saved with a password to open. A new-style workbook so saved is a compound file holding
// a stream of this name (UTF-16); an old one opens its workbook stream with a beginning-of-file record followed
// straight away by the record that announces the encryption (0x2F), which the library reads as a workbook without
// sheets.
bool passwordProtected(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(1 << 20);
    static const QByteArray name = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    if (head.contains(name)) return true;
    // BIFF8 and BIFF5 beginning-of-file records, and the length of their data.
    const std::pair<QByteArray, int> bofs[] = {{QByteArray("\x09\x08\x10\x00", 4), 16},
                                               {QByteArray("\x09\x08\x08\x00", 4), 8}};
    for (const auto& [bof, size] : bofs) {
        const qsizetype at = head.indexOf(bof);
        if (at >= 0 && head.mid(at + 4 + size, 2) == QByteArray("\x2F\x00", 2)) return true;
    }
    return false;
}

} // namespace

bool read(const QString& path, QList<SheetRow>& rows, QString& error) {
    const void* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &raw) != FREEXL_OK) {
        Workbook cleanup(raw);
        error = passwordProtected(path) ? SheetTexts::locked() : SheetTexts::damaged();
        return false;
    }
    Workbook book(raw);
    unsigned int info = 0;
    if ((freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) ||
        passwordProtected(path)) {
        error = SheetTexts::locked();
        return false;
    }
    unsigned int sheets = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
        error = SheetTexts::noSheet();
        return false;
    }
    unsigned int height = 0;
    unsigned short width = 0;
    if (freexl_select_active_worksheet(raw, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(raw, &height, &width) != FREEXL_OK) {
        error = SheetTexts::damaged();
        return false;
    }
    for (unsigned int r = 0; r < height; ++r) {
        SheetRow row{int(r) + 1, {}};
        for (unsigned short c = 0; c < width; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(raw, r, c, &v) != FREEXL_OK) {
                error = SheetTexts::damaged();
                rows.clear();
                return false;
            }
            SheetCell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.number = true;
                cell.value = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.number = true;
                cell.value = v.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                cell.text = QString::fromUtf8(v.value.text_value);
                break;
            default:
                continue;
            }
            if (cell.number) cell.text = SheetNumberFormat::general(cell.value);
            placeCell(row, c, std::move(cell));
        }
        if (!row.cells.isEmpty()) rows.append(std::move(row));
    }
    return true;
}

} // namespace XlsSheet
