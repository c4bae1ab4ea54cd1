/*
 * Turns a short text into a base64 string that opens only with the same key material and purpose,
 * and back. Both directions derive a one-time AES key from the material, the salt and the purpose,
 * then run GCM with the purpose as additional data. The bytes are version, salt, nonce, ciphertext
 * and tag, in that order, so the sealed text carries all that open() needs besides the two secrets
 * of the caller's side. Every failure ends in an empty result, without a cause.
 */
#include "common/SecretSeal.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <memory>

namespace {

// The version and the sizes below describe values already stored in settings files: changing one
// makes open() refuse or misread them.
constexpr char Version = 1;
constexpr int SaltSize = 16;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
constexpr int KeySize = 32;

// One deleter for three OpenSSL types; the overload is picked by the pointer's type.
struct KdfFree {
    void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
    void operator()(EVP_KDF_CTX* c) const { EVP_KDF_CTX_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Wipes the derived key when it leaves scope.
struct Key {
    unsigned char bytes[KeySize] = {};
    // OPENSSL_cleanse is used because a plain memset before the end of an object's life may be
    // optimised away.
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// The same inputs give the same key, which is how open() gets back the key seal() used. On false
// the key must not be used.
bool derive(Key& key, const QByteArray& material, const QByteArray& salt, const QByteArray& purpose) {
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf) return false;
    std::unique_ptr<EVP_KDF_CTX, KdfFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx) return false;
    char digest[] = "SHA256";
    // No key material, no key: a key made from nothing would be the same for everybody who has the program.
    if (material.isEmpty()) return false;
    // OSSL_PARAM wants writable pointers, hence the copies. data() detaches this one from the
    // caller's array, so the wipe below clears the copy alone.
    QByteArray secret = material;
    QByteArray info = purpose;
    QByteArray saltCopy = salt;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, secret.data(), size_t(secret.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltCopy.data(), size_t(saltCopy.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info.data(), size_t(info.size())),
        OSSL_PARAM_construct_end()};
    const bool ok = EVP_KDF_derive(ctx.get(), key.bytes, KeySize, params) == 1;
    OPENSSL_cleanse(secret.data(), size_t(secret.size()));
    return ok;
}

} // namespace

namespace SecretSeal {

QString seal(const QString& secret, const QString& keyMaterial, const QByteArray& purpose) {
    // Byte 0 is the version, 1 to 16 the salt, 17 to 28 the nonce.
    QByteArray out(1 + SaltSize + NonceSize, '\0');
    out[0] = Version;
    auto* salt = reinterpret_cast<unsigned char*>(out.data() + 1);
    auto* nonce = salt + SaltSize;
    // One call fills both, as the nonce directly follows the salt.
    if (RAND_bytes(salt, SaltSize + NonceSize) != 1) return {};
    Key key;
    if (!derive(key, keyMaterial.toUtf8(), out.mid(1, SaltSize), purpose)) return {};

    QByteArray plain = secret.toUtf8();
    std::unique_ptr<EVP_CIPHER_CTX, KdfFree> ctx(EVP_CIPHER_CTX_new());
    // GCM ciphertext is as long as the plaintext, so the tag goes right behind it. An 8-byte
    // password gives 29 + 8 + 16 = 53 bytes, or 72 base64 characters.
    QByteArray cipher(plain.size() + TagSize, '\0');
    auto* c = reinterpret_cast<unsigned char*>(cipher.data());
    int n = 0, tail = 0;
    // The order is fixed: nonce length before key and nonce, purpose (null output) before the
    // text, tag only after the final step. The first failure skips the rest.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes, nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(purpose.constData()),
                          int(purpose.size())) == 1 &&
        EVP_EncryptUpdate(ctx.get(), c, &n, reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), c + n, &tail) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, c + plain.size()) == 1;
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    if (!ok) return {};
    return QString::fromLatin1((out + cipher).toBase64());
}

std::optional<QString> open(const QString& sealed, const QString& keyMaterial, const QByteArray& purpose) {
    const auto decoded = QByteArray::fromBase64Encoding(sealed.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray& all = *decoded;
    const int head = 1 + SaltSize + NonceSize;
    // The shortest valid value is 45 bytes, an empty secret; the size test also guards the read of
    // the first byte.
    if (all.size() < head + TagSize || all[0] != Version) return std::nullopt;
    Key key;
    if (!derive(key, keyMaterial.toUtf8(), all.mid(1, SaltSize), purpose)) return std::nullopt;

    const auto* nonce = reinterpret_cast<const unsigned char*>(all.constData() + 1 + SaltSize);
    // For the 53 bytes above: 53 - 29 - 16 = 8.
    const int length = int(all.size()) - head - TagSize;
    const auto* cipher = reinterpret_cast<const unsigned char*>(all.constData() + head);
    QByteArray tag = all.right(TagSize);
    QByteArray plain(length, '\0');
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    std::unique_ptr<EVP_CIPHER_CTX, KdfFree> ctx(EVP_CIPHER_CTX_new());
    int n = 0, tail = 0;
    // Mirrors seal(), except that the tag is set before the final step, which compares it. Until
    // that succeeds, plain holds unverified bytes.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.bytes, nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(purpose.constData()),
                          int(purpose.size())) == 1 &&
        EVP_DecryptUpdate(ctx.get(), p, &n, cipher, length) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), p + n, &tail) == 1;
    // A failed check may still have left decrypted bytes in plain, so they are wiped and not
    // returned.
    if (!ok) {
        OPENSSL_cleanse(plain.data(), size_t(plain.size()));
        return std::nullopt;
    }
    QString text = QString::fromUtf8(plain);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return text;
}

} // namespace SecretSeal
