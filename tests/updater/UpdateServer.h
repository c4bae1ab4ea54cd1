#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The tests' own update server (update_server.py) on 127.0.0.1, started for a test case and stopped with it.
class UpdateServer {
public:
    struct Request {
        QString method;
        QString path;
        QJsonObject headers; // names in lower case
    };

    UpdateServer();
    ~UpdateServer();

    bool started() const { return m_port > 0; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // Forgets the files, answers and request log of the previous test.
    void reset();
    void setVersionPage(const QByteArray& body);
    void setRelease(const QByteArray& body);
    // How to answer "METHOD path": "ok", "nolength", "404", "500", "redirect", "drop" or "stall"; and for a GET of
    // the program the hostile "endless", "drip", "hugelength" or "shortlength" (see update_server.py).
    void setMode(const QString& request, const QString& mode);
    QList<Request> requests() const;
    // "GET /Trelwick/versioninfo.asp" ... in arrival order
    QStringList requestLines() const;
    // The bytes of body the server managed to send in the given mode, once it noticed the client had gone (-1 when it
    // did not within a few seconds).
    qint64 bytesSent(const QString& mode) const;

private:
    QTemporaryDir m_root;
    QProcess m_process;
    QJsonObject m_modes;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();
