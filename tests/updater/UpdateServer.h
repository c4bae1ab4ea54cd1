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
    // How to answer "METHOD path": "ok", "nolength", "404", "500", "redirect", "drop" or "stall".
    void setMode(const QString& request, const QString& mode);
    QList<Request> requests() const;
    // "GET /Trelwick/versioninfo.asp" ... in arrival order
    QStringList requestLines() const;

private:
    QTemporaryDir m_root;
    QProcess m_process;
    QJsonObject m_modes;
    int m_port = 0;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();
