#pragma once
#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// Version texts are four decimal numbers joined by "." ("1.0.3.12"), each 0..65535 without leading zeros.
// They compare as numbers, field by field, so 1.0.0.10 is newer than 1.0.0.9.
namespace VersionText {

using Numbers = std::array<quint16, 4>;

// The four numbers of a version text; nothing when text is not one.
std::optional<Numbers> parse(const QByteArray& text);
// The installed program's version: a file without a version note reads "0" and counts as 0.0.0.0.
Numbers installed(const QString& text);
// The server's answer with at most one trailing line break ("\n", "\r\n" or "\r") taken off.
QByteArray withoutLineBreak(const QByteArray& answer);
// True when a is newer than b.
bool isNewer(const Numbers& a, const Numbers& b);

} // namespace VersionText
