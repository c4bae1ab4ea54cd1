#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// What a publisher has: a key pair of its own (made fresh for each kit) and builds of the program in any version.
class ReleaseKit {
public:
    // keyType "ED25519" for a publisher's key; other types make keys the updater must refuse.
    explicit ReleaseKit(const char* keyType = "ED25519");

    QString privateKeyPath() const { return m_dir.path() + QStringLiteral("/publisher.pem"); }
    QString publicKeyPem() const { return m_publicPem; }
    // base64 of the raw 32-byte public key
    QString publicKeyRaw() const { return m_publicRaw; }

    // The stand-in executable with the given version note; an empty version gives one without a note.
    static QByteArray standIn(const QString& version);
    // Runs tools/sign-release on a copy of bytes; returns the signed file.
    QByteArray sign(const QByteArray& executable) const;
    // Runs tools/sign-release; returns its exit code.
    int runSignRelease(const QStringList& arguments, QString* output = nullptr) const;

private:
    QTemporaryDir m_dir;
    QString m_publicPem;
    QString m_publicRaw;
};

QByteArray readWhole(const QString& path);
void writeWhole(const QString& path, const QByteArray& bytes);
