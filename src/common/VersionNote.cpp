#include "common/VersionNote.h"

#include <QFile>

#include <cstring>
#include <elf.h>

namespace {

const char kSection[] = ".note.trelwick.version";

// Every offset comes from the file itself, so every sum is checked: a sum that wrapped past 2^64 would pass a plain
// bounds check and point before the buffer.
bool sum(quint64 a, quint64 b, quint64& out) {
    return !__builtin_add_overflow(a, b, &out);
}

// True when size bytes from offset lie wholly inside data.
bool inside(const QByteArray& data, quint64 offset, quint64 size) {
    const quint64 length = quint64(data.size());
    return offset <= length && length - offset >= size;
}

template <typename T> bool readAt(const QByteArray& data, quint64 offset, T& out) {
    if (!inside(data, offset, sizeof(T))) return false;
    std::memcpy(&out, data.constData() + offset, sizeof(T));
    return true;
}

// Offset of entry index in a table of fixed-size entries starting at base.
bool entryAt(quint64 base, quint64 index, quint64 entrySize, quint64& out) {
    quint64 step;
    return !__builtin_mul_overflow(index, entrySize, &step) && sum(base, step, out);
}

// Walks the section headers of a 64-bit little-endian ELF file and decodes our note.
QString parse(const QByteArray& data) {
    Elf64_Ehdr eh;
    if (!readAt(data, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum) return {};
    quint64 at;
    Elf64_Shdr strtab;
    if (!entryAt(eh.e_shoff, eh.e_shstrndx, sizeof(Elf64_Shdr), at) || !readAt(data, at, strtab)) return {};
    for (quint64 i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!entryAt(eh.e_shoff, i, sizeof(Elf64_Shdr), at) || !readAt(data, at, sh)) return {};
        quint64 nameAt;
        if (!sum(strtab.sh_offset, sh.sh_name, nameAt) || !inside(data, nameAt, sizeof(kSection)) ||
            std::memcmp(data.constData() + nameAt, kSection, sizeof(kSection)) != 0)
            continue;
        Elf64_Nhdr nh;
        if (!readAt(data, sh.sh_offset, nh) || nh.n_descsz != 8) return {};
        // The name is padded to 4 bytes; in 64 bits the padding cannot wrap.
        const quint64 paddedName = (quint64(nh.n_namesz) + 3) & ~quint64(3);
        quint64 descAt;
        if (!sum(sh.sh_offset, sizeof(Elf64_Nhdr), descAt) || !sum(descAt, paddedName, descAt)) return {};
        quint16 v[4];
        if (!readAt(data, descAt, v)) return {};
        return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
    }
    return {};
}

} // namespace

namespace VersionNote {

QString readFromBytes(const QByteArray& elf) {
    const QString v = parse(elf);
    return v.isEmpty() ? QStringLiteral("0") : v;
}

QString readFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= 0) return QStringLiteral("0");
    // Mapped, not read: the walk touches the headers and the note, a few pages of an executable of tens of MB that
    // would otherwise all be read into memory at every start.
    const uchar* mapped = f.map(0, f.size());
    if (!mapped) return readFromBytes(f.readAll());
    const QString v = readFromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), f.size()));
    f.unmap(const_cast<uchar*>(mapped));
    return v;
}

} // namespace VersionNote
