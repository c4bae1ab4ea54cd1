// The release trailer and the publisher's key as the updater reads them. A file the fuzzer makes up never passes;
// a file signed with the key passes and yields exactly the signed bytes; any one changed byte makes it fail.
#include "FuzzCheck.h"
#include "updater/ReleaseSignature.h"

#include <QtEndian>

#include <openssl/evp.h>

#include <memory>

namespace {

struct Publisher {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    QString publicKey;
    Publisher() {
        unsigned char raw[32];
        size_t n = sizeof raw;
        FUZZ_REQUIRE(key && EVP_PKEY_get_raw_public_key(key, raw, &n) == 1 && n == 32);
        publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), 32).toBase64());
    }
    QByteArray signedRelease(const QByteArray& body) const {
        unsigned char sig[64];
        size_t n = sizeof sig;
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        FUZZ_REQUIRE(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) == 1);
        FUZZ_REQUIRE(EVP_DigestSign(ctx.get(), sig, &n, reinterpret_cast<const unsigned char*>(body.constData()),
                                    size_t(body.size())) == 1);
        char length[8];
        qToLittleEndian<quint64>(quint64(body.size()), length);
        return body + QByteArray(ReleaseSignature::Magic, 8) + QByteArray(length, 8) +
               QByteArray(reinterpret_cast<const char*>(sig), 64);
    }
};

const Publisher& publisher() {
    static const Publisher p;
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const Publisher& pub = publisher();
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    using R = ReleaseSignature::Result;
    switch (data[0] % 3) {
    case 0: { // a made-up release file
        QByteArray exe("untouched");
        const R r = ReleaseSignature::verify(rest, pub.publicKey, &exe);
        FUZZ_REQUIRE(r == R::NoTrailer || r == R::BadSignature);
        FUZZ_REQUIRE(exe == "untouched");
        break;
    }
    case 1: { // a signed release, then the same with one byte changed or one byte short
        const QByteArray release = pub.signedRelease(rest);
        QByteArray exe;
        FUZZ_REQUIRE(ReleaseSignature::verify(release, pub.publicKey, &exe) == R::Valid);
        FUZZ_REQUIRE(exe == rest);
        QByteArray changed = release;
        const qsizetype at = qsizetype(qHash(rest) % size_t(release.size()));
        changed[at] = char(changed[at] ^ (1 << (data[0] >> 5)));
        FUZZ_REQUIRE(ReleaseSignature::verify(changed, pub.publicKey) != R::Valid);
        FUZZ_REQUIRE(ReleaseSignature::verify(release.chopped(1), pub.publicKey) != R::Valid);
        break;
    }
    case 2: { // a key setting as typed into Update.ini
        const QString keyText = QString::fromUtf8(rest);
        const bool usable = ReleaseSignature::isUsableKey(keyText);
        const R r = ReleaseSignature::verify(pub.signedRelease("x"), keyText);
        FUZZ_REQUIRE((r == R::NoKey) == !usable);
        break;
    }
    }
    return 0;
}
