#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

// Seals a short secret (a line password) for storage in a settings file: AES-256-GCM under a key derived with
// HKDF-SHA256 from other key material (the database key), a fresh salt and nonce per seal, base64 text. purpose
// names what the secret is for; it enters both the key derivation and the authenticated data, so a sealed value
// copied to another setting does not open.
// Without key material nothing is sealed or opened.
namespace SecretSeal {

// Empty when it could not seal (no key material).
QString seal(const QString& secret, const QString& keyMaterial, const QByteArray& purpose);

// nullopt when the text was sealed under other key material or purpose, or is damaged.
std::optional<QString> open(const QString& sealed, const QString& keyMaterial, const QByteArray& purpose);

} // namespace SecretSeal
