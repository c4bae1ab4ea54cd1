#pragma once
#include <QByteArray>
#include <QString>

// The version of an executable lives in its ELF note ".note.trelwick.version": four 16-bit numbers.
namespace VersionNote {

// "a.b.c.d" from the executable at path; "0" when the file has no such note or cannot be read.
QString readFromFile(const QString& path);
// The same from the bytes of an executable already in memory (a downloaded release).
QString readFromBytes(const QByteArray& elf);

} // namespace VersionNote
