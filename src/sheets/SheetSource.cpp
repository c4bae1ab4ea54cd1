#include "sheets/SheetSource.h"

#include "sheets/CsvSource.h"
#include "sheets/OdsSource.h"
#include "sheets/SheetTexts.h"
#include "sheets/XlsSource.h"
#include "sheets/XlsxSource.h"

#include <QFile>
#include <QFileInfo>

namespace Sheets {

namespace {
std::function<bool()>& waiting() {
    static std::function<bool()> f;
    return f;
}
} // namespace

WaitingScope::WaitingScope(std::function<bool()> keepWaiting) : m_before(std::move(waiting())) {
    waiting() = std::move(keepWaiting);
}

WaitingScope::~WaitingScope() {
    waiting() = std::move(m_before);
}

bool keepWaiting() {
    return !waiting() || waiting()();
}

FileKind kindOf(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    QFile f(path);
    // What is not a regular file is never opened here (a pipe would block): the CSV reader refuses it.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return FileKind::Csv;
    const QByteArray head = f.read(100);
    if (head.startsWith("PK\x03\x04")) {
        // An OpenDocument file names its kind in its first member; everything else zipped is taken as a workbook.
        return head.contains("application/vnd.oasis.opendocument") ? FileKind::Ods : FileKind::Xlsx;
    }
    if (head.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) return FileKind::Xls;
    // A file named as a workbook that is none of them is refused rather than read as text.
    if (ext == QLatin1String("xlsx") || ext == QLatin1String("xlsm")) return FileKind::NotXlsx;
    if (ext == QLatin1String("ods")) return FileKind::NotOds;
    if (ext == QLatin1String("xls")) return FileKind::NotXls;
    return FileKind::Csv;
}

std::unique_ptr<Source> open(const QString& path, QString* error, bool* fileTrouble) {
    if (fileTrouble) *fileTrouble = false;
    const FileKind kind = kindOf(path);
    switch (kind) {
    case FileKind::Csv:
        return openCsv(path, error, fileTrouble);
    case FileKind::Xlsx:
        return openXlsx(path, error);
    case FileKind::Ods:
        return openOds(path, error);
    case FileKind::Xls:
        return openXls(path, error);
    case FileKind::NotXlsx:
    case FileKind::NotOds:
    case FileKind::NotXls:
        break;
    }
    if (error)
        *error = SheetTexts::damaged(kind == FileKind::NotOds   ? SheetTexts::Kind::Ods
                                     : kind == FileKind::NotXls ? SheetTexts::Kind::Xls
                                                                : SheetTexts::Kind::Xlsx);
    return nullptr;
}

std::unique_ptr<Source> open(const QString& path, QString* error) {
    return open(path, error, nullptr);
}

} // namespace Sheets
