#pragma once
#include <QByteArrayView>
#include <QString>

// The one builder of recording paths. Every recording lives in the data folder + "RecordSave/" + group name + "/";
// a group name or order number that would lead elsewhere (a separator, "." or "..", a NUL) yields no path at all,
// so no recording is ever read, written or moved through it.
namespace RecordingPaths {

// True when text can name a folder or file inside its parent: no "/" or "\", not "." or "..", no NUL or other
// control character, no unpaired surrogate, and at most maxNameBytes() bytes in UTF-8 (what the file system holds).
bool isSafeName(const QString& text);
qsizetype maxNameBytes();
// The same rule on a name's UTF-8 bytes.
bool isSafeName(QByteArrayView utf8);

// Recording folder of a group (ending in "/"); the base folder itself for the empty name (no group);
// empty when the name is not safe.
QString groupFolder(const QString& groupName);

// The office share every seat files its confirmed recordings into (setting Recordings/SharedFolder), ending in "/";
// empty when none is set, and then everything stays in the local folder as before.
QString sharedBase();
inline const QString SharedFolderKey = QStringLiteral("Recordings/SharedFolder");
// The group's folder in the share, laid out as groupFolder() is under the local base; empty when no share is set or
// the name is not safe.
QString sharedGroupFolder(const QString& groupName);
// The file that holds the order's recording: the local one when there is one, else the share's; empty when neither
// folder holds it.
QString existingRecording(const QString& folder, const QString& sharedFolder, const QString& orderId);
// folder + "RecordWav.~tmp"; empty when folder is empty.
QString tempFile(const QString& folder);
// folder + orderId + ".wav"; empty when folder is empty or orderId is empty or not safe.
QString recording(const QString& folder, const QString& orderId);
// Where a new recording of this order goes without replacing one already on disk: recording(folder, orderId) while
// that is free, else folder + orderId + "(2).wav", "(3)" and so on; empty when recording() is.
QString unusedRecording(const QString& folder, const QString& orderId);

// Beside a recording cut short while its call went on (a full disk, a write error): recording + ".不完整", holding
// the cause; the recording itself is then read-only. The recording column shows such a recording as incomplete,
// never as whole.
QString incompleteMarker(const QString& recording);

// What the operator is told when a group's name cannot hold recordings.
QString unsafeGroupMessage(const QString& groupName);
// What the operator is told when an order number cannot name a recording.
QString unsafeOrderMessage(const QString& orderId);

} // namespace RecordingPaths
