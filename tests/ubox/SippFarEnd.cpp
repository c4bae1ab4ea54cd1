/*
 * Runs SIPp as a child process that plays one scripted call and judges the call by how the process
 * ends. start() turns the scenario name, the keys and the transport into arguments, so overTcp()
 * must come before it. SIPp writes its messages, log lines and errors to files in the temporary
 * folder, and the accessors read those files afresh at each call.
 */
#include "SippFarEnd.h"

#include "SipPeers.h"

#include <QFile>

SippFarEnd::SippFarEnd(const QString& scenario, QList<QPair<QString, QString>> keys)
    : scenario(scenario), keys(std::move(keys)) {}

SippFarEnd::~SippFarEnd() {
    endProcess(process);
}

bool SippFarEnd::start() {
    port = freePort();
    if (!dir.isValid() || !port) return false;
    // One call, bounded in time; every message, the scenario's log lines and its errors kept in the folder.
    QStringList args;
    args << "-sf" << QStringLiteral(UBOX_SIPP_DIR "/") + scenario + ".xml";
    args << "-i"
         << "127.0.0.1"
         << "-p" << QString::number(port);
    if (tcp)
        args << "-t"
             << "t1";
    args << "-m"
         << "1"
         << "-timeout"
         << "60s"
         << "-timeout_error"
         << "-nostdin";
    args << "-trace_msg"
         << "-message_file" << dir.filePath("messages.log");
    args << "-trace_logs"
         << "-log_file" << dir.filePath("scenario.log");
    args << "-trace_err"
         << "-error_file" << dir.filePath("errors.log");
    for (const auto& [key, value] : keys)
        args << "-key" << key << value;
    process.setWorkingDirectory(dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("sipp", args);
    if (!process.waitForStarted(5000)) return false;
    // SIPp reads its scenario and binds its port before it takes calls: a refused scenario ends it at once.
    return !process.waitForFinished(500);
}

// A scenario that has already ended is judged at once. After a time-out SIPp goes on running until
// the destructor ends it.
bool SippFarEnd::passed(int timeoutMs) {
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(timeoutMs)) return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A file that SIPp has not written reads as empty, so the reports work at any moment.
QByteArray SippFarEnd::file(const char* name) const {
    QFile f(dir.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray SippFarEnd::messages() const {
    return file("messages.log");
}

QByteArray SippFarEnd::logLines() const {
    return file("scenario.log");
}

QByteArray SippFarEnd::report() const {
    return "sipp " + scenario.toUtf8() + ":\n" + file("errors.log") + "\n" + messages();
}
