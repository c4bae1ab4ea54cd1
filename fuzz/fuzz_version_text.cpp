// Version texts as the update server sends them: parsing accepts exactly the canonical form and comparison is a
// strict order on what it accepts.
#include "FuzzCheck.h"
#include "updater/VersionText.h"

#include <QList>

namespace {

// The canonical form spelled out independently of the parser: four fields of digits, no leading zeros, each
// at most 65535.
bool canonical(const QByteArray& t) {
    const QList<QByteArray> parts = t.split('.');
    if (parts.size() != 4)
        return false;
    for (const QByteArray& p : parts) {
        if (p.isEmpty() || p.size() > 5 || (p.size() > 1 && p.front() == '0'))
            return false;
        for (char c : p)
            if (c < '0' || c > '9')
                return false;
        if (p.toUInt() > 65535)
            return false;
    }
    return true;
}

QByteArray spelled(const VersionText::Numbers& v) {
    return QByteArray::number(v[0]) + '.' + QByteArray::number(v[1]) + '.' + QByteArray::number(v[2]) + '.' +
           QByteArray::number(v[3]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));
    // Two answers in one input, split at the first line break, so comparisons see pairs the fuzzer chose.
    const qsizetype cut = all.indexOf('\n');
    const QByteArray first = cut < 0 ? all : all.left(cut + 1);
    const QByteArray second = cut < 0 ? QByteArray() : all.mid(cut + 1);

    const QByteArray a = VersionText::withoutLineBreak(first);
    FUZZ_REQUIRE(a == first || a.size() + 1 == first.size() || (a.size() + 2 == first.size() && first.endsWith("\r\n")));
    FUZZ_REQUIRE(first.startsWith(a));

    const auto pa = VersionText::parse(a);
    const auto pb = VersionText::parse(VersionText::withoutLineBreak(second));
    FUZZ_REQUIRE(pa.has_value() == canonical(a));
    if (pa)
        FUZZ_REQUIRE(spelled(*pa) == a);
    FUZZ_REQUIRE(VersionText::installed(QString::fromLatin1(a)) == pa.value_or(VersionText::Numbers{}));

    if (pa && pb) {
        const bool ab = VersionText::isNewer(*pa, *pb);
        const bool ba = VersionText::isNewer(*pb, *pa);
        FUZZ_REQUIRE(!(ab && ba));
        FUZZ_REQUIRE((ab || ba) == (*pa != *pb));
        // Numerically, field by field: the first differing field decides.
        for (int i = 0; i < 4; ++i) {
            if ((*pa)[i] != (*pb)[i]) {
                FUZZ_REQUIRE(ab == ((*pa)[i] > (*pb)[i]));
                break;
            }
        }
    }
    return 0;
}
