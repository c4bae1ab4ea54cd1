#pragma once
#include <QByteArray>
#include <QList>

// Zip files written byte by byte, so that a test can make them lie: sizes in the headers that are not the
// member's, a CRC that does not match, members left out.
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

} // namespace HostileFiles
