#include "common/AppInfo.h"

#include "common/TextHelpers.h"

#include <QCoreApplication>

namespace {
QString g_folder;
QString g_version = QStringLiteral("0");

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

namespace AppInfo {

QString programFolder() {
    if (g_folder.isEmpty())
        g_folder = withSlash(QCoreApplication::applicationDirPath());
    return g_folder;
}

void setProgramFolder(const QString& folder) { g_folder = withSlash(folder); }

QString versionText() { return g_version; }
void setVersionText(const QString& version) { g_version = version; }

QString recordBaseFolder() { return programFolder() + QStringLiteral("RecordSave/"); }

void initFromRunningExecutable() {
    setProgramFolder(QCoreApplication::applicationDirPath());
    setVersionText(GetVersionText());
}

} // namespace AppInfo
