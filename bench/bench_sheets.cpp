// The spreadsheet import's reading, measured against a floor: the same workbook's sheet and shared-string XML read
// through the same zip library and Qt's XML reader, every token visited and nothing done with it. The workbook is
// written as spreadsheet programs write it (shared strings, IDs as text, sequence numbers as numbers). The import's
// reading is the passenger import's as its preview does it: every row through the import's rules and kept for the
// window. Prints "BENCH sheet-import ours=<s> floor=<s> ratio=<r>" (first at a tenth of the passengers as
// "sheet-import@<count>"), then "BENCH sheet-rows" for the rows alone as ImportFile::Reader gives them; exits 1 when
// the import's ratio at the full number is above 1.3.
#include "sheets/ImportFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "passengers/PassengerImportRules.h"
#include "sheets/ZipPart.h"
#include "sheets/preview/ImportReading.h"
#include "sheets/preview/ImportSource.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double Goal = 1.3;

void fail(const char* why) {
    std::fprintf(stderr, "bench-sheets: %s\n", why);
    std::exit(2);
}

void makeWorkbook(const QString& path, int count) {
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "序号", nullptr);
    worksheet_write_string(sheet, 0, 1, "姓名", nullptr);
    worksheet_write_string(sheet, 0, 2, "身份证号", nullptr);
    for (int i = 1; i <= count; ++i) {
        worksheet_write_number(sheet, lxw_row_t(i), 0, i, nullptr);
        worksheet_write_string(sheet, lxw_row_t(i), 1, QStringLiteral("乘客%1").arg(i).toUtf8().constData(), nullptr);
        worksheet_write_string(
            sheet, lxw_row_t(i), 2,
            QStringLiteral("110105%1").arg(19000101000000LL + i, 12, 10, QLatin1Char('0')).toUtf8().constData(),
            nullptr);
    }
    if (workbook_close(book) != LXW_NO_ERROR) fail("cannot write the workbook");
}

// The file as the passenger import's preview reads it: opened, its first sheet with rows found, every row planned by
// the import's rules and kept.
double ours(const QString& path, int count) {
    QElapsedTimer t;
    t.start();
    QString error;
    const auto source = Sheets::openForImport(path, &error);
    if (!source) fail("the import cannot open the workbook");
    PassengerImportRules rules;
    Sheets::ImportReading reading(*source, rules);
    if (!reading.start(reading.firstFilledSheet())) fail("the import cannot read the sheet");
    while (reading.step(40)) {
    }
    // Every ID has 20 digits: each row is one the operator may import marked.
    if (!reading.error().isEmpty() || reading.rows().size() != count || reading.storedCount(false, true) != count)
        fail("the import did not plan every passenger");
    return double(t.nsecsElapsed()) / 1e9;
}

// The rows one by one, as ImportFile::Reader gives them.
double rowsRead(const QString& path, int count) {
    QElapsedTimer t;
    t.start();
    ImportFile::Reader reader;
    QString error;
    if (!reader.open(path, &error, 2)) fail("the import cannot open the workbook");
    ImportFile::Row row;
    int rows = 0;
    while (reader.next(row))
        ++rows;
    if (rows != count || !reader.error().isEmpty() || reader.total() != count)
        fail("the import did not read every passenger");
    return double(t.nsecsElapsed()) / 1e9;
}

double floorRead(const QString& path, int count) {
    QElapsedTimer t;
    t.start();
    ZipPart zip(path);
    qint64 tokens = 0;
    for (const char* part : {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml"}) {
        QIODevice* file = zip.open(QString::fromLatin1(part));
        if (!file) fail("a part is missing");
        QXmlStreamReader xml(file);
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        if (xml.hasError()) fail("the XML does not read");
    }
    if (tokens < count) fail("too few tokens");
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int repeats = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 9;
    QTemporaryDir dir;
    double ratio = 0;
    for (const int n : {std::max(1, count / 10), count}) {
        const QString path = dir.filePath(QStringLiteral("passengers-%1.xlsx").arg(n));
        makeWorkbook(path, n);
        double best = 1e300, bestFloor = 1e300, bestRows = 1e300;
        // Alternated, best of each: the machine's other work weighs on both alike.
        for (int r = 0; r < repeats; ++r) {
            bestFloor = std::min(bestFloor, floorRead(path, n));
            best = std::min(best, ours(path, n));
            bestRows = std::min(bestRows, rowsRead(path, n));
        }
        ratio = best / bestFloor;
        const std::string name = n == count ? "sheet-import" : "sheet-import@" + std::to_string(n);
        std::printf("BENCH %s ours=%.4g floor=%.4g ratio=%.2f\n", name.c_str(), best, bestFloor, ratio);
        if (n == count)
            std::printf("BENCH sheet-rows ours=%.4g floor=%.4g ratio=%.2f\n", bestRows, bestFloor, bestRows / bestFloor);
        std::fflush(stdout);
    }
    if (ratio > Goal) {
        std::fprintf(stderr, "sheet-import: ratio %.2f is above its goal %.2f\n", ratio, Goal);
        return 1;
    }
    return 0;
}
