#include "HostileFiles.h"

#include <QtEndian>

namespace HostileFiles {
namespace {

quint32 crc32(const QByteArray& data) {
    static quint32 table[256];
    static bool ready = false;
    if (!ready) {
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    quint32 c = 0xFFFFFFFFu;
    for (const char b : data)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// Raw deflate: qCompress gives a length, a zlib header and an Adler-32 around it.
QByteArray deflated(const QByteArray& data) {
    const QByteArray z = qCompress(data, 9);
    return z.mid(6, z.size() - 10);
}

} // namespace

QByteArray zip(const QList<Member>& members) {
    QByteArray out, central;
    for (const Member& m : members) {
        const QByteArray body = m.deflate ? deflated(m.data) : m.data;
        const quint32 crc = crc32(m.data) ^ (m.badCrc ? 1u : 0u);
        const quint32 size = quint32(m.claimedSize >= 0 ? m.claimedSize : m.data.size());
        const quint32 offset = quint32(out.size());
        auto header = [&](QByteArray& to) {
            put16(to, 20);                // version needed
            put16(to, 0);                 // flags
            put16(to, m.deflate ? 8 : 0); // method
            put16(to, 0);                 // time
            put16(to, 0x21);              // date: 1980-01-01
            put32(to, crc);
            put32(to, quint32(body.size()));
            put32(to, size);
            put16(to, quint16(m.name.size()));
            put16(to, 0); // extra
        };
        put32(out, 0x04034b50);
        header(out);
        out += m.name;
        out += body;
        put32(central, 0x02014b50);
        put16(central, 20); // made by
        header(central);
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        put32(central, 0); // external attributes
        put32(central, offset);
        central += m.name;
    }
    const quint32 at = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint16(members.size()));
    put16(out, quint16(members.size()));
    put32(out, quint32(central.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

QList<Member> xlsx(const QByteArray& sheetXml, const QByteArray& stringsXml) {
    QList<Member> out{
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                "content-types\"/>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
         "<sheet name=\"名单\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" +
             sheetXml + "</sheetData></worksheet>"},
    };
    if (!stringsXml.isEmpty())
        out.append({"xl/sharedStrings.xml",
                    "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                        stringsXml + "</sst>"});
    return out;
}

QList<Member> ods(const QByteArray& rowsXml) {
    return {
        {"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
        {"content.xml",
         "<?xml version=\"1.0\"?><office:document-content "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
         "<table:table table:name=\"名单\">" +
             rowsXml +
             "</table:table></office:spreadsheet></office:body>"
             "</office:document-content>"},
    };
}

} // namespace HostileFiles
