/*
 * Works out where a program's files live and can make such folders. A writable folder holding the
 * ini file serves for all three paths; otherwise data and settings follow the XDG variables. Each
 * path ends in a slash so that names can be appended directly.
 */
#include "common/InstallLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// $name when it holds an absolute path (the XDG rule: relative values are ignored), else home + fallback.
QString xdgFolder(const char* name, const char* fallback) {
    const QString set = qEnvironmentVariable(name);
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return withSlash(set);
    return withSlash(QDir::homePath()) + QString::fromLatin1(fallback);
}

} // namespace

InstallLayout InstallLayout::portableAt(const QString& programFolder) {
    const QString folder = withSlash(programFolder);
    return {true, folder, folder, folder};
}

InstallLayout InstallLayout::forProgramFolder(const QString& programFolder) {
    const QString folder = withSlash(programFolder);
    if (QFileInfo(folder).isWritable() && QFileInfo::exists(folder + QStringLiteral("Trelwick.ini")))
        return portableAt(folder);
    // With neither variable set and a home of /home/u, data goes to
    // /home/u/.local/share/trelwick/.
    return {false, folder, xdgFolder("XDG_DATA_HOME", ".local/share/") + QStringLiteral("trelwick/"),
            xdgFolder("XDG_CONFIG_HOME", ".config/") + QStringLiteral("trelwick/")};
}

bool InstallLayout::makePrivateFolder(const QString& folder) {
    // Cleaning drops the trailing slash; with it, path() below would return the folder itself
    // instead of its parent.
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !makePrivateFolder(parent))
        return false;
    const QByteArray path = QFile::encodeName(clean);
    // mkdir's mode is narrowed by the umask, never widened; chmod makes it exact.
    if (::mkdir(path.constData(), 0700) == 0)
        return ::chmod(path.constData(), 0700) == 0;
    // mkdir also fails when another process made the folder in the meantime, and that counts as
    // success.
    return QFileInfo(clean).isDir();
}
