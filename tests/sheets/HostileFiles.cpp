/*
 * Builds spreadsheet files in memory, field by field, so that a test can get a well-formed file or
 * one with a chosen defect. For the zip formats, xlsx and ods return a list of members, which can
 * be altered before zip turns it into an archive. For the old binary format, records from
 * biffRecord go into biffWorkbook, whose stream compound wraps in a container. All numbers are
 * written through put16 and put32, low byte first.
 */
#include "HostileFiles.h"

#include <QString>
#include <QtEndian>

#include <algorithm>

namespace HostileFiles {
namespace {

// Table-driven CRC-32 as zip uses it. The table is filled on the first call and kept; each entry
// is the effect of eight one-bit steps on one byte value.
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
    // Starting from all ones and inverting at the end belongs to the standard; empty data gives 0.
    quint32 c = 0xFFFFFFFFu;
    for (const char b : data)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
// Low half first, so 0x04034b50 becomes the bytes 50 4B 03 04, the PK mark of a zip entry.
void put32(QByteArray& out, quint32 v) {
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// Raw deflate: qCompress gives a length, a zlib header and an Adler-32 around it.
QByteArray deflated(const QByteArray& data) {
    // The bytes cut off are 4 of length and 2 of zlib header in front and 4 of Adler-32 behind: 6
    // and 4, hence size minus 10.
    const QByteArray z = qCompress(data, 9);
    return z.mid(6, z.size() - 10);
}

} // namespace

// Writes each member's local header, name and body to out while collecting its directory entry in
// central, which must follow after the last body.
QByteArray zip(const QList<Member>& members) {
    QByteArray out, central;
    for (const Member& m : members) {
        const QByteArray body = m.deflate ? deflated(m.data) : m.data;
        // Taken over the uncompressed data, as zip requires. badCrc flips the lowest bit, which is
        // enough to make the checksum wrong.
        const quint32 crc = crc32(m.data) ^ (m.badCrc ? 1u : 0u);
        // A negative claimedSize means the true size. Any other value is written as the
        // uncompressed size while the body stays as it is, so 1000 bytes can claim to be 10.
        const quint32 size = quint32(m.claimedSize >= 0 ? m.claimedSize : m.data.size());
        // Read before the local header is appended, since the directory has to point at the
        // header's first byte.
        const quint32 offset = quint32(out.size());
        // The 26 bytes that local header and directory entry have in common, in the same order.
        // Sharing them keeps the two in agreement, false sizes and checksums included.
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
    // Where the directory begins; it has to be noted before central is appended.
    const quint32 at = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice: entries on this disk and entries in total.
    put16(out, quint16(members.size()));
    put16(out, quint16(members.size()));
    put32(out, quint32(central.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

// The smallest set of parts that leads from the workbook through rId1 to one sheet. sheetXml and
// stringsXml are inserted unescaped, so broken markup reaches the reader unchanged.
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
    // Without strings the part is left out altogether, not written empty.
    if (!stringsXml.isEmpty())
        out.append({"xl/sharedStrings.xml",
                    "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                        stringsXml + "</sst>"});
    return out;
}

QList<Member> ods(const QByteArray& rowsXml) {
    // The mimetype member comes first, as the ODF package format asks.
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

// The length field has 16 bits, so data must stay below 65536 bytes for it to be true.
QByteArray biffRecord(quint16 id, const QByteArray& data) {
    QByteArray out;
    put16(out, id);
    put16(out, quint16(data.size()));
    return out + data;
}

namespace {

QByteArray bof(quint16 type) {
    QByteArray d;
    put16(d, 0x0600); // BIFF8
    put16(d, type);
    put16(d, 0x0DBB); // build
    put16(d, 1996);   // year
    put32(d, 0);
    put32(d, 0x0006);
    return biffRecord(0x0809, d);
}

// The offset counts from the start of the workbook stream. The name's length takes one byte, so at
// most 255 characters fit.
QByteArray boundSheet(quint32 at, bool hidden, const QString& name) {
    QByteArray d;
    put32(d, at);
    d.append(char(hidden ? 1 : 0)).append(char(0)); // visibility, worksheet
    d.append(char(name.size())).append(char(1));    // characters, two bytes each
    for (const QChar c : name)
        put16(d, c.unicode());
    return biffRecord(0x0085, d);
}

// The dimensions record always states rows and columns 0 to 9, the end being exclusive, whatever
// cells holds.
QByteArray sheetStream(const QByteArray& cells) {
    QByteArray dim;
    put32(dim, 0);
    put32(dim, 10);
    put16(dim, 0);
    put16(dim, 10);
    put16(dim, 0);
    return bof(0x0010) + biffRecord(0x0200, dim) + cells + biffRecord(0x000A, {});
}

} // namespace

QByteArray biffWorkbook(const QByteArray& cells, bool hiddenSheet) {
    QByteArray codepage;
    put16(codepage, 1200);
    const QByteArray head = bof(0x0005) + biffRecord(0x0042, codepage);
    const QByteArray sheet = sheetStream(cells);
    const QString names[2] = {QStringLiteral("名单"), QStringLiteral("旧名单")};
    // The sheets' records give where each sheet begins: their sizes do not depend on it.
    qsizetype globals = head.size() + biffRecord(0x000A, {}).size();
    // Measures the records with a dummy offset of 0. One sheet begins at 26 + 4 + 16 = 46; with
    // the hidden one, whose record takes 18 bytes, the first begins at 64.
    for (int i = 0; i < (hiddenSheet ? 2 : 1); ++i)
        globals += boundSheet(0, false, names[i]).size();
    QByteArray out = head;
    // Both sheets have the same cells and size, so the second begins one sheet.size() further on.
    for (int i = 0; i < (hiddenSheet ? 2 : 1); ++i)
        out += boundSheet(quint32(globals + i * sheet.size()), i == 1, names[i]);
    out += biffRecord(0x000A, {});
    out += sheet;
    if (hiddenSheet) out += sheet;
    return out;
}

QByteArray compound(QByteArray workbook, CompoundFault fault) {
    constexpr quint32 End = 0xFFFFFFFE, Free = 0xFFFFFFFF, FatSector = 0xFFFFFFFD;
    // Pads to whole sectors of 512 bytes: 5000 becomes 5120. The minimum of 4096 keeps the stream
    // out of the mini stream, which this container does not have. The table's 128 places, less
    // two, allow 126 sectors, or 64512 bytes.
    workbook.resize(std::max<qint64>(4096, (workbook.size() + 511) / 512 * 512), '\0');
    const quint32 sectors = quint32(workbook.size() / 512);
    // Sector 0: the allocation table; 1: the directory; then the stream.
    QList<quint32> fat(128, Free);
    fat[0] = FatSector;
    fat[1] = End;
    // Each sector names the next and the last is marked End: 8 sectors occupy 2 to 9, and fat[9]
    // closes the chain.
    for (quint32 i = 0; i < sectors; ++i)
        fat[2 + i] = i + 1 < sectors ? 3 + i : End;
    // Sector 2 leads to 3 and 3 back to 2, so the chain never ends.
    if (fault == CompoundFault::ChainLoop) fat[3] = 2;
    // Lies below the special marks, so it reads as an ordinary sector number, yet far beyond the
    // table and the file.
    if (fault == CompoundFault::FatIndexOutOfRange) fat[2] = 0x7FFFFFF0;
    QByteArray out;
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    out.append(signature, 8).append(16, '\0');
    put16(out, 0x3E);
    put16(out, 3);
    put16(out, 0xFFFE);
    // Sizes as powers of two: 2^9 = 512 for a sector and 2^6 = 64 for a mini sector.
    put16(out, 9);
    put16(out, 6);
    out.append(6, '\0');
    put32(out, 0); // directory sectors (none counted in version 3)
    put32(out, 1); // table sectors
    put32(out, 1); // first directory sector
    put32(out, 0);
    put32(out, 4096); // smaller streams live in the mini stream
    put32(out, End);  // no mini table
    put32(out, 0);
    put32(out, End); // no further table places
    put32(out, 0);
    put32(out, 0); // the table's one place
    // The 108 unused places fill the header to 76 + 109 * 4 = 512 bytes, so sector n starts at (n
    // + 1) * 512.
    for (int i = 1; i < 109; ++i)
        put32(out, Free);
    for (const quint32 v : fat)
        put32(out, v);
    // One directory entry of 128 bytes; four of them fill the directory sector exactly.
    auto entry = [&](const QString& name, quint8 type, quint32 child, quint32 start, quint32 bytes) {
        QByteArray e;
        for (const QChar c : name)
            put16(e, c.unicode());
        e.append(64 - e.size(), '\0');
        // Bytes with the closing zero included: Workbook gives 2 * 9 = 18.
        put16(e, quint16(name.isEmpty() ? 0 : 2 * (name.size() + 1)));
        e.append(char(type)).append(char(1)); // black
        put32(e, Free);
        put32(e, Free);
        put32(e, child);
        e.append(16 + 4 + 16, '\0'); // class, state, times
        put32(e, start);
        put32(e, bytes);
        put32(e, 0);
        return e;
    };
    // The root's child is entry 1, the Workbook entry below, whose stream starts at sector 2.
    out += entry(QStringLiteral("Root Entry"), 5, 1, End, 0);
    out += entry(QStringLiteral("Workbook"), 2, Free, 2, quint32(workbook.size()));
    out += entry(QString(), 0, Free, 0, 0);
    out += entry(QString(), 0, Free, 0, 0);
    return out + workbook;
}

} // namespace HostileFiles
