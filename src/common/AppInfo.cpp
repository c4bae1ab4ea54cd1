/*
 * Keeps the run's folder layout and version text in two globals behind accessor functions. Each
 * folder is read from the current layout, so replacing the layout moves them all together. A read
 * before any layout is set falls back to a portable one.
 */
#include "common/AppInfo.h"

#include "common/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>

#include <optional>

namespace {
std::optional<InstallLayout> g_layout;
QString g_version = QStringLiteral("0");
} // namespace

namespace AppInfo {

const InstallLayout& layout() {
    if (!g_layout)
        g_layout = InstallLayout::portableAt(QCoreApplication::applicationDirPath());
    // The reference is to the global itself, so one that is kept shows a layout set later.
    return *g_layout;
}

void setLayout(const InstallLayout& l) { g_layout = l; }

QString programFolder() { return layout().programFolder; }
void setProgramFolder(const QString& folder) { g_layout = InstallLayout::portableAt(folder); }

QString dataFolder() { return layout().dataFolder; }
QString settingsFolder() { return layout().settingsFolder; }
bool isPackaged() { return !layout().portable; }

QString versionText() { return g_version; }
void setVersionText(const QString& version) { g_version = version; }

QString recordBaseFolder() { return dataFolder() + QStringLiteral("RecordSave/"); }

QString guideFile() {
    if (!isPackaged())
        return programFolder() + QStringLiteral("guide/index.html");
    // <prefix>/lib/trelwick/ → <prefix>/share/trelwick/guide/
    return QDir::cleanPath(programFolder() + QStringLiteral("../../share/trelwick/guide/index.html"));
}

void initFromRunningExecutable() {
    // Needs the QCoreApplication object to exist, and replaces a layout set or defaulted earlier.
    g_layout = InstallLayout::forProgramFolder(QCoreApplication::applicationDirPath());
    setVersionText(GetVersionText());
}

} // namespace AppInfo
