#include "shell/ShellOpener.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

bool ShellOpener::openProgram(const QString& path) {
    return QProcess::startDetached(path, {});
}

void ShellOpener::openAddress(const QString& address, std::function<void()> failed) {
    const QUrl url(address, QUrl::StrictMode);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!url.isValid() || opener.isEmpty()) {
        qWarning("No desktop opener (xdg-open) for '%s'", qUtf8Printable(address));
        failed();
        return;
    }
    // No parent: the program's end must not take down a browser the opener started in the foreground.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed, address](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) {
                             qWarning("xdg-open ended with status %d for '%s'", code, qUtf8Printable(address));
                             failed();
                         }
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return; // the others are followed by finished
        failed();
        process->deleteLater();
    });
    process->start();
}
