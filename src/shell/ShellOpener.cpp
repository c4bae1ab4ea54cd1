/*
 * Starts programs detached and without arguments; an address that fails strict URL parsing is
 * never handed to the desktop.
 */
#include "shell/ShellOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

bool ShellOpener::openProgram(const QString& path) {
    return QProcess::startDetached(path, {});
}

bool ShellOpener::openAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && QDesktopServices::openUrl(url);
}
