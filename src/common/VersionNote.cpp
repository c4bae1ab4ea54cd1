#include "common/VersionNote.h"

#include <QFile>

#include <cstring>
#include <elf.h>

namespace {

const char kSection[] = ".note.trelwick.version";

template <typename T> bool readAt(const QByteArray& data, quint64 offset, T& out) {
    if (offset > quint64(data.size()) || quint64(data.size()) - offset < sizeof(T))
        return false;
    std::memcpy(&out, data.constData() + offset, sizeof(T));
    return true;
}

// Walks the section headers of a 64-bit little-endian ELF file and decodes our note.
QString parse(const QByteArray& data) {
    Elf64_Ehdr eh;
    if (!readAt(data, 0, eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
        return {};
    Elf64_Shdr strtab;
    if (!readAt(data, eh.e_shoff + quint64(eh.e_shstrndx) * sizeof(Elf64_Shdr), strtab))
        return {};
    for (int i = 0; i < eh.e_shnum; ++i) {
        Elf64_Shdr sh;
        if (!readAt(data, eh.e_shoff + quint64(i) * sizeof(Elf64_Shdr), sh))
            return {};
        const quint64 nameAt = strtab.sh_offset + sh.sh_name;
        if (nameAt + sizeof(kSection) > quint64(data.size()) ||
            std::memcmp(data.constData() + nameAt, kSection, sizeof(kSection)) != 0)
            continue;
        Elf64_Nhdr nh;
        if (!readAt(data, sh.sh_offset, nh) || nh.n_descsz != 8)
            return {};
        const quint64 descAt = sh.sh_offset + sizeof(Elf64_Nhdr) + ((nh.n_namesz + 3u) & ~3u);
        quint16 v[4];
        if (!readAt(data, descAt, v))
            return {};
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
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("0");
    return readFromBytes(f.readAll());
}

} // namespace VersionNote
