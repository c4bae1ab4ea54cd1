#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Plain HTTP to the update server. Each call waits for its transfer in a local event loop on the GUI thread, so the
// window keeps painting and its button keeps working meanwhile. Redirects are not followed, no proxy is used, and a
// transfer that receives nothing for the inactivity time fails.
class HttpTransfer : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        int status = 0;            // HTTP status, 0 when none arrived
        QByteArray body;           // GET only
        qint64 contentLength = -1; // from the response headers, -1 when absent
        QString error;             // why it failed, for the record
        bool overLimit = false;    // the body grew beyond the caller's limit
    };

    // host is "name" or "name:port"; inactivityMs > 0.
    HttpTransfer(const QString& host, int inactivityMs, QObject* parent = nullptr);

    // maxBytes >= 0 fails a GET whose body grows beyond it (the version page is a few bytes).
    Result get(const QString& path, qint64 maxBytes = -1);
    Result head(const QString& path);

    // Stops the transfer under way; it then fails. Safe to call when none is running.
    void abort();
    // The inactivity timer's handler: nothing arrived for too long.
    void InactivityTimeout();
    QTimer* Inactivity;

signals:
    // At the start of every transfer, with the expected size (-1 when unknown, 0 when there is no body).
    void workBegin(qint64 expected);
    // During the transfer, with the bytes received so far.
    void work(qint64 count);

private:
    Result run(QNetworkReply* reply, bool withBody, qint64 maxBytes);
    QNetworkRequest request(const QString& path) const;

    QString m_host;
    QNetworkAccessManager m_net;
    QPointer<QNetworkReply> m_reply;
    QString m_abortReason;
    bool m_overLimit = false;
};
