// .ods spreadsheets through Sheets::open: a first byte that is odd makes the rest the file itself (the zip layer);
// an even one makes the rest content.xml of an otherwise proper file (FuzzZip).
#include "FuzzSheet.h"
#include "FuzzZip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QString path = FuzzSheet::scratch("ods");
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1)
        FuzzSheet::write(path, rest);
    else
        FuzzZip::write(
            path, {{"mimetype", QByteArray("application/vnd.oasis.opendocument.spreadsheet")}, {"content.xml", rest}});
    FuzzSheet::readAll(path, QStringLiteral(".ods 表格文件"));
    return 0;
}
