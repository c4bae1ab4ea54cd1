#pragma once

// A far end scripted with SIPp: one call of a scenario kept in tests/ubox/sipp/, on 127.0.0.1 and a free port, in a
// temporary folder of its own, ended with the test. The scenario passes when SIPp exits with 0.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SippFarEnd {
public:
    // `keys` fill the scenario's [keyword]s.
    SippFarEnd(const QString& scenario, QList<QPair<QString, QString>> keys);
    ~SippFarEnd();

    // Before start: SIP over TCP instead of UDP (one connection, as a TLS relay in front of it makes).
    void overTcp() { tcp = true; }
    bool start();
    quint16 sipPort() const { return port; }
    // Waits for the scenario to end; true when every step went as written.
    bool passed(int timeoutMs);
    // The messages sent and received, the scenario's log lines and SIPp's errors, for failure reports and checks.
    QByteArray messages() const;
    QByteArray logLines() const;
    QByteArray report() const;

private:
    QByteArray file(const char* name) const;

    QString scenario;
    QList<QPair<QString, QString>> keys;
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    bool tcp = false;
};
