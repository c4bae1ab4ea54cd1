/*
 * Writes a table in stages: it reserves a temporary name in the target's directory, measures every
 * cell for the column widths, hands the rows to the library from top to bottom, closes the
 * workbook, which creates the file, and renames that file over the target. The first cell that
 * fails stops the writing, and its status is kept through the close. Every exit after the name is
 * reserved either renames the temporary file or removes it.
 */
#include "sheets/XlsxTable.h"

#include "common/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>

namespace XlsxTable {
namespace {

// Width in character cells: a Chinese character takes two.
int textWidth(const QString& text) {
    // Code units are counted, not glyphs: "姓名A" gives 2 + 2 + 1 = 5, and a character stored as a
    // surrogate pair counts 4.
    int w = 0;
    for (const QChar c : text)
        w += c.unicode() >= 0x1100 ? 2 : 1;
    return w;
}

bool fail(QString* error, const QString& path, const QString& why) {
    if (error) *error = QStringLiteral("无法写入文件 %1：%2").arg(path, why);
    return false;
}

// The writer's failures in the operator's words; a failing system call says its own reason.
QString reason(lxw_error status, int err) {
    // err is the errno read right after the close; 0 means no system call left a reason, so a
    // general sentence stands in.
    switch (status) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return err ? FileWriter::reason(err) : QStringLiteral("无法写入表格文件");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("有单元格的文字超过表格文件能存的长度");
    default:
        return QStringLiteral("无法写入表格文件（错误 %1）").arg(int(status));
    }
}

} // namespace

QString sheetName(const QString& name) {
    QString out;
    for (const QChar c : name) {
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20) out += c;
    }
    // The cut comes before the apostrophes are stripped, because it can bring one to the end: 30
    // letters, an apostrophe and more text are cut to 31, then chopped to 30.
    out = out.left(31);
    while (out.startsWith(QLatin1Char('\'')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('\'')))
        out.chop(1);
    return out.trimmed();
}

bool write(const QString& path, const QStringList& header, const QList<QStringList>& rows, QString* error,
           const std::function<bool(qsizetype done)>& step, const QString& wantedSheetName) {
    const QFileInfo target(path);
    // A name held, not a file kept open: the writer makes the file itself, under this name.
    QString temp;
    {
        // The same directory as the target keeps the later rename within one file system, which
        // rename() needs.
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                               QStringLiteral(".XXXXXX"));
        errno = 0;
        if (!reserve.open()) return fail(error, path, errno ? FileWriter::reason(errno) : reserve.errorString());
        // Otherwise the destructor at the end of this block would delete the reserved file.
        reserve.setAutoRemove(false);
        temp = reserve.fileName();
    }
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out as they are written: 100,000 passengers stay small in memory
    QByteArray tmpdir = QFile::encodeName(target.absolutePath());
    options.tmpdir = tmpdir.data();
    errno = 0;
    lxw_workbook* book = workbook_new_opt(tempName.constData(), &options);
    if (!book) {
        QFile::remove(temp);
        return fail(error, path, errno ? FileWriter::reason(errno) : QStringLiteral("无法创建工作簿"));
    }
    // Without a usable name the null pointer lets the library choose its default one.
    const QByteArray name = sheetName(wantedSheetName).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
    lxw_format* text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format* bold = workbook_add_format(book);
    format_set_num_format(bold, "@");
    format_set_bold(bold);

    // Widths must be set before the rows go out in constant-memory mode.
    QList<int> widths;
    // The list grows to the longest row, so a row with more cells than the header still gets its
    // columns measured.
    auto measure = [&widths](const QStringList& cells) {
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (widths.size() <= c) widths.append(0);
            widths[c] = std::max(widths[c], textWidth(cells.at(c)));
        }
    };
    measure(header);
    for (const QStringList& r : rows)
        measure(r);
    // Two cells of padding, 80 at most: an 18-digit number gives 20, a text of 100 gives 80. The
    // column carries the text format for the empty cells that put() skips.
    for (qsizetype c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(widths[c] + 2, 80), text);
    worksheet_freeze_panes(sheet, 1, 0);

    lxw_error status = LXW_NO_ERROR;
    auto put = [&](lxw_row_t r, const QStringList& cells, lxw_format* format) {
        for (qsizetype c = 0; c < cells.size() && status == LXW_NO_ERROR; ++c) {
            if (cells.at(c).isEmpty()) continue;
            status = worksheet_write_string(sheet, r, lxw_col_t(c), cells.at(c).toUtf8().constData(), format);
        }
    };
    put(0, header, bold);
    // step hears r before row r is written, so it starts at 0 and ends at rows.size() - 1. Row 0
    // of the sheet is the header, hence r + 1 below.
    for (qsizetype r = 0; r < rows.size() && status == LXW_NO_ERROR; ++r) {
        if (step && !step(r)) {
            // Dropped unwritten: the workbook only becomes a file when it is closed.
            lxw_workbook_free(book);
            QFile::remove(temp);
            return false;
        }
        put(lxw_row_t(r + 1), rows.at(r), text);
    }
    // The close runs even after a failed cell because it also frees the workbook; book must not be
    // used from here on. errno is cleared before and copied at once after, so that it belongs to
    // this call.
    errno = 0;
    const lxw_error closed = workbook_close(book);
    const int err = errno;
    if (status == LXW_NO_ERROR) status = closed;
    if (status != LXW_NO_ERROR) {
        QFile::remove(temp);
        return fail(error, path, reason(status, err));
    }
    // The temporary name was made private; the workbook gets what a file saved there normally gets.
    QFile::setPermissions(temp, target.exists()
                                    ? target.permissions()
                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The permissions are already set, so the file never stands at the target path with the
    // private ones.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(temp);
        return fail(error, path, FileWriter::reason(errno));
    }
    return true;
}

} // namespace XlsxTable
