#pragma once
#include <QByteArray>
#include <QString>

// Puts new bytes in place of the file at target without a moment when target is missing: the bytes are written to
// tempPath beside it (a fresh file, never an existing one or what a link points to), flushed to disk, given the old
// file's permissions with the owner's run bit, then renamed over target. On failure target is untouched, tempPath is
// gone and error holds the system's text.
namespace Replacement {

bool replace(const QString& target, const QString& tempPath, const QByteArray& bytes, QString* error = nullptr);

} // namespace Replacement
