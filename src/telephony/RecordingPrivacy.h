#pragma once
#include <QString>

// Recordings are the user's alone: new ones are made readable by their owner only, and this narrows what earlier
// versions left readable by others in the local recording folder: the folder, each group's folder in it and the
// recordings (*.wav) in those, where this user owns them. Only the owner's bits are kept. Symbolic links are never
// followed, and the office share is left as it is: there the seats' group reads every recording.
namespace RecordingPrivacy {

// baseFolder: the local recording folder (the groups' folders are in it). Bounded in the entries it reads.
void narrow(const QString& baseFolder);

} // namespace RecordingPrivacy
