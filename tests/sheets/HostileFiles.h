#pragma once
#include <QByteArray>
#include <QList>

// Zip files and old binary workbooks written byte by byte, so that a test can make them lie: sizes in the headers
// that are not the member's, a CRC that does not match, members left out, sector chains that loop.
namespace HostileFiles {

struct Member {
    QByteArray name;
    QByteArray data;
    bool deflate = true;
    qint64 claimedSize = -1; // the inflated size the headers state; -1: the true one
    bool badCrc = false;
};
QByteArray zip(const QList<Member>& members);

// An .xlsx workbook of one sheet; an empty strings leaves the shared-strings part out.
QList<Member> xlsx(const QByteArray& sheetXml, const QByteArray& stringsXml = QByteArray());
// An .ods spreadsheet whose table holds rowsXml.
QList<Member> ods(const QByteArray& rowsXml);

// One record of an old binary workbook.
QByteArray biffRecord(quint16 id, const QByteArray& data);
// A workbook stream of a visible sheet "名单" holding `cells` (its cell records, rows 0 to 9, columns 0 to 9), then,
// when `hiddenSheet`, a hidden sheet "旧名单" holding the same cells.
QByteArray biffWorkbook(const QByteArray& cells, bool hiddenSheet = false);
// The workbook stream in a compound file (512-byte sectors, the stream padded to be read through the main
// allocation table), with the fault asked for.
enum class CompoundFault {
    None,
    ChainLoop,          // the stream's second sector is followed by its first again
    FatIndexOutOfRange, // the stream's first sector is followed by one far past the table
};
QByteArray compound(QByteArray workbook, CompoundFault fault = CompoundFault::None);

} // namespace HostileFiles
