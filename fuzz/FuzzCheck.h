#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every target needs: a failed expectation aborts with its reason, so libFuzzer keeps the input as a crash.
#define FUZZ_REQUIRE(cond)                                                                                        \
    do {                                                                                                          \
        if (!(cond)) {                                                                                            \
            std::fprintf(stderr, "expectation failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);                 \
            std::abort();                                                                                         \
        }                                                                                                         \
    } while (0)

namespace FuzzInput {

// Any text a user can hold, from arbitrary bytes. The first byte picks the reading: UTF-8 (with a leading
// byte-order mark kept, which QString::fromUtf8 would drop) or UTF-16 code units, so that mutations reach both
// ASCII punctuation cheaply and every code point. Unpaired surrogates are not text and become U+FFFD.
inline QString text(const uint8_t* data, size_t size) {
    if (size == 0)
        return {};
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype n = qsizetype(size - 1);
    QString out;
    if (data[0] & 1) {
        out.resize(n / 2);
        for (qsizetype i = 0; i < n / 2; ++i)
            out[i] = QChar(char16_t(uint8_t(rest[2 * i]) | uint8_t(rest[2 * i + 1]) << 8));
    } else {
        const bool bom = n >= 3 && QByteArray(rest, 3) == QByteArray("\xEF\xBB\xBF");
        out = QString::fromUtf8(rest, n);
        if (bom)
            out.prepend(QChar(0xFEFF));
    }
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar(QChar::ReplacementCharacter);
    }
    return out;
}

} // namespace FuzzInput
