#pragma once
#include "FuzzCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <zip.h>

#include <utility>

// A zip file made of members whose contents come from the fuzzer, so that mutations reach the XML readers rather
// than dying at the zip's CRC. The input is the members' contents one after another, split at "\n@@\n".
namespace FuzzZip {

inline QList<QByteArray> pieces(const uint8_t* data, size_t size) {
    QList<QByteArray> out;
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray sep("\n@@\n");
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = all.indexOf(sep, from);
        out.append(all.mid(from, at < 0 ? -1 : at - from));
        if (at < 0) break;
        from = at + sep.size();
    }
    return out;
}

// Writes the zip file; an empty name leaves its piece out.
inline void write(const QString& path, const QList<std::pair<const char*, QByteArray>>& members) {
    int err = 0;
    zip_t* z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    FUZZ_REQUIRE(z);
    // The buffers stay ours until the file is written.
    for (const auto& [name, bytes] : members) {
        if (!name || !*name) continue;
        zip_source_t* src = zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        FUZZ_REQUIRE(src);
        if (zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) zip_source_free(src);
    }
    FUZZ_REQUIRE(zip_close(z) == 0);
}

} // namespace FuzzZip
