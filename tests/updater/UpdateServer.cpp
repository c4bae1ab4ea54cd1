/*
 * Runs a Python server as a child process and steers it through a shared temporary directory. The
 * setters write the files to serve and the answer modes there, and the readers parse the logs
 * found beside them. Only the port number comes back over the child's standard output, during
 * construction. Between tests the directory is cleared while the process keeps running on the same
 * port.
 */
#include "UpdateServer.h"

#include "ReleaseKit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>

UpdateServer::UpdateServer() {
    QDir(m_root.path()).mkpath(QStringLiteral("files"));
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Errors go straight to the test's own stderr, which keeps them out of the lines searched for
    // the port.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, {QStringLiteral(TRELWICK_UPDATE_SERVER), m_root.path()});
    // The server says where it listens once it does.
    while (m_process.waitForReadyRead(30000)) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("PORT ")) {
            m_port = line.mid(5).toInt();
            break;
        }
        // Once the child has exited with no full line left to read, waiting ends and m_port stays
        // 0, which started() reports as false.
        if (!m_process.canReadLine() && m_process.state() != QProcess::Running) break;
    }
}

UpdateServer::~UpdateServer() {
    m_process.kill();
    // Waits for the process to end before m_root, destroyed after this body, removes the directory
    // it was given.
    m_process.waitForFinished(10000);
}

void UpdateServer::reset() {
    // Without this, the next setMode would write the old modes back into config.json.
    m_modes = {};
    QFile::remove(m_root.path() + QStringLiteral("/config.json"));
    QFile::remove(m_root.path() + QStringLiteral("/requests.log"));
    QFile::remove(m_root.path() + QStringLiteral("/sent.log"));
    QFile::remove(m_root.path() + QStringLiteral("/files/versioninfo.asp"));
    QFile::remove(m_root.path() + QStringLiteral("/files/Trelwick.exe"));
}

void UpdateServer::setVersionPage(const QByteArray& body) {
    writeWhole(m_root.path() + QStringLiteral("/files/versioninfo.asp"), body);
}

void UpdateServer::setRelease(const QByteArray& body) {
    writeWhole(m_root.path() + QStringLiteral("/files/Trelwick.exe"), body);
}

void UpdateServer::setMode(const QString& request, const QString& mode) {
    m_modes.insert(request, mode);
    // The whole map is written each time, so modes set earlier for other requests stay in force.
    writeWhole(m_root.path() + QStringLiteral("/config.json"), QJsonDocument(m_modes).toJson());
}

QList<UpdateServer::Request> UpdateServer::requests() const {
    QList<Request> out;
    const QList<QByteArray> lines = readWhole(m_root.path() + QStringLiteral("/requests.log")).split('\n');
    for (const QByteArray& line : lines) {
        // The newline ending the log leaves an empty last piece; a missing log gives just that
        // piece and so an empty list.
        if (line.trimmed().isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        out.append({o.value(QStringLiteral("method")).toString(), o.value(QStringLiteral("path")).toString(),
                    o.value(QStringLiteral("headers")).toObject()});
    }
    return out;
}

QStringList UpdateServer::requestLines() const {
    QStringList out;
    for (const Request& r : requests())
        out.append(r.method + QLatin1Char(' ') + r.path);
    return out;
}

qint64 UpdateServer::bytesSent(const QString& mode) const {
    QDeadlineTimer deadline(10000);
    do {
        for (const QByteArray& line : readWhole(m_root.path() + QStringLiteral("/sent.log")).split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // A line "drip 4096" gives 4096 for mode "drip"; the first matching line wins until
            // reset() removes the log.
            if (fields.size() == 2 && fields.at(0) == mode.toLatin1()) return fields.at(1).toLongLong();
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return -1;
}

int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before closing, because serverPort() returns 0 once the server no longer listens.
    const int port = probe.serverPort();
    probe.close();
    return port;
}
