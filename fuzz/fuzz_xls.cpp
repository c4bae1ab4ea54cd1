// Old binary .xls workbooks through Sheets::open, the bytes being the file.
#include "FuzzSheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzSheet::scratch("xls");
    FuzzSheet::write(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    FuzzSheet::readAll(path, QStringLiteral(".xls 表格文件"));
    return 0;
}
