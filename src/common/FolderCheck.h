#pragma once
#include <QString>

// Whether new files can be written into a folder, found out before anything depends on it (a call about to be
// recorded): the folder is made when missing, a file is created in it and removed again (permissions alone say
// nothing for root, nor for read-only disks), and the free space must hold a long call's recording.
namespace FolderCheck {

// Bytes a recording folder must have free: a quarter of an hour of 8 kHz 16-bit line sound.
constexpr qint64 RecordingRoom = 15 * 60 * 8000 * 2;

// Empty when the folder takes new files with room bytes to spare; else the reason in the operator's words.
QString writeProblem(const QString& folder, qint64 room = RecordingRoom);

} // namespace FolderCheck
