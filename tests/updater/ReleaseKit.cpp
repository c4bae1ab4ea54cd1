#include "ReleaseKit.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace {
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};

QByteArray bioText(BIO* bio) {
    char* data = nullptr;
    // The pointer refers to memory the BIO owns, so the bytes are copied before the caller frees
    // it.
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}
} // namespace

// A file that cannot be opened and an empty one both give an empty array.
QByteArray readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void writeWhole(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

ReleaseKit::ReleaseKit(const char* keyType) {
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_Q_keygen(nullptr, nullptr, keyType));
    if (!key) throw std::runtime_error("key generation failed");
    std::unique_ptr<BIO, BioFree> priv(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    writeWhole(privateKeyPath(), bioText(priv.get()));
    std::unique_ptr<BIO, BioFree> pub(BIO_new(BIO_s_mem()));
    PEM_write_bio_PUBKEY(pub.get(), key.get());
    m_publicPem = QString::fromLatin1(bioText(pub.get()));
    unsigned char raw[64];
    size_t rawSize = sizeof raw;
    // Key types without a raw form fail here and leave m_publicRaw empty; an Ed25519 key's 32
    // bytes become 44 base64 characters.
    if (EVP_PKEY_get_raw_public_key(key.get(), raw, &rawSize) == 1)
        m_publicRaw = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), int(rawSize)).toBase64());
}

QByteArray ReleaseKit::standIn(const QString& version) {
    QByteArray bytes = readWhole(QStringLiteral(TRELWICK_STAND_IN));
    if (version.isEmpty()) {
        // Renaming the note's section hides it from the reader; the loader never looks at section names.
        const qsizetype at = bytes.indexOf(QByteArrayLiteral(".note.trelwick.version"));
        if (at < 0) throw std::runtime_error("stand-in has no version note");
        bytes[at + 1] = 'N';
        return bytes;
    }
    // The note: name size 9, descriptor size 8, type 1, "Trelwick" padded to 12, then four 16-bit numbers.
    const QByteArray header = QByteArray::fromHex("090000000800000001000000") + QByteArray("Trelwick\0\0\0\0", 12);
    const qsizetype at = bytes.indexOf(header);
    // A second match would leave it unclear which bytes are the note, so exactly one is required
    // before patching.
    if (at < 0 || bytes.indexOf(header, at + 1) >= 0) throw std::runtime_error("stand-in version note not found once");
    // Missing parts count as zero: "1.2" is written as 1, 2, 0, 0 in the eight bytes after the
    // 24-byte header.
    const QStringList parts = version.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint16>(quint16(parts.value(i).toUInt()), bytes.data() + at + header.size() + 2 * i);
    return bytes;
}

int ReleaseKit::runSignRelease(const QStringList& arguments, QString* output) const {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TRELWICK_SIGN_RELEASE), arguments);
    // On a timeout output is left untouched, and -1 stands for a crash as well.
    if (!p.waitForFinished(60000)) return -1;
    if (output) *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The tool signs the file in place, so the result is read back from the same path; the next call
// overwrites it.
QByteArray ReleaseKit::sign(const QByteArray& executable) const {
    const QString file = m_dir.path() + QStringLiteral("/release");
    writeWhole(file, executable);
    QString output;
    if (runSignRelease({privateKeyPath(), file}, &output) != 0)
        throw std::runtime_error("sign-release failed: " + output.toStdString());
    return readWhole(file);
}
