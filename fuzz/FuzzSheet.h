#pragma once
#include "FuzzCheck.h"
#include "sheets/SheetLimits.h"
#include "sheets/SheetSource.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

// What every sheet reader must do with any file: give rows in order within the limits, or stop with a reason that
// names the kind of file; never crash, hang or take more than its limits allow.
namespace FuzzSheet {

// One file per fuzzing process, written again for each input.
inline QString scratch(const char* ext) {
    static const QString path =
        QDir::tempPath() + QStringLiteral("/trelwick-fuzz-%1.").arg(::getpid()) + QString::fromLatin1(ext);
    return path;
}

inline void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    FUZZ_REQUIRE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_REQUIRE(f.write(bytes) == bytes.size());
}

// Reads every sheet of the file; kindName is what any refusal must name ("CSV 文件", ".xlsx 表格文件", ...).
inline void readAll(const QString& path, const QString& kindName) {
    QString error;
    const std::unique_ptr<Sheets::Source> source = Sheets::open(path, &error);
    if (!source) {
        FUZZ_REQUIRE(!error.isEmpty());
        return;
    }
    const QList<Sheets::SheetInfo> sheets = source->sheets();
    FUZZ_REQUIRE(!sheets.isEmpty() && sheets.size() <= Sheets::Limits::MaxSheets);
    for (int i = 0; i < sheets.size() && i < 4; ++i) {
        if (!source->select(i)) {
            FUZZ_REQUIRE(source->error().startsWith(kindName) || source->error().contains(QStringLiteral("文件")));
            continue;
        }
        Sheets::Row row;
        qint64 last = 0;
        qint64 cells = 0;
        while (source->next(row)) {
            FUZZ_REQUIRE(row.number > last &&
                         (kindName.startsWith(QLatin1String("CSV")) || row.number <= Sheets::Limits::MaxRows));
            FUZZ_REQUIRE(row.cells.size() <= Sheets::Limits::MaxColumns);
            last = row.number;
            bool text = false;
            for (const Sheets::Cell& c : row.cells) {
                FUZZ_REQUIRE(c.text.size() <= Sheets::Limits::MaxCellChars);
                FUZZ_REQUIRE(c.kind != Sheets::Cell::Kind::Date || c.date.isValid());
                text = text || !c.text.trimmed().isEmpty();
            }
            cells += row.cells.size();
            FUZZ_REQUIRE(cells <= Sheets::Limits::MaxCells);
            const double p = source->progress();
            FUZZ_REQUIRE(p >= 0 && p <= 1);
        }
        const QString why = source->error();
        FUZZ_REQUIRE(why.isEmpty() || why.contains(kindName) || why.contains(QStringLiteral("文件")));
    }
}

} // namespace FuzzSheet
