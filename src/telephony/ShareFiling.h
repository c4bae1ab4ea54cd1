#pragma once
#include <QString>

// Files a confirmed call's recording into the group's folder in the office share, where every seat finds it.
namespace ShareFiling {

// Copies the finished temporary recording whole into sharedFolder as order + ".wav" (or the next free name) and then
// removes temp. True and the file's path in *filedAs; false and the cause in plain words in *why, with nothing left in
// the share and temp untouched, so that the caller keeps it locally.
bool file(const QString& temp, const QString& sharedFolder, const QString& order, QString* filedAs, QString* why);

// What the operator is told when the share could not take the recording and it was kept locally at keptAs.
QString keptLocallyMessage(const QString& sharedFolder, const QString& why, const QString& keptAs);

} // namespace ShareFiling
