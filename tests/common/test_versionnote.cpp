// The version-note reader against crafted files: every offset in them is chosen by whoever made the file.
#include "common/VersionNote.h"

#include <QTest>

#include <cstring>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const char Names[] = "\0.shstrtab\0.note.trelwick.version";
constexpr quint64 NamesAt = sizeof(Elf64_Ehdr);
constexpr quint64 NoteAt = 128;
constexpr quint64 HeadersAt = 160;
constexpr quint64 Wrap = 0; // 2^64 as an unsigned offset: Wrap - n is n bytes before the buffer

// A small well-formed executable's worth of ELF: header, section names, our note (1.2.3.4), three section headers
// (none, the names, the note).
struct Crafted {
    Elf64_Ehdr eh{};
    Elf64_Shdr sh[3]{};
    Elf64_Nhdr nh{};
    quint16 version[4] = {1, 2, 3, 4};
    qsizetype cut = 0; // bytes to drop from the end

    Crafted() {
        std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
        eh.e_ident[EI_CLASS] = ELFCLASS64;
        eh.e_ident[EI_DATA] = ELFDATA2LSB;
        eh.e_shoff = HeadersAt;
        eh.e_shentsize = sizeof(Elf64_Shdr);
        eh.e_shnum = 3;
        eh.e_shstrndx = 1;
        sh[1].sh_name = 1;
        sh[1].sh_offset = NamesAt;
        sh[1].sh_size = sizeof(Names);
        sh[2].sh_name = 11;
        sh[2].sh_offset = NoteAt;
        sh[2].sh_type = SHT_NOTE;
        nh.n_namesz = 4;
        nh.n_descsz = 8;
    }

    QByteArray bytes() const {
        QByteArray out(HeadersAt + sizeof(sh), '\0');
        std::memcpy(out.data(), &eh, sizeof(eh));
        std::memcpy(out.data() + NamesAt, Names, sizeof(Names));
        std::memcpy(out.data() + NoteAt, &nh, sizeof(nh));
        std::memcpy(out.data() + NoteAt + sizeof(nh), "TRW", 4);
        std::memcpy(out.data() + NoteAt + sizeof(nh) + 4, version, sizeof(version));
        std::memcpy(out.data() + HeadersAt, sh, sizeof(sh));
        out.chop(cut);
        return out;
    }
};

// Bytes laid against an unreadable page, so that reading one byte outside them ends the test with a fault instead
// of passing unnoticed: at the end of a readable area (reads past the end), or at its start (reads before it).
class Fenced {
public:
    Fenced(const QByteArray& bytes, bool atStart) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t pages = (size_t(bytes.size()) + page - 1) / page + 2;
        m_size = pages * page;
        m_area = static_cast<char*>(mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_area, page, PROT_NONE);
        mprotect(m_area + m_size - page, page, PROT_NONE);
        char* at = atStart ? m_area + page : m_area + m_size - page - bytes.size();
        std::memcpy(at, bytes.constData(), size_t(bytes.size()));
        m_view = QByteArray::fromRawData(at, bytes.size());
    }
    ~Fenced() { munmap(m_area, m_size); }
    const QByteArray& bytes() const { return m_view; }

private:
    char* m_area;
    size_t m_size;
    QByteArray m_view;
};

} // namespace

class TestVersionNote : public QObject {
    Q_OBJECT
private slots:
    void craftedFiles_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("version");
        Crafted good;
        QTest::newRow("well formed") << good.bytes() << "1.2.3.4";
        {
            // The name's offset sums to 10 bytes before the buffer: a wrapped check lets the comparison read there.
            Crafted c;
            c.sh[1].sh_offset = Wrap - 10 - c.sh[2].sh_name;
            QTest::newRow("name offset wraps to before the buffer") << c.bytes() << "0";
        }
        {
            // The section table's offset plus an entry wraps round to the start of the file.
            Crafted c;
            c.eh.e_shoff = Wrap - sizeof(Elf64_Shdr);
            QTest::newRow("section table wraps") << c.bytes() << "0";
        }
        {
            // A name size near 2^32 once wrapped to a padded size of 0 in 32 bits and read the name as the version.
            Crafted c;
            c.nh.n_namesz = 0xfffffffd;
            QTest::newRow("note name size wraps") << c.bytes() << "0";
        }
        {
            Crafted c;
            c.sh[2].sh_offset = Wrap - 4;
            QTest::newRow("note offset wraps") << c.bytes() << "0";
        }
        {
            // The note header is the last 12 bytes of the file (its own section header's tail: a descriptor size
            // of 8), so the descriptor would lie just past the end.
            Crafted c;
            c.sh[2].sh_entsize = 8;
            c.sh[2].sh_offset = HeadersAt + sizeof(c.sh) - sizeof(Elf64_Nhdr);
            QTest::newRow("note descriptor past the end") << c.bytes() << "0";
        }
        {
            Crafted c;
            c.eh.e_shnum = 0xffff;
            c.eh.e_shstrndx = 1;
            c.sh[2].sh_name = 0; // our note is never found, so the walk runs off the table
            QTest::newRow("more sections than the file holds") << c.bytes() << "0";
        }
        {
            Crafted c;
            c.sh[1].sh_offset = HeadersAt + sizeof(c.sh) - 8;
            QTest::newRow("section names past the end") << c.bytes() << "0";
        }
        {
            Crafted c;
            c.cut = sizeof(Elf64_Shdr) + 1;
            QTest::newRow("file cut inside the section table") << c.bytes() << "0";
        }
        QTest::newRow("only the ELF magic") << QByteArray(ELFMAG) << "0";
        QTest::newRow("empty") << QByteArray() << "0";
    }
    void craftedFiles() {
        QFETCH(QByteArray, file);
        QFETCH(QString, version);
        for (const bool atStart : {true, false}) {
            const Fenced fenced(file, atStart);
            QCOMPARE(VersionNote::readFromBytes(fenced.bytes()), version);
        }
    }
};

QTEST_GUILESS_MAIN(TestVersionNote)
#include "test_versionnote.moc"
