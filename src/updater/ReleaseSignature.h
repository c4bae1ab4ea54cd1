#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A release file is the executable followed by a trailer: the magic "TRWLSIG1" (8 bytes), the length of the
// executable (8 bytes, little-endian) and the Ed25519 signature of the executable bytes (64 bytes).
// tools/sign-release writes it; the updater accepts nothing without a valid one.
namespace ReleaseSignature {

inline constexpr char Magic[] = "TRWLSIG1";
inline constexpr int TrailerSize = 8 + 8 + 64;

enum class Result { Valid, NoKey, NoTrailer, BadSignature };

// True when keyText holds a usable Ed25519 public key: PEM ("-----BEGIN PUBLIC KEY-----" ...) or the base64 of
// the raw 32-byte key (or of its DER form).
bool isUsableKey(const QString& keyText);

// Checks release against the public key; on Valid, executable receives the bytes before the trailer (the first
// release.size() - TrailerSize bytes).
Result verify(QByteArrayView release, const QString& keyText, QByteArray* executable = nullptr);

} // namespace ReleaseSignature
