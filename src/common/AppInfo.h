#pragma once
#include <QString>

// Start-up values fixed once before the database opens and read-only afterwards.
namespace AppInfo {

inline const QString ProductTitle = QStringLiteral("岚柏铁路电话订票助手");

// Folder of the running executable, ending in "/". Tests point it at a temporary folder.
QString programFolder();
void setProgramFolder(const QString& folder);

QString versionText();
void setVersionText(const QString& version);

// program folder + "RecordSave/"
QString recordBaseFolder();

// Fixes the values from the running executable (folder and version note).
void initFromRunningExecutable();

} // namespace AppInfo
