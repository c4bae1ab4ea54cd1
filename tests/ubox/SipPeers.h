#pragma once

// Real SIP peers for the line's tests, each in a temporary folder of its own, on 127.0.0.1 and free ports, ended
// with the test: baresip as the far end (driven over its TCP control port), kamailio as registrar and proxy, and the
// practice line program.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <memory>

// A port free for both UDP and TCP on 127.0.0.1 at the time of asking.
quint16 freePort();

// Ends a peer: SIGTERM, a short wait, then SIGKILL; never leaves it running.
void endProcess(QProcess& process);

class Baresip {
public:
    struct Options {
        bool autoAnswer = true;
        QString account;           // whole account line; default a direct one at its own address as user 100
        QString registrarPassword; // with `account`: the password to register with
        QString certificate;       // PEM with certificate and key: it also takes TLS, at sipPort() + 1
        QString mediaEncryption;   // the account's "mediaenc", e.g. "srtp-mand"
    };

    explicit Baresip(Options options);
    ~Baresip();

    bool start();
    quint16 sipPort() const { return sip; }
    quint16 tlsPort() const { return sip + 1; }
    QString dumpFolder() const { return dir.path(); }
    // Waits for an event of the type (e.g. "CALL_ESTABLISHED"); its parameter, or a null string after the time-out.
    QString waitEvent(const QString& type, int timeoutMs);
    QStringList eventsOf(const QString& type);
    bool command(const QString& name, const QString& params = QString());
    // Freezes the whole process, as a far end whose network went dead: no audio, no answers; and thaws it.
    void freeze();
    void thaw();
    QByteArray log() const { return output; }
    // The WAV file of the audio it received in its last call; empty when none.
    QString receivedAudio() const;

private:
    void readEvents();

    Options options;
    QTemporaryDir dir;
    QProcess process;
    QTcpSocket control;
    quint16 sip = 0;
    quint16 ctrl = 0;
    QByteArray pending;
    QList<QJsonObject> events;
    QByteArray output;
};

class Kamailio {
public:
    // Subscribers as user → password, all in domain 127.0.0.1.
    explicit Kamailio(QList<QPair<QString, QString>> subscribers);
    ~Kamailio();
    // Before start: it also takes TLS, at port() + 1, showing this certificate.
    void useTls(const QString& certificate, const QString& key);
    // Before start: registrations last at most this long, so lines refresh them soon.
    void setMaxExpires(int seconds) { maxExpires = seconds; }
    void stop() { endProcess(process); }
    bool start();
    quint16 port() const { return sip; }
    quint16 tlsPort() const { return sip + 1; }
    QByteArray log();

private:
    QList<QPair<QString, QString>> subscribers;
    QString certificate;
    QString key;
    int maxExpires = 0;
    QTemporaryDir dir;
    QProcess process;
    quint16 sip = 0;
};

class PracticeLineProcess {
public:
    explicit PracticeLineProcess(const QString& orderNumber);
    ~PracticeLineProcess();
    bool start();
    quint16 port() const { return sip; }
    QString capture() const { return dir.filePath("practice.wav"); }
    QString waitLine(const QString& prefix, int timeoutMs);
    QByteArray output() const { return out; }

private:
    QString orderNumber;
    QTemporaryDir dir;
    QProcess process;
    quint16 sip = 0;
    QByteArray out;
};

// A certificate authority made by openssl for one test, the certificate it signed for 127.0.0.1 (with its key, in one
// PEM file as baresip takes it), and a second authority that signed nothing of this.
class TestCa {
public:
    bool make();
    QString caFile() const { return dir.filePath("ca.pem"); }
    QString otherCaFile() const { return dir.filePath("other-ca.pem"); }
    QString serverPem() const { return dir.filePath("server.pem"); }
    QString serverCert() const { return dir.filePath("server.crt"); }
    QString serverKey() const { return dir.filePath("server.key"); }
    // Certificate and key, signed by the same CA, for another server (other.example), not for 127.0.0.1.
    QString otherNamePem() const { return dir.filePath("other-name.pem"); }

private:
    bool openssl(const QStringList& arguments);
    QTemporaryDir dir;
};

// Keys heard in a WAV file by an independent DTMF decoder.
QString decodeKeys(const QString& wavPath);
