// .xlsx workbooks through Sheets::open: a first byte that is odd makes the rest the file itself (the zip layer); an
// even one makes the rest the workbook's parts (FuzzZip), so that the XML readers see well-formed zips.
#include "FuzzSheet.h"
#include "FuzzZip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QString path = FuzzSheet::scratch("xlsx");
    if (data[0] & 1) {
        FuzzSheet::write(path, QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    } else {
        const QList<QByteArray> p = FuzzZip::pieces(data + 1, size - 1);
        static const char* const names[] = {
            "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
            "xl/styles.xml",   "xl/worksheets/sheet2.xml"};
        QList<std::pair<const char*, QByteArray>> members{{"[Content_Types].xml", QByteArray("<Types/>")}};
        for (qsizetype i = 0; i < p.size() && i < 6; ++i)
            members.append({names[i], p.at(i)});
        FuzzZip::write(path, members);
    }
    FuzzSheet::readAll(path, QStringLiteral(".xlsx 表格文件"));
    return 0;
}
