#include "sheets/XlsSource.h"

#include "sheets/SheetLimits.h"
#include "sheets/SheetNumberFormat.h"
#include "sheets/SheetRows.h"
#include "sheets/SheetTexts.h"

#include <freexl.h>

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace Sheets {
namespace {

using SheetTexts::Kind;
constexpr Kind Xls = Kind::Xls;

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

class XlsSource : public Source {
public:
    bool load(const QString& path, QString* error);
    QList<SheetInfo> sheets() const override { return m_sheets; }
    bool select(int index) override;
    bool next(Row& row) override;
    QString error() const override { return m_error; }
    double progress() const override { return m_height ? double(m_row) / double(m_height) : 0.0; }
    qint64 lastRow() const override { return m_height; }

private:
    bool fail(const QString& text) {
        if (m_error.isEmpty()) m_error = text;
        return false;
    }
    Workbook m_book;
    QList<SheetInfo> m_sheets;
    QString m_error;
    bool m_selected = false;
    unsigned int m_height = 0;
    unsigned short m_width = 0;
    unsigned int m_row = 0; // the next row to read, from 0
};

bool XlsSource::load(const QString& path, QString* error) {
    auto done = [&](const QString& why) {
        m_error = why;
        if (error) *error = why;
        return why.isEmpty();
    };
    if (QFileInfo(path).size() > Limits::MaxXlsBytes) return done(SheetTexts::fileTooBig(Xls));
    const void* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (freexl_open(name.constData(), &raw) != FREEXL_OK) {
        Workbook cleanup(raw);
        return done(passwordProtected(path) ? SheetTexts::locked(Xls) : SheetTexts::damaged(Xls));
    }
    m_book.reset(raw);
    unsigned int info = 0;
    if ((freexl_get_info(raw, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) ||
        passwordProtected(path))
        return done(SheetTexts::locked(Xls));
    unsigned int count = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
        return done(SheetTexts::noSheet(Xls));
    for (unsigned int i = 0; i < count && i < Limits::MaxSheets; ++i) {
        const char* sheetName = nullptr;
        if (freexl_get_worksheet_name(raw, static_cast<unsigned short>(i), &sheetName) != FREEXL_OK)
            return done(SheetTexts::damaged(Xls));
        m_sheets.append({sheetName ? QString::fromUtf8(sheetName) : QString(), false});
    }
    return done(QString());
}

bool XlsSource::select(int index) {
    m_error.clear();
    m_selected = false;
    m_row = 0;
    m_height = 0;
    m_width = 0;
    if (index < 0 || index >= m_sheets.size()) return fail(SheetTexts::noSheet(Xls));
    if (freexl_select_active_worksheet(m_book.get(), static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(m_book.get(), &m_height, &m_width) != FREEXL_OK)
        return fail(SheetTexts::damaged(Xls));
    if (qint64(m_height) * m_width > Limits::MaxXlsCells) return fail(SheetTexts::tooManyCells(Xls));
    m_selected = true;
    return true;
}

bool XlsSource::next(Row& out) {
    if (!m_selected || !m_error.isEmpty()) return false;
    for (; m_row < m_height; ++m_row) {
        Row row{qint64(m_row) + 1, {}};
        for (unsigned short c = 0; c < m_width; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(m_book.get(), m_row, c, &v) != FREEXL_OK) return fail(SheetTexts::damaged(Xls));
            Cell cell;
            switch (v.type) {
            case FREEXL_CELL_INT:
                cell.kind = Cell::Kind::Number;
                cell.number = v.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                cell.kind = Cell::Kind::Number;
                cell.number = v.value.double_value;
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
                cell.date = QDate::fromString(QString::fromUtf8(v.value.text_value).left(10), Qt::ISODate);
                if (cell.date.isValid()) cell.kind = Cell::Kind::Date;
                [[fallthrough]];
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
                if (v.value.text_value && qstrlen(v.value.text_value) > Limits::MaxCellChars * 4)
                    return fail(SheetTexts::cellTooLong(Xls, row.number));
                cell.text = QString::fromUtf8(v.value.text_value);
                if (cell.text.size() > Limits::MaxCellChars) return fail(SheetTexts::cellTooLong(Xls, row.number));
                break;
            default:
                continue;
            }
            if (cell.kind == Cell::Kind::Number) cell.text = SheetNumberFormat::general(cell.number);
            if (!cell.text.isEmpty()) place(row, c, std::move(cell));
        }
        if (hasText(row)) {
            ++m_row;
            out = std::move(row);
            return true;
        }
    }
    return false;
}

} // namespace

std::unique_ptr<Source> openXls(const QString& path, QString* error) {
    auto source = std::make_unique<XlsSource>();
    if (!source->load(path, error)) return nullptr;
    return source;
}

} // namespace Sheets
