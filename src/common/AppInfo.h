#pragma once
#include "common/InstallLayout.h"

#include <QString>

// Start-up values fixed once before the database opens and read-only afterwards.
namespace AppInfo {

inline const QString ProductTitle = QStringLiteral("岚柏铁路电话订票助手");

// Folder of the running executable, ending in "/". Tests point it at a temporary folder, which then holds
// everything, like a portable program folder.
QString programFolder();
void setProgramFolder(const QString& folder);

// Where this run keeps its data and settings (see InstallLayout); every data path is built from these.
const InstallLayout& layout();
void setLayout(const InstallLayout& layout);
// The folder of VoiceData/ and RecordSave/, ending in "/".
QString dataFolder();
// The folder of Trelwick.ini and Update.ini, ending in "/".
QString settingsFolder();
// True when the package manager owns the program files.
bool isPackaged();

QString versionText();
void setVersionText(const QString& version);

// data folder + "RecordSave/"
QString recordBaseFolder();
// The operator's guide: beside a portable program, or in the package's shared files.
QString guideFile();

// Fixes the values from the running executable (folder, layout and version note).
void initFromRunningExecutable();

} // namespace AppInfo
