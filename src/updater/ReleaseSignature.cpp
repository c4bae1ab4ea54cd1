/*
 * Checks that a downloaded release was signed by the holder of a given Ed25519 key. Key text is
 * first turned into an OpenSSL key, and both entry points go through that one loader, so a key
 * accepted by the early check is accepted by the verification too. The verification then finds the
 * trailer from the end of the file and tests its form before the signature. Nothing is kept
 * between calls.
 */
#include "updater/ReleaseSignature.h"

#include <QRegularExpression>
#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Both key forms come down to base64: the body of a PEM block, or the whole setting.
Pkey loadKey(const QString& keyText) {
    QString body = keyText;
    static const QRegularExpression pem(QStringLiteral("-----BEGIN PUBLIC KEY-----(.*)-----END PUBLIC KEY-----"),
                                        QRegularExpression::DotMatchesEverythingOption);
    if (body.contains(QStringLiteral("-----BEGIN"))) {
        const QRegularExpressionMatch m = pem.match(body);
        if (!m.hasMatch()) return nullptr;
        body = m.captured(1);
    }
    // PEM bodies are wrapped in lines, and the strict decoding below would fail on the line
    // breaks.
    body.remove(QRegularExpression(QStringLiteral("\\s")));
    if (body.isEmpty()) return nullptr;
    const auto decoded = QByteArray::fromBase64Encoding(body.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return nullptr;
    const QByteArray& der = *decoded;
    const auto* raw = reinterpret_cast<const unsigned char*>(der.constData());
    Pkey key;
    // The decoded length picks the form: exactly 32 bytes is the raw key, other lengths are parsed
    // as DER.
    if (der.size() == 32) {
        key.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw, size_t(der.size())));
    } else {
        const unsigned char* p = raw;
        key.reset(d2i_PUBKEY(nullptr, &p, long(der.size())));
        // d2i_PUBKEY moves p past what it parsed, so bytes left over after the key make it
        // invalid.
        if (key && p != raw + der.size()) key.reset();
    }
    // DER can also hold other key types, such as RSA.
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
    return key;
}

} // namespace

namespace ReleaseSignature {

bool isUsableKey(const QString& keyText) {
    return loadKey(keyText) != nullptr;
}

Result verify(QByteArrayView release, const QString& keyText, QByteArray* executable) {
    const Pkey key = loadKey(keyText);
    if (!key) return Result::NoKey;
    // Keeps bodySize from going negative and the trailer pointer inside the buffer.
    if (release.size() < TrailerSize) return Result::NoTrailer;
    const qsizetype bodySize = release.size() - TrailerSize;
    const char* trailer = release.constData() + bodySize;
    if (std::memcmp(trailer, Magic, 8) != 0 || qFromLittleEndian<quint64>(trailer + 8) != quint64(bodySize))
        return Result::NoTrailer;
    const auto* signature = reinterpret_cast<const unsigned char*>(trailer + 16);

    MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally, so OpenSSL requires the digest argument to be null.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return Result::BadSignature;
    const int rc = EVP_DigestVerify(ctx.get(), signature, 64,
                                    reinterpret_cast<const unsigned char*>(release.constData()), size_t(bodySize));
    if (rc != 1) return Result::BadSignature;
    if (executable) *executable = release.first(bodySize).toByteArray();
    return Result::Valid;
}

} // namespace ReleaseSignature
